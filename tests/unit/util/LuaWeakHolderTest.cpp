// The weak handle's holder (util/LuaBinding.h) keeps the cast of its object to the last class a
// binding asked for. An object with two bound bases lies at two addresses, one per base: each
// base's methods must find their own part, whatever was asked for before.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScriptTestSupport.h"
#include "util/LuaBinding.h"
#include "util/WeakHandle.h"

namespace OstrinEngine {
namespace {

struct FirstPart {
    int first = 0;
    int First() const { return first; }
};

struct SecondPart {
    int second = 0;
    int Second() const { return second; }
};

struct TwoParts : CWeakTarget, FirstPart, SecondPart {
    int own = 0;
    int Own() const { return own; }
};

class LuaWeakHolderTest : public testing::ScriptTest {};

TEST_F(LuaWeakHolderTest, EachBaseOfAnObjectWithTwoBasesFindsItsOwnPart) {
    luabind::module(L())[luabind::class_<FirstPart>("FirstPart").def("First", &FirstPart::First),
                         luabind::class_<SecondPart>("SecondPart").def("Second", &SecondPart::Second),
                         luabind::class_<TwoParts, luabind::bases<FirstPart, SecondPart>>("TwoParts")
                             .def("Own", &TwoParts::Own)];
    auto object = std::make_unique<TwoParts>();
    object->first = 10;
    object->second = 20;
    object->own = 30;
    ASSERT_NE(static_cast<void*>(static_cast<FirstPart*>(object.get())),
              static_cast<void*>(static_cast<SecondPart*>(object.get())));
    Host().SetGlobal("parts", CWeakHandle<TwoParts>(object.get()));
    // Every order of the three classes, each asked twice in a row and after each other one.
    Host().DoString(R"(
        local asked = {}
        for _, name in ipairs({"First", "Second", "Own", "First", "Own", "Second", "Second", "First", "First", "Own", "Own"}) do
            asked[#asked + 1] = name .. "=" .. parts[name](parts)
        end
        answers = table.concat(asked, " ")
    )");
    EXPECT_EQ(GlobalText("answers"), "First=10 Second=20 Own=30 First=10 Own=30 Second=20 Second=20 First=10 First=10 "
                                     "Own=30 Own=30");

    // The cache outlives nothing: once the object is gone each part is refused.
    object.reset();
    Host().DoString(R"(
        local refused = {}
        for _, name in ipairs({"First", "Second", "Own"}) do
            local ok, message = pcall(parts[name], parts)
            refused[#refused + 1] = tostring(ok) .. ":" .. tostring(message:find("the object was destroyed", 1, true) ~= nil)
        end
        gone = table.concat(refused, " ")
    )");
    EXPECT_EQ(GlobalText("gone"), "false:true false:true false:true");
}

}  // namespace
}  // namespace OstrinEngine
