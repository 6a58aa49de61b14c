/*
 * Keeps certificates on disk as DER files, with one folder per store and each added certificate in
 * a file named after the SHA-1 of its bytes. No list is held in memory: listing reads and decodes
 * the folder again, so changes by other processes show up in the next call. Adding decodes the
 * bytes first, because the file name comes from their digest. Each call that takes a store name
 * has it checked and turned into a folder first, and only adding and deleting then require an
 * administrator.
 */
#include "platform/CertificateStore.h"

#include "platform/MachineRoot.h"
#include "platform/Security.h"
#include "platform/WinError.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace platform {
namespace certs {

namespace {

// ListCertificates counts on these four characters: 40 digits plus 4 make its 44.
constexpr const char* kExtension = ".cer";
constexpr size_t kMaxStoreName = 64;

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};

std::string Hex(const unsigned char* bytes, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return out;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        // The cast matters: toupper is undefined for a negative char, which a UTF-8 byte can be.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Takes digits of either case, though AddCertificate writes names in upper case.
bool IsSha1Text(const std::string& text) {
    return text.size() == 40 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The attribute values of the name, most significant (the last RDN of the encoding) first.
std::string SubjectText(X509_NAME* name) {
    std::string out;
    for (int i = X509_NAME_entry_count(name) - 1; i >= 0; --i) {
        ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i));
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, data);
        // A value that cannot be converted to UTF-8 is left out and the rest of the name is kept.
        if (length < 0) {
            continue;
        }
        if (!out.empty()) {
            out += ", ";
        }
        out.append(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length));
        OPENSSL_free(utf8);
    }
    return out;
}

bool ReadFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream data;
    data << in.rdbuf();
    *bytes = data.str();
    return true;
}

} // namespace

// On failure *certificate is left untouched, as it is filled only after parsing and hashing
// succeed.
bool DecodeCertificate(const std::string& bytes, Certificate* certificate) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::unique_ptr<X509, X509Free> x509(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
    // d2i_X509 moves p past what it parsed, so p must land exactly on the end. A certificate of
    // 800 bytes followed by one newline stops at 800 of 801 and is refused.
    if (!x509 || p != reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size()) {
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (X509_digest(x509.get(), EVP_sha1(), digest, &digestLength) != 1) {
        return false;
    }
    certificate->sha1 = Hex(digest, digestLength);
    certificate->subject = SubjectText(X509_get_subject_name(x509.get()));
    certificate->der = bytes;
    return true;
}

bool StoreFolder(const std::string& store, std::string* folder) {
    // With no '/' or '.' allowed, a store name is one plain folder name below CertsFolder().
    if (store.empty() || store.size() > kMaxStoreName || !std::all_of(store.begin(), store.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
        })) {
        return false;
    }
    *folder = CertsFolder() + "/" + store;
    return true;
}

uint32_t ListCertificates(const std::string& store, std::vector<Certificate>* certificates) {
    certificates->clear();
    std::string folder;
    if (!StoreFolder(store, &folder)) {
        return kErrorInvalidName;
    }
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened, such as that of a store nothing was added to, gives an empty
    // list and success.
    if (dir == nullptr) {
        return kErrorSuccess;
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The exact length also leaves out AddCertificate's temporary files, whose names go on
        // after ".cer".
        if (name.size() == 44 && name.compare(40, 4, kExtension) == 0 && IsSha1Text(name.substr(0, 40))) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes the result follow the thumbprints.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string bytes;
        Certificate certificate;
        // A file that is unreadable, or deleted since the folder was read, is skipped without
        // failing the listing.
        if (ReadFile(folder + "/" + name, &bytes) && DecodeCertificate(bytes, &certificate)) {
            certificates->push_back(std::move(certificate));
        }
    }
    return kErrorSuccess;
}

uint32_t AddCertificate(const std::string& store, const std::string& der, bool replaceExisting, Certificate* added) {
    std::string folder;
    if (!StoreFolder(store, &folder)) {
        return kErrorInvalidName;
    }
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    Certificate certificate;
    if (!DecodeCertificate(der, &certificate)) {
        return kErrorInvalidData;
    }
    const std::string path = folder + "/" + certificate.sha1 + kExtension;
    if (!replaceExisting && ::access(path.c_str(), F_OK) == 0) {
        return kErrorFileExists;
    }
    if (!MakeFolders(folder)) {
        return kErrorWriteFault;
    }
    // Written beside and renamed, so that a reader sees the old certificate or the new one, whole.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    // The process id keeps two processes adding the same certificate off each other's temporary
    // file, and O_TRUNC clears a leftover one.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    bool ok = fd >= 0 && ::write(fd, der.data(), der.size()) == static_cast<ssize_t>(der.size());
    if (fd >= 0) {
        ShareMachineFile(fd);
        // close comes first in the condition so that it runs even after a failed write; its own
        // error also fails the add.
        ok = ::close(fd) == 0 && ok;
    }
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return kErrorWriteFault;
    }
    if (added != nullptr) {
        *added = std::move(certificate);
    }
    return kErrorSuccess;
}

uint32_t DeleteCertificate(const std::string& store, const std::string& sha1) {
    std::string folder;
    if (!StoreFolder(store, &folder)) {
        return kErrorInvalidName;
    }
    if (!IsAdministrator()) {
        return kErrorAccessDenied;
    }
    if (!IsSha1Text(sha1)) {
        return kErrorFileNotFound;
    }
    const std::string path = folder + "/" + Upper(sha1) + kExtension;
    // Whatever the reason unlink fails, the caller gets kErrorFileNotFound.
    return ::unlink(path.c_str()) == 0 ? kErrorSuccess : kErrorFileNotFound;
}

// Ignores case by raising both sides, so "test root" matches "Example, Test Root CA"; an empty
// text matches every subject.
bool SubjectContains(const Certificate& certificate, const std::string& text) {
    return Upper(certificate.subject).find(Upper(text)) != std::string::npos;
}

} // namespace certs
} // namespace platform
