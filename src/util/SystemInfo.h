#pragma once
// The texts of the log header that describe the machine, each read when asked for.
#include <string>

namespace OstrinEngine {

// At most 255 characters.
std::string GetComputerNameText();
std::string GetSystemLanguageText();
// The operating system's own description; "Unknown" when it tells nothing.
std::string GetOsText();
// Identifier + " @" + megahertz + " MHz".
std::string GetCpuText();
// "<total> Mb total, <available> Mb free, <page file> Mb virtual".
std::string GetMemoryText();
// Renderer, driver, driver version and maximum texture size on four lines; empty without a
// graphics device to ask.
std::string GetVideoText();

}  // namespace OstrinEngine
