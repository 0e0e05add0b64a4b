// Textures (empty or decoded with FreeImage), their locks, render targets and pixel shaders.
#include <FreeImage.h>

#include <algorithm>
#include <cstring>

#include "core/OST_Impl.h"
#include "platform/Platform.h"

namespace OstrinEngine {

using namespace platform;

namespace {

// Where the device does not say, and in any case: 8192 x 8192 texels (256 MiB).
constexpr int kDefaultMaxTextureSide = 16384;
constexpr int64_t kMaxTexturePixels = 8192ll * 8192;

// Whether a picture of this size can become a texture: within the device's largest texture
// and a bound on the memory it takes, so a header alone never makes gigabytes be allocated.
bool TextureSizeFits(IGfxDevice& gfx, int64_t width, int64_t height) {
    AdapterInfo adapter;
    const bool described = gfx.DescribeAdapter(adapter);
    const int64_t maxWidth = described && adapter.maxTextureWidth > 0 ? adapter.maxTextureWidth : kDefaultMaxTextureSide;
    const int64_t maxHeight =
        described && adapter.maxTextureHeight > 0 ? adapter.maxTextureHeight : kDefaultMaxTextureSide;
    return width > 0 && height > 0 && width <= maxWidth && height <= maxHeight && width * height <= kMaxTexturePixels;
}

}  // namespace

// --- Textures ------------------------------------------------------------------------------

ostTexture OST_Impl::Texture_Create(int width, int height) {
    IGfxTexture* texture = Gfx().CreateTexture(width, height, 1, TextureUsage::None, PixelFormat::A8R8G8B8,
                                               ResourcePool::Managed);
    if (!texture) {
        PostError("Can't create texture");
        return nullptr;
    }
    textures_[texture] = TextureEntry{width, height};
    return texture;
}

ostTexture OST_Impl::Texture_Load(const char* fileNameOrData, uint32_t size, bool mipmap) {
    if (!fileNameOrData) return nullptr;
    const bool fromFile = size == 0;
    const void* data = fileNameOrData;
    void* fileData = nullptr;
    if (fromFile) {
        fileData = Resource_Load(fileNameOrData, &size);
        if (!fileData) return nullptr;
        data = fileData;
    }
    // An image given in memory has no name to show.
    const std::string name = fromFile ? std::string(fileNameOrData) : std::string("<memory>");
    IGfxDevice& gfx = Gfx();

    FIMEMORY* memory = FreeImage_OpenMemory(static_cast<BYTE*>(const_cast<void*>(data)), size);
    const FREE_IMAGE_FORMAT format = memory ? FreeImage_GetFileTypeFromMemory(memory, 0) : FIF_UNKNOWN;
    const bool readable = format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format);
    // The size a header declares is checked before anything is decoded, where the decoder can
    // read headers alone; after decoding for the others.
    bool sizeFits = true;
    int64_t declaredWidth = 0, declaredHeight = 0;
    if (readable && FreeImage_FIFSupportsNoPixels(format)) {
        if (FIBITMAP* header = FreeImage_LoadFromMemory(format, memory, FIF_LOAD_NOPIXELS)) {
            declaredWidth = FreeImage_GetWidth(header);
            declaredHeight = FreeImage_GetHeight(header);
            sizeFits = TextureSizeFits(gfx, declaredWidth, declaredHeight);
            FreeImage_Unload(header);
        }
        FreeImage_SeekMemory(memory, 0, SEEK_SET);
    }
    FIBITMAP* bitmap = nullptr;
    if (readable && sizeFits) {
        bitmap = FreeImage_LoadFromMemory(format, memory, format == FIF_JPEG ? JPEG_ACCURATE : 0);
        if (bitmap) {
            declaredWidth = FreeImage_GetWidth(bitmap);
            declaredHeight = FreeImage_GetHeight(bitmap);
            sizeFits = TextureSizeFits(gfx, declaredWidth, declaredHeight);
        }
    }
    if (!sizeFits) {
        if (bitmap) FreeImage_Unload(bitmap);
        FreeImage_CloseMemory(memory);
        Resource_Free(fileData);
        System_Log("Picture %s is %lld x %lld texels, more than a texture can hold", name.c_str(),
                   static_cast<long long>(declaredWidth), static_cast<long long>(declaredHeight));
        PostError("Can't create texture");
        return nullptr;
    }

    if (bitmap) {
        const int width = static_cast<int>(FreeImage_GetWidth(bitmap));
        const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
        IGfxTexture* texture =
            gfx.CreateTexture(width, height, 1, TextureUsage::None, PixelFormat::A8R8G8B8, ResourcePool::Managed);
        uint32_t* pixels = texture ? texture->Lock(nullptr, false) : nullptr;
        if (pixels && FreeImage_GetBPP(bitmap) != 32) {
            if (format != FIF_JPEG) System_Log("Non-JPEG file %s is not 32 BPP. Force converting", name.c_str());
            FIBITMAP* converted = FreeImage_ConvertTo32Bits(bitmap);
            FreeImage_Unload(bitmap);
            bitmap = converted;
            if (!bitmap) {
                // Nothing to copy: the conversion failed.
                texture->Unlock();
                PostError("Can't create texture");
                pixels = nullptr;
            }
        }
        if (!pixels) {
            if (texture) texture->Release();
            if (bitmap) FreeImage_Unload(bitmap);
            FreeImage_CloseMemory(memory);
            Resource_Free(fileData);
            return nullptr;
        }
        // Bitmaps are stored bottom-up: the last scan line is the texture's first row.
        const size_t pitch = static_cast<size_t>(texture->Width());
        const size_t lineBytes = std::min<size_t>(FreeImage_GetLine(bitmap), pitch * 4);
        const int rows = std::min(height, texture->Height());
        for (int row = 0; row < rows; ++row)
            std::memcpy(pixels + row * pitch, FreeImage_GetScanLine(bitmap, height - 1 - row), lineBytes);
        texture->Unlock();
        textures_[texture] = TextureEntry{width, height};
        Resource_Free(fileData);
        FreeImage_Unload(bitmap);
        FreeImage_CloseMemory(memory);
        return texture;
    }
    if (memory) FreeImage_CloseMemory(memory);
    System_Log("FreeImage can't create bitmap for %s", name.c_str());

