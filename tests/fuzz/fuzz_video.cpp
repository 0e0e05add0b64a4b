// Videos in memory through the video kit's stream reader (each page's checksum made right
// first): the first Theora stream of an Ogg file recognised, then frames decoded in turn, again,
// out of order and back to the start, in both output modes.
#include <vector>

#include "FuzzOgg.h"
#include "FuzzSupport.h"
#include "platform/theora/TheoraStream.h"

namespace {

using namespace OstrinEngine::platform;

// Pixels decoded at most per input: a big picture gets fewer frames, so that each input stays
// quick whatever size its header claims.
constexpr size_t kPixelBudget = 8u << 20;

void Play(TheoraStream& stream, bool whole) {
    const size_t picture = static_cast<size_t>(stream.Width()) * static_cast<size_t>(stream.Height());
    const int frames = stream.FrameCount();
    int budget = static_cast<int>(kPixelBudget / (picture ? picture : 1));
    if (budget < 1) budget = 1;
    if (!whole) budget = 1;
    std::vector<uint8_t> pixels;
    for (int number = 0; number < frames && number < budget; ++number) stream.DecodeFrame(number, pixels);
    if (budget < 4) return;
    // Asked again, then from the last frame back to the first: the decoder starts again from a
    // keyframe.
    stream.DecodeFrame(0, pixels);
    stream.DecodeFrame(frames - 1, pixels);
    stream.DecodeFrame(frames / 2, pixels);
    stream.DecodeFrame(-1, pixels);
    stream.DecodeFrame(frames, pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    OstrinEngine::fuzz::RepairOggChecksums(bytes);
    if (auto stream = TheoraStream::Open(bytes, VideoOutputMode::Bgrx)) Play(*stream, true);
    if (auto stream = TheoraStream::Open(bytes, VideoOutputMode::BgraAlpha)) Play(*stream, false);
    return 0;
}
