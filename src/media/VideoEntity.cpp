/*
 * Plays a video clip of the platform video kit as an entity. Update copies decoded frames into a
 * texture drawn through a sprite, while optional sound and voice child entities play alongside.
 * Almost every method does nothing while clip_ is empty, which is the case after a failed open,
 * decode or texture creation and after DestroyVideo. Play, pause, restart and a screen's Stop and
 * Go reach the children that still have a track. At the end the clip loops, or waits postDuration_
 * and then stops its children and, with hideOnStop_, hides and frees everything.
 */
#include "media/VideoEntity.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/gfx/Sprite.h"
#include "media/AudioManager.h"
#include "media/SoundEntity.h"
#include "media/VoiceEntity.h"
#include "platform/Platform.h"
#include "scene/EntityManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using platform::IVideoKit;

// Shared by every video entity; SetMask finds its texture through it and does nothing while it is
// null.
CVideoEntity::TextureFinder g_textureFinder = nullptr;

IVideoKit& Kit() { return platform::Video(); }

// The frame rate below which the clip moves every second update with both time steps.
constexpr float kSkipBelowFps = 24.0f;

}  // namespace

void CVideoEntity::SetTextureFinder(TextureFinder finder) { g_textureFinder = finder; }

CVideoEntity::CVideoEntity(const std::string& fileName, const std::string& soundName, const std::string& voiceName,
                           bool alpha)
    : fileName_(fileName), alpha_(alpha) {
    CreateClip(fileName, alpha);
    CreateChildren(soundName, voiceName);
}

void CVideoEntity::CreateClip(const std::string& fileName, bool alpha) {
    IVideoKit& kit = Kit();
    // The kit is started on first use with the default worker thread count.
    if (!kit.IsStarted()) kit.Start(IVideoKit::kDefaultWorkerThreads);
    const std::string path = platform::Os().ResolvePath(fileName);
    std::unique_ptr<platform::VideoMemorySource> source = kit.OpenMemorySource(path);
    if (!source) {
        std::error_code error;
        // An existing file that cannot be opened gets a different warning from a wrong name.
        if (std::filesystem::is_regular_file(path, error))
            CLog::Instance().Warning("The video \"" + fileName + "\" cannot be read");
        else
            CLog::Instance().Warning("Wrong video file name is specified: \"" + fileName + "\"");
        return;
    }
    clip_ = kit.CreateClip(std::move(source),
                           alpha ? platform::VideoOutputMode::BgraAlpha : platform::VideoOutputMode::Bgrx,
                           precachedFrames_);
    if (!clip_) {
        CLog::Instance().Warning("The video \"" + fileName + "\" cannot be decoded (damaged, or not a video)");
        return;
    }
    clipWidth_ = kit.Width(clip_);
    height_ = kit.Height(clip_);
    core_ = CoreReference();
    texture_ = core_->Texture_Create(clipWidth_, height_);
    if (!texture_) {
        CLog::Instance().Warning("Can't create the texture of the video \"" + fileName + "\"");
        // The clip is destroyed too, so an empty clip_ stands for every failure here.
        kit.DestroyClip(clip_);
        clip_ = {};
        return;
    }
    // The texture's width is read back and may differ from the clip's; CopyToTexture centres the
    // frame in it.
    textureWidth_ = core_->Texture_GetWidth(texture_);
    sprite_ = std::make_unique<ostSprite>(texture_, 0.0f, 0.0f, static_cast<float>(textureWidth_),
                                          static_cast<float>(height_));
    sprite_->SetHotSpot(static_cast<float>(textureWidth_) * 0.5f, static_cast<float>(height_) * 0.5f);
    // Four bytes per texel, used by the centring and masking path of CopyToTexture.
    staging_.assign(static_cast<size_t>(textureWidth_) * height_ * 4, 0);
}

