/*
 * Reads the binary bitmap-font form: a four-byte header, then a chain of blocks, each led by a
 * type byte and a 32-bit length. Each block's length is checked against what remains of the file
 * before it is read, so each case sees only its own bytes. A short block or a trailing partial
 * record is skipped with a log line, while a bad header, version or block length refuses the file.
 * For the outline flag to count, the info block must come before the common block, which in turn
 * must come before the pages block for names to have slots.
 */
#include "core/gfx/FontLoaderBinaryFormat.h"

#include "util/Log.h"

namespace OstrinEngine::fontFiles {
namespace {

enum : uint8_t { kBlockInfo = 1, kBlockCommon = 2, kBlockPages = 3, kBlockChars = 4, kBlockKerning = 5 };

constexpr size_t kInfoMinSize = 14;    // up to the outline byte at 13
constexpr size_t kCommonMinSize = 11;  // up to the packed byte at 10
constexpr size_t kCharSize = 20;
constexpr size_t kKerningPairSize = 10;

// Little-endian reads from raw bytes; the callers have already checked that these bytes lie inside
// the block.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t S16(const unsigned char* p) { return static_cast<int16_t>(U16(p)); }
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// Ids are stored unsigned; 0xFFFFFFFF is the id -1 of the separate record.
int64_t Id(const unsigned char* p) { return static_cast<int32_t>(U32(p)); }

}  // namespace

int CFontLoaderBinaryFormat::Load() {
    description_.Clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_.data());
    const size_t size = data_.size();
    // The version is the fourth byte, so a file needs at least four bytes. The description was
    // cleared above, so the -1 for an unsupported version also leaves it empty.
    if (size < 4 || data_.compare(0, 3, "BMF") != 0) return Fail("no binary font header");
    if (bytes[3] != 3) {
        CLog::Instance().WarningToStandardErrorOnly("Font file '" + fontFile_ + "' has the unsupported binary version " +
                                  std::to_string(bytes[3]) + ".");
        return -1;
    }

    size_t pos = 4;
    while (pos < size) {
        if (size - pos < 5) return Fail("truncated block header");
        const uint8_t type = bytes[pos];
        const uint32_t blockSize = U32(bytes + pos + 1);
        pos += 5;
        // pos never exceeds size here, so size - pos cannot wrap. For example, with 100 bytes and
        // a header ending at 100, only a block of length 0 fits.
        if (blockSize > size - pos) return Fail("block " + std::to_string(type) + " runs past the end of the file");
        const unsigned char* block = bytes + pos;
        // pos moves past the block before the block is read, so a break out of any case goes on
        // with the next block.
        pos += blockSize;

        switch (type) {
            case kBlockInfo:
                if (blockSize < kInfoMinSize) {
                    Skip("info block of " + std::to_string(blockSize) + " bytes");
                    break;
                }
                outlineThickness_ = block[13];
                break;
            case kBlockCommon: {
                if (blockSize < kCommonMinSize) {
                    Skip("common block of " + std::to_string(blockSize) + " bytes");
                    break;
                }
                const uint16_t pages = U16(block + 8);
                // An oversized count skips the whole block and keeps any metrics that an earlier
                // common block set.
                if (pages > kMaxFontPages) {
                    Skip("common block with the page count " + std::to_string(pages));
                    break;
                }
                description_.lineHeight = U16(block);
                description_.base = U16(block + 2);
                description_.textureWidth = U16(block + 4);
                description_.textureHeight = U16(block + 6);
                // The count sizes the picture list whose slots the pages block fills; any names it
                // does not give stay empty.
                description_.pages.resize(pages);
                // Only an outline thickness already read from an info block counts; without one,
                // this stays false.
                description_.packedWithOutline = (block[10] & 1) != 0 && outlineThickness_ != 0;
                break;
            }
            case kBlockPages: {
                size_t index = 0, start = 0;
                while (start < blockSize) {
                    size_t end = start;
                    while (end < blockSize && block[end] != 0) ++end;
                    if (end == blockSize) {
                        Skip("page name without its end");
                        break;
                    }
                    // Names fill the slots in order and pageNumbers stays empty, so picture i is
                    // page i.
                    if (index >= description_.pages.size()) {
                        Skip("page names beyond the page count");
                        break;
                    }
                    const std::string name(reinterpret_cast<const char*>(block + start), end - start);
                    description_.pages[index++] = MakePagePath(fontFile_, name);
                    start = end + 1;
                }
                break;
            }
            case kBlockChars:
                // For example, with 45 bytes two whole records are read and the last 5 bytes are
                // skipped.
                if (blockSize % kCharSize != 0) {
                    Skip("the last " + std::to_string(blockSize % kCharSize) + " bytes of the chars block");
                }
                for (size_t at = 0; at + kCharSize <= blockSize; at += kCharSize) {
                    const unsigned char* p = block + at;
                    // 0xFFFFFFFF becomes -1 for the separate record; any other id from 0x80000000
                    // up turns negative, and AddChar skips it.
                    const int64_t id = Id(p);
                    SCharDescription record;
                    record.x = U16(p + 4);
                    record.y = U16(p + 6);
                    record.width = U16(p + 8);
                    record.height = U16(p + 10);
                    record.xOffset = S16(p + 12);
                    record.yOffset = S16(p + 14);
                    record.xAdvance = S16(p + 16);
                    // Checked against the page count once the whole file is read.
                    record.page = p[18];
                    record.channelMask = ChannelMask(p[19]);
                    AddChar(id, record);
                }
                break;
            case kBlockKerning:
                if (blockSize % kKerningPairSize != 0) {
                    Skip("the last " + std::to_string(blockSize % kKerningPairSize) + " bytes of the kerning block");
                }
                for (size_t at = 0; at + kKerningPairSize <= blockSize; at += kKerningPairSize) {
                    const unsigned char* p = block + at;
                    // Ids are passed unsigned, so AddKerningPair drops any first id above 255.
                    AddKerningPair(U32(p), U32(p + 4), S16(p + 8));
                }
                break;
            default:
                // A block this reader does not know ends the load; what came before stays.
                CLog::Instance().WarningToStandardErrorOnly("Font file '" + fontFile_ + "' has the unknown block type " +
                                          std::to_string(type) + "; the rest is skipped.");
                return Finish();
        }
    }
    return Finish();
}

}  // namespace OstrinEngine::fontFiles
