#pragma once
// Reads one font file form into a font description. The loaders check every count, size, id and
// block length against the file and against the tables they index. A damaged record is skipped
// (told on standard error: the log stays silent about fonts) and the rest of the file is kept; only a file that
// cannot be read on safely (a binary block that runs past the end, an XML document too deep or
// unreadable, an XML page picture that cannot be loaded) leaves the description empty and
// answers -1.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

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

    // Forms that need a page's picture before reading on ask this for each picture as they name
    // it (its index into the description's pages); without it every picture is taken as there.
    void SetPictureLoader(std::function<bool(size_t picture)> load) { loadPicture_ = std::move(load); }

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
    // Appends a picture for the page and has it loaded; false, with the picture taken back,
    // when it cannot be.
    bool AddPicture(int page, const std::string& path);

    const std::string& data_;
    SFontDescription& description_;
    std::string fontFile_;
    int16_t outlineThickness_ = 0;

private:
    std::function<bool(size_t picture)> loadPicture_;
};

}  // namespace OstrinEngine::fontFiles
