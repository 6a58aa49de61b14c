// KyvCer -add FILE | -remove SUBJECT: adds a certificate to, or removes one from, the machine's store of
// trusted publishers ("TrustedPublisher"). The option is compared without regard to case. Prints nothing but
// its usage: on standard output for "--help" (exit code 0), on standard error for a command line that is
// neither form (exit code 1).
//
// Exit codes: 0 added (an equal certificate already there is replaced) or removed; 1 otherwise: not two
// arguments or an unknown option, a file that cannot be read or holds no certificate, a caller who is not an
// administrator, or a subject text that does not name exactly one certificate. Removal deletes only when the
// text is found in the subject of exactly one certificate: a text that several subjects contain would make
// the choice depend on the store's order, so nothing is deleted then.
#include "platform/CertificateStore.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum ExitCode : int { kExitDone = 0, kExitFailed = 1 };

constexpr const char* kAdd = "-add";
constexpr const char* kRemove = "-remove";

constexpr const char* kUsage =
    "Usage: KyvCer -add FILE | -remove SUBJECT\n"
    "Adds the certificate of FILE (DER or PEM) to the machine's store of trusted publishers, replacing an equal\n"
    "one, or removes the one certificate whose subject holds SUBJECT (without regard to ASCII case).\n"
    "For administrators (root or the group kyvern-admin). Exit codes: 0 done, 1 not done (the usage, a file\n"
    "without a certificate, a caller who is no administrator, a subject that names no or several certificates).\n";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int Add(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return kExitFailed;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof()) {
        return kExitFailed;
    }
    const uint32_t error = platform::certs::AddCertificate(platform::certs::kTrustedPublisher, bytes.str(), true);
    return error == platform::kErrorSuccess ? kExitDone : kExitFailed;
}

int Remove(const std::string& subject) {
    std::vector<platform::certs::Certificate> certificates;
    if (platform::certs::ListCertificates(platform::certs::kTrustedPublisher, &certificates) !=
        platform::kErrorSuccess) {
        return kExitFailed;
    }
    std::vector<const platform::certs::Certificate*> matches;
    for (const platform::certs::Certificate& c : certificates) {
        if (platform::certs::SubjectContains(c, subject)) {
            matches.push_back(&c);
        }
    }
    if (matches.size() != 1) {
        return kExitFailed;
    }
    const uint32_t error = platform::certs::DeleteCertificate(platform::certs::kTrustedPublisher, matches[0]->sha1);
    return error == platform::kErrorSuccess ? kExitDone : kExitFailed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    const std::string option = argc == 3 ? Lower(argv[1]) : std::string();
    if (option == kAdd) {
        return Add(argv[2]);
    }
    if (option == kRemove) {
        return Remove(argv[2]);
    }
    std::fputs(kUsage, stderr);
    return kExitFailed;
}
