// The video kit on real Theora videos made by the test-video generator: known colours in both
// output modes, time and seeking, the end of a clip, damaged files, checked handles, the workers.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "MemoryTestSupport.h"
#include "TestVideoWriter.h"
#include "UtilTestSupport.h"
#include "platform/fake/FakeVideoKit.h"
#include "platform/theora/PictureConversion.h"
#include "platform/theora/TheoraVideoKit.h"

namespace OstrinEngine::platform {
namespace {

using namespace std::chrono_literals;
using videogen::Colour;
using videogen::StandardTestVideo;
using videogen::TestFrame;
using videogen::TestVideo;
using Clock = std::chrono::steady_clock;

// Bounds only a failing wait: a loaded machine under the sanitizers must never reach it.
constexpr auto kGenerous = 60000ms;
// What "at once" means for an answer that must not wait out a time-out: far short of one, and far
// beyond what a loaded machine needs.
constexpr auto kWithoutWaitingOut = kGenerous / 2;
// The generator's files: the first header alone on a page, the other two on the next, then one
// page per frame.
constexpr int kHeaderPages = 2;  // never reached when the kit works; ends a broken wait

std::vector<uint8_t> Encode(const TestVideo& video) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(videogen::EncodeTestVideo(video, &bytes, &error)) << error;
    return bytes;
}

std::unique_ptr<VideoMemorySource> Source(std::vector<uint8_t> bytes) {
    auto source = std::make_unique<VideoMemorySource>();
    source->name = "test.ogv";
    source->bytes = std::move(bytes);
    return source;
}

// The kit's workers alive now, known by their name, so no other thread of the process counts.
int VideoWorkers() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name == TheoraVideoKit::kWorkerThreadName) ++count;
    }
    return count;
}

// A joined thread can stay listed a moment after its join returns, so a count is waited for.
void ExpectVideoWorkers(int expected) {
    EXPECT_TRUE(testing::WaitUntil([&] { return VideoWorkers() == expected; }))
        << VideoWorkers() << " workers where " << expected << " were expected";
}

// Lossy coding moves flat colours by a few levels.
constexpr int kTolerance = 10;

void ExpectPixel(const VideoFrame& frame, int x, int y, int blue, int green, int red, int fourth,
                 const std::string& where) {
    const uint8_t* pixel = &frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4];
    EXPECT_NEAR(pixel[0], blue, kTolerance) << where << " blue";
    EXPECT_NEAR(pixel[1], green, kTolerance) << where << " green";
    EXPECT_NEAR(pixel[2], red, kTolerance) << where << " red";
    EXPECT_NEAR(pixel[3], fourth, kTolerance) << where << " fourth byte";
}

// A test frame as the kit must give it: the middle of its top square and of its bottom square.
void ExpectFrame(const VideoFrame& frame, const TestFrame& expected, VideoOutputMode mode) {
    const std::string where = "frame " + std::to_string(frame.number);
    ASSERT_EQ(frame.width, 128) << where;
    ASSERT_EQ(frame.height, 128) << where;
    ASSERT_EQ(frame.pixels.size(), 128u * 128 * 4) << where;
    const bool alpha = mode == VideoOutputMode::BgraAlpha;
    const auto check = [&](int y, Colour colour, uint8_t alphaLuma, const std::string& half) {
        if (alpha && alphaLuma <= 16) {
            ExpectPixel(frame, 64, y, 0, 0, 0, 0, where + " " + half);
            return;
        }
        const int fourth = alpha ? AlphaFromLuma(alphaLuma) : 255;
        ExpectPixel(frame, 64, y, colour.blue, colour.green, colour.red, fourth, where + " " + half);
        ExpectPixel(frame, 16, y, 128, 128, 128, alpha ? AlphaFromLuma(250) : 255, where + " ground");
    };
    check(8, expected.top, expected.alphaTop, "top");
    check(120, expected.bottom, expected.alphaBottom, "bottom");
}

// Polls until decoding has caught up with the clip's time and frame `number` is the one due.
const VideoFrame* FrameNumbered(IVideoKit& kit, VideoClip clip, int number) {
    const auto deadline = Clock::now() + kGenerous;
    while (Clock::now() < deadline) {
        const VideoFrame* frame = kit.NextFrame(clip);
        if (frame && frame->number >= number) return frame->number == number ? frame : nullptr;
        std::this_thread::sleep_for(1ms);
    }
    return nullptr;
}

class VideoKitTest : public ::testing::Test {
protected:
    VideoClip Open(const TestVideo& video, VideoOutputMode mode, int precached = 8) {
        return kit.CreateClip(Source(Encode(video)), mode, precached);
    }

    TheoraVideoKit kit{kGenerous};
};

