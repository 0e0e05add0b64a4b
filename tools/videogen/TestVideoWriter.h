#pragma once
// Encodes small videos with the Theora encoder, so tests and the sample game make their videos at
// build time: pictures drawn by a function, and test videos of known colours. An alpha video
// carries, right of the colour picture, a picture of the same size whose luma is the alpha.
//
// Each frame of a test video shows, on a grey ground, a 16-pixel square of its top colour at the
// middle of the top edge and one of its bottom colour at the middle of the bottom edge (little
// changes between frames, so most frames are not keyframes); its alpha picture has one level for
// each square, opaque (luma 250) elsewhere.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace OstrinEngine::videogen {

struct Colour {
    uint8_t red = 0, green = 0, blue = 0;
};

// A pixel of a picture video, and for an alpha video the luma of its alpha picture there (16 and
// below transparent, 235 and above opaque).
struct PicturePixel {
    Colour colour;
    uint8_t alphaLuma = 250;
};

struct VideoFormat {
    int width = 128, height = 128;  // of the colour picture
    uint32_t fpsNumerator = 10, fpsDenominator = 1;
    int keyframeInterval = 4;
    bool alpha = false;
};

struct PictureVideo : VideoFormat {
    int frames = 0;
    std::function<PicturePixel(int frame, int x, int y)> pixel;
};

struct TestFrame {
    Colour top, bottom;
    uint8_t alphaTop = 250, alphaBottom = 250;  // luma of the alpha picture
};

struct TestVideo : VideoFormat {
    std::vector<TestFrame> frames;
};

// The palette the standard videos cycle through.
const std::vector<Colour>& TestPalette();
// frameCount frames at 10 per second, 128 x 128, a keyframe at least every 4: frame i has palette
// colour i on top and i + 1 at the bottom (cycling). With alpha, the top square is opaque (luma
// 250) and the bottom one alternates between transparent (luma 8) and half (luma 126), starting
// transparent.
TestVideo StandardTestVideo(bool alpha, int frameCount);

// The bytes of the Ogg file, one page per frame; false with a reason when the encoder refuses.
bool EncodePictureVideo(const PictureVideo& video, std::vector<uint8_t>* bytes, std::string* error);
bool EncodeTestVideo(const TestVideo& video, std::vector<uint8_t>* bytes, std::string* error);
bool WriteVideo(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error);
bool WriteTestVideo(const TestVideo& video, const std::string& path, std::string* error);

}  // namespace OstrinEngine::videogen
