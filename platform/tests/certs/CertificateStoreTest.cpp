/*
 * Exercises the certificate store inside a temporary machine root, with certificates that the
 * openssl program makes during the run. MakeCertificate returns the DER bytes with the fingerprint
 * openssl computed; the tests hand the bytes to the library and compare its answers with that
 * fingerprint and with the file in the store folder. The fixture gives each test a work folder and
 * clears the environment variable that makes the library treat the caller as an ordinary user.
 */
#include "platform/CertificateStore.h"
#include "platform/MachineRoot.h"
#include "platform/WinError.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace platform;

namespace {

// A file that cannot be opened reads as an empty string, so it shows up as a failed comparison in
// the caller, not as an error here.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A self-signed certificate made by the openssl program, DER-encoded, and its SHA-1 fingerprint as openssl
// prints it (without the colons).
struct MadeCertificate {
    std::string der;
    std::string sha1;
};

// Leaves the .key, .der and .sha1 files in the folder; a second use of a name overwrites them. The
// paths reach the shell unquoted and the subject in single quotes, so neither may hold characters
// that break this.
MadeCertificate MakeCertificate(const std::string& folder, const std::string& name, const std::string& subject) {
    const std::string base = folder + "/" + name;
    const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                             base + ".key -outform DER -out " + base + ".der -days 2 -subj '" + subject +
                             "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(make.c_str()), 0);
    const std::string print =
        "openssl x509 -inform DER -in " + base + ".der -noout -fingerprint -sha1 > " + base + ".sha1";
    EXPECT_EQ(std::system(print.c_str()), 0);
    std::string line = ReadAll(base + ".sha1");
    std::string hex;
    // What follows the '=' is kept without separators: AB:CD becomes ABCD.
    for (char c : line.substr(line.find('=') + 1)) {
        if (c != ':' && c != '\n') {
            hex.push_back(c);
        }
    }
    return {ReadAll(base + ".der"), hex};
}

class CertificateStoreTest : public ::testing::Test {
protected:
    // Must stay above work_: members are initialised in declaration order and work_ calls
    // root_.Path().
    kyvtest::TempMachineRoot root_;
    std::string work_ = root_.Path() + "/work";
    void SetUp() override { ASSERT_EQ(::mkdir(work_.c_str(), 0700), 0); }
    // The variable belongs to the whole process; left set, it would get the changes of later tests
    // refused.
    void TearDown() override { ::unsetenv("KYVERN_AS_USER"); }
};

TEST_F(CertificateStoreTest, AddListReplaceAndDelete) {
    const MadeCertificate a = MakeCertificate(work_, "a", "/O=Kyvern/CN=Kyvern Drivers");
    const MadeCertificate b = MakeCertificate(work_, "b", "/O=Other/CN=Other Publisher");
    // SHA-1 has 20 bytes, hence 40 hex digits; the file name below is built from them.
    ASSERT_EQ(a.sha1.size(), 40u);

    std::vector<certs::Certificate> list;
    EXPECT_EQ(certs::ListCertificates(certs::kTrustedPublisher, &list), kErrorSuccess);
    EXPECT_TRUE(list.empty()); // an absent store is empty

    certs::Certificate added;
    ASSERT_EQ(certs::AddCertificate(certs::kTrustedPublisher, a.der, true, &added), kErrorSuccess);
    EXPECT_EQ(added.sha1, a.sha1);
    // The common name comes first, then the organization, though the subject was given the other
    // way round.
    EXPECT_EQ(added.subject, "Kyvern Drivers, Kyvern");
    const std::string file = CertsFolder() + "/TrustedPublisher/" + a.sha1 + ".cer";
    EXPECT_EQ(ReadAll(file), a.der);
    // The third argument allows replacing: false refuses a certificate already there, true accepts
    // it.
    EXPECT_EQ(certs::AddCertificate(certs::kTrustedPublisher, a.der, false), kErrorFileExists);
    EXPECT_EQ(certs::AddCertificate(certs::kTrustedPublisher, a.der, true), kErrorSuccess);
    ASSERT_EQ(certs::AddCertificate(certs::kTrustedPublisher, b.der, true), kErrorSuccess);

    ASSERT_EQ(certs::ListCertificates(certs::kTrustedPublisher, &list), kErrorSuccess);
    ASSERT_EQ(list.size(), 2u);
    for (const certs::Certificate& c : list) {
        EXPECT_TRUE(c.sha1 == a.sha1 || c.sha1 == b.sha1);
    }
    // The match ignores case, and either entry may be the one, as the order of the list is not
    // fixed here.
    EXPECT_TRUE(certs::SubjectContains(list[0], "kyvern") || certs::SubjectContains(list[1], "kyvern"));

    EXPECT_EQ(certs::DeleteCertificate(certs::kTrustedPublisher, a.sha1), kErrorSuccess);
    EXPECT_EQ(certs::DeleteCertificate(certs::kTrustedPublisher, a.sha1), kErrorFileNotFound);
    ASSERT_EQ(certs::ListCertificates(certs::kTrustedPublisher, &list), kErrorSuccess);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sha1, b.sha1);
}

TEST_F(CertificateStoreTest, RefusalsAndBadInput) {
    const MadeCertificate a = MakeCertificate(work_, "a", "/CN=Kyvern Drivers");
    EXPECT_EQ(certs::AddCertificate(certs::kTrustedPublisher, "not a certificate", true), kErrorInvalidData);
    // One byte too many or too few is refused: the input must be exactly one DER certificate.
    EXPECT_EQ(certs::AddCertificate(certs::kTrustedPublisher, a.der + "x", true), kErrorInvalidData);
    EXPECT_EQ(certs::AddCertificate(certs::kTrustedPublisher, a.der.substr(0, a.der.size() - 1), true),
              kErrorInvalidData);
    // The store name becomes a folder name, so an empty name, separators and ".." are refused.
    for (const char* store : {"", "../TrustedPublisher", "a/b", ".."}) {
        EXPECT_EQ(certs::AddCertificate(store, a.der, true), kErrorInvalidName) << store;
    }
    EXPECT_EQ(certs::DeleteCertificate(certs::kTrustedPublisher, "../../machine.db"), kErrorFileNotFound);

    // Added before the switch to an ordinary user, so the refused deletion below concerns a
    // certificate that exists.
    ASSERT_EQ(certs::AddCertificate(certs::kTrustedPublisher, a.der, true), kErrorSuccess);
    ::setenv("KYVERN_AS_USER", "1", 1); // an ordinary user reads but does not change
    EXPECT_EQ(certs::AddCertificate(certs::kTrustedPublisher, a.der, true), kErrorAccessDenied);
    EXPECT_EQ(certs::DeleteCertificate(certs::kTrustedPublisher, a.sha1), kErrorAccessDenied);
    std::vector<certs::Certificate> list;
    EXPECT_EQ(certs::ListCertificates(certs::kTrustedPublisher, &list), kErrorSuccess);
    EXPECT_EQ(list.size(), 1u);
}

} // namespace
