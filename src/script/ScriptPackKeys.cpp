/*
 * Loads the script pack settings: compiled-in defaults, replaced as a whole by a settings file
 * when the environment variable names one. FromEnvironment starts from Defaults, resolves the
 * file's path, and calls FromFile. FromFile reads the whole file and hands the text to Parse. Each
 * step adds its own context to the error text, which names settings and lines but never their
 * values.
 */
#include "script/ScriptPackKeys.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace OstrinEngine {
namespace {

// The compiled-in values. Only this file holds them.
constexpr char kDefaultEntryPassword[] = "Qv7#Lm2pR9xT!w4Kd8Zs3J_e";
constexpr char kDefaultKeySecret[] = "Hx5$Nc1qW7bF!r6Yt9Pa2Eg";
constexpr char kDefaultSaltHex[] = "F80C5D8DDFFAB3A3AB2CA4EB395232E6";
constexpr char kDefaultIvHex[] = "CA07278ECEDD53C993144D8D803B4876";
constexpr char kDefaultStringPassPhrase[] = "CA35086WMHHU04H695058B3B051O1038Z";

// Salt and IV must each be exactly 32 hex digits, that is 16 bytes; upper- and lower-case letters
// both pass.
bool IsHex16Bytes(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Strips spaces, tabs and line ends at both ends; a line of only blanks becomes empty.
std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

CScriptPackKeys CScriptPackKeys::Defaults() {
    CScriptPackKeys keys;
    keys.entryPassword = kDefaultEntryPassword;
    keys.keySecret = kDefaultKeySecret;
    keys.saltHex = kDefaultSaltHex;
    keys.ivHex = kDefaultIvHex;
    keys.stringPassPhrase = kDefaultStringPassPhrase;
    return keys;
}

bool CScriptPackKeys::FromEnvironment(CScriptPackKeys* keys, std::string* error, const PathMapper& resolve) {
    *keys = Defaults();
    const char* path = std::getenv(kEnvironmentVariable);
    // An unset or empty variable is not an error: the defaults stand.
    if (!path || !*path) return true;
    // Parsed into a separate object, so a file that fails leaves the defaults in keys rather than
    // a partial mix.
    CScriptPackKeys read;
    // With no resolver, the path from the environment is used as given.
    if (!FromFile(resolve ? resolve(path) : std::string(path), &read, error)) return false;
    *keys = read;
    return true;
}

bool CScriptPackKeys::FromFile(const std::string& path, CScriptPackKeys* keys, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "the script key settings file named by " + std::string(kEnvironmentVariable) +
                 " cannot be read: " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), keys, error)) {
        *error = "the script key settings file " + path + " is not valid: " + *error;
        return false;
    }
    return true;
}

bool CScriptPackKeys::Parse(const std::string& text, CScriptPackKeys* keys, std::string* error) {
    // Maps each setting name to the member it fills, so one loop handles all five settings.
    std::map<std::string, std::string*> fields = {
        {"entry_password", &keys->entryPassword}, {"key_secret", &keys->keySecret},
        {"key_salt", &keys->saltHex},             {"key_iv", &keys->ivHex},
        {"string_pass_phrase", &keys->stringPassPhrase},
    };
    std::map<std::string, bool> seen;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::string trimmed = Trim(line);
        // '#' marks a comment only as the first non-blank character; "entry_password = a#b" keeps
        // the '#' in its value.
        if (trimmed.empty() || trimmed[0] == '#') continue;
        size_t equals = trimmed.find('=');
        // A line without '=' keeps its whole text as the name only so that the check below rejects
        // it.
        std::string name = equals == std::string::npos ? trimmed : Trim(trimmed.substr(0, equals));
        auto field = fields.find(name);
        if (equals == std::string::npos || field == fields.end()) {
            *error = "line " + std::to_string(number) + " is not one of the five settings";
            return false;
        }
        *field->second = Trim(trimmed.substr(equals + 1));
        seen[name] = true;
    }
    for (const auto& field : fields) {
        // A name never given and one given with an empty value ("key_secret =") are both reported
        // as missing.
        if (!seen[field.first] || field.second->empty()) {
            *error = field.first + " is missing";
            return false;
        }
    }
    if (!IsHex16Bytes(keys->saltHex) || !IsHex16Bytes(keys->ivHex)) {
        *error = "key_salt and key_iv must be 32 hexadecimal digits";
        return false;
    }
    return true;
}

}  // namespace OstrinEngine
