#pragma once
// The text form of bitmap-font files: one tagged line per record ("info", "common", "page",
// "char", "kerning") with key=value pairs; other tags and keys are ignored.
#include "core/gfx/FontLoader.h"

namespace OstrinEngine::fontFiles {

class CFontLoaderTextFormat : public CFontLoader {
public:
    using CFontLoader::CFontLoader;
    int Load() override;
};

}  // namespace OstrinEngine::fontFiles
