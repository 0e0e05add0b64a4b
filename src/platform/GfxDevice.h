#pragma once
// The graphics device: what the core uses of a fixed-function Direct3D 9 device and of the D3DX
// helpers, in our own names. Real: OpenGL through SDL2. Fake: records every call for tests.
//
// Conventions kept from the system the engine was made for, so the core's geometry holds:
// - matrices are row-major and transform row vectors (v' = v x M); the projection maps depth
//   to 0..1;
// - pixel centres lie on integer coordinates, rows count down from the top of a surface, and
//   texel (0, 0) is the top-left one;
// - a texture stage without a texture reads as opaque white.
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/Window.h"

namespace OstrinEngine::platform {

struct AdapterInfo {
    std::string description;  // the renderer
    std::string driver;
    int version[4] = {0, 0, 0, 0};
    int maxTextureWidth = 0, maxTextureHeight = 0;
};

// Colour formats are numbered as the core's format index (0 is "UNKNOWN").
enum class PixelFormat : int {
    Unknown = 0,
    R5G6B5 = 1,
    X1R5G5B5 = 2,
    A1R5G5B5 = 3,
    X8R8G8B8 = 4,
    A8R8G8B8 = 5,
    D24S8 = 6,  // depth 24, stencil 8
    D16 = 7,    // depth 16
};

enum class SwapEffect { Copy, Flip };
enum class PresentInterval { Default, One, Immediate };  // Default and One wait for the vertical blank

// The presentation parameters (D3DPRESENT_PARAMETERS). A back-buffer format of Unknown marks a
// record that no display mode could fill.
struct PresentParams {
    int backBufferWidth = 0, backBufferHeight = 0;
    PixelFormat backBufferFormat = PixelFormat::Unknown;
    int backBufferCount = 0;
    int multiSampleType = 0, multiSampleQuality = 0;
    SwapEffect swapEffect = SwapEffect::Copy;
    IWindow* deviceWindow = nullptr;
    bool windowed = false;
    bool autoDepthStencil = false;
    PixelFormat autoDepthStencilFormat = PixelFormat::Unknown;
    uint32_t flags = 0;
    int fullScreenRefreshRate = 0;
    PresentInterval presentInterval = PresentInterval::Default;
};

// TestCooperativeLevel: Lost while nothing can be drawn, NeedsReset once a Reset can succeed.
enum class DeviceState { Ok, Lost, NeedsReset };

struct DeviceCaps {
    int maxSimultaneousTextures = 0;
};

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

// The one vertex format: position, diffuse colour (0xAARRGGBB), two texture coordinate sets.
struct Vertex {
    float x, y, z;
    uint32_t color;
    float tx, ty;
    float tx2, ty2;
};
static_assert(sizeof(Vertex) == 32, "the vertex buffer's stride is 32 bytes");

// --- Matrices (the D3DX matrix functions) ------------------------------------------------

struct Matrix {
    float m[4][4];

