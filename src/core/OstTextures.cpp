// Textures (empty or decoded with FreeImage), their locks, render targets and pixel shaders.
//
// Decision: render targets and empty textures (Target_Create, Texture_Create, a resource script's
// "Target") have a bound each, and together at most 1 GiB of 32-bit texels, four of the largest;
// beyond either the core refuses with a log line of the size, and a declared target adds the
// script and line of its declaration.
#include <FreeImage.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/OST_Impl.h"
#include "core/PictureCheck.h"
#include "platform/Platform.h"

namespace OstrinEngine {

using namespace platform;

namespace {

// Where the device does not say, and in any case: 8192 x 8192 texels (256 MiB).
constexpr int kDefaultMaxTextureSide = 16384;
constexpr int64_t kMaxTexturePixels = 8192ll * 8192;
// Render targets and empty textures together: four of the largest (1 GiB). A game's targets are
// the size of its screen; a resource script that declares many large ones is refused beyond this
// rather than taking the machine's memory.
constexpr int64_t kMaxMadeTexels = 4 * kMaxTexturePixels;

// Whether a texture of this size can be made: within the device's largest texture and a bound
// on the memory it takes, so a header or a declaration alone never makes gigabytes be allocated.
bool TextureSizeFits(IGfxDevice& gfx, int64_t width, int64_t height) {
    AdapterInfo adapter;
    const bool described = gfx.DescribeAdapter(adapter);
    const int64_t maxWidth = described && adapter.maxTextureWidth > 0 ? adapter.maxTextureWidth : kDefaultMaxTextureSide;
    const int64_t maxHeight =
        described && adapter.maxTextureHeight > 0 ? adapter.maxTextureHeight : kDefaultMaxTextureSide;
    return width > 0 && height > 0 && width <= maxWidth && height <= maxHeight && width * height <= kMaxTexturePixels;
}

std::string SizeRefusal(int64_t width, int64_t height) {
    return "is " + std::to_string(width) + " x " + std::to_string(height) + " texels, more than a texture can hold";
}

// The size a picture's header declares, read without its pixels where the loader can do so;
// false where it cannot, or where the header does not read.
bool DeclaredSize(FREE_IMAGE_FORMAT format, const uint8_t* bytes, uint32_t size, int64_t* width, int64_t* height) {
    if (!FreeImage_FIFSupportsNoPixels(format)) return false;
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes), size);
    if (!memory) return false;
    FIBITMAP* header = FreeImage_LoadFromMemory(format, memory, FIF_LOAD_NOPIXELS);
    FreeImage_CloseMemory(memory);
    if (!header) return false;
    *width = FreeImage_GetWidth(header);
    *height = FreeImage_GetHeight(header);
    FreeImage_Unload(header);
    return true;
}

// A checked picture decoded, without the metadata the check set aside; null where the decoder
// fails.
FIBITMAP* Decode(FREE_IMAGE_FORMAT format, const PictureCheck& check, const uint8_t* bytes, uint32_t size) {
    std::vector<uint8_t> kept;
    if (!check.metadata.empty()) kept = WithoutMetadata(check, bytes, size);
    BYTE* decoded = const_cast<BYTE*>(kept.empty() ? bytes : kept.data());
    FIMEMORY* memory = FreeImage_OpenMemory(decoded, kept.empty() ? size : static_cast<DWORD>(kept.size()));
    if (!memory) return nullptr;
    FIBITMAP* bitmap = FreeImage_LoadFromMemory(format, memory, format == FIF_JPEG ? JPEG_ACCURATE : 0);
    FreeImage_CloseMemory(memory);
    return bitmap;
}

}  // namespace

// --- Handles -------------------------------------------------------------------------------

uint32_t NextHandleGeneration() {
    static std::atomic<uint32_t> last{0};
    uint32_t generation = ++last;
    // 0 is the null handle's, also after the count wraps.
    while (generation == 0) generation = ++last;
    return generation;
}

void OST_Impl::LogStale(const char* caller, const char* kind) { System_Log("%s: stale %s handle", caller, kind); }

