#pragma once
// The sample game's pictures and font, drawn by code so that the build makes them.
#include <filesystem>
#include <string>

namespace OstrinEngine::pictures {

// Each writes below <game folder>/Data and answers false with *failed naming the file it could
// not write.
// The cursors and the particles' picture that the built-in resource script names.
bool MakeEnginePictures(const std::filesystem::path& data, std::string* failed);
bool MakeDemoPictures(const std::filesystem::path& data, std::string* failed);
// "Fonts/Main.fnt" (bitmap-font text form) and its page "Fonts/Main.png".
bool MakeDemoFont(const std::filesystem::path& data, std::string* failed);

}  // namespace OstrinEngine::pictures
