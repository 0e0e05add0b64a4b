#pragma once
// Finding and running scripts: the script pack "Scripts.pak" in the working folder, the Lua
// "dofile" that reads from it, the existence test and folder listing that know about it, and
// the path functions the scripts use (base/ContentPath.h).
#include <string>
#include <vector>

#include "base/ContentPath.h"

namespace OstrinEngine {

constexpr const char* kScriptPackName = "Scripts.pak";

// This build always reads its scripts from the pack.
bool IsPackedLuaScripts();

// Reads, decrypts and runs one pack entry ("Data/Scripts/InitGame.asc"; "/" and "\\" alike, any
// letter case). The chunk is named after `name`. False, with nothing in the log, when the pack
// is missing, there is no such entry, the entry is unreadable (damaged, or the wrong entry
// password) or its content does not decrypt; the reason goes to standard error. True once the
// script ran, whether or not it raised an error (that one is reported as usual).
bool LoadScriptFromPack(const std::string& name);
// The decrypted source of a pack entry; the same failures as LoadScriptFromPack.
bool ReadScriptFromPack(const std::string& name, std::string* source);

// A path with the extension "lua" (exactly) answers whether the pack holds the matching ".asc"
// entry, letter case ignored and separators as written ("Data/Scripts/X.lua" does not find an
// entry stored as "Data\\Scripts\\X.asc"); any other path whether it exists on disk.
bool IsFileExists(const std::string& path);

// Folders below "data\\scripts" or "extras\\data\\scripts" (any case, "/" or "\\") are listed
// from the pack: the upper-cased entry names of the folder (and of its sub-folders when
// recursive), in archive order, each ending in ".LUA". Other folders are listed from disk: every
// regular file as the folder's path joined with the file's, with "\\" separators.
std::vector<std::string> ParseDirectory(const std::string& path, bool recursive = false);

// The scripts' string encryption under the string pass phrase (see CScriptCrypto::PackString).
std::string PackString(const std::string& text, bool encrypt);

// The Lua chunk that replaces "dofile" with the pack reader: a script path ending in ".lua" is
// read from the pack entry of the same name ending in ".asc".
const std::string& GetDofileReplacementChunk();

}  // namespace OstrinEngine
