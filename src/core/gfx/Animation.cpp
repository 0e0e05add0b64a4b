#include "core/gfx/Animation.h"

#include <cmath>

namespace OstrinEngine {

ostAnimation::ostAnimation(ostTexture texture, int frames, float fps, float x, float y, float w, float h)
    : ostSprite(texture, x, y, w, h) {
    origWidth_ = Core()->Texture_GetWidth(texture, true);
    frames_ = frames < 1 ? 1 : frames;
    secondsPerFrame_ = 1.0f / fps;
    SetFrame(0);
}

ostAnimation::ostAnimation(const ostAnimation& other)
    : ostSprite(other), origWidth_(other.origWidth_), playing_(other.playing_), secondsPerFrame_(other.secondsPerFrame_),
      sinceLastFrame_(other.sinceLastFrame_), mode_(other.mode_), delta_(other.delta_), frames_(other.frames_),
      currentFrame_(other.currentFrame_) {}

ostAnimation& ostAnimation::operator=(const ostAnimation& other) {
    ostSprite::operator=(other);
    origWidth_ = other.origWidth_;
    playing_ = other.playing_;
    secondsPerFrame_ = other.secondsPerFrame_;
    sinceLastFrame_ = other.sinceLastFrame_;
    mode_ = other.mode_;
    delta_ = other.delta_;
    frames_ = other.frames_;
    currentFrame_ = other.currentFrame_;
    Mirror();
    return *this;
}

void ostAnimation::StartFromModeDirection() {
    if (mode_ & OSTANIM_REVERSE) {
        delta_ = -1;
        SetFrame(frames_ - 1);
    } else {
        delta_ = 1;
        SetFrame(0);
    }
}

void ostAnimation::Play() {
    SetPlaying(true);
    sinceLastFrame_ = -1.0f;
    StartFromModeDirection();
}

void ostAnimation::SetMode(int mode) {
    mode_ = mode;
    Mirror();
    StartFromModeDirection();
}

void ostAnimation::Rewind(bool toEnd) { SetFrame(toEnd ? frames_ - 1 : 0); }

void ostAnimation::SetSpeed(float fps) { secondsPerFrame_ = 1.0f / fps; }

void ostAnimation::SetFrames(int frames) {
    frames_ = frames < 1 ? 1 : frames;
    Mirror();
}

void ostAnimation::SetTexture(ostTexture texture) {
    ostSprite::SetTexture(texture);
    origWidth_ = Core()->Texture_GetWidth(texture, true);
}

void ostAnimation::SetTextureRect(float x, float y, float w, float h) {
    // Scripts set it (an animation's own, a slider's numbers); the frames count in whole texels.
    ostSprite::SetTextureRect(TexelMeasure(x), TexelMeasure(y), TexelMeasure(w), TexelMeasure(h));
    SetFrame(currentFrame_);
}

void ostAnimation::SetFrame(int frame) {
    const int frameWidth = static_cast<int>(width_);
    // A frame narrower than a pixel cannot make columns: such frames stand in one row.
    const int columns = frameWidth >= 1 ? origWidth_ / frameWidth : 0;
    frame %= frames_;
    if (frame < 0) frame += frames_;
    currentFrame_ = frame;

    float xOffset = 0.0f, y = srcY_;
    if (width_ > static_cast<float>(origWidth_)) {
        y = srcY_ + static_cast<float>(frame) * height_;
    } else {
        xOffset = static_cast<float>(frame) * width_;
        if (columns >= 1 && xOffset > static_cast<float>(origWidth_) - width_) {
            const int row = (frame - columns) / columns + 1;
            xOffset = static_cast<float>((frame - columns) % columns) * width_;
            y = srcY_ + static_cast<float>(row) * height_;
        }
    }
    SetImageCoords(srcX_ + xOffset, y, width_, height_);
}

void ostAnimation::Update(float deltaTime) {
    if (!playing_) return;
    if (sinceLastFrame_ == -1.0f) {
        sinceLastFrame_ = 0.0f;
    } else if (std::isfinite(deltaTime)) {
        sinceLastFrame_ += deltaTime;
    }
    // A frame rate of 0 makes the period infinite and the animation never steps; a negative
    // or undefined rate does the same instead of counting down for ever.
    if (!(secondsPerFrame_ > 0.0f) || !std::isfinite(secondsPerFrame_) || !(sinceLastFrame_ >= secondsPerFrame_))
        return;

    const auto step = [this] {
        const int next = currentFrame_ + delta_;
        const bool top = next == frames_, bottom = next < 0;
        if (top || bottom) {
            const bool pingPong = (mode_ & OSTANIM_PINGPONG) != 0, loop = (mode_ & OSTANIM_LOOP) != 0;
            const bool reverse = (mode_ & OSTANIM_REVERSE) != 0;
            // Forward stops at the top, reverse at the bottom; ping-pong turns there instead
            // and, unless looping, stops at the other end.
            const bool endOfRun = (top && !reverse) || (bottom && reverse);
            if (pingPong) {
                if (loop || endOfRun) {
                    delta_ = -delta_;
                } else {
                    SetPlaying(false);
                }
            } else if (!loop && endOfRun) {
                SetPlaying(false);
            }
        }
        // A stopped animation spends the rest of the time without stepping.
        if (playing_) SetFrame(currentFrame_ + delta_);
    };

    // The usual case, one period at a time as the periods fall due.
    constexpr double kStepByStep = 100000.0;
    if (static_cast<double>(sinceLastFrame_) / secondsPerFrame_ <= kStepByStep) {
        while (sinceLastFrame_ >= secondsPerFrame_) {
            sinceLastFrame_ -= secondsPerFrame_;
            step();
        }
        return;
    }
    // A time of very many periods (a tiny period or a long pause): subtracting them one by one
    // could take for ever, or change nothing at all in float. The steps are counted at once and
    // a looping animation, which repeats itself, takes only the steps past whole cycles (after a
    // few to settle on its cycle from wherever it stands). One that does not loop stops within
    // two runs through its frames.
    const double period = secondsPerFrame_;
    double due = std::floor(static_cast<double>(sinceLastFrame_) / period);
    sinceLastFrame_ = static_cast<float>(std::fmod(static_cast<double>(sinceLastFrame_), period));
    if (!(sinceLastFrame_ >= 0.0f) || sinceLastFrame_ >= secondsPerFrame_) sinceLastFrame_ = 0.0f;
    const double settle = 2.0 * frames_ + 2.0;
    if (mode_ & OSTANIM_LOOP) {
        const double cycle = (mode_ & OSTANIM_PINGPONG) ? (frames_ > 1 ? 2.0 * (frames_ - 1) : 2.0) : frames_;
        if (due > settle + cycle) due = settle + std::fmod(due - settle, cycle);
    } else if (due > 2.0 * settle) {
        due = 2.0 * settle;
    }
    for (double done = 0.0; done < due && playing_; done += 1.0) step();
}

}  // namespace OstrinEngine
