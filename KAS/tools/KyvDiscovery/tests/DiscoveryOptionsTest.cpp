/*
 * Checks how the command line becomes a DiscoveryOptions, and what is printed when it does not.
 * Parse runs the parser with a fixed program path and captures its output; Usage captures the
 * usage text for the same path, so the error cases can compare the whole output. The tests cover
 * defaults and values, the spellings of the options, the error lines, and the usage text itself.
 */
#include "DiscoveryOptions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using kyvdiscovery::DiscoveryOptions;
using kyvdiscovery::ParseDiscoveryArguments;

// Gives the usage text as the tool prints it. Error cases build their expected output from it, so
// the wording is spelled out in the UsageText test alone.
std::string Usage(const std::string& program) {
    std::ostringstream out;
    kyvdiscovery::PrintDiscoveryUsage(program, out);
    return out.str();
}

// The result of one parser run: its return value, the options it filled in, and what it printed.
struct Parsed {
    bool ok;
    DiscoveryOptions options;
    std::string out;
};

// Runs the parser on a fresh DiscoveryOptions, so a field that no argument sets shows its default.
// The program path must be the one the tests pass to Usage, because the usage text contains it.
Parsed Parse(const std::vector<std::string>& args) {
    Parsed p;
    std::ostringstream out;
    p.ok = ParseDiscoveryArguments(args, "./KyvDiscovery", &p.options, out);
    p.out = out.str();
    return p;
}

TEST(DiscoveryOptionsTest, DefaultsAndValues) {
    const Parsed none = Parse({});
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.options.group, "224.75.89.86");
    EXPECT_EQ(none.options.udpPort, 9100);
    EXPECT_EQ(none.options.tcpPort, 9100);
    EXPECT_EQ(none.options.ttl, 32);
    EXPECT_EQ(none.options.delay, 0);
    EXPECT_FALSE(none.options.list || none.options.refresh || none.options.awake);
    EXPECT_EQ(none.options.logName, "");

    // Mixes short and long option names. 65535 is also the highest port accepted, so the last -p
    // checks the upper limit as well.
    const Parsed all = Parse({"--interface", "10.1.2.3", "-p", "9200", "--uport", "9300", "--ttl", "5", "-d", "3000",
                              "--group", "239.1.2.3", "--log", "run.log", "-p", "65535x"});
    ASSERT_TRUE(all.ok);
    EXPECT_EQ(all.options.interface, "10.1.2.3");
    EXPECT_EQ(all.options.tcpPort, 65535); // a later option overrides; the number ends at the digits
    EXPECT_EQ(all.options.udpPort, 9300);
    EXPECT_EQ(all.options.ttl, 5);
    EXPECT_EQ(all.options.delay, 3000);
    EXPECT_EQ(all.options.group, "239.1.2.3");
    EXPECT_EQ(all.options.logName, "run.log");
}

TEST(DiscoveryOptionsTest, OptionForms) {
    struct Case {
        std::vector<std::string> args;
        bool list, refresh, awake;
        std::string awakeHost, logName;
    };
    // A row holds the arguments, the three expected flags, the wake-up host and the log name. The
    // host "all" becomes an empty awakeHost, which sendMultiCast takes as every printer, and -v or
    // --verbose gives the log name "-". Flags can be set together, as with --refresh and --awake;
    // the parser does not choose between them, main does by the order of its tests.
    const std::vector<Case> cases = {
        {{"-l"}, true, false, false, "", ""},
        {{"--list"}, true, false, false, "", ""},
        {{"-list"}, true, false, false, "", ""},
        {{"--refresh", "--list", "-v"}, true, true, false, "", "-"},
        {{"--awake", "all"}, false, false, true, "", ""},
        {{"-a", "printer7"}, false, false, true, "printer7", ""},
        {{"--refresh", "--awake", "x"}, false, true, true, "x", ""},
        {{"--verbose"}, false, false, false, "", "-"},
        {{"--log", "-"}, false, false, false, "", "-"},
        {{"--log", "a"}, false, false, false, "", "a"},
        {{"-v", "--log"}, false, false, false, "", "-"}, // --log last: ignored
        {{"-x", "--nothing"}, false, false, false, "", ""},
        {{"-ttl", "7"}, false, false, false, "", ""}, // no letter form, so "7" is an argument of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Parsed p = Parse(c.args);
        // The one row that must fail. Its flag columns are not compared; the output has to be the
        // error line followed by the usage.
        if (c.args.front() == "-ttl") {
            EXPECT_FALSE(p.ok);
            EXPECT_EQ(p.out, "Unknown argument type (arg:7)\n" + Usage("./KyvDiscovery"));
            continue;
        }
        ASSERT_TRUE(p.ok) << p.out;
        EXPECT_EQ(p.options.list, c.list);
        EXPECT_EQ(p.options.refresh, c.refresh);
        EXPECT_EQ(p.options.awake, c.awake);
        EXPECT_EQ(p.options.awakeHost, c.awakeHost);
        EXPECT_EQ(p.options.logName, c.logName);
    }
}