TEST(PictureConversionTest, AlphaFromTheRightHalfLuma) {
    const std::pair<int, int> cases[] = {{0, 0}, {16, 0}, {17, 1}, {126, 128}, {234, 253}, {235, 255}, {255, 255}};
    for (const auto& [luma, alpha] : cases) EXPECT_EQ(AlphaFromLuma(static_cast<uint8_t>(luma)), alpha) << luma;
}

TEST(PictureConversionTest, ConvertsTheVisiblePictureWithSubsampledChroma) {
    // A 4:2:0 frame of 8 x 4 whose visible picture is 4 x 2 at (2, 2): luma black, white and two
    // alpha levels; chroma neutral except one pure-blue sample.
    std::vector<uint8_t> luma(8 * 4, 0), blue(4 * 2, 128), red(4 * 2, 128);
    const uint8_t row2[8] = {0, 0, 16, 235, 250, 10, 0, 0};
    const uint8_t row3[8] = {0, 0, 235, 235, 126, 250, 0, 0};
    std::copy(row2, row2 + 8, luma.begin() + 16);
    std::copy(row3, row3 + 8, luma.begin() + 24);
    blue[1 * 4 + 1] = 240;  // chroma of picture columns 0-1, rows 0-1 (frame 2-3, 2-3)
    YCbCrPicture picture{{luma.data(), 8}, {blue.data(), 4}, {red.data(), 4}, 2, 2, 1, 1};

    std::vector<uint8_t> out(4 * 2 * 4);
    ConvertPicture(picture, VideoOutputMode::Bgrx, 4, 2, 0, out.data());
    // Column 0 of row 0: luma 16 with blue chroma 240: blue (298*0 + 516*112 + 128) >> 8 = 226.
    EXPECT_EQ((std::vector<uint8_t>{out[0], out[1], out[2], out[3]}), (std::vector<uint8_t>{226, 0, 0, 255}));
    // Column 2 of row 1: luma 126, neutral chroma: (298*110 + 128) >> 8 = 128 grey.
    EXPECT_EQ((std::vector<uint8_t>{out[24], out[25], out[26], out[27]}), (std::vector<uint8_t>{128, 128, 128, 255}));

    // With alpha the picture is two halves of 2: colour from columns 0-1, alpha luma from 2-3.
    std::vector<uint8_t> alpha(2 * 2 * 4);
    ConvertPicture(picture, VideoOutputMode::BgraAlpha, 2, 2, 2, alpha.data());
    EXPECT_EQ(alpha[3], 255);                   // row 0, column 0: alpha luma 250
    EXPECT_EQ(alpha[0], 226);                   // ... and its colour
    EXPECT_EQ((std::vector<uint8_t>{alpha[4], alpha[5], alpha[6], alpha[7]}),
              (std::vector<uint8_t>{0, 0, 0, 0}));  // row 0, column 1: alpha luma 10, all zero
    EXPECT_EQ(alpha[8 + 3], 128);               // row 1, column 0: alpha luma 126
    EXPECT_EQ(alpha[8 + 7], 255);               // row 1, column 1: alpha luma 250
    EXPECT_EQ(alpha[8 + 4], 255);               // ... over white
}

TEST_F(VideoKitTest, OpaqueVideoDecodesItsKnownColoursInBgrx) {
    const TestVideo video = StandardTestVideo(false, 6);
    const VideoClip clip = Open(video, VideoOutputMode::Bgrx);
    ASSERT_TRUE(clip);
    EXPECT_EQ(kit.Width(clip), 128);
    EXPECT_EQ(kit.Height(clip), 128);
    EXPECT_EQ(kit.FrameCount(clip), 6);
    EXPECT_DOUBLE_EQ(kit.FramesPerSecond(clip), 10);
    EXPECT_DOUBLE_EQ(kit.Duration(clip), 0.6);
    EXPECT_DOUBLE_EQ(kit.TimePosition(clip), 0);
    EXPECT_TRUE(kit.IsPaused(clip));
    EXPECT_FALSE(kit.IsDone(clip));

    for (int number = 0; number < 6; ++number) {
        const VideoFrame* frame = kit.WaitForNextFrame(clip, kGenerous);
        ASSERT_NE(frame, nullptr) << number;
        EXPECT_EQ(frame->number, number);
        EXPECT_NEAR(kit.TimePosition(clip), number * 0.1, 1e-9);
        ExpectFrame(*frame, video.frames[number], VideoOutputMode::Bgrx);
        EXPECT_TRUE(kit.PopFrame(clip));
    }
    EXPECT_TRUE(kit.IsDone(clip));
}

