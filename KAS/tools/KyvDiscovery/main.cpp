// KyvDiscovery [options]: finds the suite's printers on the local networks and prints one line per printer that
// calls back; or only sends the discovery request (--refresh), wakes printers up (--awake), or lists the host's
// network interfaces (--list). Exit code 1 for a command-line error or the help, 0 otherwise.
#include "DiscoveryDatagrams.h"
#include "DiscoveryOptions.h"
#include "KyvernEthernetExplorer.h"

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Exception.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/Net/NetworkInterface.h>
#include <Poco/NullChannel.h>
#include <Poco/SimpleFileChannel.h>
#include <Poco/StreamChannel.h>
#include <Poco/Thread.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kLogToConsole = "-";
constexpr const char* kLogRotation = "512 K";
constexpr const char* kPressEnter = "Press ENTER to quit ...\r\n";
constexpr const char* kCannotStart = "ERROR : Unable to send multicast socket or start tcp server. Exit.";

void ListInterfaces() {
    try {
        const Poco::Net::NetworkInterface::List interfaces = Poco::Net::NetworkInterface::list();
        int index = 0;
        for (const Poco::Net::NetworkInterface& ni : interfaces) {
            std::cout << index++ << " : " << ni.address().toString() << " : " << ni.displayName() << "\n";
        }
        std::cout.flush();
    } catch (const Poco::Exception&) {
        // the list cannot be read: nothing to print
    }
}

// "-" logs to standard output, a name of two or more characters to that file, anything else nowhere. Set on
// the root logger, which the tool's logger takes its channel from when it is made.
void SetUpLogging(const std::string& logName) {
    Poco::AutoPtr<Poco::Channel> channel;
    if (logName == kLogToConsole) {
        channel = new Poco::StreamChannel(std::cout);
    } else if (logName.size() >= 2) {
        Poco::AutoPtr<Poco::SimpleFileChannel> file(new Poco::SimpleFileChannel);
        file->setProperty("path", logName);
        file->setProperty("rotation", kLogRotation);
        channel = file;
    } else {
        channel = new Poco::NullChannel;
    }
    Poco::Logger::root().setChannel(channel);
    Poco::Logger::root().setLevel(Poco::Message::PRIO_INFORMATION);
}

} // namespace

int main(int argc, char** argv) {
    const std::string programPath = argc > 0 ? argv[0] : "KyvDiscovery";
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    kyvdiscovery::DiscoveryOptions options;
    if (!kyvdiscovery::ParseDiscoveryArguments(args, programPath, &options, std::cout)) {
        return 1;
    }
    if (options.list) {
        ListInterfaces();
        return 0;
    }
    SetUpLogging(options.logName);
    kyvdiscovery::KyvernEthernetExplorer explorer(options.group, options.interface, options.udpPort, options.tcpPort,
                                                  options.ttl);
    if (options.refresh) {
        explorer.sendMultiCast(kyvdiscovery::kDiscoveryType, std::string());
    } else if (options.awake) {
        explorer.sendMultiCast(kyvdiscovery::kWakeUpType, options.awakeHost);
    } else if (options.delay != 0) {
        // A request that went out nowhere still waits; a server that cannot listen ends the run.
        explorer.start();
        if (!explorer.serverRunning()) {
            std::cout << kCannotStart << std::endl;
            return 0;
        }
        Poco::Thread::sleep(options.delay);
        explorer.stop();
    } else {
        std::cout << kPressEnter << std::flush;
        if (explorer.start()) {
            std::cin.get();
            explorer.stop();
        } else {
            explorer.stop();
            std::cout << kCannotStart << std::endl;
        }
    }
    return 0;
}
