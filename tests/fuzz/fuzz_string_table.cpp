// String-table files.
#include "FuzzSupport.h"
#include "core/res/StringTable.h"

// Each input is the whole text of one string-table file; it is parsed and then looked up once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    fuzz::Environment::Get();
    ostStringTable table("Strings.txt", std::string(reinterpret_cast<const char*>(data), size));
    // One lookup after the parse, whether or not the input defines "KEY".
    table.GetString("KEY");
    return 0;
}
