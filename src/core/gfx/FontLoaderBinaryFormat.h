#pragma once
// The binary form of bitmap-font files: "BMF", version 3, then typed blocks (info, common,
// pages, chars, kerning pairs), numbers little-endian.
#include "core/gfx/FontLoader.h"

namespace OstrinEngine::fontFiles {

class CFontLoaderBinaryFormat : public CFontLoader {
public:
    using CFontLoader::CFontLoader;
    int Load() override;
};

}  // namespace OstrinEngine::fontFiles
