/*
 * Publishes the desktop functions to Lua. The three save functions each wrap
 * CopyResourceToSpecialFolder with a fixed folder and drop its answer, so scripts cannot tell
 * whether a copy was made.
 */
#include <luabind/luabind.hpp>

#include "app/DesktopFunctions.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

void SaveIntoDocuments(const std::string& file, const std::string& target) {
    CopyResourceToSpecialFolder(file, platform::SpecialFolder::Documents, target);
}
void SaveIntoMusic(const std::string& file, const std::string& target) {
    CopyResourceToSpecialFolder(file, platform::SpecialFolder::Music, target);
}
void SaveIntoPictures(const std::string& file, const std::string& target) {
    CopyResourceToSpecialFolder(file, platform::SpecialFolder::Pictures, target);
}

}  // namespace

void RegisterDesktopFunctionsLua(lua_State* L) {
    using namespace luabind;
    // Both SetSystemWallpaper overloads share one Lua name and luabind chooses by argument count:
    // one string gives the JPEG copy, two give the bitmap form.
    module(L)[
        def("SetSystemWallpaper", static_cast<void (*)(const std::string&)>(&SetSystemWallpaper)),
        def("SetSystemWallpaper",
            static_cast<bool (*)(const std::string&, const std::string&)>(&SetSystemWallpaper)),
        def("SetSystemScreenSaver", &SetSystemScreenSaver),
        def("SaveResourceIntoMyDocumetsFolder", &SaveIntoDocuments),
        def("SaveResourceIntoMyMusicFolder", &SaveIntoMusic),
        def("SaveResourceIntoMyPicturesFolder", &SaveIntoPictures)
    ];
}

}  // namespace OstrinEngine
