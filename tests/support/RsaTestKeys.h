#pragma once

#include <filesystem>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

// A fresh 1024-bit RSA key pair (public exponent 65537) for tests, written as a deployment provides it:
// config/rsa_private.pem (traditional PKCS#1 block) and config/rsa_public.pem (SubjectPublicKeyInfo block)
// under a temporary folder that is removed again.
class RsaTestKeys
{
public:
    RsaTestKeys();
    ~RsaTestKeys();
    RsaTestKeys(const RsaTestKeys&) = delete;
    RsaTestKeys& operator=(const RsaTestKeys&) = delete;

    // The program folder that holds config/.
    const std::filesystem::path& Folder() const { return m_folder; }
    std::string PrivatePem() const;
    std::string PublicPem() const;
    // The private key in PKCS#8 form, encrypted with a passphrase.
    std::string EncryptedPrivatePem() const;

    // The message of a block made with the private key (hexadecimal text), recovered with the public key;
    // empty when it does not verify.
    std::string RecoverWithPublicKey(const std::string& hex) const;
    // The message of a block made with the public key, decrypted with the private key; empty on failure.
    std::string DecryptWithPrivateKey(const std::string& hex) const;

    // A fresh empty folder under the system's temporary folder; the caller removes it.
    static std::filesystem::path MakeTemporaryFolder();
    // Writes `bytes` to `path`, creating the folders on the way.
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes);

private:
    EVP_PKEY* m_key = nullptr;
    std::filesystem::path m_folder;
};
