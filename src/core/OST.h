#pragma once
// The core: the engine's thin layer over the window, input, drawing, files and timing. The
// application fills its state table before start-up and then runs its main loop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OstrinEngine {

enum ostBoolState {
    OST_WINDOWED = 1,
    OST_ZBUFFER = 2,
    OST_TEXTUREFILTER = 3,
    OST_USESOUND = 4,
    OST_DONTSUSPEND = 5,
    OST_HIDEMOUSE = 6,
    OST_BOOLSTATE7 = 7,  // accepted and ignored
    OST_WIDESCREEN = 8,
    OST_TEXTURECLAMP = 51,
    OST_ADAPTIVEDELAY = 52,
    OST_STENCIL = 53,
};

enum ostFuncState {
    OST_FRAMEFUNC = 8,
    OST_RENDERFUNC = 9,
    OST_FOCUSLOSTFUNC = 10,
    OST_FOCUSGAINFUNC = 11,
    OST_GFXRESTOREFUNC = 12,
    OST_EXITFUNC = 13,
    OST_MODECHANGEDFUNC = 14,
    OST_MODEQUERYFUNC = 53,
    OST_SESSIONLOCKFUNC = 54,
    OST_SESSIONUNLOCKFUNC = 55,
};

enum ostHwndState {
    OST_HWND = 15,
    OST_HWNDPARENT = 16,
};

enum ostIntState {
    OST_SCREENWIDTH = 17,
    OST_SCREENHEIGHT = 18,
    OST_SCREENBPP = 19,
    OST_SAMPLERATE = 20,
    OST_FXVOLUME = 21,
    OST_MUSVOLUME = 22,
    OST_STREAMVOLUME = 23,
    OST_FPS = 24,
    OST_POWERSTATUS = 25,
    OST_DISPLAYWIDTH = 26,
    OST_DISPLAYHEIGHT = 27,
    OST_WIDEWIDTH = 28,
    OST_WIDEHEIGHT = 29,
    OST_STENCILMODE = 30,
};

enum ostStringState {
    OST_ICON = 26,
    OST_TITLE = 27,
    OST_INIFILE = 28,
    OST_LOGFILE = 29,
};

// Power status values of OST_POWERSTATUS.
constexpr int OSTPWR_AC = -1;
constexpr int OSTPWR_UNSUPPORTED = -2;

using ostCallback = bool (*)();
using ostWindowHandle = void*;

// A handle names one core object: its slot in the core's table and the generation the object
// got when it was made. Generations are never given twice in a process, so a handle that
// outlived its object (freed, purged, or gone with the device) never names whatever takes its
// slot later; the core refuses it with a log line. The null handle names nothing.
template <class Kind>
class ostHandle {
public:
    constexpr ostHandle() = default;
    constexpr ostHandle(std::nullptr_t) {}
    constexpr explicit ostHandle(uint32_t slot, uint32_t generation) : slot_(slot), generation_(generation) {}

    constexpr uint32_t Slot() const { return slot_; }
    constexpr uint32_t Generation() const { return generation_; }
    constexpr explicit operator bool() const { return generation_ != 0; }

    friend constexpr bool operator==(ostHandle a, ostHandle b) {
        return a.slot_ == b.slot_ && a.generation_ == b.generation_;
    }
    friend constexpr bool operator!=(ostHandle a, ostHandle b) { return !(a == b); }

private:
    uint32_t slot_ = 0, generation_ = 0;
};

// A texture, a render target (a texture to draw into, with an optional depth surface; its
// texture has a texture handle of its own) and a pixel shader.
using ostTexture = ostHandle<struct ostTextureKind>;
using ostTarget = ostHandle<struct ostTargetKind>;
using ostShader = ostHandle<struct ostShaderKind>;

// Sound handles are the audio library's own: checked by it, 0 for none. A stream or a music is
// its own channel.
using ostEffect = uint32_t;
using ostMusic = uint32_t;
using ostStream = uint32_t;
using ostChannel = uint32_t;

// One queued input event, positions in logical pixels.
struct ostInputEvent {
    int type = 0;  // OSTINP_*
    int key = 0;
    int flags = 0;  // OSTINP_* flag bits
    int chr = 0;
    int wheel = 0;
    float x = 0.0f, y = 0.0f;
};

enum {
    OSTINP_KEYDOWN = 1,
    OSTINP_KEYUP = 2,
    OSTINP_MBUTTONDOWN = 3,
    OSTINP_MBUTTONUP = 4,
    OSTINP_MOUSEMOVE = 5,
    OSTINP_MOUSEWHEEL = 6,
};

