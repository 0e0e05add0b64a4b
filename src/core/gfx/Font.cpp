// The font's glyph table, its pages and the glyphs it makes of a font file's description.
#include "core/gfx/Font.h"

#include <algorithm>
#include <memory>

#include "core/ResourceFile.h"
#include "core/gfx/FontDescription.h"
#include "core/gfx/FontLoaderBinaryFormat.h"
#include "core/gfx/FontLoaderCoreFormat.h"
#include "core/gfx/FontLoaderTextFormat.h"
#include "core/gfx/FontLoaderXmlFormat.h"

namespace OstrinEngine {
namespace {

// Codes up to this value are looked up by index in directTable_, which therefore never exceeds
// 0xFFFF entries. Higher codes go to farMap_.
constexpr char32_t kLastDirectCode = 0xFFFE;

// rfind starting at position 0 can only match at index 0, so this tests the prefix without
// searching the rest of the text.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The reader of the form the first three bytes choose.
std::unique_ptr<fontFiles::CFontLoader> LoaderFor(const std::string& data, fontFiles::SFontDescription& description,
                                                  const std::string& fileName) {
    // Only the first three bytes decide. Anything else, empty data included, is read as the text
    // form.
    if (StartsWith(data, "BMF")) return std::make_unique<fontFiles::CFontLoaderBinaryFormat>(data, description, fileName);
    if (StartsWith(data, "<?x")) return std::make_unique<fontFiles::CFontLoaderXmlFormat>(data, description, fileName);
    if (StartsWith(data, "[OS")) return std::make_unique<fontFiles::CFontLoaderCoreFormat>(data, description, fileName);
    return std::make_unique<fontFiles::CFontLoaderTextFormat>(data, description, fileName);
}

}  // namespace

ostFont::ostFont() = default;

ostFont::ostFont(const std::string& fileName, bool mipmaps) : fileName_(fileName) {
    std::string data;
    // An unreadable file leaves a font with no pages and no glyphs; only fileName_ is set.
    if (!ReadResourceFile(fileName, data)) return;

    fontFiles::SFontDescription description;
    std::vector<ostTexture> pictures;  // the texture of each picture loaded so far
    const auto loader = LoaderFor(data, description, fileName);
    // The loader may ask for pictures while it reads. Each request loads that picture's page and
    // appends its texture to pictures, which BuildFromDescription later tops up.
    loader->SetPictureLoader([&](size_t picture) { return LoadPicture(description, picture, mipmaps, pictures); });
    if (loader->Load() == 0) {
        BuildFromDescription(description, pictures, mipmaps);
    } else {
        // Any nonzero result drops every page and glyph loaded so far, while the description's
        // bitmap metrics are still kept.
        Reject();
        bitmapMetrics_ = description.bitmapMetrics;
    }
}

ostFont::~ostFont() { FreePages(); }

void ostFont::FreePages() {
    // The font owns its page textures.
    for (const SPage& page : pages_) {
        // Current page textures join those already replaced, so all of them are freed in one pass
        // and the list ends empty.
        if (page.texture) retiredTextures_.push_back(page.texture);
    }
    pages_.clear();
    for (ostTexture texture : retiredTextures_) core_->Texture_Free(texture);
    retiredTextures_.clear();
}

bool ostFont::LoadPicture(const fontFiles::SFontDescription& description, size_t picture, bool mipmaps,
                          std::vector<ostTexture>& pictures) {
    // Without pageNumbers, picture i is page i; otherwise the description maps each picture to its
    // page number.
    const int page = description.pageNumbers.empty() ? static_cast<int>(picture) : description.pageNumbers[picture];
    // Mipmaps are made only when both the caller and the description ask for them.
    if (!LoadPage(page, description.pages[picture], mipmaps && description.pagesWithMipmaps)) return false;
    pictures.push_back(pages_[static_cast<size_t>(page)].texture);
    return true;
}

void ostFont::BuildFromDescription(const fontFiles::SFontDescription& description, std::vector<ostTexture>& pictures,
                                   bool mipmaps) {
    bitmapMetrics_ = description.bitmapMetrics;
    SetGlyphSpacing(description.glyphSpacingX, description.glyphSpacingY);
    // Pictures the loader did not need while reading are loaded now, before any glyph.
    while (pictures.size() < description.pages.size()) {
        // The first picture that fails to load stops the build: metrics and spacing are set, but
        // no glyph is added.
        if (!LoadPicture(description, pictures.size(), mipmaps, pictures)) return;
    }
    // With heightOfTallestGlyph, the height starts at 0 and grows to the tallest glyph below.
    // Otherwise it is the scaled line height, e.g. scale 2 and lineHeight 16 give 32.
    height_ = description.heightOfTallestGlyph ? 0.0f : description.scale * description.lineHeight;
    glyphs_.reserve(description.chars.size() + description.glyphRecords.size());
    auto add = [&](int id, const fontFiles::SCharDescription& record) {
        SGlyph glyph;
        // A record on a page beyond the pictures keeps its glyph without a texture.
        if (record.page >= 0 && static_cast<size_t>(record.page) < pictures.size()) {
            // The glyph records the mapped page number, but its texture is taken by picture index.
            glyph.page = description.pageNumbers.empty() ? record.page : description.pageNumbers[record.page];
            glyph.texture = pictures[record.page];
        }
        glyph.x = static_cast<float>(record.x);
        glyph.y = static_cast<float>(record.y);
        glyph.width = static_cast<float>(record.width);
        glyph.height = static_cast<float>(record.height);
        glyph.pre = static_cast<float>(record.pre);
        glyph.post = static_cast<float>(record.post);
        glyph.xOffset = static_cast<float>(record.xOffset);
        glyph.yOffset = static_cast<float>(record.yOffset);
        glyph.xAdvance = static_cast<float>(record.xAdvance);
        AddGlyph(static_cast<char32_t>(id), glyph);
        if (description.heightOfTallestGlyph) height_ = std::max(height_, glyph.height);
    };
    for (const auto& [id, record] : description.chars) add(id, record);
    // A code present in both lists ends up looked up as its glyphRecords entry, because AddGlyph
    // overwrites the lookup. The earlier glyph stays in glyphs_.
    for (const auto& [id, record] : description.glyphRecords) add(id, record);
}

bool ostFont::LoadPage(int page, const std::string& path, bool mipmaps) {
    if (page < 0 || page >= fontFiles::kMaxFontPages) return false;
    const ostTexture texture = core_->Texture_Load(path.c_str(), 0, mipmaps);
    if (!texture) return false;
    // The vector grows to hold this index; pages below it that were never loaded stay default
    // entries.
    if (static_cast<size_t>(page) >= pages_.size()) pages_.resize(static_cast<size_t>(page) + 1);
    SPage& entry = pages_[static_cast<size_t>(page)];
    // A page named again (a second "Bitmap" line) replaces the earlier picture; glyphs made
    // before still draw from the old one, so it lives as long as the font.
    if (entry.texture) retiredTextures_.push_back(entry.texture);
    // Marked loaded so that HasPage answers true.
    entry = SPage{path, texture, true};
    return true;
}

void ostFont::Reject() {
    FreePages();
    glyphs_.clear();
    directTable_.clear();
    farMap_.clear();
    height_ = 0.0f;
    glyphSpacingX_ = glyphSpacingY_ = 0.0f;
}

const ostFont::SGlyph* ostFont::GetGlyph(char32_t code) const {
    // Codes inside the table use it, and -1 there means no glyph. Codes past the table's end go to
    // farMap_, which only holds codes above kLastDirectCode, so lower ones answer null.
    if (code < directTable_.size()) {
        const int32_t index = directTable_[code];
        return index < 0 ? nullptr : &glyphs_[static_cast<size_t>(index)];
    }
    auto found = farMap_.find(code);
    return found == farMap_.end() ? nullptr : &glyphs_[static_cast<size_t>(found->second)];
}

void ostFont::AddGlyph(char32_t code, const SGlyph& glyph) {
    // The lookups store indices rather than pointers, so they stay right when glyphs_ reallocates.
    const auto index = static_cast<int32_t>(glyphs_.size());
    glyphs_.push_back(glyph);
    SGlyph& added = glyphs_.back();
    // The font's current depth and blend mode are applied, so glyphs added after SetZ or
    // SetBlendMode match the others.
    if (!added.sprite) added.sprite = std::make_shared<ostSprite>(added.texture, added.x, added.y, added.width, added.height);
    added.sprite->SetZ(z_);
    added.sprite->SetBlendMode(blend_);
    if (code > kLastDirectCode) {
        farMap_[code] = index;
        return;
    }
    // The gap fills with -1. Adding code 65 to an empty table makes 66 entries with only the last
    // one set.
    if (code >= directTable_.size()) directTable_.resize(code + 1, -1);
    directTable_[code] = index;
}

void ostFont::SetTexture(int page, ostTexture texture) {
    if (!texture || page < 0 || page >= fontFiles::kMaxFontPages) return;
    if (static_cast<size_t>(page) >= pages_.size()) pages_.resize(static_cast<size_t>(page) + 1);
    SPage& entry = pages_[static_cast<size_t>(page)];
    // A replaced texture is retired for FreePages rather than freed at once; setting the same
    // texture again retires nothing.
    if (entry.texture && entry.texture != texture) retiredTextures_.push_back(entry.texture);
    entry.texture = texture;
    entry.loaded = true;
}

ostTexture ostFont::GetTexture(int page) const {
    if (page < 0 || static_cast<size_t>(page) >= pages_.size()) return nullptr;
    return pages_[static_cast<size_t>(page)].texture;
}

bool ostFont::HasPage(int page) const {
    return page >= 0 && static_cast<size_t>(page) < pages_.size() && pages_[static_cast<size_t>(page)].loaded;
}

void ostFont::SetBlendMode(int blend) {
    // An unchanged mode skips the pass over every glyph sprite; SetZ always makes that pass.
    if (blend == blend_) return;
    blend_ = blend;
    for (SGlyph& glyph : glyphs_) glyph.sprite->SetBlendMode(blend);
}

void ostFont::SetZ(float z) {
    z_ = z;
    for (SGlyph& glyph : glyphs_) glyph.sprite->SetZ(z);
}

}  // namespace OstrinEngine
