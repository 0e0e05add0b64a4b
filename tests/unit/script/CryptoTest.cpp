/*
 * Checks the script cipher helpers against answers worked out outside the engine:
 * PBKDF2-HMAC-SHA256 key derivation, then AES-128-CBC with PKCS#7 padding, both called directly
 * and through the script layer, which takes its key material from a CScriptPackKeys. Failures such
 * as a wrong key, cut cipher text or bad hex must come back as false, not as exceptions.
 * PackString is the one path expected to throw a CryptoPP::Exception. The last two tests cover the
 * key settings file: its five-setting grammar, and loading it from the path an environment
 * variable names, with the defaults kept when that fails.
 */
#include "script/ScriptCrypto.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <cryptopp/cryptlib.h>

#include "UtilTestSupport.h"
#include "script/ScriptPackKeys.h"

namespace OstrinEngine {
namespace {

// Known answers computed independently with Python's hashlib.pbkdf2_hmac and `openssl enc
// -aes-128-cbc -K ... -iv ...`.
const std::string kSecret = "correct horse battery";
// Salt and IV are 16 bytes each, written as 32 hex digits; kKeyHex is the 16-byte key derived from
// kSecret and this salt.
const std::string kSaltHex = "000102030405060708090A0B0C0D0E0F";
const std::string kIvHex = "0F0E0D0C0B0A09080706050403020100";
const std::string kKeyHex = "9C34434C700164300569DA1E6FDE6190";  // 75 iterations

// Produces two upper-case digits per byte, high nibble first, so byte 255 becomes "FF"; taking
// each byte as unsigned char keeps bytes of 128 and above from indexing below the table.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// A hex string that fails to decode is recorded as a test failure, but the function still returns
// whatever DecodeHex left in the string.
std::string Bytes(const std::string& hex) {
    std::string bytes;
    EXPECT_TRUE(CScriptCrypto::DecodeHex(hex, &bytes)) << hex;
    return bytes;
}

// EncryptScript under these settings must give the same bytes as EncryptCbc under kKeyHex and
// kIvHex, so the script layer derives its key from keySecret and saltHex with the 75 iterations
// kKeyHex was made with.
CScriptPackKeys TestKeys() {
    CScriptPackKeys keys;
    keys.entryPassword = "entry";
    keys.keySecret = kSecret;
    keys.saltHex = kSaltHex;
    keys.ivHex = kIvHex;
    keys.stringPassPhrase = "string pass phrase";
    return keys;
}

// Every expected key is 32 hex digits, so DeriveKey returns 16 bytes whatever the secret, salt or
// iteration count; the third case uses a short ASCII salt and a single iteration.
TEST(CryptoTest, DerivesTheKnownPbkdf2HmacSha256Keys) {
    struct Case {
        std::string secret, salt;
        unsigned iterations;
        std::string keyHex;
    };
    const Case cases[] = {
        {kSecret, Bytes(kSaltHex), 75, kKeyHex},
        {kSecret, Bytes(kSaltHex), 100, "1C39EB6C5A3A09D01F2276A98B5A41F4"},
        {"passwd", "salt", 1, "5584F433547DCB6A88F875F77B443203"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(CScriptCrypto::DeriveKey(c.secret, c.salt, c.iterations)), c.keyHex);
}

// Padding rounds up to whole 16-byte blocks: the 15-byte script becomes one block (32 hex digits),
// the 16-byte text becomes two (64 digits), and the empty text becomes one block made entirely of
// padding.
TEST(CryptoTest, EncryptsWithAes128CbcAndPkcs7PaddingAsOpenSslDoes) {
    struct Case {
        std::string plain, cipherHex;
    };
    const Case cases[] = {
        {"print('hello')\n", "49A944ABF4657FC5A1F1885845E6EA25"},
        // A whole block gets a whole block of padding.
        {"0123456789ABCDEF", "89396752EEEE12BA3D281C08B2F5587A9AD36B7495F372638A49C1C34CE0BD1B"},
        {"", "EDE00FB8813E88409E9FEB435943D382"},
    };
    const std::string key = Bytes(kKeyHex), iv = Bytes(kIvHex);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Hex(CScriptCrypto::EncryptCbc(c.plain, key, iv)), c.cipherHex);
        // Starting from "stale" shows DecryptCbc replaces the output rather than appending to it.
        std::string plain = "stale";
        EXPECT_TRUE(CScriptCrypto::DecryptCbc(Bytes(c.cipherHex), key, iv, &plain));
        EXPECT_EQ(plain, c.plain);
        // The script layer is the same two steps under the key setting.
        std::string cipher;
        ASSERT_TRUE(CScriptCrypto::EncryptScript(c.plain, TestKeys(), &cipher));
        EXPECT_EQ(Hex(cipher), c.cipherHex);
        ASSERT_TRUE(CScriptCrypto::DecryptScript(cipher, TestKeys(), &plain));
        EXPECT_EQ(plain, c.plain);
    }
}

// The wrong key derived from "wrong" makes the padding check fail, and the output is left empty;
// 20 bytes is not a multiple of 16, so that input is refused as well.
TEST(CryptoTest, WrongKeyOrDamagedCipherTextIsRefusedNotThrown) {
    const std::string cipher = Bytes("89396752EEEE12BA3D281C08B2F5587A9AD36B7495F372638A49C1C34CE0BD1B");
    const std::string iv = Bytes(kIvHex);
    std::string plain;
    EXPECT_FALSE(CScriptCrypto::DecryptCbc(cipher, CScriptCrypto::DeriveKey("wrong", Bytes(kSaltHex), 75), iv, &plain));
    EXPECT_TRUE(plain.empty());
    EXPECT_FALSE(CScriptCrypto::DecryptCbc(cipher.substr(0, 20), Bytes(kKeyHex), iv, &plain)) << "not whole blocks";

    CScriptPackKeys other = TestKeys();
    other.keySecret = "another secret";
    EXPECT_FALSE(CScriptCrypto::DecryptScript(cipher, other, &plain));
    other = TestKeys();
    // A salt that is not hex makes DecryptScript return false instead of throwing, even though it
    // has the expected 32 characters.
    other.saltHex = "not hex at all, but 32 chars ...";
    EXPECT_FALSE(CScriptCrypto::DecryptScript(cipher, other, &plain));
}

// Passing true packs the text into upper-case hex and passing false unpacks it; unlike DecryptCbc,
// a wrong pass phrase surfaces as a thrown CryptoPP::Exception.
TEST(CryptoTest, PackStringRoundTripsAsUpperCaseHexUnderItsPassPhrase) {
    const std::string text = "Gold: 120; Name: Ann";
    std::string packed = CScriptCrypto::PackString(text, true, "phrase one");
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(packed.find_first_not_of("0123456789ABCDEF"), std::string::npos) << packed;
    EXPECT_EQ(CScriptCrypto::PackString(packed, false, "phrase one"), text);
    EXPECT_THROW(CScriptCrypto::PackString(packed, false, "phrase two"), CryptoPP::Exception);
}

// The valid text shows the grammar: lines starting with # are skipped, spaces around = are trimmed
// while inner spaces such as "k s" stay, a trailing CR is dropped, and hex keeps the case it was
// written in.
TEST(CryptoTest, KeySettingsFileReplacesAllFiveTogether) {
    const std::string valid =
        "# script keys\n"
        "entry_password = zip pass\n"
        "key_secret=k s\n"
        "key_salt = 00112233445566778899aabbccddeeff\n"
        "key_iv = FFEEDDCCBBAA99887766554433221100\r\n"
        "string_pass_phrase = text phrase\n";
    CScriptPackKeys keys;
    std::string error;
    ASSERT_TRUE(CScriptPackKeys::Parse(valid, &keys, &error)) << error;
    EXPECT_EQ(keys.entryPassword, "zip pass");
    EXPECT_EQ(keys.keySecret, "k s");
    EXPECT_EQ(keys.saltHex, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(keys.ivHex, "FFEEDDCCBBAA99887766554433221100");
    EXPECT_EQ(keys.stringPassPhrase, "text phrase");

    struct Bad {
        std::string text, reason;
    };
    // Each bad text must fail with an error that contains the given reason: a missing setting, an
    // unknown name, and a salt of only four hex digits.
    const Bad bad[] = {
        {"entry_password = a\nkey_secret = b\nkey_salt = 00112233445566778899aabbccddeeff\n"
         "key_iv = FFEEDDCCBBAA99887766554433221100\n",
         "string_pass_phrase is missing"},
        {valid + "key_ivv = 1\n", "not one of the five"},
        {"entry_password = a\nkey_secret = b\nkey_salt = 0011\nkey_iv = FFEEDDCCBBAA99887766554433221100\n"
         "string_pass_phrase = c\n",
         "32 hexadecimal digits"},
    };
    for (const Bad& b : bad) {
        CScriptPackKeys ignored;
        EXPECT_FALSE(CScriptPackKeys::Parse(b.text, &ignored, &error));
        EXPECT_NE(error.find(b.reason), std::string::npos) << error;
    }
}

// When the variable is unset, FromEnvironment succeeds with the defaults; a null resolver is
// accepted and the path is used as given.
TEST(CryptoTest, KeySettingsComeFromTheFileTheEnvironmentNames) {
    testing::TempFolder folder;
    const CScriptPackKeys defaults = CScriptPackKeys::Defaults();
    {
        testing::ScopedEnv unset(CScriptPackKeys::kEnvironmentVariable, std::nullopt);
        CScriptPackKeys keys;
        std::string error;
        ASSERT_TRUE(CScriptPackKeys::FromEnvironment(&keys, &error, nullptr));
        EXPECT_EQ(keys.keySecret, defaults.keySecret);
        EXPECT_EQ(keys.entryPassword, defaults.entryPassword);
    }
    testing::WriteFile(folder / "keys.conf",
                       "entry_password = p\nkey_secret = s\nkey_salt = 00112233445566778899AABBCCDDEEFF\n"
                       "key_iv = 00112233445566778899AABBCCDDEEFF\nstring_pass_phrase = t\n");
    {
        testing::ScopedEnv set(CScriptPackKeys::kEnvironmentVariable, folder / "keys.conf");
        CScriptPackKeys keys;
        std::string error;
        std::string mapped;
        // The resolver gets the raw path from the variable, and its return value is the path that
        // gets read.
        ASSERT_TRUE(CScriptPackKeys::FromEnvironment(&keys, &error, [&](const std::string& path) {
            mapped = path;
            return path;
        }));
        EXPECT_EQ(mapped, folder / "keys.conf") << "the path goes through the engine's resolver";
        EXPECT_EQ(keys.keySecret, "s");
    }
    testing::WriteFile(folder / "partial.conf", "entry_password = secret-value-123\n");
    {
        testing::ScopedEnv set(CScriptPackKeys::kEnvironmentVariable, folder / "partial.conf");
        CScriptPackKeys keys;
        std::string error;
        // A file with only one of the five settings is refused as a whole, and the error must not
        // repeat the secret it found.
        EXPECT_FALSE(CScriptPackKeys::FromEnvironment(&keys, &error, nullptr));
        EXPECT_EQ(keys.keySecret, defaults.keySecret) << "the defaults stay in force";
        EXPECT_EQ(error.find("secret-value-123"), std::string::npos) << "no value in the message: " << error;
    }
    {
        // A path to a file that does not exist fails with a "cannot be read" error.
        testing::ScopedEnv set(CScriptPackKeys::kEnvironmentVariable, folder / "missing.conf");
        CScriptPackKeys keys;
        std::string error;
        EXPECT_FALSE(CScriptPackKeys::FromEnvironment(&keys, &error, nullptr));
        EXPECT_NE(error.find("cannot be read"), std::string::npos);
    }
}

}  // namespace
}  // namespace OstrinEngine
