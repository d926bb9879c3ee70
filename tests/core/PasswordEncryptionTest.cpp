/*
 * Encrypts sample passwords with both halves of an RSA test key pair, undoes each result with the
 * other half and compares the bytes with the CP936 form of the text and its terminating zero. The
 * fixture makes one key pair for the suite and points the key folder at it before each test. That
 * folder is state the tests share, so the test that tries bad keys sets it back at its end.
 * Passwords over the length limit and unusable keys both come back as an empty text.
 */
#include "core/PasswordEncryption.h"

#include "support/RsaTestKeys.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// An empty string passes as well, so the tests assert the length of 256 before they call this.
bool isUpperHex(const std::string& text)
{
    return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

class PasswordEncryption : public testing::Test
{
protected:
    static void SetUpTestSuite() { keys = std::make_unique<RsaTestKeys>(); }
    static void TearDownTestSuite() { keys.reset(); }
    void SetUp() override { SetPasswordKeyFolder(keys->Folder()); }

    static std::unique_ptr<RsaTestKeys> keys;
};

std::unique_ptr<RsaTestKeys> PasswordEncryption::keys;

struct PasswordCase
{
    const char* name;
    Text password;
    // The ANSI (CP936) bytes that must be encrypted, the terminating zero included.
    std::string message;
};

// Messages that hold a zero are given with a length or built up, since a plain literal would end
// at the first zero: "abc123\0" with 7 keeps its terminator. A character CP936 lacks is expected
// as one question mark.
const PasswordCase kPasswords[] = {
    {"empty", "", std::string(1, '\0')},
    {"ascii", "abc123", std::string("abc123\0", 7)},
    {"chinese", "密码", std::string("\xC3\xDC\xC2\xEB\0", 5)},
    {"outsideCodePage", "a😀", std::string("a?\0", 3)},
    {"longest", Text(std::string(116, 'x').c_str()), std::string(116, 'x') + '\0'},
    {"longestChinese",
     Text::FromUtf8([] {
         std::string s;
         // 58 characters of two CP936 bytes each make 116, and the zero makes 117: the limit
         // counts encoded bytes, not characters.
         for (int i = 0; i < 58; ++i) {
             s += "药";
         }
         return s;
     }()),
     [] {
         std::string s;
         for (int i = 0; i < 58; ++i) {
             s += "\xD2\xA9";
         }
         return s + '\0';
     }()},
};

} // namespace

TEST_F(PasswordEncryption, PrivateKeyFormIsStableAndRecoversToAnsiBytesWithZero)
{
    for (const PasswordCase& c : kPasswords) {
        SCOPED_TRACE(c.name);
        const std::string first = EncryptWithPrivateKey(c.password).ToUtf8();
        // 256 hex digits stand for 128 bytes, the block of a 1024-bit RSA key.
        ASSERT_EQ(first.size(), 256u);
        EXPECT_TRUE(isUpperHex(first));
        EXPECT_EQ(EncryptWithPrivateKey(c.password).ToUtf8(), first);
        EXPECT_EQ(keys->RecoverWithPublicKey(first), c.message);
    }
}

TEST_F(PasswordEncryption, PublicKeyFormDiffersEachTimeAndDecryptsToAnsiBytesWithZero)
{
    for (const PasswordCase& c : kPasswords) {
        SCOPED_TRACE(c.name);
        const std::string first = EncryptWithPublicKey(c.password).ToUtf8();
        const std::string second = EncryptWithPublicKey(c.password).ToUtf8();
        ASSERT_EQ(first.size(), 256u);
        EXPECT_TRUE(isUpperHex(first));
        EXPECT_NE(first, second);
        EXPECT_EQ(keys->DecryptWithPrivateKey(first), c.message);
        EXPECT_EQ(keys->DecryptWithPrivateKey(second), c.message);
    }
}

TEST_F(PasswordEncryption, PasswordLongerThan116AnsiBytesGivesEmptyText)
{
    const std::string tooLongChinese = [] {
        std::string s = "a";
        // The letter's one byte and 58 times two give 117, one over the limit, although the text
        // has just 59 characters.
        for (int i = 0; i < 58; ++i) {
            s += "药";
        }
        return s;
    }();
    const Text tooLong[] = {Text(std::string(117, 'x').c_str()), Text::FromUtf8(tooLongChinese)};
    for (const Text& password : tooLong) {
        EXPECT_TRUE(EncryptWithPrivateKey(password).IsEmpty());
        EXPECT_TRUE(EncryptWithPublicKey(password).IsEmpty());
    }
}

TEST_F(PasswordEncryption, MissingOrUnusableKeyFilesGiveEmptyText)
{
    struct Case
    {
        const char* name;
        const char* privatePem; // nullptr: no file
        const char* publicPem;
    };
    const std::string privatePem = keys->PrivatePem();
    const std::string publicPem = keys->PublicPem();
    const std::string encrypted = keys->EncryptedPrivatePem();
    std::string damagedPrivate = privatePem;
    // The middle of the text lies in the base64 body, where an asterisk is not a valid character,
    // so the header and footer stay whole while the key cannot be decoded.
    damagedPrivate[privatePem.size() / 2] = '*';
    std::string damagedPublic = publicPem;
    damagedPublic[publicPem.size() / 2] = '*';
    const Case cases[] = {
        {"missing", nullptr, nullptr},
        {"empty", "", ""},
        {"garbage", "not a key", "not a key"},
        {"damaged", damagedPrivate.c_str(), damagedPublic.c_str()},
        {"swapped", publicPem.c_str(), privatePem.c_str()},
        // A passphrase-protected key is refused, never asked for on the terminal.
        {"passphrase", encrypted.c_str(), "-----BEGIN PUBLIC KEY-----\n-----END PUBLIC KEY-----\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = RsaTestKeys::MakeTemporaryFolder();
        // A null pointer leaves the file out, while an empty string writes an empty file; the
        // first two cases differ only in this.
        if (c.privatePem) {
            RsaTestKeys::WriteFile(folder / "config" / "rsa_private.pem", c.privatePem);
        }
        if (c.publicPem) {
            RsaTestKeys::WriteFile(folder / "config" / "rsa_public.pem", c.publicPem);
        }
        SetPasswordKeyFolder(folder);
        EXPECT_TRUE(EncryptWithPrivateKey("abc123").IsEmpty());
        EXPECT_TRUE(EncryptWithPublicKey("abc123").IsEmpty());
        std::filesystem::remove_all(folder);
    }
    // The good pair works again: nothing of a failure stays behind.
    SetPasswordKeyFolder(keys->Folder());
    EXPECT_EQ(EncryptWithPrivateKey("abc123").Length(), 256u);
    EXPECT_EQ(EncryptWithPublicKey("abc123").Length(), 256u);
}
