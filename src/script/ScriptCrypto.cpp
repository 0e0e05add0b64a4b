/*
 * Derives the script pack's AES key and runs AES-CBC over script sources, plus the scripts'
 * pass-phrase string encryption. EncryptScript and DecryptScript decode the hex salt and IV,
 * derive the key at the setting's iteration count, run a Crypto++ filter pipeline, then zero the
 * key, salt and IV strings. Each pipeline runs to its end inside the StringSource constructor,
 * which owns the filters passed with new.
 */
#include "script/ScriptCrypto.h"

#include <cctype>

#include <cryptopp/aes.h>
#include <cryptopp/default.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/misc.h>
#include <cryptopp/modes.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

namespace OstrinEngine {
namespace {

const CryptoPP::byte* Bytes(const std::string& text) {
    return reinterpret_cast<const CryptoPP::byte*>(text.data());
}

// Key and IV bytes live in blocks that are wiped when they are released.
CryptoPP::SecByteBlock Block(const std::string& bytes) {
    // Copies the bytes, so the source string still holds its own copy until Wipe zeroes it.
    return CryptoPP::SecByteBlock(Bytes(bytes), bytes.size());
}

// Key material leaves no copy behind in freed memory.
void Wipe(std::string& text) {
    // memset_z is Crypto++'s zeroing; the guard skips an empty string, which has no byte to write.
    if (!text.empty()) CryptoPP::memset_z(&text[0], 0, text.size());
    text.clear();
}

}  // namespace

std::string CScriptCrypto::DeriveKey(const std::string& secret, const std::string& salt, unsigned iterations) {
    CryptoPP::SecByteBlock key(CryptoPP::AES::DEFAULT_KEYLENGTH);
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> pbkdf2;
    // Purpose 0 and a time of 0.0 make exactly `iterations` rounds; DEFAULT_KEYLENGTH is 16 bytes,
    // so the CBC calls below run AES-128.
    pbkdf2.DeriveKey(key, key.size(), 0, Bytes(secret), secret.size(), Bytes(salt), salt.size(), iterations, 0.0);
    return std::string(reinterpret_cast<const char*>(key.data()), key.size());
}

bool CScriptCrypto::DecodeHex(const std::string& hex, std::string* bytes) {
    // HexDecoder skips non-hex characters and would decode the rest anyway, so the text is checked
    // here first.
    if (hex.size() % 2 != 0) return false;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Cleared only after the checks, so on false `bytes` keeps what it held.
    bytes->clear();
    CryptoPP::StringSource source(hex, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(*bytes)));
    return true;
}

std::string CScriptCrypto::EncryptCbc(const std::string& plain, const std::string& key, const std::string& iv) {
    CryptoPP::SecByteBlock keyBlock = Block(key), ivBlock = Block(iv);
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption(keyBlock, keyBlock.size(), ivBlock);
    std::string cipher;
    // PKCS #7 pads up to the next multiple of 16: 20 bytes in give 32 out, and 16 bytes give 32.
    CryptoPP::StringSource source(plain, true,
                                  new CryptoPP::StreamTransformationFilter(encryption, new CryptoPP::StringSink(cipher)));
    return cipher;
}

bool CScriptCrypto::DecryptCbc(const std::string& cipher, const std::string& key, const std::string& iv,
                               std::string* plain) {
    plain->clear();
    try {
        CryptoPP::SecByteBlock keyBlock = Block(key), ivBlock = Block(iv);
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption(keyBlock, keyBlock.size(), ivBlock);
        CryptoPP::StringSource source(cipher, true,
                                      new CryptoPP::StreamTransformationFilter(decryption, new CryptoPP::StringSink(*plain)));
    } catch (const CryptoPP::Exception&) {
        // The sink may already hold decrypted blocks when the padding check throws at the end, so
        // it is emptied again.
        plain->clear();
        return false;
    }
    return true;
}

bool CScriptCrypto::EncryptScript(const std::string& source, const CScriptPackKeys& keys, std::string* cipher) {
    std::string salt, iv;
    // The IV must be exactly one AES block; the salt's length is not checked.
    if (!DecodeHex(keys.saltHex, &salt) || !DecodeHex(keys.ivHex, &iv) || iv.size() != CryptoPP::AES::BLOCKSIZE)
        return false;
    std::string key = DeriveKey(keys.keySecret, salt, CScriptPackKeys::kKeyIterations);
    *cipher = EncryptCbc(source, key, iv);
    Wipe(key);
    Wipe(salt);
    Wipe(iv);
    return true;
}

bool CScriptCrypto::DecryptScript(const std::string& cipher, const CScriptPackKeys& keys, std::string* source) {
    std::string salt, iv;
    if (!DecodeHex(keys.saltHex, &salt) || !DecodeHex(keys.ivHex, &iv) || iv.size() != CryptoPP::AES::BLOCKSIZE)
        return false;
    std::string key = DeriveKey(keys.keySecret, salt, CScriptPackKeys::kKeyIterations);
    // The wipes below run whichever way decryption went, so the outcome is kept first.
    bool decrypted = DecryptCbc(cipher, key, iv, source);
    Wipe(key);
    Wipe(salt);
    Wipe(iv);
    return decrypted;
}

std::string CScriptCrypto::PackString(const std::string& text, bool encrypt, const std::string& passPhrase) {
    std::string result;
    if (encrypt) {
        // The HexEncoder's true argument asks for upper-case digits.
        CryptoPP::StringSource source(
            text, true,
            new CryptoPP::DefaultEncryptorWithMAC(
                passPhrase.c_str(), new CryptoPP::HexEncoder(new CryptoPP::StringSink(result), true)));
    } else {
        // The hex is decoded first, then the MAC is checked and the text decrypted; a mismatch
        // throws out of this constructor.
        CryptoPP::StringSource source(
            text, true,
            new CryptoPP::HexDecoder(new CryptoPP::DefaultDecryptorWithMAC(passPhrase.c_str(),
                                                                           new CryptoPP::StringSink(result))));
    }
    return result;
}

}  // namespace OstrinEngine
