#pragma once
// A content file read whole through the core (disk first, then the attached packs) and taken
// apart front to back. A read past the end copies only what is left and says so.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/CoreReference.h"

namespace OstrinEngine {

class ResourceMemoryReader {
public:
    ResourceMemoryReader();
    ~ResourceMemoryReader();
    ResourceMemoryReader(const ResourceMemoryReader&) = delete;
    ResourceMemoryReader& operator=(const ResourceMemoryReader&) = delete;

    // Releases any previous file; true when the file was loaded.
    bool Open(const std::string& name);
    // n bytes into dest; the position always advances by n. False when the file ended first
    // (the bytes that were left are copied, the rest of dest is untouched).
    bool Read(void* dest, size_t n);
    void Close();

    size_t Size() const { return size_; }
    size_t Position() const { return position_; }
    size_t Left() const { return position_ < size_ ? size_ - position_ : 0; }
    const uint8_t* Data() const { return data_; }

private:
    CoreReference core_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
};

}  // namespace OstrinEngine
