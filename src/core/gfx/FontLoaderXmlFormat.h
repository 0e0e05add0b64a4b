#pragma once
// The XML form of bitmap-font files: "info" (its spacing), "pages" of "page" elements and
// "chars" of "char" elements. A char draws from the picture its page has at that point of the
// file; a page picture that cannot be loaded, or a document that cannot be read safely, refuses
// the file whole.
#include "core/gfx/FontLoader.h"

namespace OstrinEngine::fontFiles {

class CFontLoaderXmlFormat : public CFontLoader {
public:
    using CFontLoader::CFontLoader;
    int Load() override;
};

}  // namespace OstrinEngine::fontFiles