ostTexture OST_Impl::AddTexture(IGfxTexture* texture, int imageWidth, int imageHeight) {
    return textures_.Add(TextureRecord{texture, imageWidth, imageHeight, false});
}

bool OST_Impl::MadeTextureFits(const char* kind, int width, int height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (!TextureSizeFits(Gfx(), width, height)) {
        System_Log("%s of %s texels refused: more than a texture can hold", kind, size.c_str());
        return false;
    }
    if (madeTexels_ + int64_t{width} * height > kMaxMadeTexels) {
        System_Log("%s of %s texels refused: render targets and empty textures would hold more than %lld MiB",
                   kind, size.c_str(), static_cast<long long>(kMaxMadeTexels * 4 >> 20));
        return false;
    }
    return true;
}

OST_Impl::TextureRecord* OST_Impl::FindTexture(ostTexture texture, const char* caller) {
    TextureRecord* record = textures_.Find(texture);
    if (!record && texture) LogStale(caller, "texture");
    return record;
}

OST_Impl::TargetRecord* OST_Impl::FindTarget(ostTarget target, const char* caller) {
    TargetRecord* record = targets_.Find(target);
    if (!record && target) LogStale(caller, "target");
    return record;
}

IGfxPixelShader* OST_Impl::FindShader(ostShader shader, const char* caller) {
    IGfxPixelShader** record = shaders_.Find(shader);
    if (!record && shader) LogStale(caller, "shader");
    return record ? *record : nullptr;
}

bool OST_Impl::TexturesUsable(ostTexture texture, ostTexture texture2, const char* caller) {
    if ((!texture || textures_.Find(texture)) && (!texture2 || textures_.Find(texture2))) return true;
    LogStale(caller, "texture");
    return false;
}

IGfxTexture* OST_Impl::DeviceTexture(ostTexture texture) {
    const TextureRecord* record = textures_.Find(texture);
    return record ? record->texture : nullptr;
}

IGfxPixelShader* OST_Impl::DeviceShader(ostShader shader) {
    IGfxPixelShader** record = shaders_.Find(shader);
    return record ? *record : nullptr;
}

int OST_Impl::TextureWidth(const TextureRecord& record, bool imageSize) {
    if (imageSize) return record.width;
    return record.texture ? record.texture->Width() : 0;
}

int OST_Impl::TextureHeight(const TextureRecord& record, bool imageSize) {
    if (imageSize) return record.height;
    return record.texture ? record.texture->Height() : 0;
}

// --- Textures ------------------------------------------------------------------------------

