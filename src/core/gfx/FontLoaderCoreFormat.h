#pragma once
// The core's own font form: the exact header line "[OSTFONT]", then "Bitmap = file" lines naming
// the one page's picture and "Char = code, x, y, width, height, pre, post" lines. Glyphs come
// from the picture named last before them; a picture that cannot be loaded ends the read.
#include "core/gfx/FontLoader.h"

namespace OstrinEngine::fontFiles {

class CFontLoaderCoreFormat : public CFontLoader {
public:
    using CFontLoader::CFontLoader;
    int Load() override;
};

}  // namespace OstrinEngine::fontFiles
