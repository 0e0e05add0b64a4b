#include "platform/fake/FakeGfxDevice.h"

#include <cstdio>

namespace OstrinEngine::platform {

bool FakeGfxDevice::DescribeAdapter(AdapterInfo& out) {
    out = adapter;
    return true;
}

bool FakeGfxDevice::Create(IWindow& window, const PresentParams& value) {
    if (failCreate || !window.Exists()) return false;
    params = value;
    exists_ = true;
    return true;
}

bool FakeGfxDevice::BeginScene() {
    if (!exists_ || lost) return false;
    ++beginScenes;
    return true;
}

bool FakeGfxDevice::SaveBackBuffer(const std::string& path) {
    savedBackBuffers.push_back(path);
    // A file is written so that callers see the name taken.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fputs("BM", file);
    return std::fclose(file) == 0;
}

}  // namespace OstrinEngine::platform