ostTexture OST_Impl::Texture_Create(int width, int height) {
    IGfxTexture* texture = MadeTextureFits("Texture", width, height)
                               ? Gfx().CreateTexture(width, height, 1, TextureUsage::None, PixelFormat::A8R8G8B8,
                                                     ResourcePool::Managed)
                               : nullptr;
    if (!texture) {
        PostError("Can't create texture");
        return nullptr;
    }
    const int64_t texels = int64_t{texture->Width()} * texture->Height();
    madeTexels_ += texels;
    return textures_.Add(TextureRecord{texture, width, height, false, texels});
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
    const auto refuse = [&](const std::string& why) -> ostTexture {
        Resource_Free(fileData);
        System_Log("Picture %s %s", name.c_str(), why.c_str());
        PostError("Can't create texture");
        return nullptr;
    };
    IGfxDevice& gfx = Gfx();
    const auto* bytes = static_cast<const uint8_t*>(data);

    FIMEMORY* probe = FreeImage_OpenMemory(const_cast<BYTE*>(bytes), size);
    const FREE_IMAGE_FORMAT format = probe ? FreeImage_GetFileTypeFromMemory(probe, 0) : FIF_UNKNOWN;
    if (probe) FreeImage_CloseMemory(probe);

    // The header is checked before the decoder sees it; the size it declares is refused first.
    FIBITMAP* bitmap = nullptr;
    if (format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format)) {
        const std::optional<PictureFormat> checked = CheckedFormatOf(format);
        if (ReadingOf(format) == PictureReading::Refused)
            return refuse(std::string("refused: the engine reads no ") + FreeImage_GetFormatFromFIF(format) +
                          " pictures");
        PictureCheck check;
        if (checked) {
            check = CheckPicture(*checked, bytes, size);
        } else if (!DeclaredSize(format, bytes, size, &check.width, &check.height)) {
            // Without a size nothing bounds what the loader would make of the file. The fuzz
            // build that tries every loader reads it all the same, as it reads refused formats.
#ifndef OSTRIN_FUZZ_EVERY_LOADER
            return refuse("refused: its size cannot be read from its header");
#endif
        }
        if (check.width > 0 && !TextureSizeFits(gfx, check.width, check.height))
            return refuse(SizeRefusal(check.width, check.height));
        if (!check.fault.empty()) return refuse("refused: " + check.fault);
        bitmap = Decode(format, check, bytes, size);
        if (bitmap && !TextureSizeFits(gfx, FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap))) {
            const std::string why = SizeRefusal(FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap));
            FreeImage_Unload(bitmap);
            return refuse(why);
        }
    }

    if (bitmap) {
        // Raw copies are for 32-bit colour alone: other depths, and samples that are not 8-bit
        // colours, are converted.
        const bool standard = FreeImage_GetImageType(bitmap) == FIT_BITMAP;
        if (!standard || FreeImage_GetBPP(bitmap) != 32) {
            if (format != FIF_JPEG) System_Log("Non-JPEG file %s is not 32 BPP. Force converting", name.c_str());
            FIBITMAP* converted = standard ? FreeImage_ConvertTo32Bits(bitmap) : ConvertToColour(bitmap);
            FreeImage_Unload(bitmap);
            if (!converted) {
                return refuse(standard ? std::string("could not be converted to 32 bits")
                                       : "refused: its samples are not colours the engine can convert");
            }
            bitmap = converted;
        }
        const int width = static_cast<int>(FreeImage_GetWidth(bitmap));
        const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
        IGfxTexture* texture =
            gfx.CreateTexture(width, height, 1, TextureUsage::None, PixelFormat::A8R8G8B8, ResourcePool::Managed);
        uint32_t* pixels = texture ? texture->Lock(nullptr, false) : nullptr;
        if (!pixels) {
            if (texture) texture->Release();
            FreeImage_Unload(bitmap);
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
        const ostTexture handle = AddTexture(texture, width, height);
        Resource_Free(fileData);
        FreeImage_Unload(bitmap);
        return handle;
    }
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
    const ostTexture handle = AddTexture(texture, imageWidth, imageHeight);
    Resource_Free(fileData);
    return handle;
}

void OST_Impl::Texture_Free(ostTexture texture) {
    // Once the graphics have shut down every texture is gone with them: a handle freed after
    // that has nothing left to free.
    if (!platform::Gfx().Exists()) return;
    TextureRecord* record = FindTexture(texture, "Texture_Free");
    // A render target's texture belongs to its target.
    if (!record || record->ofTarget) return;
    IGfxTexture* device = record->texture;
    madeTexels_ -= record->madeTexels;
    ForgetTexture(texture);
    textures_.Remove(texture);
    device->Release();
}

int OST_Impl::Texture_GetWidth(ostTexture texture, bool imageSize) {
    const TextureRecord* record = FindTexture(texture, "Texture_GetWidth");
    return record ? TextureWidth(*record, imageSize) : 0;
}

int OST_Impl::Texture_GetHeight(ostTexture texture, bool imageSize) {
    const TextureRecord* record = FindTexture(texture, "Texture_GetHeight");
    return record ? TextureHeight(*record, imageSize) : 0;
}

int OST_Impl::Texture_GetPixelCount(ostTexture texture, bool imageSize) {
    const TextureRecord* record = FindTexture(texture, "Texture_GetPixelCount");
    return record ? TextureWidth(*record, imageSize) * TextureHeight(*record, imageSize) : 0;
}

