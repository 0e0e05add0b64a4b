#pragma once
// A sprite whose source rectangle steps through equally sized frames laid out left to right,
// row after row, in its texture, with a frame rate, a play mode and a play state.
#include "core/gfx/Sprite.h"

namespace OstrinEngine {

// Play-mode bits.
enum {
    OSTANIM_FORWARD = 0,
    OSTANIM_REVERSE = 1,
    OSTANIM_PINGPONG = 2,
    OSTANIM_LOOP = 4,
};

class ostAnimation : public ostSprite {
public:
    // The first frame is the rectangle (x, y, w, h); a frame count below 1 counts as 1.
    // Created stopped on frame 0, mode forward and looping.
    ostAnimation(ostTexture texture, int frames, float fps, float x, float y, float w, float h);
    // A copy is watched by no one; an assigned animation keeps its watcher.
    ostAnimation(const ostAnimation& other);
    ostAnimation& operator=(const ostAnimation& other);

    // From the first frame (the last when reversed); the next Update only starts the clock.
    void Play();
    void Stop() { SetPlaying(false); }
    void Resume() { SetPlaying(true); }
    // Advances by the elapsed seconds. A frame rate of 0, below 0 or not a number never steps.
    void Update(float deltaTime);
    bool IsPlaying() const { return playing_; }
    // Whether Update can change anything: the animation plays, and it is not one frame that
    // loops onto itself. An owner that updates many animations skips the still ones without
    // reading them through `Watch`, which keeps `*moving` equal to this (null: no one watches).
    bool IsMoving() const {
        return playing_ && !(frames_ == 1 && (mode_ & OSTANIM_LOOP) && !(mode_ & OSTANIM_PINGPONG));
    }
    void Watch(bool* moving) {
        watcher_ = moving;
        Mirror();
    }

    // The new texture's image width becomes the width of the frame grid.
    void SetTexture(ostTexture texture);
    // The rectangle becomes the first frame; the current frame is shown from it.
    void SetTextureRect(float x, float y, float w, float h);
    // Stores the mode and goes to the first frame (the last when reversed).
    void SetMode(int mode);
    int GetMode() const { return mode_; }
    void SetSpeed(float fps);
    float GetSpeed() const { return 1.0f / secondsPerFrame_; }
    // Any number: wrapped into 0 .. frame count - 1.
    void SetFrame(int frame);
    int GetFrame() const { return currentFrame_; }
    // A count below 1 counts as 1; the current frame is not re-clamped.
    void SetFrames(int frames);
    int GetFrames() const { return frames_; }
    // Overrides the width of the frame grid (pixels).
    void SetOrigWidth(int width) { origWidth_ = width; }
    int GetOrigWidth() const { return origWidth_; }
    // The last frame with toEnd, else the first; nothing else changes.
    void Rewind(bool toEnd = false);

private:
    // Direction from the mode, and the frame that direction starts on.
    void StartFromModeDirection();
    void SetPlaying(bool playing) {
        playing_ = playing;
        Mirror();
    }
    void Mirror() {
        if (watcher_) *watcher_ = IsMoving();
    }

    int origWidth_ = 0;
    bool playing_ = false;
    float secondsPerFrame_ = 0.0f;
    float sinceLastFrame_ = -1.0f;  // -1: just started
    int mode_ = OSTANIM_FORWARD | OSTANIM_LOOP;
    int delta_ = 1;
    int frames_ = 1;
    int currentFrame_ = 0;
    bool* watcher_ = nullptr;
};

}  // namespace OstrinEngine
