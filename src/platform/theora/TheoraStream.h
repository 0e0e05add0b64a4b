#pragma once
// One clip's Theora stream: the packets of the first Theora stream of an Ogg file, split out
// once when the clip is made, and a decoder that turns any frame of them into pixels. Not
// thread-safe: one worker at a time decodes a stream.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/VideoKit.h"

struct th_dec_ctx;

namespace OstrinEngine::platform {

class TheoraStream {
public:
    // Null when the bytes hold no Theora stream with complete headers and at least one frame,
    // when its frame rate is below 1, or when its picture is empty, has a side beyond
    // kMaxPictureSide or more than kMaxFramePixels in its frame.
    static std::unique_ptr<TheoraStream> Open(const std::vector<uint8_t>& bytes, VideoOutputMode mode);
    ~TheoraStream();
    TheoraStream(const TheoraStream&) = delete;
    TheoraStream& operator=(const TheoraStream&) = delete;

    static constexpr uint32_t kMaxPictureSide = 8192;
    // Room for a 4K UHD picture with its alpha half beside it; the decoder alone keeps several
    // frames of this size, so a header may not ask for more than a screen can show.
    static constexpr uint64_t kMaxFramePixels = 4096 * 4096;

    int Width() const { return width_; }  // of the output, one half in the alpha mode
    int Height() const { return height_; }
    double FramesPerSecond() const { return framesPerSecond_; }
    int FrameCount() const { return static_cast<int>(packets_.size()); }

    // Decodes frame `number` into width * height * 4 bytes. Following frames decode in turn;
    // any other starts again from the keyframe at or before it. False when the data is damaged.
    bool DecodeFrame(int number, std::vector<uint8_t>& pixels);

private:
    struct Packet {
        std::vector<uint8_t> data;
        bool keyframe = false;
    };
    struct Picture;

    TheoraStream() = default;
    int KeyframeAtOrBefore(int number) const;
    bool Feed(int number);

    std::vector<Packet> packets_;
    th_dec_ctx* decoder_ = nullptr;
    std::unique_ptr<Picture> picture_;
    VideoOutputMode mode_ = VideoOutputMode::Bgrx;
    int width_ = 0, height_ = 0;
    double framesPerSecond_ = 0;
    int nextPacket_ = 0;  // the packet the decoder takes next
};

}  // namespace OstrinEngine::platform