    int imageWidth = 0, imageHeight = 0;
    int32_t result = 0;
    IGfxTexture* texture = gfx.CreateTextureFromImage(data, size, mipmap, &imageWidth, &imageHeight, &result);
    if (!texture) {
        std::string error = "Can't create texture, HRESULT = " + std::to_string(result);
        if (fromFile) error += "\nFileName: " + name;
        PostError(error);
        Resource_Free(fileData);
        return nullptr;
    }
    textures_[texture] = TextureEntry{imageWidth, imageHeight};
    Resource_Free(fileData);
    return texture;
}

void OST_Impl::Texture_Free(ostTexture texture) {
    // Only the core's own textures are released here: a render target's texture belongs to its
    // target, and a second free of the same handle finds nothing.
    auto entry = textures_.find(texture);
    if (entry == textures_.end()) return;
    ForgetTexture(texture);
    textures_.erase(entry);
    texture->Release();
}

int OST_Impl::Texture_GetWidth(ostTexture texture, bool imageSize) {
    if (!texture) return 0;
    if (imageSize) {
        auto entry = textures_.find(texture);
        return entry == textures_.end() ? 0 : entry->second.width;
    }
    return texture->Width();
}

int OST_Impl::Texture_GetHeight(ostTexture texture, bool imageSize) {
    if (!texture) return 0;
    if (imageSize) {
        auto entry = textures_.find(texture);
        return entry == textures_.end() ? 0 : entry->second.height;
    }
    return texture->Height();
}

int OST_Impl::Texture_GetPixelCount(ostTexture texture, bool imageSize) {
    return Texture_GetWidth(texture, imageSize) * Texture_GetHeight(texture, imageSize);
}

uint32_t* OST_Impl::Texture_Lock(ostTexture texture, bool readOnly, int left, int top, int width, int height) {
    if (!texture) return nullptr;
    const PixelFormat format = texture->Format();
    if (format != PixelFormat::A8R8G8B8 && format != PixelFormat::X8R8G8B8) return nullptr;
    Rect rect{left, top, left + width, top + height};
    uint32_t* pixels = texture->Lock(width && height ? &rect : nullptr, readOnly);
    if (!pixels) {
        PostError("Can't lock texture");
        return nullptr;
    }
    return pixels;
}

void OST_Impl::Texture_Unlock(ostTexture texture) {
    if (texture) texture->Unlock();
}

// --- Render targets ------------------------------------------------------------------------

ostTarget OST_Impl::Target_Create(int width, int height, bool zbuffer) {
    IGfxDevice& gfx = Gfx();
    IGfxTexture* texture = gfx.CreateTexture(width, height, 1, TextureUsage::RenderTarget,
                                             current_->params.backBufferFormat, ResourcePool::Default);
    if (!texture) {
        PostError("Can't create render target texture");
        return nullptr;
    }
    IGfxSurface* depth = nullptr;
    if (zbuffer) {
        depth = gfx.CreateDepthStencilSurface(width, height, PixelFormat::D16);
        if (!depth) {
            texture->Release();
            PostError("Can't create render target depth buffer");
            return nullptr;
        }
    }
    auto* target = new ostRenderTarget;
    target->width = texture->Width();
    target->height = texture->Height();
    target->texture = texture;
    target->depth = depth;
    target->hasDepth = zbuffer;
    target->next = targets_;
    targets_ = target;
    return target;
}

void OST_Impl::Target_Free(ostTarget target) {
    ostRenderTarget** link = &targets_;
    while (*link && *link != target) link = &(*link)->next;
    if (!*link) return;
    *link = target->next;
    // The device must not keep drawing into, or reading from, what is released here.
    if (currentTarget_ == target) {
        FlushBatch(false);
        Gfx().SetRenderTarget(nullptr, nullptr);
        currentTarget_ = nullptr;
        SetLogicalProjection();
    }
    if (target->texture) {
        ForgetTexture(target->texture);
        target->texture->Release();
    }
    if (target->depth) target->depth->Release();
    delete target;
}

ostTexture OST_Impl::Target_GetTexture(ostTarget target) { return target ? target->texture : nullptr; }

// --- Pixel shaders -------------------------------------------------------------------------

ostShader OST_Impl::Shader_Create(const char* fileName) {
    if (!fileName) return nullptr;
    std::string errors;
    IGfxPixelShader* shader = Gfx().CreatePixelShaderFromFile(Os().ResolvePath(fileName), &errors);
    if (!shader) {
        if (!errors.empty()) System_Log("%s", errors.c_str());
        PostError("Can't create shader");
        return nullptr;
    }
    return shader;
}

void OST_Impl::Shader_Free(ostShader shader) {
    if (!shader) return;
    if (currentShader_ == shader) {
        FlushBatch(false);
        Gfx().SetPixelShader(nullptr);
        currentShader_ = nullptr;
    }
    shader->Release();
}

void OST_Impl::Gfx_SetShader(ostShader shader) {
    if (shader == currentShader_) return;
    FlushBatch(false);
    currentShader_ = shader;
    Gfx().SetPixelShader(shader);
}

}  // namespace OstrinEngine