enum {
    OSTINP_SHIFT = 1,
    OSTINP_CTRL = 2,
    OSTINP_ALT = 4,
    OSTINP_CAPSLOCK = 8,
    OSTINP_SCROLLLOCK = 16,
    OSTINP_NUMLOCK = 32,
    OSTINP_REPEAT = 64,
};

// The drawing unit and the vertex buffer's layout (32 bytes).
struct ostVertex {
    float x = 0.0f, y = 0.0f;  // logical pixels
    float z = 0.0f;            // depth 0..1
    uint32_t col = 0;          // 0xAARRGGBB
    float tx = 0.0f, ty = 0.0f;
    float tx2 = 0.0f, ty2 = 0.0f;  // mask texture
};
static_assert(sizeof(ostVertex) == 32, "ostVertex is the vertex buffer's layout");

struct ostTriple {
    ostVertex v[3];
    ostTexture tex = nullptr;
    int blend = 2;
};

// The quad the core draws: corners top-left, top-right, bottom-right, bottom-left.
struct ostMaskedQuad {
    ostVertex v[4];
    ostTexture tex = nullptr;
    int blend = 2;
    ostTexture maskTex = nullptr;
    float maskOffsetX = 0.0f, maskOffsetY = 0.0f;  // fractions of the mask texture
    float maskScaleX = 1.0f, maskScaleY = 1.0f;
    int stencilMode = 0;       // applied as OST_STENCILMODE
    bool maskSampler = true;   // applied as OST_TEXTURECLAMP
};

// An indexed triangle mesh: whole triangles, each index naming one of the vertices.
struct ostTriangleList {
    std::vector<ostVertex> vertices;
    std::vector<uint16_t> indices;
    ostTexture tex = nullptr;
    int blend = 2;
    ostTexture maskTex = nullptr;
    float maskOffsetX = 0.0f, maskOffsetY = 0.0f;
    float maskScaleX = 1.0f, maskScaleY = 1.0f;
    int stencilMode = 0;
    bool maskSampler = true;
};

// Blend codes: a set of bits.
enum {
    BLEND_COLORMUL = 0,
    BLEND_COLORADD = 1,
    BLEND_ALPHAADD = 0,
    BLEND_ALPHABLEND = 2,
    BLEND_NOZWRITE = 0,
    BLEND_ZWRITE = 4,
    BLEND_CUSTOM = 8,  // the factors below instead of bits 1, 2 and 4
    BLEND_DEFAULT = BLEND_COLORMUL | BLEND_ALPHABLEND | BLEND_NOZWRITE,

    // Custom source factor (the first set bit; none: source alpha).
    BLEND_SRC_ZERO = 0x10,
    BLEND_SRC_ONE = 0x20,
    BLEND_SRC_SRCCOLOR = 0x40,
    BLEND_SRC_INVSRCCOLOR = 0x80,
    BLEND_SRC_INVSRCALPHA = 0x200,
    BLEND_SRC_DESTALPHA = 0x400,
    BLEND_SRC_INVDESTALPHA = 0x800,
    BLEND_SRC_DESTCOLOR = 0x1000,
    BLEND_SRC_INVDESTCOLOR = 0x2000,
    // Custom destination factor (the first set bit; none: inverse source alpha).
    BLEND_DST_ZERO = 0x4000,
    BLEND_DST_ONE = 0x8000,
    BLEND_DST_SRCCOLOR = 0x10000,
    BLEND_DST_INVSRCCOLOR = 0x20000,
    BLEND_DST_SRCALPHA = 0x40000,
    BLEND_DST_DESTALPHA = 0x100000,
    BLEND_DST_INVDESTALPHA = 0x200000,
    BLEND_DST_DESTCOLOR = 0x400000,
    BLEND_DST_INVDESTCOLOR = 0x800000,
};

// Primitive types of a batch.
enum {
    OSTPRIM_LINES = 2,
    OSTPRIM_TRIPLES = 3,
    OSTPRIM_QUADS = 4,
};

// Gfx_ClearEx flags.
enum {
    OSTCLEAR_TARGET = 1,
    OSTCLEAR_ZBUFFER = 2,
    OSTCLEAR_STENCIL = 4,
};

class OST {
public:
    virtual void Release() = 0;

