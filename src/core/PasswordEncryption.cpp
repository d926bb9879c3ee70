/*
 * Turns a password into the hexadecimal text that is sent, reading the PEM key from the config
 * folder at each encryption. Both public functions share the same steps: password bytes with a
 * closing zero, RSA, then hex. The only state kept is the key folder, guarded by a mutex.
 */
#include "core/PasswordEncryption.h"

#include "common/ByteBuffer.h"
#include "common/Rsa.h"
#include "common/platform/BoundedFile.h"

#include <mutex>
#include <openssl/crypto.h>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace {

// A PEM key is a few kilobytes at most; anything larger is not a key file.
constexpr size_t kMaxKeyFileSize = 64 * 1024;

std::mutex folderMutex;
std::optional<std::filesystem::path> keyFolder;

std::filesystem::path programFolder()
{
    {
        // Held only while the path is copied, so no file access happens under the lock.
        const std::lock_guard lock(folderMutex);
        if (keyFolder) {
            return *keyFolder;
        }
    }
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

std::string readKeyFile(const char* name)
{
    BoundedFile::Result read = BoundedFile::Read(programFolder() / "config" / name, kMaxKeyFileSize);
    return read.Read() ? std::move(read.bytes) : std::string();
}

ByteBuffer messageBytes(const Text& password)
{
    // The zero byte counts towards the RSA limit: a 1024-bit key takes 128 - 11 = 117 bytes,
    // leaving 116 for the password.
    ByteBuffer message(password.ToAnsi());
    const uint8_t terminator = 0;
    message.Append(&terminator, 1);
    return message;
}

Text toHexText(const ByteBuffer& cipher)
{
    return Text::FromUtf8(Rsa::ToHex(cipher));
}

} // namespace

Text EncryptWithPrivateKey(const Text& password)
{
    std::string pem = readKeyFile("rsa_private.pem");
    const ByteBuffer cipher = Rsa::PrivateEncrypt(messageBytes(password), pem);
    // The private key does not linger in freed memory.
    OPENSSL_cleanse(pem.data(), pem.size());
    return toHexText(cipher);
}

Text EncryptWithPublicKey(const Text& password)
{
    return toHexText(Rsa::PublicEncrypt(messageBytes(password), readKeyFile("rsa_public.pem")));
}

bool PasswordKeysReady()
{
    // Runs both real encryptions on one character, so a key file that is present but unusable also
    // counts as not ready.
    const Text probe("0");
    return !EncryptWithPrivateKey(probe).IsEmpty() && !EncryptWithPublicKey(probe).IsEmpty();
}

void SetPasswordKeyFolder(const std::filesystem::path& folder)
{
    const std::lock_guard lock(folderMutex);
    keyFolder = folder;
}
