#pragma once
// The secrets of the script pack, one setting shared by the engine and the pack builder:
// - entry_password      the ZIP password of every entry
// - key_secret          the PBKDF2-HMAC-SHA256 password of the AES-128 key
// - key_salt            the PBKDF2 salt, 32 hexadecimal digits (16 bytes)
// - key_iv              the AES-CBC initialisation vector, 32 hexadecimal digits (16 bytes)
// - string_pass_phrase  the pass phrase of the scripts' PackString
// The defaults are compiled in. The environment variable OSTRIN_SCRIPT_KEYS may name a small
// settings file that replaces all five together: one "name = value" line each, blank lines and
// lines starting with "#" ignored, every name required. None of these values is ever logged.
#include <functional>
#include <string>

namespace OstrinEngine {

class CScriptPackKeys {
public:
    static constexpr const char* kEnvironmentVariable = "OSTRIN_SCRIPT_KEYS";
    static constexpr int kKeyIterations = 75;

    using PathMapper = std::function<std::string(const std::string&)>;

    static CScriptPackKeys Defaults();
    // The defaults, or the file named by OSTRIN_SCRIPT_KEYS (its path passed through
    // `resolve` first). False, with the reason in `error` (never a value), when the file cannot
    // be read or is incomplete; `keys` then holds the defaults.
    static bool FromEnvironment(CScriptPackKeys* keys, std::string* error, const PathMapper& resolve);
    static bool FromFile(const std::string& path, CScriptPackKeys* keys, std::string* error);
    // Reads the "name = value" lines of a settings text.
    static bool Parse(const std::string& text, CScriptPackKeys* keys, std::string* error);

    std::string entryPassword;
    std::string keySecret;
    std::string saltHex;
    std::string ivHex;
    std::string stringPassPhrase;
};

}  // namespace OstrinEngine