TEST_F(VideoKitTest, AlphaVideoTakesItsAlphaFromTheRightHalf) {
    const TestVideo video = StandardTestVideo(true, 4);
    const VideoClip clip = Open(video, VideoOutputMode::BgraAlpha);
    ASSERT_TRUE(clip);
    EXPECT_EQ(kit.Width(clip), 128);  // one half of the 256-wide picture
    for (int number = 0; number < 4; ++number) {
        const VideoFrame* frame = kit.WaitForNextFrame(clip, kGenerous);
        ASSERT_NE(frame, nullptr) << number;
        // Even frames: the bottom is transparent (all zero); odd: half alpha over its colour.
        ExpectFrame(*frame, video.frames[number], VideoOutputMode::BgraAlpha);
        kit.PopFrame(clip);
    }
}

TEST_F(VideoKitTest, AlphaVideoReadAsOpaqueShowsBothHalves) {
    const VideoClip clip = Open(StandardTestVideo(true, 1), VideoOutputMode::Bgrx);
    ASSERT_TRUE(clip);
    EXPECT_EQ(kit.Width(clip), 256);
    const VideoFrame* frame = kit.WaitForNextFrame(clip, kGenerous);
    ASSERT_NE(frame, nullptr);
    ExpectPixel(*frame, 192, 8, 250, 250, 250, 255, "alpha half, top square: luma 250 as grey");
    ExpectPixel(*frame, 192, 120, 0, 0, 0, 255, "alpha half, bottom square: luma 8 as black");
}

TEST_F(VideoKitTest, TimeMovesOnlyWhilePlayingAtTheSpeedAndWithinTheClip) {
    const TestVideo video = StandardTestVideo(false, 6);
    const VideoClip clip = Open(video, VideoOutputMode::Bgrx);
    ASSERT_TRUE(clip);
    kit.Update(clip, 0.2);
    EXPECT_DOUBLE_EQ(kit.TimePosition(clip), 0);  // paused

    kit.Play(clip);
    kit.Update(clip, 0.25);
    EXPECT_DOUBLE_EQ(kit.TimePosition(clip), 0.25);
    // The latest due frame is given; the older ones are dropped.
    const VideoFrame* frame = FrameNumbered(kit, clip, 2);
    ASSERT_NE(frame, nullptr);
    ExpectFrame(*frame, video.frames[2], VideoOutputMode::Bgrx);

    const std::pair<double, double> steps[] = {
        {-1, 0.25}, {std::nan(""), 0.25}, {INFINITY, 0.25}, {0.05, 0.30}, {100, 0.6}};
    for (const auto& [step, after] : steps) {
        kit.Update(clip, step);
        EXPECT_NEAR(kit.TimePosition(clip), after, 1e-9) << step;
    }

    kit.Seek(clip, 0);
    kit.SetPlaybackSpeed(clip, 2);
    kit.Update(clip, 0.1);
    EXPECT_NEAR(kit.TimePosition(clip), 0.2, 1e-9);
    kit.SetPlaybackSpeed(clip, -3);  // a backward speed stands still
    kit.Update(clip, 0.1);
    EXPECT_NEAR(kit.TimePosition(clip), 0.2, 1e-9);
    kit.SetPlaybackSpeed(clip, 1);
    kit.Pause(clip);
    EXPECT_TRUE(kit.IsPaused(clip));
    kit.Update(clip, 0.1);
    EXPECT_NEAR(kit.TimePosition(clip), 0.2, 1e-9);
}

TEST_F(VideoKitTest, SeekingShowsTheFrameAtThatTime) {
    // Keyframes every 4 frames: frame 3 and 7 decode from keyframes 0 and 4, frame 9 from 8.
    TestVideo video = StandardTestVideo(false, 10);
    const VideoClip clip = Open(video, VideoOutputMode::Bgrx);
    ASSERT_TRUE(clip);
    const struct {
        double seconds, time;
        int frame;
    } cases[] = {{0.35, 0.35, 3}, {0.7, 0.7, 7}, {0.1, 0.1, 1}, {0.9, 0.9, 9}, {0.5, 0.5, 5},
                 {-3, 0, 0}, {99, 1.0, 9}, {std::nan(""), 0, 0}, {0.4, 0.4, 4}};
    for (const auto& c : cases) {
        ASSERT_TRUE(kit.Seek(clip, c.seconds));
        EXPECT_NEAR(kit.TimePosition(clip), c.time, 1e-9) << c.seconds;
        const VideoFrame* frame = kit.WaitForNextFrame(clip, kGenerous);
        ASSERT_NE(frame, nullptr) << c.seconds;
        EXPECT_EQ(frame->number, c.frame) << c.seconds;
        ExpectFrame(*frame, video.frames[c.frame], VideoOutputMode::Bgrx);
    }
}