// A refused command line prints at most one line of its own and then the usage, and the parser
// returns false, which main turns into exit code 1.
TEST(DiscoveryOptionsTest, ErrorsPrintTheirLineAndTheUsage) {
    const std::string usage = Usage("./KyvDiscovery");
    // The second value is the text expected before the usage. It is empty for -h, -? and --help,
    // since a request for help prints the usage alone, even with --list behind it. Messages name
    // the long form whichever form was typed, so -u is reported as --uport. The twenty nines
    // exceed a 64-bit integer, yet the message quotes them as typed. In the last row a valid -p
    // after the bad -u does not save the run.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-t", "5"}, "Unknown argument type (arg:5)\n"},
        {{"x"}, "Unknown argument type (arg:x)\n"},
        {{""}, "WARNING: invalid argment length\n"},
        {{"-"}, "WARNING: invalid argment length\n"},
        {{"list"}, "Unknown argument type (arg:list)\n"},
        {{"-h"}, ""},
        {{"-?"}, ""},
        {{"--help", "--list"}, ""},
        {{"--interface"}, "WARNING: missing argment (--interface IPAddress)\n"},
        {{"--awake"}, "WARNING: missing argment (--awake hostname)\n"},
        {{"--port"}, "WARNING: missing argment (--port portNumber)\n"},
        {{"-u"}, "WARNING: missing argment (--uport portNumber)\n"},
        {{"--ttl"}, "WARNING: missing argment (--ttl number)\n"},
        {{"--delay"}, "WARNING: missing argment (--delay milliseconds)\n"},
        {{"-g"}, "WARNING: missing argment (--group IPAdress)\n"},
        // Ports the socket would take modulo 65536, or not at all.
        {{"--port", "70000"}, "ERROR: invalid port number (--port 70000), expected 1 to 65535\n"},
        {{"-p", "0"}, "ERROR: invalid port number (--port 0), expected 1 to 65535\n"},
        {{"-p", "abc"}, "ERROR: invalid port number (--port abc), expected 1 to 65535\n"},
        {{"-p", "-1"}, "ERROR: invalid port number (--port -1), expected 1 to 65535\n"},
        {{"-p", "99999999999999999999"},
         "ERROR: invalid port number (--port 99999999999999999999), expected 1 to 65535\n"},
        {{"--uport", "65536"}, "ERROR: invalid port number (--uport 65536), expected 1 to 65535\n"},
        {{"-u", "0", "-p", "9100"}, "ERROR: invalid port number (--uport 0), expected 1 to 65535\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.front());
        const Parsed p = Parse(c.first);
        EXPECT_FALSE(p.ok);
        // Compares the whole output, so an extra or missing line fails too.
        EXPECT_EQ(p.out, c.second + usage);
    }
}

TEST(DiscoveryOptionsTest, UsageText) {
    const std::string expected =
        "Kyvern Ethernet Discovery Tools - Revision: 1.13.7.52\n"
        "\n"
        "USAGE : /opt/k/KyvDiscovery [args]\n"
        "\n"
        "\t--list         : list network interface then quit\n"
        "\t                 (default:feature disable)\n"
        "\n"
        "\t--awake host   : only send a waking up multicast socket\n"
        "\t                 if host is 'all' awake all printers\n"
        "\t                 (default:feature disable)\n"
        "\n"
        "\t--refresh      : only send a multicast socket\n"
        "\t                 (default:feature disable)\n"
        "\n"
        "\t--interface ip : define the prefered network interface \n"
        "\t                 (default:feature disable)\n"
        "\n"
        "\t--port port    : define the TCP server port \n"
        "\t                 (default:9100)\n"
        "\n"
        "\t--uport port   : define the UDP port \n"
        "\t                 (default:9100)\n"
        "\n"
        "\t--group ip     : define the ip address for the multicast group\n"
        "\t                 (default:224.75.89.86)\n"
        "\n"
        "\t--ttl ttlvalue : define the TimeToLive value for the multicast socket \n"
        "\t                 (default:32)\n"
        "\n"
        "\t--delay time   : define how many tme the server is listening (0 for user interaction)\n"
        "\t                 (default:0)\n"
        "\n"
        "\t--log filename : log operations into the specified file \n"
        "\t                 (default:feature disable).\n"
        "\n"
        "\t--verbose      : send log to console (equivalent to '--log -') \n"
        "\t                 (default:feature disable).\n";
    EXPECT_EQ(Usage("/opt/k/KyvDiscovery"), expected);
}

} // namespace
