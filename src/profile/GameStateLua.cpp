#include <luabind/std_shared_ptr_converter.hpp>

#include "profile/GameState.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

using Record = CGameState::CGameStateRecord;
using RecordPtr = CGameState::RecordPtr;

// Every operation that takes a tag exists without it too, then acting on the default tag.
void AddState2(CGameState& s, const std::string& n, const std::string& v) { s.AddState(n, v); }
void AddState3(CGameState& s, const std::string& n, const std::string& v, const std::string& t) { s.AddState(n, v, t); }
void SetState2(CGameState& s, const std::string& n, const std::string& v) { s.SetState(n, v); }
void SetState3(CGameState& s, const std::string& n, const std::string& v, const std::string& t) { s.SetState(n, v, t); }
bool HasState1(const CGameState& s, const std::string& n) { return s.HasState(n); }
bool HasState2(const CGameState& s, const std::string& n, const std::string& t) { return s.HasState(n, t); }
// The record is shared with the store: a script that keeps it after the state is removed holds a
// record of its own, never freed memory.
RecordPtr GetState1(const CGameState& s, const std::string& n) { return s.GetState(n); }
RecordPtr GetState2(const CGameState& s, const std::string& n, const std::string& t) { return s.GetState(n, t); }
void RemoveState1(CGameState& s, const std::string& n) { s.RemoveState(n); }
void RemoveState2(CGameState& s, const std::string& n, const std::string& t) { s.RemoveState(n, t); }
void RemoveValue2(CGameState& s, const std::string& n, const std::string& v) { s.RemoveStateValue(n, v); }
void RemoveValue3(CGameState& s, const std::string& n, const std::string& v, const std::string& t) {
    s.RemoveStateValue(n, v, t);
}
void Clear0(CGameState& s) { s.Clear(); }
void Clear1(CGameState& s, const std::string& t) { s.Clear(t); }
// False tells the game that the store was not written (a full disk, say), so it can tell the player.
bool Save(CGameState& s, const std::string& path) { return s.Save(path); }
std::string GetPath(const CGameState& s) { return s.GetPath(); }

}  // namespace

void RegisterGameStateLua(lua_State* L) {
    using namespace luabind;
    module(L)[
        class_<Record, RecordPtr>("CGameStateRecord")
            .def(constructor<>())
            .def("AddValue", &Record::AddValue)
            .def("HasValue", &Record::HasValue)
            .def("GetSize", &Record::GetSize)
            .def("Get", &Record::Get),
        class_<CGameState>("CGameState")
            .def(constructor<const std::string&>())
            .def("AddState", &AddState2)
            .def("AddState", &AddState3)
            .def("SetState", &SetState2)
            .def("SetState", &SetState3)
            .def("HasState", &HasState1)
            .def("HasState", &HasState2)
            .def("GetState", &GetState1)
            .def("GetState", &GetState2)
            .def("RemoveState", &RemoveState1)
            .def("RemoveState", &RemoveState2)
            .def("RemoveStateValue", &RemoveValue2)
            .def("RemoveStateValue", &RemoveValue3)
            .def("Clear", &Clear0)
            .def("Clear", &Clear1)
            .def("GetPath", &GetPath)
            .def("Save", &Save)
            .def("Load", &CGameState::Load)
    ];
    globals(L)["DEFAULT_TAG_NAME"] = kDefaultGameStateTag;
}

}  // namespace OstrinEngine
