// The Lua classes "PlayerProfile", "vector_players" and "PlayerProfilesManager". The manager and
// its records are deleted by the engine (before the Lua state closes, while finalizers may still
// run), so scripts hold them, and a record's game state, through weak handles; "GetPlayers"
// answers a copy of the list.
#include <vector>

#include "profile/PlayerProfilesManager.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

using PlayerList = std::vector<CWeakHandle<PlayerProfile>>;

CWeakHandle<PlayerProfile> ListGet(const PlayerList& list, unsigned index) {
    return index < list.size() ? list[index] : CWeakHandle<PlayerProfile>();
}
unsigned ListSize(const PlayerList& list) { return static_cast<unsigned>(list.size()); }

CWeakHandle<CGameState> GetGameState(PlayerProfile& player) { return &player.gameState; }
void SetGameState(PlayerProfile& player, const CGameState& state) { player.SetGameState(state); }

PlayerList GetPlayers(PlayerProfilesManager& manager) {
    const std::vector<PlayerProfile*>& players = manager.GetPlayers();
    return PlayerList(players.begin(), players.end());
}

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
            .def("GetPlayer", &LuaMemberHandle<&PlayerProfilesManager::GetPlayer>::Call)
            .def("GetCurrPlayer", &LuaMemberHandle<&PlayerProfilesManager::GetCurrPlayer>::Call)
            .def("SetCurrPlayer", &PlayerProfilesManager::SetCurrPlayer)
            .def("AddPlayer", &PlayerProfilesManager::AddPlayer)
            .def("DeletePlayer", &PlayerProfilesManager::DeletePlayer)
            .def("GetProfilesCount", &PlayerProfilesManager::GetProfilesCount)
            .def("GetPlayers", &GetPlayers)
            .def("SavePlayers", &SavePlayers)
            .def_readwrite("last_players_load_result_", &PlayerProfilesManager::last_players_load_result_)
    ];
}

}  // namespace OstrinEngine