TEST_F(VideoKitTest, AdvancingStepsFrameByFrameToTheEndAndRestartRewinds) {
    const TestVideo video = StandardTestVideo(false, 5);
    const VideoClip clip = Open(video, VideoOutputMode::Bgrx);
    ASSERT_TRUE(clip);
    // Each advance makes the next frame due, even with the shown one still in the queue.
    for (int number = 0; number < 5; ++number) {
        EXPECT_NEAR(kit.AdvanceToNextFrame(clip), number * 0.1, 1e-9);
        const VideoFrame* frame = kit.NextFrame(clip);
        ASSERT_NE(frame, nullptr) << number;
        EXPECT_EQ(frame->number, number);
    }
    EXPECT_FALSE(kit.IsDone(clip));  // the last frame is still in the queue
    // Past the last frame: the end, at once, and from then on.
    const auto start = Clock::now();
    EXPECT_NEAR(kit.AdvanceToNextFrame(clip), 0.5, 1e-9);
    EXPECT_NEAR(kit.AdvanceToNextFrame(clip), 0.5, 1e-9);
    EXPECT_EQ(kit.WaitForNextFrame(clip, kGenerous), nullptr);
    EXPECT_EQ(kit.NextFrame(clip), nullptr);
    EXPECT_FALSE(kit.PopFrame(clip));
    EXPECT_LT(Clock::now() - start, kWithoutWaitingOut);
    EXPECT_TRUE(kit.IsDone(clip));

    kit.Play(clip);
    ASSERT_TRUE(kit.Restart(clip));
    EXPECT_FALSE(kit.IsDone(clip));
    EXPECT_FALSE(kit.IsPaused(clip));
    EXPECT_DOUBLE_EQ(kit.TimePosition(clip), 0);
    const VideoFrame* first = kit.WaitForNextFrame(clip, kGenerous);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->number, 0);
    ExpectFrame(*first, video.frames[0], VideoOutputMode::Bgrx);
}

TEST_F(VideoKitTest, PlayingThroughWithTimeStepsEndsTheClip) {
    const VideoClip clip = Open(StandardTestVideo(false, 6), VideoOutputMode::Bgrx, 2);
    ASSERT_TRUE(clip);
    kit.Play(clip);
    int shown = 0, lastNumber = -1;
    const auto deadline = Clock::now() + kGenerous;
    while (!kit.IsDone(clip) && Clock::now() < deadline) {
        kit.Update(clip, 0.05);
        if (const VideoFrame* frame = kit.WaitForNextFrame(clip, kGenerous)) {
            EXPECT_GT(frame->number, lastNumber);
            lastNumber = frame->number;
            ++shown;
            kit.PopFrame(clip);
        }
    }
    EXPECT_TRUE(kit.IsDone(clip));
    EXPECT_EQ(lastNumber, 5);
    EXPECT_GE(shown, 3);
    // The last frame is due at 0.5; the clip lasts until 0.6 and its time stops there.
    kit.Update(clip, 0.2);
    EXPECT_DOUBLE_EQ(kit.TimePosition(clip), kit.Duration(clip));
}

TEST_F(VideoKitTest, TooFewWorkersOrPrecachedFramesAreRaisedToOne) {
    const VideoClip clip = Open(StandardTestVideo(false, 6), VideoOutputMode::Bgrx, 0);
    ASSERT_TRUE(clip);
    EXPECT_EQ(kit.PrecachedFrames(clip), 1);
    kit.SetWorkerThreadCount(0);
    EXPECT_EQ(kit.WorkerThreadCount(), 1);
    // One worker, one frame in hand: stepping through still reaches every frame.
    for (int number = 0; number < 6; ++number) {
        EXPECT_NEAR(kit.AdvanceToNextFrame(clip), number * 0.1, 1e-9);
        const VideoFrame* frame = kit.NextFrame(clip);
        ASSERT_NE(frame, nullptr) << number;
        EXPECT_EQ(frame->number, number);
    }
    const std::pair<int, int> counts[] = {{-4, 1}, {3, 3}, {100000, IVideoKit::kMaxPrecachedFrames}};
    for (const auto& [asked, kept] : counts) {
        kit.SetPrecachedFrames(clip, asked);
        EXPECT_EQ(kit.PrecachedFrames(clip), kept) << asked;
    }
    kit.SetWorkerThreadCount(1000);
    EXPECT_EQ(kit.WorkerThreadCount(), IVideoKit::kMaxWorkerThreads);
}