    static Matrix Identity() {
        Matrix r{};
        r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.0f;
        return r;
    }
    bool operator==(const Matrix& other) const {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (m[i][j] != other.m[i][j]) return false;
        return true;
    }
    bool operator!=(const Matrix& other) const { return !(*this == other); }
};

// a then b: v x a x b.
inline Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

inline Matrix MatrixTranslation(float x, float y, float z) {
    Matrix r = Matrix::Identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

inline Matrix MatrixScaling(float x, float y, float z) {
    Matrix r = Matrix::Identity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

inline Matrix MatrixRotationZ(float angle) {
    Matrix r = Matrix::Identity();
    const float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

// Left-handed off-centre orthographic projection, depth near..far to 0..1.
inline Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix r = Matrix::Identity();
    r.m[0][0] = 2.0f / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    r.m[2][2] = 1.0f / (zFar - zNear);
    r.m[3][0] = (left + right) / (left - right);
    r.m[3][1] = (top + bottom) / (bottom - top);
    r.m[3][2] = zNear / (zNear - zFar);
    return r;
}

// --- States -------------------------------------------------------------------------------

enum class RenderState : int {
    ZEnable,
    ZWriteEnable,
    CullMode,
    Lighting,
    AlphaBlendEnable,
    SrcBlend,
    DestBlend,
    AlphaTestEnable,
    AlphaRef,
    AlphaFunc,
    StencilEnable,
    StencilFunc,
    StencilRef,
    StencilPass,
    Count
};

enum class BlendFactor : uint32_t {
    Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha, DestColor, InvDestColor
};
enum class CullMode : uint32_t { None = 1, Clockwise, CounterClockwise };
enum class CompareFunc : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class StencilOp : uint32_t { Keep = 1, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert, Increment, Decrement };

enum class TextureStageState : int {
    ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, TextureTransformFlags, Count
};
enum class TextureOp : uint32_t { Disable = 1, SelectArg1, SelectArg2, Modulate, Add = 7 };
enum class TextureArg : uint32_t { Diffuse = 0, Current = 1, Texture = 2 };
enum class TextureTransform : uint32_t { Disable = 0, Count2 = 2 };

enum class SamplerState : int { AddressU, AddressV, BorderColor, MagFilter, MinFilter, MipFilter, Count };
enum class TextureAddress : uint32_t { Wrap = 1, Mirror, Clamp, Border };
enum class TextureFilter : uint32_t { None = 0, Point, Linear };

// Texture1 transforms the second coordinate set (u, v) as the row vector (u, v, 1, 0) when the
// second stage's TextureTransformFlags are Count2: the third row translates.
enum class TransformType : int { View, Projection, Texture1, Count };
enum class PrimitiveType : int { LineList = 2, TriangleList = 4 };

enum class TextureUsage { None, RenderTarget };
enum class ResourcePool { Managed, Default };  // Default-pool resources must be released before a reset

constexpr uint32_t kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4;
constexpr int kTextureStages = 2;

// The values a device has after creation and after every reset.
inline uint32_t DefaultRenderState(RenderState state, bool autoDepthStencil) {
    switch (state) {
    case RenderState::ZEnable: return autoDepthStencil ? 1 : 0;
    case RenderState::ZWriteEnable: return 1;
    case RenderState::CullMode: return static_cast<uint32_t>(CullMode::CounterClockwise);
    case RenderState::Lighting: return 1;
    case RenderState::SrcBlend: return static_cast<uint32_t>(BlendFactor::One);
    case RenderState::DestBlend: return static_cast<uint32_t>(BlendFactor::Zero);
    case RenderState::AlphaFunc: return static_cast<uint32_t>(CompareFunc::Always);
    case RenderState::StencilFunc: return static_cast<uint32_t>(CompareFunc::Always);
    case RenderState::StencilPass: return static_cast<uint32_t>(StencilOp::Keep);
    default: return 0;
    }
}

inline uint32_t DefaultTextureStageState(int stage, TextureStageState state) {
    switch (state) {
    case TextureStageState::ColorOp:
        return static_cast<uint32_t>(stage == 0 ? TextureOp::Modulate : TextureOp::Disable);
    case TextureStageState::AlphaOp:
        return static_cast<uint32_t>(stage == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
    case TextureStageState::ColorArg1:
    case TextureStageState::AlphaArg1: return static_cast<uint32_t>(TextureArg::Texture);
    case TextureStageState::ColorArg2:
    case TextureStageState::AlphaArg2: return static_cast<uint32_t>(TextureArg::Current);
    default: return 0;
    }
}

inline uint32_t DefaultSamplerState(SamplerState state) {
    switch (state) {
    case SamplerState::AddressU:
    case SamplerState::AddressV: return static_cast<uint32_t>(TextureAddress::Wrap);
    case SamplerState::MagFilter:
    case SamplerState::MinFilter: return static_cast<uint32_t>(TextureFilter::Point);
    default: return 0;
    }
}

// --- Resources ----------------------------------------------------------------------------
// Made by the device; Release frees one, after which the pointer is dead.

class IGfxTexture {
public:
    // Level 0's size and format.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual PixelFormat Format() const = 0;
    virtual int LevelCount() const = 0;
    virtual bool IsRenderTarget() const = 0;
    // Locks level 0 (or a rectangle of it, left/top inclusive, right/bottom exclusive). Rows are
    // exactly 4 x Width() bytes apart. Null for a rectangle that leaves the surface, for a render
    // target, or while already locked.
    virtual uint32_t* Lock(const Rect* rect, bool readOnly) = 0;
    virtual void Unlock() = 0;
    virtual void Release() = 0;

protected:
    ~IGfxTexture() = default;
};

class IGfxSurface {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual PixelFormat Format() const = 0;
    virtual void Release() = 0;

protected:
    ~IGfxSurface() = default;
};

class IGfxVertexBuffer {
public:
    virtual int VertexCount() const = 0;
    virtual Vertex* Lock() = 0;  // the whole buffer; write-only
    virtual void Unlock() = 0;
    virtual void Release() = 0;

protected:
    ~IGfxVertexBuffer() = default;
};

class IGfxIndexBuffer {
public:
    virtual int IndexCount() const = 0;
    virtual bool Is32Bit() const = 0;
    virtual void* Lock() = 0;  // uint16_t or uint32_t indices
    virtual void Unlock() = 0;
    virtual void Release() = 0;

protected:
    ~IGfxIndexBuffer() = default;
};

// A pixel shader replaces the texture stages (not the alpha test). Its file is GLSL 1.20 text
// defining `vec4 ps_main()`; it may read the varyings ost_Color, ost_TexCoord0, ost_TexCoord1
// and the samplers ost_Texture0, ost_Texture1, which the device declares before the text.
class IGfxPixelShader {
public:
    virtual void Release() = 0;

protected:
    ~IGfxPixelShader() = default;
};

// --- The device ---------------------------------------------------------------------------

class IGfxDevice {
public:
    virtual ~IGfxDevice() = default;

    // Adapter 0 as the log header describes it; false without a usable device.
    virtual bool DescribeAdapter(AdapterInfo& out) = 0;
    // GetDeviceCaps of the default adapter.
    virtual DeviceCaps Capabilities() = 0;
    // The desktop's display format (GetAdapterDisplayMode); Unknown when it cannot be told.
    virtual PixelFormat DesktopFormat() = 0;

    // CreateDevice on the window; states, transforms and the viewport start at their defaults.
    virtual bool Create(IWindow& window, const PresentParams& params) = 0;
    virtual void Release() = 0;
    virtual bool Exists() const = 0;
    virtual DeviceState CooperativeLevel() = 0;
    // Fails while a default-pool resource is alive. Success restores every default state.
    virtual bool Reset(const PresentParams& params) = 0;

    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    // Shows the back buffer on the window; false when the device was lost.
    virtual bool Present() = 0;
    // Clears the viewport of the current target (kClear* flags).
    virtual void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;

    // levels 0: a full mip chain. The device never enlarges sizes, though a test device may.
    virtual IGfxTexture* CreateTexture(int width, int height, int levels, TextureUsage usage, PixelFormat format,
                                       ResourcePool pool) = 0;
    // The fallback image decoder (D3DXCreateTextureFromFileInMemoryEx): an A8R8G8B8 managed
    // texture, the image's own size in imageWidth/imageHeight; on failure null and a negative
    // result code.
    virtual IGfxTexture* CreateTextureFromImage(const void* data, size_t size, bool mipmap, int* imageWidth,
                                                int* imageHeight, int32_t* result) = 0;
    virtual IGfxSurface* CreateDepthStencilSurface(int width, int height, PixelFormat format) = 0;
    // Dynamic, write-only, default pool.
    virtual IGfxVertexBuffer* CreateVertexBuffer(int vertexCount) = 0;
    virtual IGfxIndexBuffer* CreateIndexBuffer(int indexCount, bool index32) = 0;
    // Compiles a pixel shader file with the entry point ps_main; errors get the compiler's text.
    virtual IGfxPixelShader* CreatePixelShaderFromFile(const std::string& path, std::string* errors) = 0;

    virtual void SetRenderState(RenderState state, uint32_t value) = 0;
    virtual void SetTextureStageState(int stage, TextureStageState state, uint32_t value) = 0;
    virtual void SetSamplerState(int sampler, SamplerState state, uint32_t value) = 0;
    virtual void SetTexture(int stage, IGfxTexture* texture) = 0;
    virtual void SetTransform(TransformType type, const Matrix& matrix) = 0;
    virtual void SetViewport(const Viewport& viewport) = 0;
    virtual Viewport GetViewport() const = 0;
    // Render target 0: a render-target texture (with an optional depth surface), or the back
    // buffer with its own depth-stencil for null. The viewport becomes the whole target.
    virtual bool SetRenderTarget(IGfxTexture* target, IGfxSurface* depth) = 0;
    virtual void SetPixelShader(IGfxPixelShader* shader) = 0;  // null: the texture stages
    virtual void SetStreamSource(IGfxVertexBuffer* buffer) = 0;
    virtual void SetIndices(IGfxIndexBuffer* buffer) = 0;

    virtual void DrawPrimitive(PrimitiveType type, int startVertex, int primitiveCount) = 0;
    virtual void DrawIndexedPrimitive(PrimitiveType type, int baseVertex, int minIndex, int vertexCount,
                                      int startIndex, int primitiveCount) = 0;

    // The back buffer as a 24-bit BMP file (D3DXSaveSurfaceToFile).
    virtual bool SaveBackBuffer(const std::string& path) = 0;

    // Where Present puts the back buffer on the window: client pixels to back-buffer pixels and
    // back. The identity while the client area has the back buffer's size. They read only the
    // window's size and the back buffer's, never the graphics library, as DesktopFormat reads
    // only the display: a device on a thread of its own answers them on the caller's thread.
    virtual void ClientToBackBuffer(float& x, float& y) = 0;
    virtual void BackBufferToClient(float& x, float& y) = 0;
};

}  // namespace OstrinEngine::platform
