#include "profile/PlayerProfilesManager.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

using PlayerList = std::vector<PlayerProfile*>;

PlayerProfile* ListGet(const PlayerList& list, unsigned index) { return index < list.size() ? list[index] : nullptr; }
unsigned ListSize(const PlayerList& list) { return static_cast<unsigned>(list.size()); }

CGameState& GetGameState(PlayerProfile& player) { return player.gameState; }
void SetGameState(PlayerProfile& player, const CGameState& state) { player.SetGameState(state); }

bool SavePlayers(const PlayerProfilesManager& manager) { return manager.SavePlayers(); }

}  // namespace

void RegisterPlayerProfileLua(lua_State* L) {
    using namespace luabind;
    module(L)[
        class_<PlayerProfile>("PlayerProfile")
            .def_readonly("name", &PlayerProfile::name)
            .property("gameState", &GetGameState, &SetGameState)
    ];
}

void RegisterPlayerProfilesManagerLua(lua_State* L) {
    using namespace luabind;
    module(L)[
        class_<PlayerList>("vector_players")
            .def(constructor<>())
            .def("get", &ListGet)
            .def("size", &ListSize),
        class_<PlayerProfilesManager>("PlayerProfilesManager")
            .def("GetPlayer", &PlayerProfilesManager::GetPlayer)
            .def("GetCurrPlayer", &PlayerProfilesManager::GetCurrPlayer)
            .def("SetCurrPlayer", &PlayerProfilesManager::SetCurrPlayer)
            .def("AddPlayer", &PlayerProfilesManager::AddPlayer)
            .def("DeletePlayer", &PlayerProfilesManager::DeletePlayer)
            .def("GetProfilesCount", &PlayerProfilesManager::GetProfilesCount)
            .def("GetPlayers", &PlayerProfilesManager::GetPlayers)
            .def("SavePlayers", &SavePlayers)
            .def_readwrite("last_players_load_result_", &PlayerProfilesManager::last_players_load_result_)
    ];
}

}  // namespace OstrinEngine
