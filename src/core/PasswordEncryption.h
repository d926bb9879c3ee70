#pragma once

#include "common/Text.h"

#include <filesystem>

// A password never travels as typed: it is encrypted with RSA (PKCS#1 v1.5) over its ANSI-code-page bytes
// followed by one zero byte, and written as upper-case hexadecimal text (256 digits under a 1024-bit key).
// The key pair is the deployment's: config/rsa_private.pem and config/rsa_public.pem in the program folder,
// read afresh at every call. Any failure (missing or unreadable key file, a password of more than 116 ANSI
// bytes under a 1024-bit key) gives the empty text; nothing is reported or thrown.

// The same text for the same password at every call: the stored log-in credential.
Text EncryptWithPrivateKey(const Text& password);
// A different text at every call.
Text EncryptWithPublicKey(const Text& password);

// Whether both key files are there and each encrypts: without them a password log-in cannot be sent.
bool PasswordKeysReady();

// The folder that holds config/ with the two key files; until set, the folder of the executable.
void SetPasswordKeyFolder(const std::filesystem::path& programFolder);
