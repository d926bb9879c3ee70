/*
 * Generates one RSA key in memory, exports it as PEM files into a temporary folder, and later
 * checks hexadecimal blocks against the same key. Exports go through a memory BIO that drain
 * copies out. The two block operations share apply and differ just in the init and operation
 * functions they hand it. The object owns both the key and the folder and gives them up in its
 * destructor.
 */
#include "RsaTestKeys.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <stdexcept>
#include <vector>

namespace {

struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ContextFree
{
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using ContextPtr = std::unique_ptr<EVP_PKEY_CTX, ContextFree>;

// BIO_get_mem_data lends a pointer into the BIO's own buffer, so the bytes are copied before the
// caller's BioPtr frees it. The size is passed along because the buffer has no terminator.
std::string drain(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

// Two digits make a byte: "0aff" gives 0x0A, 0xFF. An odd last digit is dropped, and a pair that
// std::stoi cannot parse, such as "zz", throws instead of giving an empty result.
std::vector<unsigned char> fromHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

using Operation = int (*)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);

std::string apply(EVP_PKEY* key, int (*init)(EVP_PKEY_CTX*), Operation operation, const std::string& hex)
{
    const std::vector<unsigned char> in = fromHex(hex);
    const ContextPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    // The padding can be set once init has chosen the operation, so the order of these conditions
    // matters.
    if (!context || init(context.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0) {
        return {};
    }
    size_t length = 0;
    // With no output buffer the call just reports the largest possible size, 128 bytes for a
    // 1024-bit key. The second call writes the message and lowers `length` to its real size, which
    // is why the result is cut to it.
    if (operation(context.get(), nullptr, &length, in.data(), in.size()) <= 0) {
        return {};
    }
    std::vector<unsigned char> out(length);
    if (operation(context.get(), out.data(), &length, in.data(), in.size()) <= 0) {
        return {};
    }
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length));
}

} // namespace

RsaTestKeys::RsaTestKeys()
    : m_key(EVP_RSA_gen(1024))
{
    if (!m_key) {
        throw std::runtime_error("RSA key generation failed");
    }
    m_folder = MakeTemporaryFolder();
    WriteFile(m_folder / "config" / "rsa_private.pem", PrivatePem());
    WriteFile(m_folder / "config" / "rsa_public.pem", PublicPem());
}

RsaTestKeys::~RsaTestKeys()
{
    EVP_PKEY_free(m_key);
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string RsaTestKeys::PrivatePem() const
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    // A null cipher leaves the key unencrypted, so no passphrase is needed to load it.
    PEM_write_bio_PrivateKey_traditional(bio.get(), m_key, nullptr, nullptr, 0, nullptr, nullptr);
    return drain(bio.get());
}

std::string RsaTestKeys::PublicPem() const
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PUBKEY(bio.get(), m_key);
    return drain(bio.get());
}

std::string RsaTestKeys::EncryptedPrivatePem() const
{
    const BioPtr bio(BIO_new(BIO_s_mem()));
    static const char kPassphrase[] = "test passphrase";
    // The length leaves out the literal's terminating zero, which would otherwise become part of
    // the passphrase.
    PEM_write_bio_PKCS8PrivateKey(
        bio.get(), m_key, EVP_aes_128_cbc(), kPassphrase, sizeof kPassphrase - 1, nullptr, nullptr);
    return drain(bio.get());
}

std::string RsaTestKeys::RecoverWithPublicKey(const std::string& hex) const
{
    // m_key holds both halves of the pair; verify-recover uses the public one, decrypt the private
    // one.
    return apply(m_key, EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover, hex);
}

std::string RsaTestKeys::DecryptWithPrivateKey(const std::string& hex) const
{
    return apply(m_key, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, hex);
}

std::filesystem::path RsaTestKeys::MakeTemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vantiro-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable string, and `pattern` is the
    // real path afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("no temporary folder");
    }
    return pattern;
}

void RsaTestKeys::WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Folders that already exist are no error, so the second key file can go into the same
    // config/.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
