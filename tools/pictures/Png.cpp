/*
 * Encodes an RGBA picture as a PNG file. The rows, each led by a zero filter byte, are deflated in
 * one zlib call. They are then framed as the signature and the IHDR, IDAT and IEND chunks, each
 * built by PutChunk with Big32 giving big-endian sizes, and the whole file is written at once.
 */
#include "Png.h"

#include <zlib.h>

#include <fstream>
#include <string>

namespace OstrinEngine::pictures {
namespace {

// Appends the big-endian length, the four-byte type, the data and a CRC; the CRC covers the type
// and data but not the length, as PNG requires.
void PutChunk(std::string& png, const char* type, const std::string& data) {
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((length >> shift) & 0xFF);
    const std::string body = std::string(type, 4) + data;
    png += body;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((crc >> shift) & 0xFF);
}

std::string Big32(uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
    return out;
}

}  // namespace

bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        // rgba must hold at least width * height * 4 bytes; a 2 x 1 picture gives 1 + 8 = 9 raw
        // bytes.
        raw.append(reinterpret_cast<const char*>(&rgba[static_cast<size_t>(y) * width * 4]),
                   static_cast<size_t>(width) * 4);
    }
    // compressBound is the worst case; compress writes the real size back into packedSize, which
    // the resize keeps.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", Big32(width) + Big32(height) + std::string("\x08\x06\x00\x00\x00", 5));
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

}  // namespace OstrinEngine::pictures
