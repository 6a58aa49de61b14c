// kyvcert: shows and edits the machine's certificate stores from a shell, for administrators, scripts and tests.
//   kyvcert list STORE              one line per certificate: SHA-1, subject (tab-separated)
//   kyvcert add STORE FILE          adds (or replaces) the DER certificate in FILE
//   kyvcert remove STORE SHA1       deletes the certificate with that SHA-1
// Exit code 0, 1 on failure (reason on stderr), 2 for a wrong command line.
#include "platform/CertificateStore.h"
#include "platform/WinError.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

int Usage() {
    std::cerr << "usage: kyvcert list STORE\n"
                 "       kyvcert add STORE FILE\n"
                 "       kyvcert remove STORE SHA1\n";
    return 2;
}

int Result(const std::string& what, uint32_t error) {
    if (error == kErrorSuccess) {
        return 0;
    }
    std::cerr << "kyvcert: " << what << ": " << ErrorText(error) << " (" << error << ")\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "list") {
        std::vector<certs::Certificate> list;
        const uint32_t error = certs::ListCertificates(args[1], &list);
        for (const certs::Certificate& c : list) {
            std::cout << c.sha1 << "\t" << c.subject << "\n";
        }
        return Result("list " + args[1], error);
    }
    if (args.size() == 3 && args[0] == "add") {
        std::ifstream in(args[2], std::ios::binary);
        if (!in) {
            std::cerr << "kyvcert: cannot read " << args[2] << "\n";
            return 1;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return Result("add " + args[2], certs::AddCertificate(args[1], bytes.str(), true));
    }
    if (args.size() == 3 && args[0] == "remove") {
        return Result("remove " + args[2], certs::DeleteCertificate(args[1], args[2]));
    }
    return Usage();
}