void CVideoEntity::CreateChildren(const std::string& soundName, const std::string& voiceName) {
    CAudioManager* audio = CAudioManager::Current();
    if (!soundName.empty()) {
        // A sound the manager does not have yet is loaded, with soundName as both names, before
        // the child looks it up.
        if (audio && !audio->HasSound(soundName)) audio->LoadSound(soundName, soundName, true, 1.0f);
        // The child is owned here and only attached to this entity.
        sound_ = std::make_unique<CSoundEntity>(soundName);
        sound_->AttachTo(this);
    }
    if (!voiceName.empty()) {
        if (audio && !audio->HasVoice(voiceName)) audio->LoadVoice(voiceName, voiceName, true, 1.0f);
        voice_ = std::make_unique<CVoiceEntity>(voiceName);
        voice_->AttachTo(this);
    }
}

CVideoEntity::~CVideoEntity() {
    DestroyAll();
}

template <class Action>
void CVideoEntity::ForEachChild(Action action) {
    // The voice is reached through its CSoundEntity base, and children whose track is gone are
    // skipped.
    for (CSoundEntity* child : {sound_.get(), static_cast<CSoundEntity*>(voice_.get())})
        if (child && child->GetTrack()) action(*child);
}

void CVideoEntity::Update(float dt) {
    if (!clip_) return;
    if (!playing_) {
        // While stopped only the post-timer runs, and not while paused.
        if (paused_ || postTimer_ <= 0.0f) return;
        postTimer_ -= dt;
        if (postTimer_ <= 0.0f) {
            postTimer_ = 0.0f;
            OnFinished();
        }
        return;
    }
    // Below kSkipBelowFps every other update is skipped and its time carried into the next. At 20
    // fps with dt 0.05, one call stores 0.05 and the next advances the clip by 0.10.
    if (skipped_) {
        dt += carriedTime_;
        skipped_ = false;
        carriedTime_ = 0.0f;
    } else if (core_->Timer_GetFPS() < kSkipBelowFps) {
        carriedTime_ += dt;
        skipped_ = true;
        return;
    }
    IVideoKit& kit = Kit();
    kit.Update(clip_, dt);
    // At most one frame is copied per update.
    if (const platform::VideoFrame* frame = kit.NextFrame(clip_)) CopyToTexture(frame);
    // The end needs both the kit's done flag and a time position at or past the duration.
    if (!kit.IsDone(clip_) || kit.TimePosition(clip_) < kit.Duration(clip_)) return;
    if (loop_) {
        RestartVideo();
        return;
    }
    playing_ = false;
    kit.Pause(clip_);
    // A positive postDuration_ keeps the last frame showing that long while Update counts it down.
    if (postDuration_ > 0.0f)
        postTimer_ = postDuration_;
    else
        OnFinished();
}

void CVideoEntity::OnFinished() {
    ForEachChild([](CSoundEntity& child) { child.StopSound(); });
    // After DestroyAll the clip is gone, so later calls on this entity do nothing.
    if (!hideOnStop_) return;
    Hide();
    DestroyAll();
}

void CVideoEntity::Render() {
    if (!BeginRenderBoxClip()) return;
    // Nothing is drawn until a frame has reached the texture.
    if (sprite_ && hasFrame_) {
        // Screen opacity becomes the sprite's alpha: 0.5 gives 127, so the colour is 0x7FFFFFFF.
        const auto alpha = static_cast<uint32_t>(255.0f * std::clamp(GetScrOpacity(), 0.0f, 1.0f));
        sprite_->SetColor((alpha << 24) | 0xFFFFFFu);
        sprite_->RenderEx(GetScrX(), GetScrY(), GetScrAngle(), GetScrScaleX(), GetScrScaleY());
    }
    EndRenderBoxClip();
}

