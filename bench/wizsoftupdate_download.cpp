// The update wizard's transfer and digest, each beside the usual tool in the same run:
//   WizardDownload100MiB   the download machinery of the package pages (one GET, the file written as it
//                          arrives, the watchdog armed) fetching 100 MiB from a loopback HTTP server
//   CurlDownload100MiB     curl fetching the same address into a file
//   FileSha1Hex100MiB      the wizard's digest of the downloaded file
//   Sha1sum100MiB          sha1sum of the same file
// Peak memory: the process's peak resident size grown during the wizard's transfer (reset before it), and
// curl's own peak resident size. Ratios are printed after the table.
#include "UpdatePages.h"
#include "WizardRights.h"

#include "ChildProcess.h"
#include "RunTable.h"
#include "TempMachineRoot.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <cstdlib>

namespace {

constexpr size_t kSize = 100u << 20;
std::string g_body;
std::string g_url;
std::string g_folder;
long g_wizardPeakKb = 0;
long g_curlPeakKb = 0;

class Handler : public Poco::Net::HTTPRequestHandler {
public:
    void handleRequest(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response) override {
        response.setContentLength(static_cast<std::streamsize>(g_body.size()));
        response.send().write(g_body.data(), static_cast<std::streamsize>(g_body.size()));
    }
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
        return new Handler;
    }
};

// Kilobytes of /proc/self/status's field (VmHWM: peak, VmRSS: now).
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size() + 1));
        }
    }
    return 0;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The package pages' transfer on a page without window.
class BenchDownload : public wizard::DownloadPage {
public:
    BenchDownload() : DownloadPage(nullptr, nullptr, nullptr, nullptr, u"Bench", 1, 0, 2, "71") {}
    int Fetch(const QString& url, const QString& path) {
        url_ = QUrl(url);
        downloadPath_ = path;
        Transfer();
        return downloadState_;
    }
};

void WizardDownload100MiB(benchmark::State& state) {
    const QString path = QString::fromStdString(g_folder + "/wizard.bin");
    for (auto _ : state) {
        BenchDownload page;
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        if (page.Fetch(QString::fromStdString(g_url), path) != 2) {
            state.SkipWithError("transfer failed");
            break;
        }
        g_wizardPeakKb = std::max(g_wizardPeakKb, StatusKb("VmHWM:") - before);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    state.counters["peak_rss_growth_kb"] = static_cast<double>(g_wizardPeakKb);
}
BENCHMARK(WizardDownload100MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void CurlDownload100MiB(benchmark::State& state) {
    const std::string path = g_folder + "/curl.bin";
    for (auto _ : state) {
        if (kyvtest::RunProgram("/usr/bin/curl", {"-s", "-o", path, g_url}, 60000) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    // curl's own peak, measured outside the timing by a fresh parent (a child forked from this process
    // would count this process's pages).
    std::string output;
    kyvtest::RunProgram("/usr/bin/python3",
                        {"-c",
                         "import resource,subprocess,sys; subprocess.run(['/usr/bin/curl','-s','-o',sys.argv[1],"
                         "sys.argv[2]]); print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)",
                         path, g_url},
                        60000, &output);
    g_curlPeakKb = std::atol(output.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    state.counters["peak_rss_kb"] = static_cast<double>(g_curlPeakKb);
}
BENCHMARK(CurlDownload100MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void FileSha1Hex100MiB(benchmark::State& state) {
    const QString path = QString::fromStdString(g_folder + "/wizard.bin");
    for (auto _ : state) {
        benchmark::DoNotOptimize(wizard::FileSha1Hex(path));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(FileSha1Hex100MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void Sha1sum100MiB(benchmark::State& state) {
    for (auto _ : state) {
        std::string output;
        if (kyvtest::RunProgram("/usr/bin/sha1sum", {g_folder + "/wizard.bin"}, 60000, &output) != 0) {
            state.SkipWithError("sha1sum failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(Sha1sum100MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kyvtest::TempMachineRoot root;
    g_folder = root.Path();
    g_body.resize(kSize);
    for (size_t i = 0; i < kSize; ++i) {
        g_body[i] = static_cast<char>((i * 2654435761u) >> 24);
    }
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    g_url = "http://127.0.0.1:" + std::to_string(socket.address().port()) + "/pkg/Setup.bin";
    Poco::Net::HTTPServer server(new Factory, socket, new Poco::Net::HTTPServerParams);
    server.start();
    const int result = kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        const double wizard = table.Time("WizardDownload100MiB/iterations:3/real_time");
        const double curl = table.Time("CurlDownload100MiB/iterations:3/real_time");
        const double sha = table.Time("FileSha1Hex100MiB/iterations:3/real_time");
        const double sum = table.Time("Sha1sum100MiB/iterations:3/real_time");
        std::printf("download time wizard / curl: %.2f\n", kyvbench::Ratio(wizard, curl));
        std::printf("download peak memory: wizard grew %ld KiB, curl %ld KiB (%.2f)\n", g_wizardPeakKb, g_curlPeakKb,
                    kyvbench::Ratio(static_cast<double>(g_wizardPeakKb), static_cast<double>(g_curlPeakKb)));
        std::printf("SHA-1 time FileSha1Hex / sha1sum: %.2f\n", kyvbench::Ratio(sha, sum));
    });
    server.stop();
    return result;
}
