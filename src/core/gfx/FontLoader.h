#pragma once
// Reads one bitmap-font file form into a font description. The loaders check every count, size,
// id and block length against the file and against the tables they index. A damaged record is
// skipped with a log line and the rest of the file is kept; only a file that cannot be read on
// safely (a binary block that runs past the end) leaves the description empty and answers -1.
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

    // 0 when the file was read (records may have been skipped), -1 when it was refused whole
    // (the description is then empty).
    virtual int Load() = 0;

    // The font file's folder (every "/" made "\\", up to and including the last "\\") followed
    // by the page file name.
    static std::string MakePagePath(const std::string& fontFile, const std::string& pageFile);

protected:
    // Empties the description, logs why the file was refused and answers -1.
    int Fail(const std::string& reason);
    // Logs a record that is left out.
    void Skip(const std::string& what);
    // The end of a read: characters on pages beyond the final page count (a later common
    // record may have lowered it) are left out. Answers 0.
    int Finish();
    // Files the record under its id: -1 is the separate record; other negative ids, and ids
    // beyond 32 bits, are skipped.
    void AddChar(int64_t id, const SCharDescription& record);
    // Appended to the list of `first`, only for a first id up to 255 that has a record.
    void AddKerningPair(int64_t first, int64_t second, int16_t amount);

    const std::string& data_;
    SFontDescription& description_;
    std::string fontFile_;
    int16_t outlineThickness_ = 0;
};

}  // namespace OstrinEngine::fontFiles
