#pragma once
// The single implementation of the core over the platform layer. Its definition is split by
// area: OstSystem (life, states, main loop), OstWindowProc, OstInput, OstGraphics (device,
// scene, clipping, transforms), OstDrawing (batches and blend codes), OstTextures (textures,
// render targets, shaders), OstPresentation (modes, geometry, switching), OstResources (files
// and packs), OstIni, OstSound (effects, music, streams, channels).
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "core/OST.h"
#include "platform/AudioLibrary.h"
#include "platform/GfxDevice.h"
#include "platform/Window.h"

namespace OstrinEngine {

// The process-wide source of handle generations: never 0, never the same twice.
uint32_t NextHandleGeneration();

// The core's objects of one kind by handle. A slot holds the generation of the object in it (0
// while the slot is free); a freed slot is reused, but its next object has a new generation, so
// the old handles miss it. Records move when the table grows: no record pointer outlives an Add.
template <class Handle, class Record>
class ostSlotTable {
public:
    Handle Add(const Record& record) {
        uint32_t slot;
        if (free_.empty()) {
            slot = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        } else {
            slot = free_.back();
            free_.pop_back();
        }
        slots_[slot] = Slot{NextHandleGeneration(), record};
        return Handle(slot, slots_[slot].generation);
    }
    // Null for the null handle and for any handle whose object is gone.
    Record* Find(Handle handle) {
        return const_cast<Record*>(static_cast<const ostSlotTable*>(this)->Find(handle));
    }
    const Record* Find(Handle handle) const {
        if (!handle || handle.Slot() >= slots_.size()) return nullptr;
        const Slot& slot = slots_[handle.Slot()];
        return slot.generation == handle.Generation() ? &slot.record : nullptr;
    }
    void Remove(Handle handle) {
        if (!Find(handle)) return;
        slots_[handle.Slot()] = Slot{};
        free_.push_back(handle.Slot());
    }
    // The handles of every live object, so the caller may free them while walking.
    std::vector<Handle> Handles() const {
        std::vector<Handle> handles;
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].generation) handles.emplace_back(static_cast<uint32_t>(i), slots_[i].generation);
        return handles;
    }
    template <class Visit>
    void ForEach(Visit visit) {
        for (Slot& slot : slots_)
            if (slot.generation) visit(slot.record);
    }