    virtual bool System_Initiate() = 0;
    virtual void System_Shutdown() = 0;
    virtual bool System_Start() = 0;
    virtual const char* System_GetErrorMessage() = 0;
    // printf-style: for the core's own fixed formats, never for content text.
    virtual void System_Log(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual bool System_Launch(const char* target) = 0;
    virtual void System_Snapshot(const char* fileName = nullptr) = 0;
    virtual bool System_IsActive() = 0;
    virtual bool Gfx_CheckDeviceLost() = 0;

    virtual void System_SetStateBool(ostBoolState state, bool value) = 0;
    virtual void System_SetStateFunc(ostFuncState state, ostCallback value) = 0;
    virtual void System_SetStateHwnd(ostHwndState state, ostWindowHandle value) = 0;
    virtual void System_SetStateInt(ostIntState state, int value) = 0;
    virtual void System_SetStateString(ostStringState state, const char* value) = 0;
    virtual void System_SetStateTitle(const std::u16string& title) = 0;  // OST_TITLE in UTF-16
    virtual bool System_GetStateBool(ostBoolState state) = 0;
    virtual ostCallback System_GetStateFunc(ostFuncState state) = 0;
    virtual ostWindowHandle System_GetStateHwnd(ostHwndState state) = 0;
    virtual int System_GetStateInt(ostIntState state) = 0;
    virtual const char* System_GetStateString(ostStringState state) = 0;

    // Files: from disk (relative names below the application folder), else the attached packs.
    virtual void* Resource_Load(const char* name, uint32_t* size = nullptr) = 0;
    virtual void Resource_Free(void* data) = 0;
    virtual bool Resource_AttachPack(const char* fileName, const char* password = nullptr) = 0;
    virtual void Resource_RemovePack(const char* fileName) = 0;
    virtual void Resource_RemoveAllPacks() = 0;
    // The path rule; the text is valid until the next call.
    virtual const char* Resource_MakePath(const char* name = nullptr) = 0;
    // One search at a time: a wildcard starts one, null continues it.
    virtual const char* Resource_EnumFiles(const char* wildcard = nullptr) = 0;
    virtual const char* Resource_EnumFolders(const char* wildcard = nullptr) = 0;

    virtual void Ini_SetInt(const char* section, const char* name, int value) = 0;
    virtual int Ini_GetInt(const char* section, const char* name, int defaultValue) = 0;
    virtual void Ini_SetFloat(const char* section, const char* name, float value) = 0;
    virtual float Ini_GetFloat(const char* section, const char* name, float defaultValue) = 0;
    virtual void Ini_SetString(const char* section, const char* name, const char* value) = 0;
    virtual const char* Ini_GetString(const char* section, const char* name, const char* defaultValue) = 0;

    virtual void Random_Seed(int seed = 0) = 0;
    virtual int Random_Int(int min, int max) = 0;
    virtual float Random_Float(float min, float max) = 0;

    virtual float Timer_GetTime() = 0;
    virtual float Timer_GetDelta() = 0;
    virtual float Timer_GetFPS() = 0;

    // Sound, while OST_USESOUND is on. Loads take a file name, or with a size the file's bytes.
    // Volumes are 0..100, pan -100 (left) .. 100 (right), pitch a factor of the file's own rate.
    virtual ostEffect Effect_Load(const char* fileNameOrData, uint32_t size = 0) = 0;
    virtual void Effect_Free(ostEffect effect) = 0;
    virtual ostChannel Effect_Play(ostEffect effect) = 0;
    virtual ostChannel Effect_PlayEx(ostEffect effect, int volume = 100, int pan = 0, float pitch = 1.0f,
                                     bool loop = false) = 0;

    // Tracker modules; -1 for order or row keeps the current one.
    virtual ostMusic Music_Load(const char* fileNameOrData, uint32_t size = 0) = 0;
    virtual void Music_Free(ostMusic music) = 0;
    virtual ostChannel Music_Play(ostMusic music, bool loop, int volume = 100, int order = -1, int row = -1) = 0;
    virtual void Music_SetAmplification(ostMusic music, int amplification) = 0;  // 0..100, 50 as written
    virtual int Music_GetAmplification(ostMusic music) = 0;
    virtual int Music_GetLength(ostMusic music) = 0;  // orders
    virtual void Music_SetPos(ostMusic music, int order, int row) = 0;
    virtual bool Music_GetPos(ostMusic music, int* order, int* row) = 0;
    virtual void Music_SetInstrVolume(ostMusic music, int instrument, int volume) = 0;
    virtual int Music_GetInstrVolume(ostMusic music, int instrument) = 0;
    virtual void Music_SetChannelVolume(ostMusic music, int channel, int volume) = 0;
    virtual int Music_GetChannelVolume(ostMusic music, int channel) = 0;

    virtual ostStream Stream_Load(const char* fileNameOrData, uint32_t size = 0) = 0;
    virtual void Stream_Free(ostStream stream) = 0;
    virtual ostChannel Stream_Play(ostStream stream, bool loop, int volume = 100) = 0;

    virtual void Channel_SetPanning(ostChannel channel, int pan) = 0;
    virtual void Channel_SetVolume(ostChannel channel, int volume) = 0;
    virtual void Channel_SetPitch(ostChannel channel, float pitch) = 0;
    virtual void Channel_Pause(ostChannel channel) = 0;
    virtual void Channel_Resume(ostChannel channel) = 0;
    virtual void Channel_Stop(ostChannel channel) = 0;
    virtual void Channel_PauseAll() = 0;
    virtual void Channel_ResumeAll() = 0;
    virtual void Channel_StopAll() = 0;
    virtual bool Channel_IsPlaying(ostChannel channel) = 0;
    virtual float Channel_GetLength(ostChannel channel) = 0;  // seconds
    virtual float Channel_GetPos(ostChannel channel) = 0;
    virtual void Channel_SetPos(ostChannel channel, float seconds) = 0;
    // Over `seconds`; pan -101 and pitch -1 keep theirs, volume -1 keeps its.
    virtual void Channel_SlideTo(ostChannel channel, float seconds, int volume, int pan = -101, float pitch = -1.0f) = 0;
    virtual bool Channel_IsSliding(ostChannel channel) = 0;

    virtual void Input_GetMousePos(float* x, float* y) = 0;
    virtual void Input_SetMousePos(float x, float y) = 0;
    virtual int Input_GetMouseWheel() = 0;
    virtual bool Input_IsMouseOver() = 0;
    virtual bool Input_KeyDown(int key) = 0;
    virtual bool Input_KeyUp(int key) = 0;
    virtual bool Input_GetKeyState(int key) = 0;
    virtual const char* Input_GetKeyName(int key) = 0;
    virtual int Input_GetKey() = 0;
    virtual int Input_GetChar() = 0;
    // Every character typed in this frame, in the order typed; Input_GetChar is the last one.
    virtual const std::vector<int>& Input_GetChars() = 0;
    virtual bool Input_GetEvent(ostInputEvent* event) = 0;

    virtual bool Gfx_BeginScene(ostTarget target = nullptr) = 0;
    virtual void Gfx_EndScene() = 0;
    virtual void Gfx_ClearEx(uint32_t color, float z, uint32_t stencil, uint32_t flags) = 0;
    virtual void Gfx_Clear(uint32_t color) = 0;
    virtual void Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color = 0xFFFFFFFF,
                                float z = 0.5f) = 0;
    virtual void Gfx_RenderTriple(const ostTriple* triple) = 0;
    virtual void Gfx_RenderQuad(const ostMaskedQuad* quad) = 0;
    virtual void Gfx_RenderTriangleList(const ostTriangleList* list) = 0;
    // Vertices are written into the returned array, then Gfx_FinishBatch tells how many primitives.
    virtual ostVertex* Gfx_StartBatch(int primitiveType, ostTexture texture, ostTexture texture2, int blend,
                                      int* maxPrimitives) = 0;
    virtual void Gfx_FinishBatch(int primitiveCount) = 0;
    virtual bool Gfx_SetClipping(int x = 0, int y = 0, int width = 0, int height = 0, bool given = false) = 0;
    virtual void Gfx_SetTransform(float x = 0, float y = 0, float dx = 0, float dy = 0, float rotation = 0,
                                  float hscale = 0, float vscale = 0) = 0;