// Rewrites the pages of an Ogg file, letting `change` alter the body of each page after the
// headers; checksums are made valid again so the damage reaches the decoder.
std::vector<uint8_t> RewritePages(const std::vector<uint8_t>& bytes, const std::function<bool(int, ogg_page&)>& change) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    std::vector<uint8_t> out;
    ogg_page page;
    for (int index = 0; ogg_sync_pageout(&sync, &page) == 1; ++index) {
        if (!change(index, page)) continue;
        ogg_page_checksum_set(&page);
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
    ogg_sync_clear(&sync);
    return out;
}

TEST_F(VideoKitTest, SourcesThatCannotBeDecodedGiveNoClip) {
    const std::vector<uint8_t> good = Encode(StandardTestVideo(false, 6));
    TestVideo slow = StandardTestVideo(false, 2);
    slow.fpsNumerator = 1;
    slow.fpsDenominator = 2;  // half a frame per second
    std::vector<uint8_t> junk(4096);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 131 + 7);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"junk", junk},
        {"cut inside the headers", std::vector<uint8_t>(good.begin(), good.begin() + 200)},
        {"headers without a frame", RewritePages(good, [](int index, ogg_page&) { return index < kHeaderPages; })},
        {"a frame rate below 1", Encode(slow)},
    };
    for (const auto& c : cases) {
        const auto start = Clock::now();
        EXPECT_FALSE(kit.CreateClip(Source(c.bytes), VideoOutputMode::Bgrx, 8)) << c.what;
        EXPECT_LT(Clock::now() - start, kWithoutWaitingOut) << c.what;
    }
    EXPECT_FALSE(kit.CreateClip(nullptr, VideoOutputMode::Bgrx, 8));
}

