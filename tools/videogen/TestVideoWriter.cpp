/*
 * Encodes a picture video as Ogg Theora bytes. EncodePictureVideo configures the encoder, doubling
 * the width for an alpha video and padding the frame to multiples of 16, and writes the header
 * packets into Ogg pages through OggWriter. Then, for each frame, FramePlanes calls the pixel
 * callback and turns its colours into 4:2:0 YCbCr planes. EncodeTestVideo builds such a video from
 * a TestVideo, and WriteTestVideo adds WriteVideo's file write.
 */
#include "TestVideoWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <fstream>

namespace OstrinEngine::videogen {
namespace {

struct YCbCr {
    uint8_t y, cb, cr;
};

// BT.601 studio range, the decoder's inverse.
YCbCr ToYCbCr(Colour c) {
    const int r = c.red, g = c.green, b = c.blue;
    // Y spans 16 to 235 and chroma centres on 128: white gives (235, 128, 128) and black (16, 128,
    // 128); adding 128 before the shift rounds.
    return {static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
            static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
            static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

// Theora frames are whole 16 x 16 macroblocks: 150 becomes 160, and 160 stays.
int RoundUp16(int value) { return (value + 15) & ~15; }

// The encoder's frame: three planes (4:2:0) filled from one frame of a picture video. An alpha
// video's alpha picture lies right of its colour picture, with neutral chroma.
class FramePlanes {
public:
    // Keeps a reference, so the video must outlive it; both frame sizes are multiples of 16, so
    // each chroma plane is exactly a quarter of the luma plane.
    FramePlanes(const PictureVideo& video, int frameWidth, int frameHeight)
        : video_(video), frameWidth_(frameWidth), frameHeight_(frameHeight),
          luma_(static_cast<size_t>(frameWidth_) * frameHeight_),
          blue_(luma_.size() / 4), red_(luma_.size() / 4) {}

    // Each call overwrites the buffers and points planes at them, so they hold one frame and stay
    // valid only until the next call.
    void Fill(int frame, th_ycbcr_buffer planes) {
        // The frame's pixels once each; the padding repeats the picture's last row and column.
        std::vector<YCbCr> colour(static_cast<size_t>(video_.width) * video_.height);
        std::vector<uint8_t> alpha(colour.size());
        for (int y = 0; y < video_.height; ++y) {
            for (int x = 0; x < video_.width; ++x) {
                const PicturePixel pixel = video_.pixel(frame, x, y);
                colour[static_cast<size_t>(y) * video_.width + x] = ToYCbCr(pixel.colour);
                alpha[static_cast<size_t>(y) * video_.width + x] = pixel.alphaLuma;
            }
        }
        // Clamps to the last row and column, so the padding repeats edge pixels instead of reading
        // past the vectors.
        const auto at = [&](int x, int y) -> const YCbCr& {
            return colour[static_cast<size_t>(std::min(y, video_.height - 1)) * video_.width + std::min(x, video_.width - 1)];
        };
        for (int y = 0; y < frameHeight_; ++y) {
            for (int x = 0; x < frameWidth_; ++x) {
                const int row = std::min(y, video_.height - 1);
                // Right of the colour picture, an alpha video reads alpha column x - width,
                // clamped alike: with width 160, x = 200 reads column 40.
                luma_[static_cast<size_t>(y) * frameWidth_ + x] =
                    x < video_.width ? at(x, y).y
                    : video_.alpha ? alpha[static_cast<size_t>(row) * video_.width + std::min(x - video_.width, video_.width - 1)]
                                   : at(x, y).y;
            }
        }
        const int chromaWidth = frameWidth_ / 2;
        for (int y = 0; y < frameHeight_ / 2; ++y) {
            for (int x = 0; x < chromaWidth; ++x) {
                // Chroma over the alpha half stays neutral, since 128 * 4 averages to 128;
                // elsewhere the 2 x 2 block is averaged with rounding, (sum + 2) / 4.
                int blue = 128 * 4, red = 128 * 4;
                if (2 * x < video_.width) {
                    blue = red = 0;
                    for (int dy = 0; dy < 2; ++dy) {
                        for (int dx = 0; dx < 2; ++dx) {
                            blue += at(2 * x + dx, 2 * y + dy).cb;
                            red += at(2 * x + dx, 2 * y + dy).cr;
                        }
                    }
                }
                blue_[static_cast<size_t>(y) * chromaWidth + x] = static_cast<uint8_t>((blue + 2) / 4);
                red_[static_cast<size_t>(y) * chromaWidth + x] = static_cast<uint8_t>((red + 2) / 4);
            }
        }
        planes[0] = {frameWidth_, frameHeight_, frameWidth_, luma_.data()};
        planes[1] = {chromaWidth, frameHeight_ / 2, chromaWidth, blue_.data()};
        planes[2] = {chromaWidth, frameHeight_ / 2, chromaWidth, red_.data()};
    }

private:
    const PictureVideo& video_;
    int frameWidth_, frameHeight_;
    std::vector<uint8_t> luma_, blue_, red_;
};

class OggWriter {
public:
    // Pages go into the caller's vector, which must outlive the writer; copying is deleted so the
    // stream state is cleared once.
    explicit OggWriter(std::vector<uint8_t>* bytes) : bytes_(bytes) { ogg_stream_init(&stream_, 0x0571); }
    ~OggWriter() { ogg_stream_clear(&stream_); }
    OggWriter(const OggWriter&) = delete;
    OggWriter& operator=(const OggWriter&) = delete;

    void Add(ogg_packet* packet) { ogg_stream_packetin(&stream_, packet); }
    void Flush() {
        ogg_page page;
        // ogg_stream_flush emits even partly filled pages, so after Flush every packet added so
        // far is in bytes.
        while (ogg_stream_flush(&stream_, &page) != 0) {
            bytes_->insert(bytes_->end(), page.header, page.header + page.header_len);
            bytes_->insert(bytes_->end(), page.body, page.body + page.body_len);
        }
    }

private:
    std::vector<uint8_t>* bytes_;
    ogg_stream_state stream_;
};

}  // namespace

const std::vector<Colour>& TestPalette() {
    static const std::vector<Colour> palette{
        {200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {220, 220, 60},
        {60, 200, 220}, {210, 70, 200}, {240, 240, 240}, {30, 30, 30}};
    return palette;
}

TestVideo StandardTestVideo(bool alpha, int frameCount) {
    TestVideo video;
    video.alpha = alpha;
    const auto& palette = TestPalette();
    for (int i = 0; i < frameCount; ++i) {
        TestFrame frame;
        // Each frame's bottom colour is the next frame's top: frame 3 takes entries 3 and 4, and
        // frame 7 takes 7 and 0.
        frame.top = palette[i % palette.size()];
        frame.bottom = palette[(i + 1) % palette.size()];
        if (alpha) {
            frame.alphaTop = 250;
            frame.alphaBottom = i % 2 == 0 ? 8 : 126;
        }
        video.frames.push_back(frame);
    }
    return video;
}

bool EncodePictureVideo(const PictureVideo& video, std::vector<uint8_t>* bytes, std::string* error) {
    // Cleared first, so every failing return leaves bytes empty.
    bytes->clear();
    if (video.width <= 0 || video.height <= 0 || video.frames <= 0 || !video.pixel) {
        *error = "a video needs a picture and at least one frame";
        return false;
    }
    // The alpha picture sits right of the colour picture; pic_width and pic_height keep the
    // visible size inside the padded frame.
    const int pictureWidth = video.alpha ? video.width * 2 : video.width;
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>(RoundUp16(pictureWidth));
    info.frame_height = static_cast<ogg_uint32_t>(RoundUp16(video.height));
    info.pic_width = static_cast<ogg_uint32_t>(pictureWidth);
    info.pic_height = static_cast<ogg_uint32_t>(video.height);
    info.fps_numerator = video.fpsNumerator;
    info.fps_denominator = video.fpsDenominator;
    info.aspect_numerator = info.aspect_denominator = 1;
    // Rec. 470 BG matches the BT.601 matrix ToYCbCr uses, and 63 is Theora's highest quality.
    info.colorspace = TH_CS_ITU_REC_470BG;
    info.pixel_fmt = TH_PF_420;
    info.quality = 63;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!encoder) {
        *error = "the encoder refused the video's parameters";
        return false;
    }
    // An interval of zero or less becomes 1, so every frame is a key frame.
    ogg_uint32_t interval = static_cast<ogg_uint32_t>(video.keyframeInterval > 0 ? video.keyframeInterval : 1);
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof interval);

    OggWriter writer(bytes);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    // The first page holds the first header alone, as readers expect.
    for (bool first = true; th_encode_flushheader(encoder, &comment, &packet) > 0; first = false) {
        writer.Add(&packet);
        if (first) writer.Flush();
    }
    // The remaining headers share the following pages, so all headers end before any frame data.
    writer.Flush();
    th_comment_clear(&comment);

    FramePlanes planes(video, RoundUp16(pictureWidth), RoundUp16(video.height));
    bool ok = true;
    for (int i = 0; ok && i < video.frames; ++i) {
        th_ycbcr_buffer buffer;
        planes.Fill(i, buffer);
        if (th_encode_ycbcr_in(encoder, buffer) != 0) {
            *error = "the encoder refused a frame";
            ok = false;
            break;
        }
        // The final call tells the encoder no frames follow, so it marks the last packet as the
        // end of the stream.
        const int last = i + 1 == video.frames;
        while (th_encode_packetout(encoder, last, &packet) > 0) writer.Add(&packet);
        writer.Flush();
    }
    th_encode_free(encoder);
    if (!ok) bytes->clear();
    return ok;
}

bool EncodeTestVideo(const TestVideo& video, std::vector<uint8_t>* bytes, std::string* error) {
    PictureVideo picture;
    // Copies only the VideoFormat part of the TestVideo; the frame count and the pixel callback
    // are set after.
    static_cast<VideoFormat&>(picture) = video;
    picture.frames = static_cast<int>(video.frames.size());
    // On a grey ground, a square of the top colour at the middle of the top edge and one of the
    // bottom colour at the middle of the bottom edge; the alpha picture has a level for each.
    picture.pixel = [&video](int frame, int x, int y) {
        // The reference to video holds because encoding ends before EncodeTestVideo returns. With
        // width 64, the squares cover x = 24 to 39; under height 32 they overlap and the top
        // square wins.
        constexpr int kSquare = 16;
        const TestFrame& test = video.frames[static_cast<size_t>(frame)];
        const bool middle = x >= video.width / 2 - kSquare / 2 && x < video.width / 2 + kSquare / 2;
        if (middle && y < kSquare) return PicturePixel{test.top, test.alphaTop};
        if (middle && y >= video.height - kSquare) return PicturePixel{test.bottom, test.alphaBottom};
        return PicturePixel{Colour{128, 128, 128}, 250};
    };
    return EncodePictureVideo(picture, bytes, error);
}

bool WriteVideo(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // A file that failed to open fails the write as well, so both give this error; empty bytes
    // make an empty file.
    if (!file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WriteTestVideo(const TestVideo& video, const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes;
    // Short-circuits: a failed encode leaves the file untouched, and error holds the message of
    // whichever step failed.
    return EncodeTestVideo(video, &bytes, error) && WriteVideo(bytes, path, error);
}

}  // namespace OstrinEngine::videogen
