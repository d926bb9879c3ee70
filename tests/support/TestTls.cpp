/*
 * Builds a two-step certificate chain in memory: a self-signed P-256 authority, then a server
 * certificate signed with the authority's key. newCertificate fills in the common fields;
 * MakeTestCertificates adds issuer and extensions and signs last, because the signature covers
 * them. The results leave as PEM text, while the OpenSSL objects are freed by their unique_ptr
 * owners, also when require throws.
 */
#include "support/TestTls.h"

#include <atomic>
#include <functional>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <string>

namespace {

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

void require(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test certificates: ") + what);
    }
}

Key newKey()
{
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    return key;
}

// The context names the issuer and subject certificates from which values like "hash" are
// computed, so the subject's public key has to be set beforehand. For a self-signed certificate
// both are the same object.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    const int added = X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores a copy, so this one is freed in either case, and before require can
    // throw.
    X509_EXTENSION_free(extension);
    require(added == 1, "extension added");
}

// Leaves the certificate without issuer, extensions and signature, which are the caller's part.
Certificate newCertificate(EVP_PKEY* key, const char* commonName, long serial)
{
    Certificate certificate(X509_new());
    require(certificate != nullptr, "certificate");
    // Versions are encoded from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Starting an hour back tolerates small clock differences; the certificate ends a day from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24L * 3600L);
    X509_set_pubkey(certificate.get(), key);
    // This name belongs to the certificate, so the entry is added in place and nothing is freed
    // here.
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return certificate;
}

std::string pemOf(const std::function<int(BIO*)>& write)
{
    Bio bio(BIO_new(BIO_s_mem()));
    require(bio != nullptr && write(bio.get()) == 1, "PEM");
    // The pending count sizes the string, and the read must then fill it exactly.
    std::string pem(BIO_ctrl_pending(bio.get()), '\0');
    require(BIO_read(bio.get(), pem.data(), static_cast<int>(pem.size())) == static_cast<int>(pem.size()), "PEM read");
    return pem;
}

} // namespace

TestCertificates MakeTestCertificates()
{
    // Shared by calls on any thread, so certificates made in one process get different serial
    // numbers.
    static std::atomic<long> serial{1};
    const Key authorityKey = newKey();
    const Certificate authority = newCertificate(authorityKey.get(), "Vantiro test authority", serial++);
    X509_set_issuer_name(authority.get(), X509_get_subject_name(authority.get()));
    addExtension(authority.get(), authority.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(authority.get(), authority.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(authority.get(), authority.get(), NID_subject_key_identifier, "hash");
    // X509_sign returns the signature's size, not 1, hence the comparison with zero.
    require(X509_sign(authority.get(), authorityKey.get(), EVP_sha256()) > 0, "authority signature");

    const Key serverKey = newKey();
    const Certificate server = newCertificate(serverKey.get(), "127.0.0.1", serial++);
    X509_set_issuer_name(server.get(), X509_get_subject_name(authority.get()));
    addExtension(server.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), authority.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(server.get(), authority.get(), NID_ext_key_usage, "serverAuth");
    // TLS clients match an IP address against an IP entry and a host name against a DNS entry, so
    // both ways of reaching the server need their own.
    addExtension(server.get(), authority.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(server.get(), authority.get(), NID_subject_key_identifier, "hash");
    // Copies the authority's subject key identifier, so that extension must already be on the
    // authority.
    addExtension(server.get(), authority.get(), NID_authority_key_identifier, "keyid:always");
    require(X509_sign(server.get(), authorityKey.get(), EVP_sha256()) > 0, "server signature");

    TestCertificates made;
    made.authorityPem = pemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, authority.get()); });
    made.serverCertificatePem = pemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
    made.serverKeyPem = pemOf([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return made;
}