// A clip whose headers claim a picture of width x height and whose frames are empty packets,
// each repeating the one before: a few kilobytes that decode to frames of the size claimed.
std::vector<uint8_t> ClipClaiming(uint32_t width, uint32_t height, int frames) {
    const std::vector<uint8_t> real = Encode(StandardTestVideo(false, 1));
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(real.size()));
    std::copy(real.begin(), real.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(real.size()));
    ogg_stream_state in, out;
    ogg_stream_init(&in, 0);
    ogg_stream_init(&out, 7);
    std::vector<uint8_t> bytes;
    const auto flush = [&] {
        ogg_page page;
        while (ogg_stream_flush(&out, &page) != 0) {
            bytes.insert(bytes.end(), page.header, page.header + page.header_len);
            bytes.insert(bytes.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_page page;
    int headers = 0;
    for (bool first = true; headers < 3 && ogg_sync_pageout(&sync, &page) == 1; first = false) {
        if (first) ogg_stream_reset_serialno(&in, ogg_page_serialno(&page));
        ogg_stream_pagein(&in, &page);
        ogg_packet packet;
        while (headers < 3 && ogg_stream_packetout(&in, &packet) == 1) {
            std::vector<uint8_t> header(packet.packet, packet.packet + packet.bytes);
            if (headers == 0) {
                // The frame in whole macroblocks, the picture at its corner.
                const auto put = [&header](size_t at, uint32_t value, int bytes) {
                    for (int i = 0; i < bytes; ++i)
                        header[at + i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
                };
                put(10, (width + 15) / 16, 2), put(12, (height + 15) / 16, 2);
                put(14, width, 3), put(17, height, 3), put(20, 0, 1), put(21, 0, 1);
            }
            packet.packet = header.data();
            ogg_stream_packetin(&out, &packet);
            if (++headers != 2) flush();
        }
    }
    ogg_stream_clear(&in);
    ogg_sync_clear(&sync);
    for (int i = 0; i < frames; ++i) {
        ogg_packet empty{};
        empty.packetno = 3 + i;
        empty.granulepos = i + 1;
        empty.e_o_s = i + 1 == frames;
        ogg_stream_packetin(&out, &empty);
    }
    flush();
    ogg_stream_clear(&out);
    return bytes;
}

// A header alone must not make the kit take gigabytes: frames beyond what a screen shows are
// refused before a decoder is made for them, and the frames a clip holds decoded are bounded by
// bytes as well as by count.
TEST_F(VideoKitTest, FramesAHeaderClaimsAreBoundedBeforeTheyTakeMemory) {
    const std::vector<uint8_t> huge = ClipClaiming(8192, 8192, 30);
    ASSERT_LT(huge.size(), 8u << 10);
    VideoClip refused{};
    const int64_t growth = testing::PeakMemoryGrowth([&] {
        refused = kit.CreateClip(Source(huge), VideoOutputMode::Bgrx, 8);
        // Opened, it would take what its precached frames take.
        if (refused) {
            EXPECT_TRUE(testing::WaitUntil([&] { return kit.IsSettled(refused); }));
        }
    });
    EXPECT_FALSE(refused);
    ASSERT_GE(growth, 0) << "the kernel's peak could not be reset";
    EXPECT_LT(growth, int64_t{32} << 20) << growth / (1 << 20) << " MiB";
    EXPECT_FALSE(kit.CreateClip(Source(ClipClaiming(4096 + 16, 4096, 3)), VideoOutputMode::Bgrx, 8));

    const struct {
        uint32_t width, height;
        VideoOutputMode mode;
        int precached;
        size_t held;
    } cases[] = {
        {128, 128, VideoOutputMode::Bgrx, 256, 256},
        {1920, 1080, VideoOutputMode::Bgrx, 8, 8},                // 8 MB a frame
        {1920, 1080, VideoOutputMode::Bgrx, 64, 8},
        {2048, 2048, VideoOutputMode::Bgrx, 3, 3},
        {2048, 2048, VideoOutputMode::Bgrx, 64, 4},               // 16 MiB a frame
        {7680, 2160, VideoOutputMode::BgraAlpha, 8, 2},           // 3840 x 2160 shown
        {7680, 2160, VideoOutputMode::Bgrx, 8, 1},                // one frame even beyond the bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                     std::to_string(c.precached) + " precached");
        const VideoClip clip = kit.CreateClip(Source(ClipClaiming(c.width, c.height, 2)), c.mode, c.precached);
        ASSERT_TRUE(clip);
        EXPECT_EQ(kit.PrecachedFrames(clip), c.precached);
        EXPECT_EQ(kit.HeldFrames(clip), c.held);
        kit.DestroyClip(clip);
    }

    // A clip of frames of 16 MiB asking for 64 of them settles with four decoded, and the peak
    // stays far below the gigabyte that 64 would take (generous: under the address sanitizer
    // freed blocks stay resident for a while).
    VideoClip clip{};
    const int64_t filled = testing::PeakMemoryGrowth([&] {
        clip = kit.CreateClip(Source(ClipClaiming(2048, 2048, 80)), VideoOutputMode::Bgrx, 64);
        ASSERT_TRUE(clip);
        ASSERT_TRUE(testing::WaitUntil([&] { return kit.IsSettled(clip); }));
    });
    EXPECT_EQ(kit.QueuedFrames(clip), 4u);
    EXPECT_LT(filled, int64_t{400} << 20) << filled / (1 << 20) << " MiB";

    // Frames taken from the queue make room for as many again, never more.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(kit.PopFrame(clip));
        ASSERT_TRUE(testing::WaitUntil([&] { return kit.IsSettled(clip); }));
        EXPECT_EQ(kit.QueuedFrames(clip), 4u);
    }
    kit.DestroyClip(clip);
}

// Plays a clip to its end with bounded waits; the number of frames it showed.
int PlayToTheEnd(IVideoKit& kit, VideoClip clip) {
    int shown = 0;
    const auto deadline = Clock::now() + kGenerous;
    while (!kit.IsDone(clip) && Clock::now() < deadline) {
        if (kit.WaitForNextFrame(clip, kGenerous)) {
            ++shown;
            kit.PopFrame(clip);
        } else {
            kit.AdvanceToNextFrame(clip);
        }
    }
    EXPECT_TRUE(kit.IsDone(clip));
    return shown;
}

TEST_F(VideoKitTest, DamagedOrTruncatedDataEndsTheClipWithoutHanging) {
    const TestVideo video = StandardTestVideo(false, 8);
    const std::vector<uint8_t> good = Encode(video);
    const std::vector<uint8_t> truncated(good.begin(), good.end() - 300);
    std::vector<uint8_t> holed = good;
    const auto pageFive = RewritePages(good, [](int index, ogg_page&) { return index < kHeaderPages + 5; });
    holed[pageFive.size() + 40] ^= 0xFF;  // a checksum failure in frame 5's page
    const auto garbled = RewritePages(good, [](int index, ogg_page& page) {
        if (index >= kHeaderPages + 2)
            for (long i = 0; i < page.body_len; ++i) page.body[i] = static_cast<unsigned char>(i * 37 + index);
        return true;
    });
    const auto emptied = RewritePages(good, [](int index, ogg_page& page) {
        if (index >= kHeaderPages + 4) page.body[0] ^= 0x80;  // from frame 4 on: header packets, not frames
        return true;
    });
    const struct {
        const char* what;
        const std::vector<uint8_t>& bytes;
        int maxFrames;
    } cases[] = {{"truncated", truncated, 7}, {"a broken page", holed, 5},
                 {"garbled frames", garbled, 8}, {"frames that are not frames", emptied, 8}};
    for (const auto& c : cases) {
        const auto start = Clock::now();
        const VideoClip clip = kit.CreateClip(Source(c.bytes), VideoOutputMode::Bgrx, 3);
        ASSERT_TRUE(clip) << c.what;
        EXPECT_LE(kit.FrameCount(clip), c.maxFrames) << c.what;
        const int shown = PlayToTheEnd(kit, clip);
        EXPECT_GE(shown, 1) << c.what;
        EXPECT_LE(shown, c.maxFrames) << c.what;
        // Seeking past the damage answers at once as well.
        kit.Seek(clip, kit.Duration(clip));
        kit.WaitForNextFrame(clip, kGenerous);
        EXPECT_LT(Clock::now() - start, kWithoutWaitingOut) << c.what;
        kit.DestroyClip(clip);
    }
}

TEST_F(VideoKitTest, MemorySourceReadsTheWholeFile) {
    testing::TempFolder folder;
    const std::string path = folder / "clip.ogv";
    std::string error;
    ASSERT_TRUE(videogen::WriteTestVideo(StandardTestVideo(false, 3), path, &error)) << error;
    auto source = kit.OpenMemorySource(path);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->bytes, Encode(StandardTestVideo(false, 3)));
    EXPECT_EQ(kit.FrameCount(kit.CreateClip(std::move(source), VideoOutputMode::Bgrx, 8)), 3);
    EXPECT_EQ(kit.OpenMemorySource(folder / "missing.ogv"), nullptr);
    EXPECT_EQ(kit.OpenMemorySource(folder.Path()), nullptr);  // a folder is not a file
}

TEST_F(VideoKitTest, StaleClipsAreRefused) {
    const VideoClip clip = Open(StandardTestVideo(false, 3), VideoOutputMode::Bgrx);
    ASSERT_TRUE(clip);
    ASSERT_NE(kit.WaitForNextFrame(clip, kGenerous), nullptr);
    EXPECT_TRUE(kit.DestroyClip(clip));
    EXPECT_FALSE(kit.DestroyClip(clip));  // nothing is freed twice
    const VideoClip reused = Open(StandardTestVideo(false, 2), VideoOutputMode::Bgrx);
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused.slot, clip.slot);
    EXPECT_NE(reused, clip);

    for (const VideoClip stale : {clip, VideoClip{}, VideoClip{77, 1}}) {
        EXPECT_FALSE(kit.IsValid(stale));
        EXPECT_EQ(kit.Width(stale), 0);
        EXPECT_EQ(kit.Height(stale), 0);
        EXPECT_EQ(kit.FrameCount(stale), 0);
        EXPECT_EQ(kit.Duration(stale), 0);
        EXPECT_EQ(kit.FramesPerSecond(stale), 0);
        EXPECT_EQ(kit.TimePosition(stale), 0);
        EXPECT_TRUE(kit.IsDone(stale));
        EXPECT_TRUE(kit.IsPaused(stale));
        EXPECT_FALSE(kit.Play(stale));
        EXPECT_FALSE(kit.Pause(stale));
        EXPECT_FALSE(kit.Update(stale, 1));
        EXPECT_FALSE(kit.Seek(stale, 0));
        EXPECT_FALSE(kit.Restart(stale));
        EXPECT_FALSE(kit.SetPlaybackSpeed(stale, 1));
        EXPECT_FALSE(kit.SetPrecachedFrames(stale, 4));
        EXPECT_EQ(kit.AdvanceToNextFrame(stale), 0);
        EXPECT_EQ(kit.NextFrame(stale), nullptr);
        EXPECT_EQ(kit.WaitForNextFrame(stale, kGenerous), nullptr);
        EXPECT_FALSE(kit.PopFrame(stale));
        EXPECT_FALSE(kit.DestroyClip(stale));
    }
    EXPECT_EQ(kit.FrameCount(reused), 2);  // the stale handles left the new clip alone
}

