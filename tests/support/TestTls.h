#pragma once

#include <string>

// A certificate authority of the tests' own and a server certificate it signed for 127.0.0.1 and localhost,
// as PEM texts. Each call makes new keys, so two authorities never trust each other's servers.
struct TestCertificates
{
    std::string authorityPem;
    std::string serverCertificatePem;
    std::string serverKeyPem;
};

TestCertificates MakeTestCertificates();
