#pragma once
// The sample game's own pictures and font, drawn by code so that the build makes them.
#include <filesystem>
#include <string>

namespace OstrinEngine::pictures {

// Both write below <game folder>/Data and answer false with *failed naming the file they could
// not write.
bool MakeDemoPictures(const std::filesystem::path& data, std::string* failed);
// "Fonts/Main.fnt" (bitmap-font text form) and its page "Fonts/Main.png".
bool MakeDemoFont(const std::filesystem::path& data, std::string* failed);

}  // namespace OstrinEngine::pictures
