// The game-state store: what a file loads, saved and loaded again, holds the same states, and
// its second save writes the same bytes as its first.
#include <fstream>
#include <iterator>

#include "FuzzSaves.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    const fuzz::Environment& environment = fuzz::Environment::Get();
    fuzz::ScopedFiles files;
    files.Add("States/loaded.xml", std::string(reinterpret_cast<const char*>(data), size));
    const std::string first = environment.PathOf("States/first.xml"), second = environment.PathOf("States/second.xml");

    CGameState loaded(environment.PathOf("States/loaded.xml"));
    OSTRIN_FUZZ_CHECK(loaded.Save(first));
    CGameState again(first);
    OSTRIN_FUZZ_CHECK(fuzz::StatesText(again) == fuzz::StatesText(loaded));
    OSTRIN_FUZZ_CHECK(again.Save(second));
    OSTRIN_FUZZ_CHECK(Contents(second) == Contents(first));

    // A copy holds records of its own: changing it leaves the loaded store as it was.
    CGameState copy(loaded);
    copy.SetState("fuzz", "1");
    copy.RemoveStateValue("fuzz", "1");
    copy.Clear("Main");
    OSTRIN_FUZZ_CHECK(fuzz::StatesText(again) == fuzz::StatesText(loaded));
    return 0;
}