private:
    struct Slot {
        uint32_t generation = 0;
        Record record{};
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

class OST_Impl final : public OST {
public:
    static OST_Impl* Create();  // the ostCreate reference rule

    void Release() override;

    bool System_Initiate() override;
    void System_Shutdown() override;
    bool System_Start() override;
    const char* System_GetErrorMessage() override { return errorText_.c_str(); }
    void System_Log(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool System_Launch(const char* target) override;
    void System_Snapshot(const char* fileName = nullptr) override;
    bool System_IsActive() override { return active_; }
    bool Gfx_CheckDeviceLost() override;

    void System_SetStateBool(ostBoolState state, bool value) override;
    void System_SetStateFunc(ostFuncState state, ostCallback value) override;
    void System_SetStateHwnd(ostHwndState state, ostWindowHandle value) override;
    void System_SetStateInt(ostIntState state, int value) override;
    void System_SetStateString(ostStringState state, const char* value) override;
    void System_SetStateTitle(const std::u16string& title) override;
    bool System_GetStateBool(ostBoolState state) override;
    ostCallback System_GetStateFunc(ostFuncState state) override;
    ostWindowHandle System_GetStateHwnd(ostHwndState state) override;
    int System_GetStateInt(ostIntState state) override;
    const char* System_GetStateString(ostStringState state) override;

    void* Resource_Load(const char* name, uint32_t* size = nullptr) override;
    void Resource_Free(void* data) override;
    bool Resource_AttachPack(const char* fileName, const char* password = nullptr) override;
    void Resource_RemovePack(const char* fileName) override;
    void Resource_RemoveAllPacks() override;
    const char* Resource_MakePath(const char* name = nullptr) override;
    const char* Resource_EnumFiles(const char* wildcard = nullptr) override;
    const char* Resource_EnumFolders(const char* wildcard = nullptr) override;

    void Ini_SetInt(const char* section, const char* name, int value) override;
    int Ini_GetInt(const char* section, const char* name, int defaultValue) override;
    void Ini_SetFloat(const char* section, const char* name, float value) override;
    float Ini_GetFloat(const char* section, const char* name, float defaultValue) override;
    void Ini_SetString(const char* section, const char* name, const char* value) override;
    const char* Ini_GetString(const char* section, const char* name, const char* defaultValue) override;

    void Random_Seed(int seed = 0) override;
    int Random_Int(int min, int max) override;
    float Random_Float(float min, float max) override;

    float Timer_GetTime() override { return totalTime_; }
    float Timer_GetDelta() override { return deltaTime_; }
    float Timer_GetFPS() override { return fps_; }

    ostEffect Effect_Load(const char* fileNameOrData, uint32_t size = 0) override;
    void Effect_Free(ostEffect effect) override;
    ostChannel Effect_Play(ostEffect effect) override;
    ostChannel Effect_PlayEx(ostEffect effect, int volume = 100, int pan = 0, float pitch = 1.0f,
                             bool loop = false) override;
    ostMusic Music_Load(const char* fileNameOrData, uint32_t size = 0) override;
    void Music_Free(ostMusic music) override;
    ostChannel Music_Play(ostMusic music, bool loop, int volume = 100, int order = -1, int row = -1) override;
    void Music_SetAmplification(ostMusic music, int amplification) override;
    int Music_GetAmplification(ostMusic music) override;
    int Music_GetLength(ostMusic music) override;
    void Music_SetPos(ostMusic music, int order, int row) override;
    bool Music_GetPos(ostMusic music, int* order, int* row) override;
    void Music_SetInstrVolume(ostMusic music, int instrument, int volume) override;
    int Music_GetInstrVolume(ostMusic music, int instrument) override;
    void Music_SetChannelVolume(ostMusic music, int channel, int volume) override;
    int Music_GetChannelVolume(ostMusic music, int channel) override;
    ostStream Stream_Load(const char* fileNameOrData, uint32_t size = 0) override;
    void Stream_Free(ostStream stream) override;
    ostChannel Stream_Play(ostStream stream, bool loop, int volume = 100) override;
    void Channel_SetPanning(ostChannel channel, int pan) override;
    void Channel_SetVolume(ostChannel channel, int volume) override;
    void Channel_SetPitch(ostChannel channel, float pitch) override;
    void Channel_Pause(ostChannel channel) override;
    void Channel_Resume(ostChannel channel) override;
    void Channel_Stop(ostChannel channel) override;
    void Channel_PauseAll() override;
    void Channel_ResumeAll() override;
    void Channel_StopAll() override;
    bool Channel_IsPlaying(ostChannel channel) override;
    float Channel_GetLength(ostChannel channel) override;
    float Channel_GetPos(ostChannel channel) override;
    void Channel_SetPos(ostChannel channel, float seconds) override;
    void Channel_SlideTo(ostChannel channel, float seconds, int volume, int pan = -101, float pitch = -1.0f) override;
    bool Channel_IsSliding(ostChannel channel) override;

    void Input_GetMousePos(float* x, float* y) override;
    void Input_SetMousePos(float x, float y) override;
    int Input_GetMouseWheel() override { return wheel_; }
    bool Input_IsMouseOver() override { return mouseOver_; }
    bool Input_KeyDown(int key) override;
    bool Input_KeyUp(int key) override;
    bool Input_GetKeyState(int key) override;
    const char* Input_GetKeyName(int key) override;
    int Input_GetKey() override { return lastKey_; }
    int Input_GetChar() override { return lastChar_; }
    const std::vector<int>& Input_GetChars() override { return typedChars_; }
    bool Input_GetEvent(ostInputEvent* event) override;

    bool Gfx_BeginScene(ostTarget target = nullptr) override;
    void Gfx_EndScene() override;
    void Gfx_ClearEx(uint32_t color, float z, uint32_t stencil, uint32_t flags) override;
    void Gfx_Clear(uint32_t color) override;
    void Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color = 0xFFFFFFFF, float z = 0.5f) override;
    void Gfx_RenderTriple(const ostTriple* triple) override;
    void Gfx_RenderQuad(const ostMaskedQuad* quad) override;
    void Gfx_RenderTriangleList(const ostTriangleList* list) override;
    ostVertex* Gfx_StartBatch(int primitiveType, ostTexture texture, ostTexture texture2, int blend,
                              int* maxPrimitives) override;
    void Gfx_FinishBatch(int primitiveCount) override;
    bool Gfx_SetClipping(int x = 0, int y = 0, int width = 0, int height = 0, bool given = false) override;
    void Gfx_SetTransform(float x = 0, float y = 0, float dx = 0, float dy = 0, float rotation = 0, float hscale = 0,
                          float vscale = 0) override;

    ostTarget Target_Create(int width, int height, bool zbuffer) override;
    void Target_Free(ostTarget target) override;
    ostTexture Target_GetTexture(ostTarget target) override;

    ostShader Shader_Create(const char* fileName) override;
    void Shader_Free(ostShader shader) override;
    void Gfx_SetShader(ostShader shader) override;

    ostTexture Texture_Create(int width, int height) override;
    ostTexture Texture_Load(const char* fileNameOrData, uint32_t size = 0, bool mipmap = false) override;
    void Texture_Free(ostTexture texture) override;
    int Texture_GetWidth(ostTexture texture, bool imageSize = false) override;
    int Texture_GetHeight(ostTexture texture, bool imageSize = false) override;
    int Texture_GetPixelCount(ostTexture texture, bool imageSize = false) override;
    uint32_t* Texture_Lock(ostTexture texture, bool readOnly = true, int left = 0, int top = 0, int width = 0,
                           int height = 0) override;
    void Texture_Unlock(ostTexture texture) override;

    bool System_ToggleWindowed() override;
    bool System_IsModeAvailable(bool windowed, bool widescreen) override;

    // Beyond the interface.
    void ScreenToGame(float* x, float* y);
    void GameToScreen(float* x, float* y);
    void SetStoredMousePos(float x, float y);
    // The cursor shown over the client area while the mouse is not hidden there (kNoCursor
    // shows none); it takes effect at once.
    void SetSystemCursor(platform::CursorHandle cursor);
    platform::CursorHandle GetSystemCursor() const { return systemCursor_; }
    // A system cursor from a rectangle of a texture's picture with its hot spot (a cursor
    // resource); kNoCursor when the texture or the rectangle gives no picture.
    platform::CursorHandle CreateSystemCursor(ostTexture texture, int left, int top, int width, int height, int hotX,
                                              int hotY);
    void FreeSystemCursor(platform::CursorHandle cursor);

    // The device's objects behind handles, silently null for a null or stale handle.
    platform::IGfxTexture* DeviceTexture(ostTexture texture);
    platform::IGfxPixelShader* DeviceShader(ostShader shader);

    // The window procedure: every window message of the core's window comes here.
    intptr_t WindowProc(const platform::WindowMessage& message);
    // The low-level keyboard hook's decision for a key-down: true consumes the key.
    bool KeyboardHook(int virtualKey);

    // The fixed step in ms that the frame-rate limit gives (0: none).
    int GetFixedStep() const { return fixedStep_; }
    int GetAdaptiveDelay() const { return adaptiveDelay_; }

    // The presentation geometry: the back buffer's size, the logical screen's scale and margins
    // in it, and the visible limits (0 or negative) beside the logical screen.
    int PresentationWidth() const;
    int PresentationHeight() const;
    float Scale() const;
    int MarginX() const;
    int MarginY() const;
    int LeftVisibleLimit() const;
    int TopVisibleLimit() const;
    // The presentation record of a pair of flags and the current one.
    const platform::PresentParams& PresentationRecord(bool windowed, bool widescreen) const;
    const platform::Rect& WindowPlacement(bool windowed, bool widescreen) const;

private:
    OST_Impl();
    ~OST_Impl() override;

    struct Placement {
        platform::Rect rect;
        platform::WindowStyle style = platform::WindowStyle::Windowed;
    };
    struct Presentation {
        platform::PresentParams params;
        Placement placement;
    };
    struct TextureRecord {
        platform::IGfxTexture* texture = nullptr;  // a target's is null between a reset's release and remake
        int width = 0, height = 0;                 // the image's own size; 0 for a target's texture
        bool ofTarget = false;                     // freed with its target, never by Texture_Free
        int64_t madeTexels = 0;                    // what it takes of the budget of made textures
    };
    struct TargetRecord {
        int width = 0, height = 0;  // level 0 of the texture as created
        ostTexture texture;         // the same handle across resets
        platform::IGfxSurface* depth = nullptr;
        bool hasDepth = false;  // made again with the texture after every reset
    };

    void PostError(const std::string& text);
    void CallFocusCallback(bool active);
    void ReadPowerStatus();
    void UpdateAdaptiveDelay(uint32_t frameDuration);
    void MakeWindowPlacements();

    // Graphics.
    bool InitGraphics();
    bool InitDeviceStates();
    bool RestoreGraphics();
    void ReleaseBatchBuffers();
    void ReleaseTargetSurfaces();
    void ReleaseGraphics();
    void FlushBatch(bool endOfScene);
    void ApplyBlendMode(int blend);
    void SetProjection(int x, int y, int width, int height, float offsetX, float offsetY, float scaleX, float scaleY);
    void SetLogicalProjection();
    void SetPixelProjection(int width, int height);
    void SetMaskMatrix(float scaleX, float scaleY, float offsetX, float offsetY);
    // Textures, targets and shaders by handle. The lookups with a caller log one line naming it
    // for a handle whose object is gone, and answer null (also, silently, for the null handle).
    ostTexture AddTexture(platform::IGfxTexture* texture, int imageWidth, int imageHeight);
    // Whether a render target or an empty texture of this size may be made: one line naming
    // the size and the bound it passes when not.
    bool MadeTextureFits(const char* kind, int width, int height);
    TextureRecord* FindTexture(ostTexture texture, const char* caller);
    TargetRecord* FindTarget(ostTarget target, const char* caller);
    platform::IGfxPixelShader* FindShader(ostShader shader, const char* caller);
    // Whether both textures are null or live; one line for the call otherwise.
    bool TexturesUsable(ostTexture texture, ostTexture texture2, const char* caller);
    void LogStale(const char* caller, const char* kind);
    // Level 0's width or height, or with imageSize the picture's it was made from.
    static int TextureWidth(const TextureRecord& record, bool imageSize);
    static int TextureHeight(const TextureRecord& record, bool imageSize);
    void BindTextures(ostTexture texture, ostTexture texture2);
    // A texture about to die: the pending batch is drawn and no stage keeps it.
    void ForgetTexture(ostTexture texture);
    bool ReadDesktopFormat();
    bool CurrentTargetHasDepth() const;
    void ApplyTextureFilter();
    void ApplyTextureClamp();
    void ApplyStencilMode(int mode);

    // Presentation modes.
    Presentation& RecordFor(bool windowed, bool widescreen);
    const Presentation& RecordFor(bool windowed, bool widescreen) const;
    void BuildPresentationRecords(platform::PixelFormat desktopFormat);
    bool SetParameters(Presentation& record, int width, int height, bool exact);
    void SelectCurrentRecord();
    void ApplyModeWindow();
    void SwitchMode(bool widescreenState, bool value);
    void ApplyPresentationInterval();
    void LogMode();

    // Input.
    void InitInput();
    void BuildEvent(int key, int type, int scanCode, int flags, int x, int y);
    void UpdateMouseOver();
    // Shows or hides the system cursor over the client area as the hide-mouse state, the
    // activation and the system cursor ask (WM_SETCURSOR).
    void ShowCursorState();
    void ClearQueue();

    // Sound: started with the window while OST_USESOUND is on. Silent when the sound card did not
    // open: loads of effects and streams then answer 1. Without an output of its own (the audio
    // manager holds the one there is) the slots answer as if nothing were loaded.
    void SoundStart();
    void SoundStop();
    bool SoundPlays() const { return soundOpen_; }
    void ApplySoundVolume(platform::ChannelGroup group, int volume);
    template <class Open>
    uint32_t LoadSound(const char* fileNameOrData, uint32_t size, Open open);
    ostChannel PlayOwnChannel(uint32_t channel, bool loop, int volume, bool restart);
    void SetPitch(ostChannel channel, float pitch);
    int ModuleVolume(ostMusic music, platform::ChannelAttribute attribute, int index);  // 0..100, -1 on failure

    // Files.
    struct Pack;
    struct FileSearch;
    void StartSearch(const char* wildcard);
    void CloseSearch();
    const char* NextMatch(bool folders);

    platform::IWindow* window_ = nullptr;  // set while the window exists
    bool active_ = false;
    std::string errorText_;
    std::string appFolder_;

    ostCallback frameFunc_ = nullptr, renderFunc_ = nullptr, focusLostFunc_ = nullptr,
                focusGainFunc_ = nullptr, gfxRestoreFunc_ = nullptr, exitFunc_ = nullptr,
                modeChangedFunc_ = nullptr, modeQueryFunc_ = nullptr, sessionLockFunc_ = nullptr,
                sessionUnlockFunc_ = nullptr;
    std::string iconName_;
    std::u16string title_ = u"Ostrin Engine";

    int wideWidth_ = -1, wideHeight_ = -1, displayWidth_ = 800, displayHeight_ = 600;
    int screenWidth_ = 800, screenHeight_ = 600, screenBpp_ = 32, stencilMode_ = -1;
    bool windowed_ = false, widescreen_ = false, zBuffer_ = false, depthBufferCreated_ = false,
         stencilEnabled_ = false, textureFilter_ = true;
    std::string iniFile_, logFile_;

    bool useSound_ = true;
    bool soundLoaded_ = false, soundSilent_ = false, soundOpen_ = false;
    int sampleRate_ = 44100, fxVolume_ = 100, musicVolume_ = 100, streamVolume_ = 100;
    int frameRateLimit_ = 0;
    bool hideMouse_ = true, dontSuspend_ = false;
    ostWindowHandle parentWindow_ = nullptr;
    platform::CursorHandle systemCursor_ = platform::kArrowCursor;
    bool textureClamp_ = false;
    int powerStatus_ = OSTPWR_UNSUPPORTED;

    // The four presentation records and the current one.
    Presentation windowedWide_, windowedNormal_, fullNormal_, fullWide_;
    Presentation* current_ = &windowedNormal_;
    bool revertingMode_ = false;

    // Graphics.
    platform::IGfxVertexBuffer* vertexBuffer_ = nullptr;
    platform::IGfxIndexBuffer* indexBuffer_ = nullptr;
    ostSlotTable<ostTexture, TextureRecord> textures_;
    ostSlotTable<ostTarget, TargetRecord> targets_;
    ostSlotTable<ostShader, platform::IGfxPixelShader*> shaders_;
    int64_t madeTexels_ = 0;  // of the live render targets and empty textures together
    ostTarget currentTarget_;
    platform::Matrix view_ = platform::Matrix::Identity(), projection_ = platform::Matrix::Identity();
    ostVertex* lockedVertices_ = nullptr;  // set exactly while a scene is open
    bool sceneBegun_ = false;              // the device's scene, kept balanced
    bool firstFramePresented_ = false;     // logged once: start-up time is measured to it
    int primCount_ = 0, primType_ = OSTPRIM_QUADS, currentBlend_ = -1;
    ostTexture currentTexture_, currentTexture2_;
    ostShader currentShader_;

    // Timing.
    float totalTime_ = 0.0f, deltaTime_ = 0.0f;
    int fixedStep_ = 0;
    bool exitTakenOver_ = false;  // the exit callback kept the window to end the loop itself
    float fps_ = 0.0f;
    uint32_t frameStart_ = 0, fpsStart_ = 0, elapsed_ = 0;
    int framesSinceFps_ = 0;
    bool adaptiveDelayOn_ = false;
    int adaptiveDelay_ = 0;
    float smoothedFrameTime_ = 0.0f;
    int loopNesting_ = 0;

    bool keyboardHookInstalled_ = false;
    bool returnToFullScreen_ = false;
    float modeSwitchDeadline_ = -1.0f;

    // Input.
    int lastKey_ = 0, lastChar_ = 0, wheel_ = 0;
    std::vector<int> typedChars_;
    float mouseX_ = 0.0f, mouseY_ = 0.0f;
    bool mouseOver_ = false, captured_ = false;
    std::array<uint8_t, 256> keyState_{};
    std::deque<ostInputEvent> events_;

    // Files and packs.
    Pack* packs_ = nullptr;
    FileSearch* search_ = nullptr;
    std::string searchResult_;
    std::string pathBuffer_;
    std::string iniBuffer_;
};

}  // namespace OstrinEngine