TEST(VideoKitWorkersTest, WorkersStartWithTheFirstClipAndAreJoinedAtShutdown) {
    {
        TheoraVideoKit kit{kGenerous};
        EXPECT_FALSE(kit.IsStarted());
        ExpectVideoWorkers(0);
        const VideoClip clip = kit.CreateClip(Source(Encode(StandardTestVideo(false, 4))), VideoOutputMode::Bgrx, 8);
        ASSERT_TRUE(clip);
        EXPECT_TRUE(kit.IsStarted());
        EXPECT_EQ(kit.WorkerThreadCount(), IVideoKit::kDefaultWorkerThreads);
        ExpectVideoWorkers(4);
        kit.SetWorkerThreadCount(2);
        ExpectVideoWorkers(2);
        kit.SetWorkerThreadCount(6);
        ExpectVideoWorkers(6);
        ASSERT_NE(kit.WaitForNextFrame(clip, kGenerous), nullptr);

        kit.Shutdown();
        ExpectVideoWorkers(0);
        EXPECT_FALSE(kit.IsStarted());
        EXPECT_FALSE(kit.IsValid(clip));
        kit.Shutdown();  // twice: nothing left to free

        kit.Start(3);
        ExpectVideoWorkers(3);
        kit.Start(5);  // running already
        EXPECT_EQ(kit.WorkerThreadCount(), 3);
        const VideoClip again = kit.CreateClip(Source(Encode(StandardTestVideo(false, 4))), VideoOutputMode::Bgrx, 8);
        ASSERT_NE(kit.WaitForNextFrame(again, kGenerous), nullptr);
    }
    // The kit's end joins its workers, with a clip still decoding.
    ExpectVideoWorkers(0);
}

