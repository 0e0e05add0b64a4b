#pragma once
// Ogg pages carry a checksum that a mutated input almost never keeps, so nearly every input
// would stop at the page check. Before decoding, each whole page found in an input gets the
// checksum of what it now holds, so what the fuzzer changes reaches the codecs' headers and
// packets. Only whole pages are touched: the bytes between and around them stay as they are.
#include <ogg/ogg.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace OstrinEngine::fuzz {

inline void RepairOggChecksums(uint8_t* bytes, size_t size) {
    constexpr size_t kHeader = 27;  // before the segment table
    for (size_t at = 0; at + kHeader <= size;) {
        if (std::memcmp(bytes + at, "OggS", 4) != 0) {
            ++at;
            continue;
        }
        const size_t segments = bytes[at + 26];
        size_t body = 0;
        if (at + kHeader + segments <= size)
            for (size_t i = 0; i < segments; ++i) body += bytes[at + kHeader + i];
        const size_t header = kHeader + segments;
        if (at + header > size || at + header + body > size) {
            ++at;
            continue;
        }
        ogg_page page;
        page.header = bytes + at;
        page.header_len = static_cast<long>(header);
        page.body = bytes + at + header;
        page.body_len = static_cast<long>(body);
        ogg_page_checksum_set(&page);
        at += header + body;
    }
}

inline void RepairOggChecksums(std::vector<uint8_t>& bytes) { RepairOggChecksums(bytes.data(), bytes.size()); }

inline void RepairOggChecksums(std::string& bytes) {
    RepairOggChecksums(reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size());
}

}  // namespace OstrinEngine::fuzz
