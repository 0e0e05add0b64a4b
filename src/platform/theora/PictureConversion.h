#pragma once
// Y'CbCr pictures (studio range, BT.601) to the kit's 4-byte output modes.
#include <cstdint>

#include "platform/VideoKit.h"

namespace OstrinEngine::platform {

struct PicturePlane {
    const uint8_t* data = nullptr;
    int stride = 0;
};

// A decoded picture: three planes, the visible picture's offset in them and the chroma
// subsampling (1 halves that direction).
struct YCbCrPicture {
    PicturePlane luma, blue, red;
    int x = 0, y = 0;
    int chromaShiftX = 0, chromaShiftY = 0;
};

// The alpha of an alpha video's right-half luma: 0 up to 16, 255 from 235, a linear ramp between.
uint8_t AlphaFromLuma(uint8_t luma);

// Writes width x height output pixels in rows of width * 4 bytes. In the alpha mode the colour
// comes from columns 0..width-1 of the picture and the alpha from columns alphaColumn..; a pixel
// whose alpha luma is 16 or less is all zero.
void ConvertPicture(const YCbCrPicture& picture, VideoOutputMode mode, int width, int height,
                    int alphaColumn, uint8_t* out);

}  // namespace OstrinEngine::platform
