/*
 * Runs RSA operations with PKCS #1 v1.5 padding on keys given as PEM text, using OpenSSL's EVP
 * interface. Both entry points parse the key, hand it to one shared routine with the matching pair
 * of init and operation functions, and clear the error queue on the way out. Failure of any kind,
 * like an empty message, shows only as an empty result. The hex conversion is independent of the
 * keys.
 */
#include "common/Rsa.h"

#include <cstdint>
#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {

struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree
{
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using ContextPtr = std::unique_ptr<EVP_PKEY_CTX, ContextFree>;

// A key protected by a passphrase is refused instead of asking for it on the terminal.
int refusePassphrase(char* /*buffer*/, int /*size*/, int /*rwflag*/, void* /*userdata*/)
{
    return -1;
}

// The BIO reads the caller's memory without copying it, so `pem` must outlive the BIO. The size
// limit keeps the cast to int from turning negative, which OpenSSL would take as a request to
// measure a zero-terminated string.
std::unique_ptr<BIO, BioFree> memoryBio(std::string_view pem)
{
    if (pem.empty() || pem.size() > static_cast<size_t>(INT32_MAX)) {
        return nullptr;
    }
    return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

KeyPtr rsaKey(EVP_PKEY* key)
{
    // Ownership is taken before the type check, so a key of another kind is freed on the early
    // return.
    KeyPtr owned(key);
    if (!owned || !EVP_PKEY_is_a(owned.get(), "RSA")) {
        return nullptr;
    }
    return owned;
}

KeyPtr readPrivateKey(std::string_view pem)
{
    const auto bio = memoryBio(pem);
    return bio ? rsaKey(PEM_read_bio_PrivateKey(bio.get(), nullptr, refusePassphrase, nullptr)) : nullptr;
}

KeyPtr readPublicKey(std::string_view pem)
{
    const auto bio = memoryBio(pem);
    return bio ? rsaKey(PEM_read_bio_PUBKEY(bio.get(), nullptr, refusePassphrase, nullptr)) : nullptr;
}

using Operation = int (*)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);

// The message must fit the key in one block, as padding takes at least 11 bytes: a 2048-bit key
// accepts up to 245 bytes and gives 256. Longer input makes the operation fail and is not split.
ByteBuffer run(EVP_PKEY* key, int (*init)(EVP_PKEY_CTX*), Operation operation, const ByteBuffer& message)
{
    const ContextPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!context || init(context.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0) {
        return {};
    }
    size_t length = 0;
    // With no output buffer the call only reports the largest size needed. The second call reads
    // `length` as the capacity and sets it to the bytes written, hence the resize afterwards.
    if (operation(context.get(), nullptr, &length, message.Data(), message.Size()) <= 0 || length == 0) {
        return {};
    }
    std::vector<uint8_t> out(length, 0);
    if (operation(context.get(), out.data(), &length, message.Data(), message.Size()) <= 0 || length == 0) {
        return {};
    }
    out.resize(length);
    return ByteBuffer(std::move(out));
}

// Leaves this thread's OpenSSL error queue empty, whatever the outcome.
ByteBuffer finish(ByteBuffer result)
{
    // The queue belongs to the thread, so errors left there by earlier OpenSSL calls are dropped
    // too.
    ERR_clear_error();
    return result;
}

} // namespace

ByteBuffer Rsa::PrivateEncrypt(const ByteBuffer& message, std::string_view privateKeyPem)
{
    if (message.IsEmpty()) {
        return {};
    }
    const KeyPtr key = readPrivateKey(privateKeyPem);
    if (!key) {
        return finish({});
    }
    // Signing without a digest is the raw private-key operation over the message as given.
    return finish(run(key.get(), EVP_PKEY_sign_init, EVP_PKEY_sign, message));
}

// The padding holds random bytes, so encrypting the same message twice gives different results.
ByteBuffer Rsa::PublicEncrypt(const ByteBuffer& message, std::string_view publicKeyPem)
{
    if (message.IsEmpty()) {
        return {};
    }
    const KeyPtr key = readPublicKey(publicKeyPem);
    if (!key) {
        return finish({});
    }
    return finish(run(key.get(), EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, message));
}

std::string Rsa::ToHex(const ByteBuffer& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.Size() * 2);
    for (const uint8_t byte : bytes.Bytes()) {
        // High half first: byte 0x3F becomes "3F", and 0x0A keeps its leading zero as "0A".
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}
