// KyvCer -add FILE | -remove SUBJECT: adds a certificate to, or removes one from, the machine's store of
// trusted publishers ("TrustedPublisher"). The option is compared without regard to case. Prints nothing.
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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum ExitCode : int { kExitDone = 0, kExitFailed = 1 };

constexpr const char* kAdd = "-add";
constexpr const char* kRemove = "-remove";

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
    if (argc != 3) {
        return kExitFailed;
    }
    const std::string option = Lower(argv[1]);
    if (option == kAdd) {
        return Add(argv[2]);
    }
    if (option == kRemove) {
        return Remove(argv[2]);
    }
    return kExitFailed;
}