void CVideoEntity::CopyToTexture(const platform::VideoFrame* frame) {
    if (!clip_ || !frame || !texture_) return;
    uint32_t* texels = core_->Texture_Lock(texture_, false);
    if (!texels) return;
    const int frameWidth = frame->width, width = textureWidth_;
    // A frame never writes past its own pixels nor past the texture.
    const int rows = std::min(frame->height, height_);
    const size_t frameBytes = static_cast<size_t>(std::max(frameWidth, 0)) * std::max(rows, 0) * 4;
    // A frame whose buffer is shorter than its stated size is not copied, but it is still popped.
    if (rows > 0 && frame->pixels.size() >= frameBytes) {
        // Equal widths and no mask mean the rows are copied straight.
        if (frameWidth == width && !maskOn_) {
            std::memcpy(texels, frame->pixels.data(), frameBytes);
        } else {
            // A narrower frame is centred. Texture 1024 and frame 1000 give offset 12, so columns
            // 0–11 and 1012–1023 take the frame's first pixel colour with alpha 0.
            const int offset = (width - frameWidth) / 2;
            const uint8_t* first = frame->pixels.data();
            for (int y = 0; y < rows; ++y) {
                uint8_t* out = &staging_[static_cast<size_t>(y) * width * 4];
                const uint8_t* in = &frame->pixels[static_cast<size_t>(y) * frameWidth * 4];
                for (int x = 0; x < width; ++x, out += 4) {
                    const int source = x - offset;
                    if (source < 0 || source >= frameWidth) {
                        std::memcpy(out, first, 3);
                        out[3] = 0;
                        continue;
                    }
                    std::memcpy(out, in + static_cast<size_t>(source) * 4, 3);
                    out[3] = 255;
                    // The mask's byte replaces the full alpha for pixels inside the clip.
                    if (maskOn_ && source < clipWidth_ && y < height_ && !mask_.empty())
                        out[3] = mask_[static_cast<size_t>(y) * clipWidth_ + source];
                }
            }
            std::memcpy(texels, staging_.data(), staging_.size());
        }
    }
    // The frame is popped only after its pixels were copied; `frame` must not be read after this.
    Kit().PopFrame(clip_);
    core_->Texture_Unlock(texture_);
    // Set whenever the texture was locked, whether or not pixels were copied.
    hasFrame_ = true;
}

const platform::VideoFrame* CVideoEntity::WaitForNextFrame() {
    // Blocks for at most the kit's wait limit; a null result is ignored by CopyToTexture.
    return Kit().WaitForNextFrame(clip_, Kit().FrameWaitLimit());
}

void CVideoEntity::PlayVideo() {
    if (!clip_) return;
    postTimer_ = 0.0f;
    playing_ = true;
    paused_ = false;
    // Children resume with their own loop flag, which SetLoop keeps equal to the video's.
    ForEachChild([](CSoundEntity& child) { child.PlaySound(child.IsCyclic()); });
    Kit().Play(clip_);
    Show();
    // Only the first play waits for a frame, so the picture appears at once instead of on the next
    // update.
    if (!firstFrameShown_) {
        firstFrameShown_ = true;
        CopyToTexture(WaitForNextFrame());
    }
}

void CVideoEntity::PauseVideo() {
    if (!clip_) return;
    paused_ = true;
    playing_ = false;
    Kit().Pause(clip_);
    ForEachChild([](CSoundEntity& child) { child.PauseSound(); });
}

void CVideoEntity::RestartVideo() {
    if (!clip_) return;
    // Before the first play there is nothing to rewind.
    if (firstFrameShown_) {
        Kit().Restart(clip_);
        // Children are stopped here and played again by PlayVideo.
        ForEachChild([](CSoundEntity& child) { child.StopSound(); });
    }
    PlayVideo();
}

void CVideoEntity::StopVideo() {
    if (!clip_) return;
    // Restart, copy the first frame, then pause, so a stopped video rests on its first frame.
    RestartVideo();
    CopyToTexture(WaitForNextFrame());
    PauseVideo();
    if (hideOnStop_) Hide();
}

float CVideoEntity::UpdateToNextFrame() {
    return clip_ ? static_cast<float>(Kit().AdvanceToNextFrame(clip_)) : 0.0f;
}

void CVideoEntity::SetOnFirstFrame() {
    if (clip_) CopyToTexture(WaitForNextFrame());
}

