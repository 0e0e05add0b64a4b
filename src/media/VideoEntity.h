#pragma once
// A video of the scene: the video kit decodes the clip on its workers, each due frame is copied
// into a texture of the core and drawn by a sprite at the entity's place, inside its render box.
// An alpha video brings its own alpha; soft edges or a mask texture can cut the picture instead.
// Its sound and voice are sound entities made as its children, which it owns and drives.
//
// A file the kit cannot open or decode gives an entity without a clip: every operation then does
// nothing and every query answers its no-clip value.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreReference.h"
#include "core/OST.h"
#include "media/StopsWithScreen.h"
#include "platform/VideoKit.h"
#include "scene/RenderedEntity.h"

namespace OstrinEngine {

class CSoundEntity;
class CVoiceEntity;
class ostSprite;

class CVideoEntity : public CRenderedEntity, public IStopsWithScreen {
public:
    // Where SetMask finds a texture by name: the application installs the resource-script
    // manager's lookup. Without one, no mask texture is found.
    using TextureFinder = ostTexture (*)(const std::string& name);
    static void SetTextureFinder(TextureFinder finder);

    CVideoEntity(const std::string& fileName, const std::string& soundName, const std::string& voiceName, bool alpha);
    ~CVideoEntity() override;

    void Update(float dt) override;
    void Render() override;
    // The entity's pause: the picture freezes and the children's sound pauses; Go brings the
    // sound back to the picture's time.
    void Stop() override;
    void Go() override;

    void PlayVideo();
    void PauseVideo();
    // Rewound, paused and showing the first frame (hidden when it hides on stop).
    void StopVideo();
    void RestartVideo();
    // The clip's new time; 0 without a clip.
    float UpdateToNextFrame();
    void SetOnFirstFrame();
    void SetOnLastFrame();
    void Seek(float seconds);
    void SetPlaybackSpeed(float factor);
    void SetNumPrecachedFrames(int count);
    void SetNumWorkerThreads(int count);

    bool IsDone() const;
    float GetDuration() const;
    float GetTimePosition() const;
    int GetWidth() const { return textureWidth_; }
    int GetHight() const { return height_; }
    bool IsPlaying() const { return playing_; }
    bool IsVideoPaused() const { return paused_; }

    void SetLoop(bool loop);
    void SetHideOnStop(bool hide) { hideOnStop_ = hide; }
    void SetPostDuration(float seconds) { postDuration_ = seconds; }
    void HideOtherEntityWhenPlaying() {}
    void SetSoftEdges(bool on);
    // Sizes below 1 count as 1.
    void SetSoftSizeXY(int x, int y);
    // The alpha of the named texture, texel (x, y) for picture pixel (x, y); a texture that is
    // not found leaves the mask as it was. Pixels the texture does not cover stay opaque.
    void SetMask(const std::string& textureName);
    void SetBlendMode(int mode);
    void SetHotSpot(float x, float y);

    // Releases the clip, texture, sprite and staging buffer; once only.
    void DestroyVideo();
    // Deletes the sound children and the mask, then DestroyVideo.
    void DestroyAll();

    bool HasClip() const { return static_cast<bool>(clip_); }
    ostTexture GetTexture() const { return texture_; }
    const std::vector<uint8_t>& GetMask() const { return mask_; }
    bool IsMaskOn() const { return maskOn_; }
    CSoundEntity* GetSoundChild() const { return sound_.get(); }
    CVoiceEntity* GetVoiceChild() const { return voice_.get(); }

private:
    void CreateClip(const std::string& fileName, bool alpha);
    void CreateChildren(const std::string& soundName, const std::string& voiceName);
    void CopyToTexture(const platform::VideoFrame* frame);
    const platform::VideoFrame* WaitForNextFrame();
    void BuildSoftEdgeMask();
    void OnFinished();
    // Each child that has a track.
    template <class Action>
    void ForEachChild(Action action);

    platform::VideoClip clip_;
    std::unique_ptr<CSoundEntity> sound_;
    std::unique_ptr<CVoiceEntity> voice_;
    std::unique_ptr<ostSprite> sprite_;
    ostTexture texture_;
    std::vector<uint8_t> mask_;
    std::string fileName_;
    int softSizeX_ = 20, softSizeY_ = 20;
    bool alpha_ = false;
    bool maskOn_ = false;
    bool playing_ = false;
    bool paused_ = true;
    bool firstFrameShown_ = false;
    bool loop_ = false;
    bool hideOnStop_ = true;
    bool videoDestroyed_ = false;
    bool skipped_ = false;
    int precachedFrames_ = platform::IVideoKit::kDefaultPrecachedFrames;
    int workerThreads_ = platform::IVideoKit::kDefaultWorkerThreads;
    int textureWidth_ = 0;
    int height_ = 0;
    int clipWidth_ = 0;
    std::vector<uint8_t> staging_;
    float carriedTime_ = 0.0f;
    bool hasFrame_ = false;
    float postDuration_ = 0.0f;
    float postTimer_ = 0.0f;
    CoreReference core_{nullptr};  // taken once a clip decodes
};

CVideoEntity* CreateVideoEntity(const std::string& fileName, const std::string& soundName,
                                const std::string& voiceName, bool alpha);

}  // namespace OstrinEngine