    virtual ostTarget Target_Create(int width, int height, bool zbuffer) = 0;
    virtual void Target_Free(ostTarget target) = 0;
    virtual ostTexture Target_GetTexture(ostTarget target) = 0;

    virtual ostShader Shader_Create(const char* fileName) = 0;
    virtual void Shader_Free(ostShader shader) = 0;
    virtual void Gfx_SetShader(ostShader shader) = 0;

    virtual ostTexture Texture_Create(int width, int height) = 0;
    // With size 0 the first argument names a file; otherwise it points at an image of size bytes.
    virtual ostTexture Texture_Load(const char* fileNameOrData, uint32_t size = 0, bool mipmap = false) = 0;
    virtual void Texture_Free(ostTexture texture) = 0;
    virtual int Texture_GetWidth(ostTexture texture, bool imageSize = false) = 0;
    virtual int Texture_GetHeight(ostTexture texture, bool imageSize = false) = 0;
    virtual int Texture_GetPixelCount(ostTexture texture, bool imageSize = false) = 0;
    // Rows are 4 x the surface width bytes apart.
    virtual uint32_t* Texture_Lock(ostTexture texture, bool readOnly = true, int left = 0, int top = 0,
                                   int width = 0, int height = 0) = 0;
    virtual void Texture_Unlock(ostTexture texture) = 0;

    virtual bool System_ToggleWindowed() = 0;
    virtual bool System_IsModeAvailable(bool windowed, bool widescreen) = 0;

protected:
    virtual ~OST() = default;
};

// The one core object of the process, reference-counted: each call adds a reference, which
// `CoreReference` (core/CoreReference.h) holds and gives back.
OST* ostCreate();

}  // namespace OstrinEngine