void CVideoEntity::SetOnLastFrame() {
    if (!clip_) return;
    IVideoKit& kit = Kit();
    // Drops the frames already queued before seeking.
    for (int i = 0; i < precachedFrames_ + 10 && kit.PopFrame(clip_); ++i) {
    }
    // A rate below one frame a second counts as one, so the target stays within the clip.
    const int rate = std::max(1, static_cast<int>(kit.FramesPerSecond(clip_)));
    // For example, 250 frames at 25 fps give a target of (250 − 1) / 25 = 9.96 s, the start of the
    // last frame.
    const float target = static_cast<float>(std::max(kit.FrameCount(clip_) - 1, 0)) / static_cast<float>(rate);
    // The kit bounds each wait; a few tries ride out a clip whose decoding lags.
    const platform::VideoFrame* frame = nullptr;
    for (int attempt = 0; !frame && attempt < 3; ++attempt) {
        kit.Seek(clip_, target);
        frame = kit.WaitForNextFrame(clip_, kit.FrameWaitLimit());
    }
    CopyToTexture(frame);
}

bool CVideoEntity::IsDone() const { return !clip_ || Kit().IsDone(clip_); }

float CVideoEntity::GetDuration() const { return clip_ ? static_cast<float>(Kit().Duration(clip_)) : 0.0f; }

float CVideoEntity::GetTimePosition() const { return clip_ ? static_cast<float>(Kit().TimePosition(clip_)) : 0.0f; }

void CVideoEntity::Seek(float seconds) {
    if (clip_) Kit().Seek(clip_, seconds);
}

void CVideoEntity::SetPlaybackSpeed(float factor) {
    if (clip_) Kit().SetPlaybackSpeed(clip_, factor);
}

void CVideoEntity::SetNumPrecachedFrames(int count) {
    if (!clip_) return;
    // Kept within 1..kMaxPrecachedFrames.
    precachedFrames_ = std::clamp(count, 1, IVideoKit::kMaxPrecachedFrames);
    Kit().SetPrecachedFrames(clip_, precachedFrames_);
}

void CVideoEntity::SetNumWorkerThreads(int count) {
    if (!clip_) return;
    workerThreads_ = std::clamp(count, 1, IVideoKit::kMaxWorkerThreads);
    // The worker count is set on the kit as a whole, not on this clip.
    Kit().SetWorkerThreadCount(workerThreads_);
}

void CVideoEntity::SetLoop(bool loop) {
    loop_ = loop;
    // Children follow the loop flag, so their sounds replay with the picture.
    if (sound_) sound_->SetCyclic(loop);
    if (voice_) voice_->SetCyclic(loop);
}

void CVideoEntity::SetSoftEdges(bool on) {
    maskOn_ = on;
    // The mask is rebuilt even when edges are turned off; maskOn_ alone decides whether
    // CopyToTexture uses it.
    BuildSoftEdgeMask();
}

void CVideoEntity::SetSoftSizeXY(int x, int y) {
    maskOn_ = true;
    // Sizes below 1 become 1, keeping the divisions in BuildSoftEdgeMask away from 0.
    softSizeX_ = std::max(x, 1);
    softSizeY_ = std::max(y, 1);
    BuildSoftEdgeMask();
}

void CVideoEntity::BuildSoftEdgeMask() {
    if (!clip_) return;
    const int64_t width = clipWidth_, height = height_;
    const int64_t sx = softSizeX_, sy = softSizeY_;
    // One byte per clip pixel, opaque by default, falling off towards the edges.
    mask_.assign(static_cast<size_t>(width * height), 255);
    const float fx = 255.0f / static_cast<float>(sx), fy = 255.0f / static_cast<float>(sy);
    // 64-bit products: large pictures with large ramps must not overflow.
    const auto ramp = [](int64_t distance, float step) {
        return static_cast<uint8_t>(std::clamp(std::trunc(static_cast<float>(distance) * step), 0.0f, 255.0f));
    };
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            uint8_t& entry = mask_[static_cast<size_t>(y * width + x)];
            const bool left = x <= sx, top = y <= sy;
            // Corners multiply both ramps: sx = sy = 10 at x = y = 5 gives 255 × 5 × 5 / 100 = 63.
            if ((left || x >= width - sx) && (top || y >= height - sy)) {
                const int64_t dx = left ? x : width - x, dy = top ? y : height - y;
                entry = static_cast<uint8_t>(std::clamp<int64_t>(255 * dx * dy / (sx * sy), 0, 255));
                continue;
            }
            // Edges ramp linearly: sx = 10 gives 25.5 per pixel, so x = 4 gets trunc(102.0) = 102.
            if (left)
                entry = ramp(x, fx);
            else if (x > width - sx)
                entry = ramp(width - x, fx);
            if (top)
                entry = ramp(y, fy);
            else if (y > height - sy)
                entry = ramp(height - y, fy);
        }
    }
}

