/*
 * Keeps the installed Services in one function-local static: Get makes real ones on first use,
 * Install replaces them, and Shutdown drops them, then runs their end.
 */
#include "platform/Platform.h"

namespace OstrinEngine::platform {
namespace {
std::unique_ptr<Services>& Installed() {
    static std::unique_ptr<Services> services;
    return services;
}
}  // namespace

Services& Get() {
    auto& services = Installed();
    if (!services) services = CreateRealServices();
    return *services;
}

void Install(std::unique_ptr<Services> services) { Installed() = std::move(services); }

void Reset() { Installed().reset(); }

void Shutdown() {
    auto& services = Installed();
    if (!services) return;
    // Moved out first, because the reset below destroys the Services that hold it.
    std::function<void()> end = std::move(services->end);
    services.reset();
    if (end) end();
}

}  // namespace OstrinEngine::platform
