/*
 * Builds the log texts that describe the machine by asking the platform's os and graphics services
 * on every call, with nothing cached; all three memory figures go through one rounding helper.
 */
#include "util/SystemInfo.h"

#include <cstdio>
#include <vector>

#include "platform/Platform.h"

namespace OstrinEngine {
namespace {

// "%.f" of a number of megabytes; sized by a first pass, so no value can overflow it.
std::string Megabytes(double bytes) {
    // 1048576 bytes make a megabyte; for example 3221225472 bytes give 3072, printed as "3072"
    // with no decimals.
    const double value = bytes / 1048576.0;
    // With a null buffer snprintf only returns the length it needs; a negative answer is an
    // encoding error and gives an empty text.
    const int length = std::snprintf(nullptr, 0, "%.f", value);
    if (length <= 0) return {};
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%.f", value);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

std::string GetComputerNameText() {
    std::string name = platform::Os().ComputerName();
    // Longer names are cut, not refused.
    if (name.size() > 255) name.resize(255);
    return name;
}

std::string GetSystemLanguageText() { return platform::Os().SystemLanguage(); }

std::string GetOsText() {
    const std::string description = platform::Os().OsDescription();
    return description.empty() ? "Unknown" : description;
}

std::string GetCpuText() {
    auto& os = platform::Os();
    return os.CpuIdentifier() + " @" + std::to_string(os.CpuMegahertz()) + " MHz";
}

std::string GetMemoryText() {
    const platform::MemoryStatus memory = platform::Os().Memory();
    return Megabytes(memory.totalPhysical) + " Mb total, " + Megabytes(memory.availablePhysical) + " Mb free, " +
           Megabytes(memory.totalPageFile) + " Mb virtual";
}

std::string GetVideoText() {
    // Without a graphics device the adapter is never asked for.
    if (!platform::Get().gfx) return {};
    platform::AdapterInfo adapter;
    if (!platform::Gfx().DescribeAdapter(adapter)) return {};
    return adapter.description + "\nD3D Driver: " + adapter.driver + "\nVersion: " +
           std::to_string(adapter.version[0]) + "." + std::to_string(adapter.version[1]) + "." +
           std::to_string(adapter.version[2]) + "." + std::to_string(adapter.version[3]) +
           "\nMax texture size: " + std::to_string(adapter.maxTextureWidth) + " x " +
           std::to_string(adapter.maxTextureHeight);
}

}  // namespace OstrinEngine