uint32_t* OST_Impl::Texture_Lock(ostTexture texture, bool readOnly, int left, int top, int width, int height) {
    const TextureRecord* record = FindTexture(texture, "Texture_Lock");
    if (!record || !record->texture) return nullptr;
    IGfxTexture* device = record->texture;
    const PixelFormat format = device->Format();
    if (format != PixelFormat::A8R8G8B8 && format != PixelFormat::X8R8G8B8) return nullptr;
    // The far corner is formed only when it fits an int: a rectangle beyond that range lies
    // outside every texture, and its sum must not wrap into one that seems to fit.
    const int64_t right = int64_t{left} + width, bottom = int64_t{top} + height;
    if (right > INT_MAX || bottom > INT_MAX || right < INT_MIN || bottom < INT_MIN) {
        PostError("Can't lock texture");
        return nullptr;
    }
    Rect rect{left, top, static_cast<int>(right), static_cast<int>(bottom)};
    uint32_t* pixels = device->Lock(width && height ? &rect : nullptr, readOnly);
    if (!pixels) {
        PostError("Can't lock texture");
        return nullptr;
    }
    return pixels;
}

void OST_Impl::Texture_Unlock(ostTexture texture) {
    const TextureRecord* record = FindTexture(texture, "Texture_Unlock");
    if (record && record->texture) record->texture->Unlock();
}

// --- Render targets ------------------------------------------------------------------------

ostTarget OST_Impl::Target_Create(int width, int height, bool zbuffer) {
    IGfxDevice& gfx = Gfx();
    IGfxTexture* texture = MadeTextureFits("Render target", width, height)
                               ? gfx.CreateTexture(width, height, 1, TextureUsage::RenderTarget,
                                                   current_->params.backBufferFormat, ResourcePool::Default)
                               : nullptr;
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
    TargetRecord target;
    target.width = texture->Width();
    target.height = texture->Height();
    const int64_t texels = int64_t{target.width} * target.height;
    madeTexels_ += texels;
    target.texture = textures_.Add(TextureRecord{texture, 0, 0, true, texels});
    target.depth = depth;
    target.hasDepth = zbuffer;
    return targets_.Add(target);
}

void OST_Impl::Target_Free(ostTarget target) {
    const TargetRecord* record = FindTarget(target, "Target_Free");
    if (!record) return;
    const ostTexture texture = record->texture;
    IGfxSurface* depth = record->depth;
    if (const TextureRecord* own = textures_.Find(texture)) madeTexels_ -= own->madeTexels;
    targets_.Remove(target);
    // The device must not keep drawing into, or reading from, what is released here.
    if (currentTarget_ == target) {
        FlushBatch(false);
        Gfx().SetRenderTarget(nullptr, nullptr);
        currentTarget_ = nullptr;
        SetLogicalProjection();
    }
    if (IGfxTexture* device = DeviceTexture(texture)) {
        ForgetTexture(texture);
        device->Release();
    }
    textures_.Remove(texture);
    if (depth) depth->Release();
}

ostTexture OST_Impl::Target_GetTexture(ostTarget target) {
    const TargetRecord* record = FindTarget(target, "Target_GetTexture");
    return record ? record->texture : nullptr;
}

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
    return shaders_.Add(shader);
}

void OST_Impl::Shader_Free(ostShader shader) {
    IGfxPixelShader* device = FindShader(shader, "Shader_Free");
    if (!device) return;
    if (currentShader_ == shader) {
        FlushBatch(false);
        Gfx().SetPixelShader(nullptr);
        currentShader_ = nullptr;
    }
    shaders_.Remove(shader);
    device->Release();
}

void OST_Impl::Gfx_SetShader(ostShader shader) {
    if (shader == currentShader_) return;
    IGfxPixelShader* device = FindShader(shader, "Gfx_SetShader");
    if (shader && !device) return;
    FlushBatch(false);
    currentShader_ = shader;
    Gfx().SetPixelShader(device);
}

}  // namespace OstrinEngine
