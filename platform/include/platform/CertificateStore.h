#pragma once
// The machine's certificate stores: <root>/certs/<store>/ holds one DER file per certificate, named by the
// upper-case hexadecimal SHA-1 of its DER bytes with ".cer" ("TrustedPublisher" is the store of the publishers
// whose driver packages are trusted). Every user of the machine reads the stores; only administrators change
// them (5, access denied, for others). The Linux system's own trust store is never touched.
//
// Thread safety: the functions keep no state; a change is one rename, so readers never see half a file.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace certs {

constexpr const char* kTrustedPublisher = "TrustedPublisher";

struct Certificate {
    std::string sha1;    // 40 upper-case hexadecimal digits: the file's name without ".cer"
    std::string subject; // the subject's attribute values, most significant first, joined by ", "
    std::string der;     // the encoded certificate
};

// Decodes one DER certificate (the whole of bytes). False when the bytes are not one X.509 certificate.
bool DecodeCertificate(const std::string& bytes, Certificate* certificate);

// The folder of a store, <root>/certs/<store>; false for a store name that is not letters, digits, "_" and
// "-" (1 to 64 of them).
bool StoreFolder(const std::string& store, std::string* folder);

// The certificates of a store in file-name order; an absent store is empty. Files that do not decode are left
// out. 0, or 123 (bad store name).
uint32_t ListCertificates(const std::string& store, std::vector<Certificate>* certificates);

// Adds the DER certificate to the store. An equal certificate (same SHA-1) already there is replaced when
// replaceExisting, else 80 (file exists). 0; 5 not an administrator; 13 the bytes are no certificate; 123 bad
// store name; 29 the file cannot be written.
uint32_t AddCertificate(const std::string& store, const std::string& der, bool replaceExisting,
                        Certificate* added = nullptr);

// Deletes the certificate with that SHA-1 (hexadecimal, either case). 0; 2 not in the store; 5 not an
// administrator; 123 bad store name.
uint32_t DeleteCertificate(const std::string& store, const std::string& sha1);

// Whether subject contains text, compared without regard to ASCII case.
bool SubjectContains(const Certificate& certificate, const std::string& text);

} // namespace certs
} // namespace platform
