// INI files: read, then a value written back into the file.
#include "FuzzSupport.h"
#include "core/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    const fuzz::Environment& environment = fuzz::Environment::Get();
    environment.Write("fuzz.ini", data, size);
    IniFile ini(environment.PathOf("fuzz.ini"));
    std::string value;
    ini.Read("Game", "Key", value);
    ini.Read("", "", value);
    ini.Write("Game", "Key", "value");
    ini.Read("Game", "Key", value);
    return 0;
}