void CVideoEntity::SetMask(const std::string& textureName) {
    if (!clip_) return;
    // Without a finder or a found texture, the mask stays as it was.
    const ostTexture texture = g_textureFinder ? g_textureFinder(textureName) : ostTexture();
    if (!texture) return;
    uint32_t* texels = core_->Texture_Lock(texture, true);
    if (!texels) return;
    maskOn_ = true;
    // Entries the texture does not cover stay 255.
    mask_.assign(static_cast<size_t>(clipWidth_) * height_, 255);
    // Only the texels the texture has: a small mask texture is never read past its end.
    const int pitch = core_->Texture_GetWidth(texture);
    const int columns = std::min({clipWidth_, core_->Texture_GetWidth(texture, true), pitch});
    const int rows = std::min(height_, core_->Texture_GetHeight(texture, true));
    // Each entry takes the texel's top byte, where Render also puts alpha.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            mask_[static_cast<size_t>(y) * clipWidth_ + x] =
                static_cast<uint8_t>(texels[static_cast<size_t>(y) * pitch + x] >> 24);
    core_->Texture_Unlock(texture);
}

void CVideoEntity::SetBlendMode(int mode) {
    if (clip_ && sprite_) sprite_->SetBlendMode(mode);
}

void CVideoEntity::SetHotSpot(float x, float y) {
    if (clip_ && sprite_) sprite_->SetHotSpot(x, y);
}

void CVideoEntity::Stop() {
    CEntity::Stop();
    // Children are paused only while the clip plays.
    if (playing_) ForEachChild([](CSoundEntity& child) { child.PauseSound(); });
}

void CVideoEntity::Go() {
    CEntity::Go();
    if (!clip_ || !playing_) return;
    // Children move to the clip's time before playing, so the sound stays in step with the picture
    // after a screen pause.
    const float time = GetTimePosition();
    ForEachChild([time](CSoundEntity& child) {
        child.SetPosition(time);
        child.PlaySound(child.IsCyclic());
    });
}

void CVideoEntity::DestroyVideo() {
    // Runs once, though DestroyAll from OnFinished and the destructor both reach it.
    if (videoDestroyed_) return;
    videoDestroyed_ = true;
    if (clip_) {
        IVideoKit& kit = Kit();
        kit.Pause(clip_);
        kit.DestroyClip(clip_);
        clip_ = {};
    }
    sprite_.reset();
    staging_.clear();
    staging_.shrink_to_fit();
    if (texture_ && core_) core_->Texture_Free(texture_);
    texture_ = {};
    hasFrame_ = false;
}

void CVideoEntity::DestroyAll() {
    // The children are destroyed first; their destructors stop their tracks and release them with
    // the manager.
    sound_.reset();
    voice_.reset();
    mask_.clear();
    DestroyVideo();
}

CVideoEntity* CreateVideoEntity(const std::string& fileName, const std::string& soundName,
                                const std::string& voiceName, bool alpha) {
    // Created, enqueued with the entity manager and registered, like the other media entities.
    auto* entity = new CVideoEntity(fileName, soundName, voiceName, alpha);
    CEntityManager::Enqueue(entity);
    entity->OnRegister();
    return entity;
}

}  // namespace OstrinEngine