TEST(VideoKitWorkersTest, ClipsDecodeTogetherWhileTheMainThreadSeeksAndDestroys) {
    TheoraVideoKit kit{kGenerous};
    kit.Start(3);
    TestVideo big = StandardTestVideo(false, 24);
    big.width = 320;
    big.height = 240;
    const std::vector<uint8_t> bigBytes = Encode(big);
    const TestVideo video = StandardTestVideo(true, 12);
    const std::vector<uint8_t> bytes = Encode(video);

    std::vector<VideoClip> clips;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 4; ++i) clips.push_back(kit.CreateClip(Source(bytes), VideoOutputMode::BgraAlpha, 1 + i));
        // A clip destroyed while workers are on it.
        const VideoClip doomed = kit.CreateClip(Source(bigBytes), VideoOutputMode::Bgrx, 8);
        std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
        EXPECT_TRUE(kit.DestroyClip(doomed));
        kit.SetWorkerThreadCount(1 + round % 4);
        for (size_t i = 0; i < clips.size(); ++i) {
            const VideoClip clip = clips[i];
            kit.Seek(clip, (round * 7 + i) % 12 / 10.0);
            kit.Play(clip);
            kit.Update(clip, 0.05);
            if (const VideoFrame* frame = kit.NextFrame(clip)) {
                ExpectFrame(*frame, video.frames[frame->number], VideoOutputMode::BgraAlpha);
                kit.PopFrame(clip);
            }
        }
        kit.DestroyClip(clips.front());
        clips.erase(clips.begin());
    }
    // Every clip still decodes the right picture for its time.
    for (const VideoClip clip : clips) {
        kit.Seek(clip, 0.3);
        const VideoFrame* frame = kit.WaitForNextFrame(clip, kGenerous);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->number, 3);
        ExpectFrame(*frame, video.frames[3], VideoOutputMode::BgraAlpha);
    }
}

TEST(FakeVideoKitTest, FramesFollowTheTimeStepsExactly) {
    FakeVideoKit kit;
    kit.AddVideo("intro.ogv", FakeVideo{});
    kit.AddUndecodableFile("notes.txt");
    EXPECT_EQ(kit.OpenMemorySource("missing.ogv"), nullptr);
    EXPECT_FALSE(kit.CreateClip(kit.OpenMemorySource("notes.txt"), VideoOutputMode::Bgrx, 8));
    const VideoClip clip = kit.CreateClip(kit.OpenMemorySource("intro.ogv"), VideoOutputMode::Bgrx, 0);
    ASSERT_TRUE(clip);
    EXPECT_EQ(kit.PrecachedFrames(clip), 1);
    EXPECT_EQ(kit.WorkerThreadCount(), IVideoKit::kDefaultWorkerThreads);
    EXPECT_DOUBLE_EQ(kit.Duration(clip), 0.6);

    const VideoFrame* first = kit.NextFrame(clip);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->number, 0);
    EXPECT_EQ(first->pixels[0], 0);
    kit.PopFrame(clip);
    EXPECT_EQ(kit.NextFrame(clip), nullptr);  // frame 1 is due at 0.1
    kit.Play(clip);
    kit.Update(clip, 0.35);
    const VideoFrame* third = kit.NextFrame(clip);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->number, 3);
    EXPECT_EQ(third->pixels[0], 3);
    EXPECT_NEAR(kit.AdvanceToNextFrame(clip), 0.4, 1e-9);
    kit.Update(clip, 5);
    EXPECT_EQ(kit.NextFrame(clip)->number, 5);
    kit.PopFrame(clip);
    EXPECT_TRUE(kit.IsDone(clip));
    EXPECT_EQ(kit.WaitForNextFrame(clip, 0ms), nullptr);

    EXPECT_TRUE(kit.DestroyClip(clip));
    EXPECT_FALSE(kit.DestroyClip(clip));
    EXPECT_EQ(kit.LiveClipCount(), 0);
    EXPECT_EQ(kit.CreatedClipCount(), 1);
}

}  // namespace
}  // namespace OstrinEngine::platform
