#pragma once

#include <string>

// A certificate authority and a server certificate for 127.0.0.1 and localhost, made with
// openssl in a folder of the test's own. Every call makes a new, unrelated authority, so a
// second set stands for a server nobody should trust.
struct TestCertificates {
    std::string caFile;    // PEM of the authority, for TRANZIO_CA_FILE or "cacert.pem"
    std::string certFile;  // the server's certificate, signed by the authority
    std::string keyFile;   // the server's private key
};

// Empty paths when openssl failed (its output is written to standard error).
TestCertificates MakeTestCertificates(const std::string& folder);
