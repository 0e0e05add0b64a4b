/*
 * Turns studio-range Y'CbCr planes into four-byte pixels row by row. ConvertPicture finds each
 * output row's luma row and its subsampled chroma row, and WriteColour makes three colour bytes
 * from one luma and the chroma pair it shares. The fourth byte is 255, or an alpha read from a
 * luma column further right.
 */
#include "platform/theora/PictureConversion.h"

#include <algorithm>

namespace OstrinEngine::platform {
namespace {

uint8_t Clamp(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Fixed point, 8 fraction bits: 298/256 ~ 255/219 for luma, the BT.601 chroma weights.
void WriteColour(int luma, int blue, int red, uint8_t* out) {
    // Luma 235 gives c = 298 * 219 + 128 = 65390, which shifts to 255 when d and e are 0. Luma 16
    // gives c = 128, which shifts to 0.
    const int c = 298 * (luma - 16) + 128;
    const int d = blue - 128, e = red - 128;
    out[0] = Clamp((c + 516 * d) >> 8);
    out[1] = Clamp((c - 100 * d - 208 * e) >> 8);
    out[2] = Clamp((c + 409 * e) >> 8);
}

}  // namespace

uint8_t AlphaFromLuma(uint8_t luma) {
    if (luma <= 16) return 0;
    if (luma >= 235) return 255;
    // Integer division truncates, so luma 125 gives 109 * 255 / 219 = 126.
    return static_cast<uint8_t>((luma - 16) * 255 / 219);
}

void ConvertPicture(const YCbCrPicture& picture, VideoOutputMode mode, int width, int height,
                    int alphaColumn, uint8_t* out) {
    const bool alpha = mode == VideoOutputMode::BgraAlpha;
    for (int row = 0; row < height; ++row) {
        const int y = picture.y + row;
        const uint8_t* luma = picture.luma.data + static_cast<long>(y) * picture.luma.stride;
        // With chromaShiftY 1, picture rows 4 and 5 both read chroma row 2.
        const long chromaRow = static_cast<long>(y >> picture.chromaShiftY);
        const uint8_t* blue = picture.blue.data + chromaRow * picture.blue.stride;
        const uint8_t* red = picture.red.data + chromaRow * picture.red.stride;
        uint8_t* pixel = out + static_cast<long>(row) * width * 4;
        for (int column = 0; column < width; ++column, pixel += 4) {
            const int x = picture.x + column;
            if (alpha) {
                // The alpha sits in the same luma row, alphaColumn columns to the right of the
                // colour pixel.
                const uint8_t level = luma[picture.x + alphaColumn + column];
                if (level <= 16) {
                    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
                    continue;
                }
                pixel[3] = AlphaFromLuma(level);
            } else {
                pixel[3] = 255;
            }
            const int chromaColumn = x >> picture.chromaShiftX;
            WriteColour(luma[x], blue[chromaColumn], red[chromaColumn], pixel);
        }
    }
}

}  // namespace OstrinEngine::platform
