/*
 * Splits an in-memory Ogg file into the packets of its first Theora stream and decodes any of them
 * into pixels on request. Open reads pages through PageReader and takes the first
 * beginning-of-stream page whose first packet is a Theora header. It then feeds the remaining
 * headers to the header decoder, keeps each later packet with its keyframe flag, checks the stream
 * info and builds the decoder. DecodeFrame replays stored packets, either from the nearest
 * keyframe or from where the decoder stands (nextPacket_), and hands the planes to ConvertPicture.
 * Headers and OggStream release their libogg and libtheora state on every early return.
 */
#include "platform/theora/TheoraStream.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstring>

#include "platform/theora/PictureConversion.h"

namespace OstrinEngine::platform {

struct TheoraStream::Picture {
    uint32_t x = 0, y = 0, width = 0;
    int chromaShiftX = 0, chromaShiftY = 0;
    int alphaColumn = 0;  // of the alpha half, from the picture's left edge
};

namespace {

// Walks the Ogg pages of a file held in memory, feeding the sync layer a slice at a time so the
// file is not copied whole a second time.
class PageReader {
public:
    explicit PageReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) { ogg_sync_init(&sync_); }
    ~PageReader() { ogg_sync_clear(&sync_); }
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // 1: a page; 0: the end of the data; -1: bytes that are not a valid page were skipped.
    int Next(ogg_page* page) {
        // Pages already buffered are drained first, and another slice is copied only when no
        // complete page remains.
        for (;;) {
            const int result = ogg_sync_pageout(&sync_, page);
            if (result != 0) return result > 0 ? 1 : -1;
            if (offset_ >= bytes_.size()) return 0;
            const size_t slice = std::min<size_t>(kSlice, bytes_.size() - offset_);
            char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(slice));
            // A sync buffer that cannot be had ends the data as if the file were over.
            if (!buffer) return 0;
            std::memcpy(buffer, bytes_.data() + offset_, slice);
            ogg_sync_wrote(&sync_, static_cast<long>(slice));
            offset_ += slice;
        }
    }

private:
    static constexpr size_t kSlice = 64 * 1024;
    const std::vector<uint8_t>& bytes_;
    ogg_sync_state sync_;
    size_t offset_ = 0;
};

// The header state while a stream is being recognised; freed on every path.
struct Headers {
    Headers() {
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~Headers() {
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
    }
    Headers(const Headers&) = delete;
    Headers& operator=(const Headers&) = delete;

    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
};

struct OggStream {
    explicit OggStream(int serial) { ogg_stream_init(&state, serial); }
    ~OggStream() { ogg_stream_clear(&state); }
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;
    ogg_stream_state state;
};

}  // namespace

std::unique_ptr<TheoraStream> TheoraStream::Open(const std::vector<uint8_t>& bytes, VideoOutputMode mode) {
    PageReader reader(bytes);
    Headers headers;
    std::unique_ptr<OggStream> theora;
    bool headersDone = false;
    std::unique_ptr<TheoraStream> stream(new TheoraStream);

    ogg_page page;
    bool damaged = false;
    for (int result; !damaged && (result = reader.Next(&page)) != 0;) {
        if (result < 0) {
            // Junk before the stream is skipped; a hole inside it ends what can be played.
            if (theora) damaged = true;
            continue;
        }
        if (!theora) {
            // Pages are skipped until a beginning-of-stream page arrives, so any junk before it is
            // ignored.
            if (!ogg_page_bos(&page)) continue;
            auto candidate = std::make_unique<OggStream>(ogg_page_serialno(&page));
            ogg_stream_pagein(&candidate->state, &page);
            ogg_packet packet;
            // The first packet is taken as Theora only when th_decode_headerin reports a header (a
            // positive result). Otherwise the candidate is dropped with its page, so among several
            // streams the first Theora one wins.
            if (ogg_stream_packetout(&candidate->state, &packet) == 1 &&
                th_decode_headerin(&headers.info, &headers.comment, &headers.setup, &packet) > 0)
                theora = std::move(candidate);
            continue;  // the first page of a stream holds only its first header
        }
        // Pages of the other streams multiplexed in the file are passed over.
        if (ogg_page_serialno(&page) != theora->state.serialno) continue;
        // A page the stream state refuses ends the reading, and the packets gathered so far are
        // kept.
        if (ogg_stream_pagein(&theora->state, &page) != 0) break;
        ogg_packet packet;
        // A negative result marks a gap in the packet sequence.
        for (int out; (out = ogg_stream_packetout(&theora->state, &packet)) != 0;) {
            if (out < 0) {
                damaged = true;
                break;
            }
            if (!headersDone) {
                // th_decode_headerin returns a positive value for a header packet, 0 for the first
                // video packet and a negative value for a bad header.
                const int header = th_decode_headerin(&headers.info, &headers.comment, &headers.setup, &packet);
                if (header < 0) return nullptr;
                if (header > 0) continue;
                headersDone = true;  // this packet is the first frame
            }
            Packet stored;
            stored.data.assign(packet.packet, packet.packet + packet.bytes);
            stored.keyframe = th_packet_iskeyframe(&packet) == 1;
            stream->packets_.push_back(std::move(stored));
        }
    }
    // A null setup means the three headers never all arrived.
    if (!headers.setup || stream->packets_.empty()) return nullptr;

    const th_info& info = headers.info;
    if (info.fps_denominator == 0) return nullptr;
    stream->framesPerSecond_ = static_cast<double>(info.fps_numerator) / info.fps_denominator;
    // A rate of 30000/1001 gives about 29.97 and passes, while 1/2 gives 0.5 and is refused.
    if (stream->framesPerSecond_ < 1) return nullptr;
    // Besides the size caps, the visible picture must lie wholly inside the coded frame.
    if (info.pixel_fmt == TH_PF_RSVD || info.pic_width == 0 || info.pic_height == 0 ||
        info.frame_width > kMaxPictureSide || info.frame_height > kMaxPictureSide ||
        uint64_t{info.frame_width} * info.frame_height > kMaxFramePixels ||
        info.pic_x + info.pic_width > info.frame_width || info.pic_y + info.pic_height > info.frame_height)
        return nullptr;

    auto picture = std::make_unique<Picture>();
    picture->x = info.pic_x;
    picture->y = info.pic_y;
    picture->width = info.pic_width;
    // Bit 0 of pixel_fmt means full horizontal chroma and bit 1 full vertical. 4:2:0 (0) halves
    // both directions, 4:2:2 (2) halves only across, and 4:4:4 (3) halves neither.
    picture->chromaShiftX = (info.pixel_fmt & 1) ? 0 : 1;
    picture->chromaShiftY = (info.pixel_fmt & 2) ? 0 : 1;
    stream->mode_ = mode;
    stream->height_ = static_cast<int>(info.pic_height);
    if (mode == VideoOutputMode::BgraAlpha) {
        stream->width_ = static_cast<int>(info.pic_width / 2);
        // For an odd width such as 641, the output is 320 wide and alphaColumn is 321, so both
        // halves are 320 wide and the middle column goes unused.
        picture->alphaColumn = static_cast<int>(info.pic_width) - stream->width_;
        // A picture 1 pixel wide leaves no colour half.
        if (stream->width_ == 0) return nullptr;
    } else {
        stream->width_ = static_cast<int>(info.pic_width);
    }
    // The decoder is built only after every check passes. If it fails, the destructor skips the
    // null decoder.
    stream->decoder_ = th_decode_alloc(&headers.info, headers.setup);
    if (!stream->decoder_) return nullptr;
    stream->picture_ = std::move(picture);
    return stream;
}

