#pragma once
// The cryptography of the script pack: the AES-128 key derived with PBKDF2-HMAC-SHA256, the
// AES-128-CBC (PKCS #7) encryption of a script's source, and the scripts' password-based
// string encryption.
#include <string>

#include "script/ScriptPackKeys.h"

namespace OstrinEngine {

class CScriptCrypto {
public:
    // 16 key bytes from PBKDF2-HMAC-SHA256 (purpose byte 0) over `secret` and the salt bytes.
    static std::string DeriveKey(const std::string& secret, const std::string& salt, unsigned iterations);
    // Hexadecimal text (either case) to bytes; false on an odd length or a non-hex digit.
    static bool DecodeHex(const std::string& hex, std::string* bytes);

    // AES-128-CBC with PKCS #7 padding, raw bytes in and out.
    static std::string EncryptCbc(const std::string& plain, const std::string& key, const std::string& iv);
    // False when the padding does not check out (a wrong key or damaged content).
    static bool DecryptCbc(const std::string& cipher, const std::string& key, const std::string& iv, std::string* plain);

    // A script source as the pack stores it, and back, under the key setting.
    static bool EncryptScript(const std::string& source, const CScriptPackKeys& keys, std::string* cipher);
    static bool DecryptScript(const std::string& cipher, const CScriptPackKeys& keys, std::string* source);

    // The scripts' string encryption: encrypt gives upper-case hex without separators of a
    // MAC-protected, password-based ciphertext; decrypt reverses it. Decrypting a text that the
    // same pass phrase did not produce throws (a Lua error in the calling script).
    static std::string PackString(const std::string& text, bool encrypt, const std::string& passPhrase);
};

}  // namespace OstrinEngine
