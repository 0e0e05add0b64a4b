#pragma once
// The script host as the application sets it up, with the engine's bindings, for targets that
// reach it; the libraries that reach beyond the process (files, programs, native modules) are
// taken away, since what a target runs comes from a fuzzed input.
#include "FuzzSupport.h"
#include "app/ScriptBindings.h"
#include "script/ScriptManager.h"

namespace OstrinEngine::fuzz {

inline CScriptManager& ScriptHost() {
    static const bool bound = (CScriptManager::SetBindings(&QueueScriptBindings), true);
    (void)bound;
    const bool fresh = !CScriptManager::Exists();
    CScriptManager& host = CScriptManager::Instance();
    if (fresh) host.DoString("io, os, package, require, loadfile, dofile = nil", "=fuzz");
    return host;
}

}  // namespace OstrinEngine::fuzz
