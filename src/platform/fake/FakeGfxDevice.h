#pragma once
// A graphics device for tests: records what the engine asks of it.
#include <vector>

#include "platform/GfxDevice.h"

namespace OstrinEngine::platform {

class FakeGfxDevice final : public IGfxDevice {
public:
    bool DescribeAdapter(AdapterInfo& out) override;
    bool Create(IWindow& window, const PresentParams& params) override;
    void Release() override { exists_ = false; }
    bool Exists() const override { return exists_; }
    bool BeginScene() override;
    void Clear(uint32_t argb) override { clears.push_back(argb); }
    void EndScene() override { ++endScenes; }
    void Present() override { ++presents; }
    bool SaveBackBuffer(const std::string& path) override;

    AdapterInfo adapter{"Fake Adapter", "fake driver", {1, 2, 3, 4}, 4096, 4096};
    bool failCreate = false, lost = false;
    PresentParams params;
    int beginScenes = 0, endScenes = 0, presents = 0;
    std::vector<uint32_t> clears;
    std::vector<std::string> savedBackBuffers;

private:
    bool exists_ = false;
};

}  // namespace OstrinEngine::platform
