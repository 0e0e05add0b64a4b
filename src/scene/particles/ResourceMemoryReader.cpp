/*
 * Holds one resource loaded through the core, freed with Resource_Free on Close, on reopening and
 * on destruction. Read copies from a cursor that advances by the requested count even past the
 * end, so Left stays 0 after an overrun.
 */
#include "scene/particles/ResourceMemoryReader.h"

#include <cstring>

#include "core/OST.h"

namespace OstrinEngine {

ResourceMemoryReader::ResourceMemoryReader() = default;

ResourceMemoryReader::~ResourceMemoryReader() { Close(); }

bool ResourceMemoryReader::Open(const std::string& name) {
    Close();
    uint32_t size = 0;
    data_ = static_cast<uint8_t*>(core_->Resource_Load(name.c_str(), &size));
    size_ = data_ ? size : 0;
    return data_ != nullptr;
}

bool ResourceMemoryReader::Read(void* dest, size_t n) {
    const size_t copied = n < Left() ? n : Left();
    if (data_ && copied) std::memcpy(dest, data_ + position_, copied);
    position_ += n;
    return data_ && copied == n;
}

void ResourceMemoryReader::Close() {
    if (data_) core_->Resource_Free(data_);
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
}

}  // namespace OstrinEngine
