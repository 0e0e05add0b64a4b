#pragma once
// Reads one bitmap-font file form into a font description. The loaders check every count, size,
// id and block length against the file and against the tables they index: a damaged file
// leaves the description empty, writes one log line and answers -1.
#include <cstdint>
#include <string>

#include "core/gfx/FontDescription.h"

namespace OstrinEngine::fontFiles {

class CFontLoader {
public:
    // data: the whole file; fontFile: its name as content gave it (page paths are made from it).
    CFontLoader(const std::string& data, SFontDescription& description, const std::string& fontFile);
    virtual ~CFontLoader() = default;
    CFontLoader(const CFontLoader&) = delete;
    CFontLoader& operator=(const CFontLoader&) = delete;

    // 0 on success, -1 on a format error (the description is then empty).
    virtual int Load() = 0;

    // The font file's folder (every "/" made "\\", up to and including the last "\\") followed
    // by the page file name.
    static std::string MakePagePath(const std::string& fontFile, const std::string& pageFile);

protected:
    // Empties the description, logs why the file was refused and answers -1.
    int Fail(const std::string& reason);
    // Files the record under its id: -1 is the separate record, other negative ids are damage.
    bool AddChar(int64_t id, const SCharDescription& record);
    // Appended to the list of `first`, only for a first id up to 255 that has a record.
    void AddKerningPair(int64_t first, int64_t second, int16_t amount);

    const std::string& data_;
    SFontDescription& description_;
    std::string fontFile_;
    int16_t outlineThickness_ = 0;
};

}  // namespace OstrinEngine::fontFiles