TheoraStream::~TheoraStream() {
    if (decoder_) th_decode_free(decoder_);
}

int TheoraStream::KeyframeAtOrBefore(int number) const {
    // Index 0 is returned without checking its flag, so a search that finds no keyframe starts
    // from the first frame.
    for (int index = number; index > 0; --index)
        if (packets_[index].keyframe) return index;
    return 0;
}

bool TheoraStream::Feed(int number) {
    Packet& stored = packets_[number];
    ogg_packet packet{};
    packet.packet = stored.data.data();
    packet.bytes = static_cast<long>(stored.data.size());
    // Stored packets carry no position, and each frame's number comes from packetno instead.
    packet.granulepos = -1;
    // The three header packets come first, so frame 0 is packet 3.
    packet.packetno = number + 3;
    const int result = th_decode_packetin(decoder_, &packet, nullptr);
    // TH_DUPFRAME repeats the previous picture, which the decoder still holds, so it counts as
    // success.
    return result == 0 || result == TH_DUPFRAME;
}

bool TheoraStream::DecodeFrame(int number, std::vector<uint8_t>& pixels) {
    if (number < 0 || number >= FrameCount()) return false;
    const int keyframe = KeyframeAtOrBefore(number);
    // Carrying on is right only when no keyframe lies between where the decoder stands and the
    // frame asked for; otherwise the keyframe is the nearer start.
    int from = (nextPacket_ >= keyframe && nextPacket_ <= number) ? nextPacket_ : keyframe;
    // Asking for the same frame again feeds nothing and reads the decoder's current picture a
    // second time.
    if (nextPacket_ == number + 1) from = number + 1;  // asked again: decoded already
    for (int index = from; index <= number; ++index) {
        nextPacket_ = index + 1;
        if (!Feed(index)) {
            // Resetting to 0 makes the next call start from a keyframe, because 0 passes the
            // carry-on test only when the keyframe itself is 0.
            nextPacket_ = 0;
            return false;
        }
    }
    th_ycbcr_buffer planes;
    // The planes belong to the decoder and hold the last packet fed, so they are read here, before
    // anything else is fed.
    if (th_decode_ycbcr_out(decoder_, planes) != 0) return false;
    YCbCrPicture source;
    source.luma = {planes[0].data, planes[0].stride};
    source.blue = {planes[1].data, planes[1].stride};
    source.red = {planes[2].data, planes[2].stride};
    source.x = static_cast<int>(picture_->x);
    source.y = static_cast<int>(picture_->y);
    source.chromaShiftX = picture_->chromaShiftX;
    source.chromaShiftY = picture_->chromaShiftY;
    // Resizing keeps the capacity of a reused buffer, so a spare frame needs no new allocation.
    pixels.resize(static_cast<size_t>(width_) * height_ * 4);
    ConvertPicture(source, mode_, width_, height_, picture_->alphaColumn, pixels.data());
    return true;
}

}  // namespace OstrinEngine::platform
