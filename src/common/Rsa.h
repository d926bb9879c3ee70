#pragma once

#include "common/ByteBuffer.h"

#include <string_view>

// RSA with PKCS#1 v1.5 padding over OpenSSL's EVP interface. Each call reads its key afresh from PEM text and
// keeps nothing, so calls may run on several threads at once. Every failure (unreadable key, a key that is
// not RSA, a message longer than the modulus allows) gives an empty result.
namespace Rsa {

// Block type 1 with the private key, no digest: the same block for the same message.
ByteBuffer PrivateEncrypt(const ByteBuffer& message, std::string_view privateKeyPem);
// Block type 2 with the public key (SubjectPublicKeyInfo PEM): random padding, a new block at every call.
ByteBuffer PublicEncrypt(const ByteBuffer& message, std::string_view publicKeyPem);

// Two upper-case hexadecimal digits per byte, in order, without separator.
std::string ToHex(const ByteBuffer& bytes);

} // namespace Rsa
