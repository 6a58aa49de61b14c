// kyvspool: the spooler's administration command. Adds, lists and removes printers, ports, port monitors and
// drivers; shows
// and sets printer data and attributes; lists, submits and deletes jobs.
// Exit codes: 0 success, 1 the operation failed (the reason on standard error), 2 wrong usage.
#include "platform/DevMode.h"
#include "platform/MachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace platform;
using namespace platform::spooler;

namespace {

// The command functions return one of these codes and main hands it on as the process status.
// Usage and Failed print their message and return the matching code, so a caller reports and
// leaves in a single return statement.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// One string joined from adjacent literals and printed with fputs, so a percent sign in it would
// need no escaping. The options accepted are set by the lists passed to ParseOptions, not by this
// text, so a new option has to be added in both places.
const char* const kUsage =
    "usage: kyvspool OBJECT ACTION [ARGUMENTS]\n"
    "  printer list\n"
    "  printer show NAME\n"
    "  printer add NAME --driver DRIVER --port PORT [--comment TEXT] [--location TEXT] [--attributes N]\n"
    "              [--bidi] [--offline] [--default]\n"
    "  printer set NAME [--driver DRIVER] [--port PORT] [--comment TEXT] [--location TEXT] [--attributes N]\n"
    "              [--bidi on|off] [--offline on|off] [--paused on|off] [--rename NEW]\n"
    "  printer remove NAME\n"
    "  port list\n"
    "  port add NAME --monitor MONITOR --address ADDRESS [--description TEXT] [--replace]\n"
    "  port remove NAME\n"
    "  monitor list\n"
    "  monitor add NAME --dll DLL [--environment TEXT]\n"
    "  monitor remove NAME\n"
    "  driver list\n"
    "  driver add NAME [--manufacturer TEXT] [--environment TEXT] [--monitor NAME] [--filter PROGRAM]\n"
    "              [--filter-arg ARG]... [--filter-timeout MS] [--private-size BYTES]\n"
    "              [--private-default FILE | --document-settings] [--replace]\n"
    "  driver remove NAME\n"
    "  data list PRINTER [KEY]\n"
    "  data get PRINTER KEY NAME\n"
    "  data set PRINTER KEY NAME TYPE VALUE...   (TYPE: sz, expand_sz, multi_sz, dword, qword, binary)\n"
    "  data delete PRINTER KEY NAME\n"
    "  job list PRINTER\n"
    "  job show ID\n"
    "  job delete ID\n"
    "  job submit PRINTER FILE [--document NAME] [--wait MS]\n"
    "  job submit PRINTER --page PICTURE... [--document NAME] [--wait MS] [--copies N]\n"
    "              [--option NAME=VALUE]...\n"
    "              (a page job: PNG, JPEG or BMP pictures, one a page, turned into the card bitmap at once;\n"
    "              the driver's filter renders them with the user's DEVMODE of the printer, else the\n"
    "              printer's, and the printer's driver settings. --option sets a setting of the model for\n"
    "              this document: Orientation, Duplex, Resolution and PaperSize go to the DEVMODE's fields,\n"
    "              any other name (FBlackManagement, Track1Data, ...) to its document settings)\n";

// Without a problem the whole usage text goes to standard error. With one, a single line names it
// and points to --help, so the reason is not lost in a long listing.
int Usage(const std::string& problem = std::string()) {
    if (problem.empty()) {
        std::fputs(kUsage, stderr);
    } else {
        std::fprintf(stderr, "kyvspool: %s (kyvspool --help shows the usage)\n", problem.c_str());
    }
    return kExitUsage;
}

int Failed(const std::string& what, uint32_t error) {
    std::fprintf(stderr, "kyvspool: %s: %s (%u)\n", what.c_str(), ErrorText(error), error);
    return kExitFailed;
}

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

// Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, while "010" gives 8. The
// whole text has to be consumed, so "12ms" is refused. *value is written only on success.
bool ParseNumber(const std::string& text, uint64_t* value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but does not reset it on success, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    // The leading minus is refused by hand because strtoull accepts it and wraps: "-1" would come
    // back as 18446744073709551615.
    if (errno != 0 || end == nullptr || *end != '\0' || text[0] == '-') {
        return false;
    }
    *value = parsed;
    return true;
}

// The words are matched exactly, in lower case. For any other word *on stays untouched and the
// result is false, which ParseOptions uses to tell whether the word after a flag belongs to that
// flag.
bool ParseOnOff(const std::string& text, bool* on) {
    if (text == "on" || text == "1" || text == "yes") {
        *on = true;
        return true;
    }
    if (text == "off" || text == "0" || text == "no") {
        *on = false;
        return true;
    }
    return false;
}

// Options after the positional arguments: "--name value" pairs, "--flag" alone for the listed flags.
struct Options {
    // The words that are neither options nor option values, in command-line order. For a page job
    // this order is also the order of the pages.
    std::vector<std::string> positional;
    // A multimap, so that --filter-arg and --option can be repeated. Flags are stored too, with
    // "on" or the on/off word that followed them.
    std::multimap<std::string, std::string> values;
    // When this is not empty, parsing stopped at the offending word and the other two members are
    // incomplete, so callers test it before they use them.
    std::string error;

    bool Has(const std::string& name) const { return values.count(name) > 0; }
    // An absent option and one given with an empty value both yield an empty string. Has tells
    // them apart where the difference matters.
    std::string Get(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
    // Equal keys keep their insertion order in a multimap, so the values come back in the order
    // they were typed.
    std::vector<std::string> All(const std::string& name) const {
        std::vector<std::string> result;
        auto range = values.equal_range(name);
        for (auto it = range.first; it != range.second; ++it) {
            result.push_back(it->second);
        }
        return result;
    }
};

// Sorts words into positionals and options, starting at index from (callers pass 2, past the
// object and the action). The lists define three kinds of option: a name only in withValue must
// have a value, a name only in flags takes none, and a name in both takes an on/off word if one
// follows. The first bad option ends the parse through the error member.
Options ParseOptions(const std::vector<std::string>& args, size_t from, const std::vector<std::string>& withValue,
                     const std::vector<std::string>& flags) {
    Options options;
    for (size_t i = from; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only words longer than the two dashes count as options, so "--" alone and single-dash
        // words such as "-5" are positional.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            std::string name = arg.substr(2);
            bool isFlag = false;
            bool takesValue = false;
            for (const std::string& f : flags) {
                isFlag = isFlag || f == name;
            }
            for (const std::string& v : withValue) {
                takesValue = takesValue || v == name;
            }
            if (takesValue && !isFlag) {
                if (i + 1 >= args.size()) {
                    options.error = "--" + name + " needs a value";
                    return options;
                }
                // The next word is taken whatever it looks like, so "--comment --draft" sets the
                // comment to "--draft". Advancing i keeps the loop from reading the value a second
                // time.
                options.values.emplace(name, args[++i]);
            } else if (isFlag && takesValue) {
                // A flag that may take on/off: take the next word when it is one.
                bool on = false;
                // The next word is consumed only if ParseOnOff knows it. In "--bidi off" both
                // words are used, while in "--bidi --offline" the flag becomes "on" and --offline
                // is left for the next round. A positional word "1" or "on" right after such a
                // flag is therefore taken as its value.
                if (i + 1 < args.size() && ParseOnOff(args[i + 1], &on)) {
                    options.values.emplace(name, args[++i]);
                } else {
                    options.values.emplace(name, "on");
                }
            } else if (isFlag) {
                options.values.emplace(name, "on");
            } else {
                options.error = "unknown option " + arg;
                return options;
            }
        } else {
            options.positional.push_back(arg);
        }
    }
    return options;
}

// The seven fields follow the column order of the header that JobList prints, so the two must
// change together. A job in the Error state gets an eighth field with its error number and
// message, for which the header has no column.
std::string JobLine(const JobRecord& job) {
    std::string line = std::to_string(job.id) + "\t" + job.printer + "\t" + JobStateName(job.state) + "\t" +
                       std::to_string(job.size) + "\t" + std::to_string(job.bytesPrinted) + "\t" + job.user + "\t" +
                       job.document;
    if (job.state == JobState::Error) {
        line += "\t" + std::to_string(job.lastError) + " " + job.message;
    }
    return line;
}

// ---- printer ----

int PrinterCommand(const std::string& action, const std::vector<std::string>& args) {
    // The list action returns before ParseOptions runs, so further words after it are not
    // examined.
    if (action == "list") {
        std::vector<PrinterRecord> printers;
        uint32_t error = EnumPrinterRecords(&printers);
        if (error != kErrorSuccess) {
            return Failed("cannot list the printers", error);
        }
        std::printf("NAME\tDRIVER\tPORT\tATTRIBUTES\tSTATUS\tJOBS\n");
        for (const PrinterRecord& p : printers) {
            std::printf("%s\t%s\t%s\t%s\t%s\t%u\n", p.name.c_str(), p.driver.c_str(), p.port.c_str(),
                        Hex32(p.attributes).c_str(), Hex32(p.status).c_str(), p.jobCount);
        }
        return kExitOk;
    }
    // bidi, offline and paused stand in both lists, so their on/off word is optional. default is a
    // plain flag: in "--default off" the word "off" would become a second positional, and the
    // command would stop at the count check below.
    Options o = ParseOptions(
        args, 2, {"driver", "port", "comment", "location", "attributes", "bidi", "offline", "paused", "rename"},
        {"bidi", "offline", "default", "paused"});
    if (!o.error.empty()) {
        return Usage(o.error);
    }
    if (o.positional.size() != 1) {
        return Usage("printer " + action + " needs one printer name");
    }
    const std::string& name = o.positional[0];
    if (action == "show") {
        PrinterRecord p;
        uint32_t error = GetPrinterRecord(name, &p);
        if (error != kErrorSuccess) {
            return Failed("cannot read printer \"" + name + "\"", error);
        }
        std::printf("name: %s\ndriver: %s\nport: %s\ncomment: %s\nlocation: %s\nattributes: %s\nbidi: %s\n"
                    "offline: %s\nstatus: %s\njobs: %u\n",
                    p.name.c_str(), p.driver.c_str(), p.port.c_str(), p.comment.c_str(), p.location.c_str(),
                    Hex32(p.attributes).c_str(), (p.attributes & kAttributeEnableBidi) ? "on" : "off",
                    (p.attributes & kAttributeWorkOffline) ? "on" : "off", Hex32(p.status).c_str(), p.jobCount);
        return kExitOk;
    }
    if (action == "remove") {
        uint32_t error = DeletePrinterRecord(name);
        return error == kErrorSuccess ? kExitOk : Failed("cannot remove printer \"" + name + "\"", error);
    }
    if (action != "add" && action != "set") {
        return Usage("unknown printer action \"" + action + "\"");
    }
    // Option values are checked before anything is read or changed.
    uint64_t attributes = 0;
    // The bound matters because the number is narrowed to 32 bits when it is stored; without it
    // 0x100000001 would silently become 1.
    if (o.Has("attributes") && (!ParseNumber(o.Get("attributes"), &attributes) || attributes > 0xFFFFFFFFu)) {
        return Usage("--attributes needs a number");
    }
    for (const char* option : {"bidi", "offline", "default", "paused"}) {
        bool on = false;
        if (o.Has(option) && !ParseOnOff(o.Get(option), &on)) {
            return Usage(std::string("--") + option + " takes on or off");
        }
    }
    // For set, the stored record is loaded first, so a field whose option is not given keeps its
    // present value. For add, the record starts from its defaults and only the name is filled in.
    PrinterRecord p;
    if (action == "set") {
        uint32_t error = GetPrinterRecord(name, &p);
        if (error != kErrorSuccess) {
            return Failed("cannot read printer \"" + name + "\"", error);
        }
    } else {
        p.name = name;
        if (!o.Has("driver") || !o.Has("port")) {
            return Usage("printer add needs --driver and --port");
        }
    }
    if (o.Has("driver")) {
        p.driver = o.Get("driver");
    }
    if (o.Has("port")) {
        p.port = o.Get("port");
    }
    if (o.Has("comment")) {
        p.comment = o.Get("comment");
    }
    if (o.Has("location")) {
        p.location = o.Get("location");
    }
    // This replaces the whole attribute word, so it has to come before the switches below. With
    // "--attributes 0 --bidi" the result is the bidi bit alone; in the reverse order the bit would
    // be lost.
    if (o.Has("attributes")) {
        p.attributes = static_cast<uint32_t>(attributes);
    }
    // Each row ties an option to a bit and to the word that holds it. The pointers lead into p
    // itself, so p must stay in place while the table is used. paused is the one row that works on
    // the status rather than the attributes.
    struct Switch {
        const char* option;
        uint32_t* field;
        uint32_t bit;
    } switches[] = {{"bidi", &p.attributes, kAttributeEnableBidi},
                    {"offline", &p.attributes, kAttributeWorkOffline},
                    {"default", &p.attributes, kAttributeDefault},
                    {"paused", &p.status, kStatusPaused}};
    for (const Switch& s : switches) {
        if (!o.Has(s.option)) {
            continue;
        }
        bool on = false;
        // The return value can be ignored because the loop further up has already refused words
        // that ParseOnOff does not know. When the option is absent the bit is left alone, which
        // differs from "off", which clears it.
        ParseOnOff(o.Get(s.option), &on);
        *s.field = on ? (*s.field | s.bit) : (*s.field & ~s.bit);
    }
    uint32_t error = action == "add" ? AddPrinterRecord(p) : UpdatePrinterRecord(p);
    if (error != kErrorSuccess) {
        return Failed("cannot " + std::string(action == "add" ? "add" : "change") + " printer \"" + name + "\"", error);
    }
    // The rename is a separate step after the record is saved, because it looks the printer up by
    // its old name. If it fails, the command returns 1 but the changes saved just before remain.
    if (o.Has("rename")) {
        error = RenamePrinterRecord(name, o.Get("rename"));
        if (error != kErrorSuccess) {
            return Failed("cannot rename printer \"" + name + "\"", error);
        }
    }
    return kExitOk;
}

// ---- port ----

int PortCommand(const std::string& action, const std::vector<std::string>& args) {
    if (action == "list") {
        std::vector<PortRecord> ports;
        uint32_t error = EnumPortRecords(&ports);
        if (error != kErrorSuccess) {
            return Failed("cannot list the ports", error);
        }
        std::printf("NAME\tMONITOR\tADDRESS\tDESCRIPTION\n");
        for (const PortRecord& p : ports) {
            std::printf("%s\t%s\t%s\t%s\n", p.name.c_str(), p.monitor.c_str(), p.address.c_str(),
                        p.description.c_str());
        }
        return kExitOk;
    }
    // --replace is a plain flag whose mere presence counts; it is handed to AddPortRecord as a
    // boolean.
    Options o = ParseOptions(args, 2, {"monitor", "address", "description"}, {"replace"});
    if (!o.error.empty()) {
        return Usage(o.error);
    }
    if (o.positional.size() != 1) {
        return Usage("port " + action + " needs one port name");
    }
    const std::string& name = o.positional[0];
    if (action == "remove") {
        uint32_t error = DeletePortRecord(name);
        return error == kErrorSuccess ? kExitOk : Failed("cannot remove port \"" + name + "\"", error);
    }
    if (action != "add") {
        return Usage("unknown port action \"" + action + "\"");
    }
    if (!o.Has("monitor")) {
        return Usage("port add needs --monitor");
    }
    // The values are placed by position, so they must follow the order in which PortRecord
    // declares its fields. An address or description that was not given arrives as an empty
    // string.
    PortRecord p{name, o.Get("monitor"), o.Get("address"), o.Get("description")};
    uint32_t error = AddPortRecord(p, o.Has("replace"));
    return error == kErrorSuccess ? kExitOk : Failed("cannot add port \"" + name + "\"", error);
}

// ---- monitor ----

int MonitorCommand(const std::string& action, const std::vector<std::string>& args) {
    if (action == "list") {
        std::vector<MonitorRecord> monitors;
        uint32_t error = EnumMonitorRecords(&monitors);
        if (error != kErrorSuccess) {
            return Failed("cannot list the port monitors", error);
        }
        std::printf("NAME\tDLL\tENVIRONMENT\n");
        for (const MonitorRecord& m : monitors) {
            std::printf("%s\t%s\t%s\n", m.name.c_str(), m.dllName.c_str(), m.environment.c_str());
        }
        return kExitOk;
    }
    Options o = ParseOptions(args, 2, {"dll", "environment"}, {});
    if (!o.error.empty()) {
        return Usage(o.error);
    }
    if (o.positional.size() != 1) {
        return Usage("monitor " + action + " needs one monitor name");
    }
    const std::string& name = o.positional[0];
    if (action == "remove") {
        uint32_t error = DeleteMonitorRecord(name);
        return error == kErrorSuccess ? kExitOk : Failed("cannot remove port monitor \"" + name + "\"", error);
    }
    if (action != "add") {
        return Usage("unknown monitor action \"" + action + "\"");
    }
    if (!o.Has("dll")) {
        return Usage("monitor add needs --dll");
    }
    // By position the environment comes before the DLL here, unlike the columns printed by list,
    // which show the DLL first.
    uint32_t error = AddMonitorRecord(MonitorRecord{name, o.Get("environment"), o.Get("dll")});
    return error == kErrorSuccess ? kExitOk : Failed("cannot add port monitor \"" + name + "\"", error);
}

// ---- driver ----

int DriverCommand(const std::string& action, const std::vector<std::string>& args) {
    if (action == "list") {
        std::vector<DriverRecord> drivers;
        uint32_t error = EnumDriverRecords(&drivers);
        if (error != kErrorSuccess) {
            return Failed("cannot list the drivers", error);
        }
        std::printf("NAME\tMANUFACTURER\tENVIRONMENT\tFILTER\tPRIVATE\n");
        for (const DriverRecord& d : drivers) {
            std::printf("%s\t%s\t%s\t%s\t%u\n", d.name.c_str(), d.manufacturer.c_str(), d.environment.c_str(),
                        d.filter.c_str(), d.privateDevModeSize);
        }
        return kExitOk;
    }
    Options o = ParseOptions(args, 2,
                             {"manufacturer", "environment", "monitor", "filter", "filter-arg", "filter-timeout",
                              "private-size", "private-default"},
                             {"replace", "document-settings"});
    if (!o.error.empty()) {
        return Usage(o.error);
    }
    if (o.positional.size() != 1) {
        return Usage("driver " + action + " needs one driver name");
    }
    const std::string& name = o.positional[0];
    if (action == "remove") {
        uint32_t error = DeleteDriverRecord(name);
        return error == kErrorSuccess ? kExitOk : Failed("cannot remove driver \"" + name + "\"", error);
    }
    if (action != "add") {
        return Usage("unknown driver action \"" + action + "\"");
    }
    DriverRecord d;
    d.name = name;
    d.manufacturer = o.Get("manufacturer");
    // The environment is assigned only when given, so that the default of DriverRecord survives.
    // The manufacturer, monitor and filter around it are assigned without a test and become empty
    // when their options are absent.
    if (o.Has("environment")) {
        d.environment = o.Get("environment");
    }
    d.monitorName = o.Get("monitor");
    d.filter = o.Get("filter");
    // The arguments keep their command-line order. An argument that itself starts with dashes
    // works too, since ParseOptions takes the word after --filter-arg as it is.
    d.filterArguments = o.All("filter-arg");
    uint64_t value = 0;
    if (o.Has("filter-timeout")) {
        // Zero is refused along with text that is not a number, and the upper bound keeps the cast
        // to 32 bits from cutting the value.
        if (!ParseNumber(o.Get("filter-timeout"), &value) || value == 0 || value > 0xFFFFFFFFu) {
            return Usage("--filter-timeout needs a number of milliseconds");
        }
        d.filterTimeoutMs = static_cast<uint32_t>(value);
    }
    if (o.Has("private-size")) {
        // 65535 is the largest size that fits in 16 bits. Zero is allowed here, unlike for the
        // timeout.
        if (!ParseNumber(o.Get("private-size"), &value) || value > 0xFFFF) {
            return Usage("--private-size needs a number of bytes up to 65535");
        }
        d.privateDevModeSize = static_cast<uint32_t>(value);
    }
    // This branch wins when --private-default is given as well; that file is then not opened. It
    // needs --private-size to have been handled already, because the size is passed on to build
    // the block.
    if (o.Has("document-settings")) {
        // The private part keeps the document's own driver settings (DevMode.h's settings block).
        d.privateDevModeDefault = DevModeSettingsPrivatePart(d.privateDevModeSize);
        // The size is taken back from the block that was returned, so that size and contents agree
        // whatever length was asked for.
        d.privateDevModeSize = static_cast<uint32_t>(d.privateDevModeDefault.size());
    } else if (o.Has("private-default")) {
        // Binary mode keeps the bytes exactly as they are in the file, with no line-end
        // translation.
        std::ifstream in(o.Get("private-default"), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kyvspool: cannot read \"%s\"\n", o.Get("private-default").c_str());
            return kExitFailed;
        }
        d.privateDevModeDefault.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Without --private-size the size follows the file, so a 100-byte file gives 100. An
        // explicit size stands as given and is not compared with the file's length here.
        if (!o.Has("private-size")) {
            d.privateDevModeSize = static_cast<uint32_t>(d.privateDevModeDefault.size());
        }
    }
    uint32_t error = AddDriverRecord(d, o.Has("replace"));
    return error == kErrorSuccess ? kExitOk : Failed("cannot add driver \"" + name + "\"", error);
}

// ---- data ----

const std::map<std::string, uint32_t>& TypeNames() {
    // The numbers are the registry's value type codes (REG_SZ is 1, REG_QWORD is 11). The map is
    // static and returned by reference, so iterators taken from separate calls belong to the same
    // container and can be compared, as DataCommand does.
    static const std::map<std::string, uint32_t> names = {{"sz", 1},    {"expand_sz", 2}, {"binary", 3},
                                                          {"dword", 4}, {"multi_sz", 7},  {"qword", 11}};
    return names;
}

// The map is keyed by name, so the reverse lookup walks it. A type without a name here is shown as
// its decimal number, which lets list still print a line for it.
std::string TypeName(uint32_t type) {
    for (const auto& entry : TypeNames()) {
        if (entry.second == type) {
            return entry.first;
        }
    }
    return std::to_string(type);
}

// UTF-16 with the low byte first, written byte by byte so that the host's byte order plays no
// part: "A" becomes 41 00. No terminator is added; EncodeValue does that.
std::vector<uint8_t> WideBytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t unit : Utf8ToUtf16(text)) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// Value bytes shown as text: strings as text (one line per multi-string item), numbers in decimal, other
// bytes in hexadecimal.
std::string ShowValue(const PrinterDataValue& v) {
    // The units are built before the type is looked at, though only the string types use them. The
    // condition i + 1 < size drops an odd last byte instead of reading past the end.
    std::u16string units;
    for (size_t i = 0; i + 1 < v.data.size(); i += 2) {
        units.push_back(static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8)));
    }
    if (v.type == 1 || v.type == 2) {
        // Text ends at the first NUL, and what follows it is not shown. Without a NUL, find gives
        // npos and substr takes the whole string, so an unterminated value is still displayed.
        size_t end = units.find(u'\0');
        return Utf16ToUtf8(units.substr(0, end));
    }
    if (v.type == 7) {
        std::string text;
        std::u16string item;
        for (char16_t unit : units) {
            if (unit == u'\0') {
                // An empty item is the second of two NULs in a row and marks the end of the list:
                // "a", NUL, "b", NUL, NUL is shown as two lines, a and b.
                if (item.empty()) {
                    break;
                }
                text += (text.empty() ? "" : "\n") + Utf16ToUtf8(item);
                item.clear();
            } else {
                item.push_back(unit);
            }
        }
        // Data that stops without a final NUL leaves its last item unfinished in the loop, so it
        // is added here.
        if (!item.empty()) {
            text += (text.empty() ? "" : "\n") + Utf16ToUtf8(item);
        }
        return text;
    }
    // The size has to match the type exactly. A dword of, say, three bytes falls through and is
    // shown in hexadecimal rather than as a misleading number.
    if ((v.type == 4 && v.data.size() == 4) || (v.type == 11 && v.data.size() == 8)) {
        uint64_t number = 0;
        // The low byte is stored first, so the walk goes from the last byte to the first: 2C 01 00
        // 00 gives 300. The decrement inside the condition lets the unsigned index stop at zero
        // without wrapping.
        for (size_t i = v.data.size(); i-- > 0;) {
            number = (number << 8) | v.data[i];
        }
        return std::to_string(number);
    }
    std::string hex;
    for (uint8_t b : v.data) {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", b);
        hex += pair;
    }
    return hex;
}

// Turns the command-line words into the stored bytes, in the layout that ShowValue reads back. On
// false *why holds the reason and data may contain the bytes made so far, so the caller must not
// use them.
bool EncodeValue(uint32_t type, const std::vector<std::string>& words, std::vector<uint8_t>* data, std::string* why) {
    data->clear();
    // The one type that takes several words. Each word gets a two-byte NUL and the list gets one
    // more: "a" and "b" become 61 00 00 00 62 00 00 00 00 00.
    if (type == 7) {
        for (const std::string& word : words) {
            std::vector<uint8_t> item = WideBytes(word);
            data->insert(data->end(), item.begin(), item.end());
            data->push_back(0);
            data->push_back(0);
        }
        data->push_back(0);
        data->push_back(0);
        return true;
    }
    if (words.size() != 1) {
        *why = "this type takes one value";
        return false;
    }
    const std::string& word = words[0];
    if (type == 1 || type == 2) {
        *data = WideBytes(word);
        // The terminator is part of the stored value, so "A" takes four bytes: 41 00 00 00.
        data->push_back(0);
        data->push_back(0);
        return true;
    }
    if (type == 4 || type == 11) {
        uint64_t number = 0;
        // ParseNumber already refuses what does not fit in 64 bits; a dword needs the tighter
        // limit, or the loop below would drop its upper half.
        if (!ParseNumber(word, &number) || (type == 4 && number > 0xFFFFFFFFu)) {
            *why = "not a number that fits: " + word;
            return false;
        }
        // Low byte first, four or eight bytes by type: the dword 300 becomes 2C 01 00 00.
        for (size_t i = 0; i < (type == 4 ? 4u : 8u); ++i) {
            data->push_back(static_cast<uint8_t>(number >> (8 * i)));
        }
        return true;
    }
    // Of the types in TypeNames only binary gets this far. Two digits make a byte, so an odd count
    // is refused, while an empty word passes and gives a value of zero bytes.
    if (word.size() % 2 != 0) {
        *why = "binary values are written as pairs of hexadecimal digits";
        return false;
    }
    for (size_t i = 0; i < word.size(); i += 2) {
        uint64_t byte = 0;
        // The added prefix makes ParseNumber read base 16. Because it insists on consuming all the
        // text, a pair such as "1g" is refused instead of being read as 1.
        if (!ParseNumber("0x" + word.substr(i, 2), &byte)) {
            *why = "not hexadecimal: " + word;
            return false;
        }
        data->push_back(static_cast<uint8_t>(byte));
    }
    return true;
}

int DataCommand(const std::string& action, const std::vector<std::string>& args) {
    // The words are used as they are, without ParseOptions, so a key or value that begins with
    // dashes needs no special care. Skipping two words is possible because main has checked that
    // at least two exist.
    std::vector<std::string> rest(args.begin() + 2, args.end());
    if (action == "list") {
        if (rest.empty() || rest.size() > 2) {
            return Usage("data list needs a printer name and at most one key");
        }
        std::vector<PrinterDataValue> values;
        uint32_t error = EnumPrinterDataValues(rest[0], rest.size() == 2 ? rest[1] : std::string(), &values);
        // With no key named, "file not found" is taken to mean that the printer has no data, and
        // only the header is printed. When a key was named, the same error is reported as a
        // failure.
        if (error != kErrorSuccess && !(error == kErrorFileNotFound && rest.size() == 1)) {
            return Failed("cannot list the data of \"" + rest[0] + "\"", error);
        }
        std::printf("KEY\tNAME\tTYPE\tSIZE\n");
        for (const PrinterDataValue& v : values) {
            std::printf("%s\t%s\t%s\t%zu\n", v.key.c_str(), v.name.c_str(), TypeName(v.type).c_str(), v.data.size());
        }
        return kExitOk;
    }
    // Shared by get, delete and set, and placed before the action is recognised, so an unknown
    // action with too few words gets this message first.
    if (rest.size() < 3) {
        return Usage("data " + action + " needs a printer, a key and a value name");
    }
    if (action == "get") {
        if (rest.size() != 3) {
            return Usage("data get takes a printer, a key and a value name");
        }
        PrinterDataValue v;
        uint32_t error = GetPrinterDataValue(rest[0], rest[1], rest[2], &v);
        if (error != kErrorSuccess) {
            return Failed("cannot read " + rest[1] + "\\" + rest[2] + " of \"" + rest[0] + "\"", error);
        }
        // The first line is the type and the value starts on the second. A multi_sz value can run
        // over several lines.
        std::printf("%s\n%s\n", TypeName(v.type).c_str(), ShowValue(v).c_str());
        return kExitOk;
    }
    if (action == "delete") {
        if (rest.size() != 3) {
            return Usage("data delete takes a printer, a key and a value name");
        }
        PrinterHandle handle = nullptr;
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        // GetLastError is read at once after the failed open, before another call can change it.
        // The data functions below differ: they return their error code directly.
        uint32_t error = OpenPrinterA(rest[0].c_str(), &handle, &defaults) ? kErrorSuccess : GetLastError();
        if (error == kErrorSuccess) {
            error = DeletePrinterDataExA(handle, rest[1].c_str(), rest[2].c_str());
            // The handle is closed whether or not the deletion worked. The outcome is already held
            // in error, so closing cannot disturb it.
            ClosePrinter(handle);
        }
        return error == kErrorSuccess
                   ? kExitOk
                   : Failed("cannot delete " + rest[1] + "\\" + rest[2] + " of \"" + rest[0] + "\"", error);
    }
    if (action != "set") {
        return Usage("unknown data action \"" + action + "\"");
    }
    if (rest.size() < 5) {
        return Usage("data set needs a printer, a key, a value name, a type and a value");
    }
    auto type = TypeNames().find(rest[3]);
    if (type == TypeNames().end()) {
        return Usage("unknown type \"" + rest[3] + "\"");
    }
    PrinterDataValue v;
    v.key = rest[1];
    v.name = rest[2];
    v.type = type->second;
    std::string why;
    // The words from index 4 on form the value, and the count check above guarantees at least one.
    // The type is settled before this because it decides how many words are allowed and how they
    // are laid out.
    if (!EncodeValue(v.type, std::vector<std::string>(rest.begin() + 4, rest.end()), &v.data, &why)) {
        return Usage(why);
    }
    // Through an administration handle, so that the same rights hold as for every program.
    PrinterHandle handle = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    uint32_t error = OpenPrinterA(rest[0].c_str(), &handle, &defaults) ? kErrorSuccess : GetLastError();
    if (error == kErrorSuccess) {
        // The converted strings are named variables so that the pointers passed to the call stay
        // valid while it runs.
        std::u16string key = Utf8ToUtf16(v.key);
        std::u16string name = Utf8ToUtf16(v.name);
        // The wide call takes string data as UTF-16, which is the form EncodeValue produces. The
        // key and the value name have to be wide as well for that reason.
        error = SetPrinterDataExW(handle, key.c_str(), name.c_str(), v.type, v.data.data(),
                                  static_cast<uint32_t>(v.data.size()));
        ClosePrinter(handle);
    }
    return error == kErrorSuccess ? kExitOk
                                  : Failed("cannot set " + rest[1] + "\\" + rest[2] + " of \"" + rest[0] + "\"", error);
}

// ---- job ----

// What the spooler says of a name it does not know, with the machine's printers.
int NoSuchPrinter(const std::string& printer) {
    std::fprintf(stderr, "kyvspool: %s\n", UnknownPrinterText(printer).c_str());
    return kExitFailed;
}

// A document's own settings into its DEVMODE (stored form): --copies N, and --option NAME=VALUE, the four
// settings the DEVMODE's public part holds by its fields (the settings library's "DEV" values), every other
// name in the private part's settings block.
bool DocumentOptions(const Options& o, std::vector<uint8_t>* stored, std::string* problem) {
    DevMode devMode;
    // All changes go to this parsed copy, and *stored is replaced only at the very end, so a
    // refused option leaves the caller's bytes as they were.
    if (!ParseDevMode(*stored, &devMode)) {
        *problem = "the printer's DEVMODE cannot be read";
        return false;
    }
    DEVMODEW& d = devMode.publicPart;
    if (o.Has("copies")) {
        uint64_t copies = 0;
        // The upper bound of 9999 also keeps the number well inside the 16-bit dmCopies field.
        if (!ParseNumber(o.Get("copies"), &copies) || copies < 1 || copies > 9999) {
            *problem = "--copies needs a number from 1 to 9999";
            return false;
        }
        d.dmCopies = static_cast<int16_t>(copies);
        // A DEVMODE member counts only if its bit in dmFields is set, so every assignment in this
        // function is paired with its bits.
        d.dmFields |= DM_COPIES;
    }
    // The digits in a name are not always the numbers that are set: DPI600300 gives 600 for both
    // fields, and DPI300260 gives a print quality of 260 with a Y resolution of 300.
    static const struct {
        const char* value;
        int16_t quality, y;
    } kResolutions[] = {
        {"DPI300", 300, 300}, {"DPI600300", 600, 600}, {"DPI1200300", 1200, 1200}, {"DPI300260", 260, 300}};
    // Widths and lengths are in tenths of a millimetre, the unit of the DEVMODE paper fields: CR80
    // with 548 and 860 is 54.8 by 86.0 mm.
    static const struct {
        const char* value;
        int16_t width, length;
    } kSizes[] = {{"CR80", 548, 860},      {"ISOCR80", 540, 856},   {"CR109X54", 548, 1097}, {"CR128X54", 548, 1286},
                  {"CR140X54", 548, 1408}, {"CR165X54", 548, 1659}, {"CR210X54", 548, 2106}, {"CR86X50", 508, 866},
                  {"CR109X50", 508, 1097}, {"CR120X50", 508, 1205}, {"CR128X50", 508, 1286}, {"CR140X50", 508, 1408},
                  {"CR150X50", 508, 1510}};
    // Settings that have no public field are gathered here and applied in one call after the loop,
    // once every option has been read.
    std::vector<std::pair<std::string, std::string>> settings;
    for (const std::string& option : o.All("option")) {
        // The split is at the first equals sign, so the value may contain more of them: "A=b=c" is
        // the name A with the value "b=c". An empty name is refused, an empty value is accepted.
        const size_t equals = option.find('=');
        if (equals == std::string::npos || equals == 0) {
            *problem = "--option needs NAME=VALUE, not \"" + option + "\"";
            return false;
        }
        const std::string name = option.substr(0, equals);
        const std::string value = option.substr(equals + 1);
        // Only Resolution and PaperSize check their value against a table and can clear this. For
        // Orientation every value other than LANDSCAPE_CC90 means portrait, and for Duplex every
        // value other than NONE means horizontal.
        bool known = true;
        if (name == "Orientation") {
            d.dmOrientation = value == "LANDSCAPE_CC90" ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            d.dmFields |= DM_ORIENTATION;
        } else if (name == "Duplex") {
            d.dmDuplex = value == "NONE" ? DMDUP_SIMPLEX : DMDUP_HORIZONTAL;
            d.dmFields |= DM_DUPLEX;
        } else if (name == "Resolution") {
            known = false;
            for (const auto& r : kResolutions) {
                if (value == r.value) {
                    d.dmPrintQuality = r.quality, d.dmYResolution = r.y, known = true;
                    d.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
                }
            }
        } else if (name == "PaperSize") {
            known = false;
            for (const auto& size : kSizes) {
                if (value == size.value) {
                    // The card sizes are passed as a user-defined paper, which means something
                    // only together with its width and length. That is why all three bits are set
                    // at once.
                    d.dmPaperSize = DMPAPER_USER, d.dmPaperWidth = size.width, d.dmPaperLength = size.length;
                    d.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
                    known = true;
                }
            }
        } else {
            settings.emplace_back(name, value);
        }
        if (!known) {
            *problem = "\"" + value + "\" is no value of " + name;
            return false;
        }
    }
    // The private part is touched only when there is something to put in it, so a job that changes
    // public fields alone does not depend on a settings block being there.
    if (!settings.empty() && !SetDevModeSettings(&devMode, settings, problem)) {
        return false;
    }
    *stored = SerializeDevMode(devMode);
    return true;
}

int JobList(const Options& o) {
    if (o.positional.size() != 1) {
        return Usage("job list needs one printer name");
    }
    std::vector<JobRecord> jobs;
    uint32_t error = EnumJobRecords(o.positional[0], &jobs);
    if (error != kErrorSuccess) {
        return Failed("cannot list the jobs of \"" + o.positional[0] + "\"", error);
    }
    std::printf("ID\tPRINTER\tSTATE\tSIZE\tSENT\tUSER\tDOCUMENT\n");
    for (const JobRecord& job : jobs) {
        std::printf("%s\n", JobLine(job).c_str());
    }
    return kExitOk;
}

int JobShowOrDelete(const std::string& action, const Options& o) {
    uint64_t id = 0;
    // The id goes through ParseNumber, so 0x10 names job 16, and the bound keeps the cast to 32
    // bits from selecting a different job.
    if (o.positional.size() != 1 || !ParseNumber(o.positional[0], &id) || id > 0xFFFFFFFFu) {
        return Usage("job " + action + " needs one job id");
    }
    if (action == "delete") {
        uint32_t error = CancelJob(static_cast<uint32_t>(id));
        return error == kErrorSuccess ? kExitOk : Failed("cannot delete job " + o.positional[0], error);
    }
    JobRecord job;
    uint32_t error = GetJobRecord(static_cast<uint32_t>(id), &job);
    if (error != kErrorSuccess) {
        return Failed("cannot read job " + o.positional[0], error);
    }
    // The 64-bit counts are cast to unsigned long long because %llu requires exactly that type,
    // whatever uint64_t is on the platform.
    std::printf("id: %u\nprinter: %s\nstate: %s\ndocument: %s\nmachine: %s\nuser: %s\ntype: %s\nsize: %llu\n"
                "sent: %llu\npages: %u\nerror: %u\nmessage: %s\n",
                job.id, job.printer.c_str(), JobStateName(job.state), job.document.c_str(), job.machine.c_str(),
                job.user.c_str(), job.datatype.c_str(), static_cast<unsigned long long>(job.size),
                static_cast<unsigned long long>(job.bytesPrinted), job.totalPages, job.lastError, job.message.c_str());
    return kExitOk;
}

// The files to submit: the pictures of a page job (turned into the card bitmap, refused here with the reason
// rather than by the job's filter after it was queued), or the RAW job's file. False after saying why.
bool ReadJobFiles(const Options& o, bool page, std::vector<PageImage>* pages) {
    // Index 0 is the printer name, so the files start at 1. Pages are appended in that order;
    // after a failure the vector may already hold earlier files, and the caller submits nothing.
    for (size_t i = 1; i < o.positional.size(); ++i) {
        const std::string& name = o.positional[i];
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kyvspool: cannot read \"%s\"\n", name.c_str());
            return false;
        }
        PageImage image;
        // One sized read of a file; a stream that cannot seek (a pipe) is read to its end.
        in.seekg(0, std::ios::end);
        // tellg gives -1 when the seek before it failed, which is how a pipe is recognised.
        const std::streamoff length = in.tellg();
        if (length >= 0) {
            in.seekg(0, std::ios::beg);
            image.bytes.resize(static_cast<size_t>(length));
            // A file that became shorter since it was measured makes this read fall short and sets
            // the stream's fail state, which the check after the branches turns into an error. An
            // empty file reads zero bytes and passes.
            in.read(reinterpret_cast<char*>(image.bytes.data()), length);
        } else {
            // The failed seek left the stream in its fail state. Without clearing it, the check
            // below would refuse a pipe that had been read in full.
            in.clear();
            image.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            in.clear();
        }
        if (!in) {
            std::fprintf(stderr, "kyvspool: cannot read \"%s\"\n", name.c_str());
            return false;
        }
        // Only page jobs are converted. A RAW job's bytes go to the spooler exactly as they were
        // read.
        if (page) {
            std::vector<uint8_t> bitmap;
            std::string reason;
            if (!ConvertPagePicture(image.bytes, &bitmap, &reason)) {
                std::fprintf(stderr, "kyvspool: \"%s\" cannot be printed as a page: %s\n", name.c_str(),
                             reason.c_str());
                return false;
            }
            image.bytes = std::move(bitmap);
        }
        pages->push_back(std::move(image));
    }
    return true;
}

// A page job's DEVMODE: the pictures are printed as a program prints them without changing the settings,
// with the user's DEVMODE of the printer, else the printer's own (*error when there is none); --copies and
// --option change this job's copy. False, with *problem, for options that cannot be used.
bool PageDevMode(const Options& o, const std::string& printer, std::vector<uint8_t>* devMode, uint32_t* error,
                 std::string* problem) {
    *error = GetUserDevMode(printer, devMode);
    // Any failure to get the user's DEVMODE leads to the printer's, and *error then holds the
    // result of the second attempt only.
    if (*error != kErrorSuccess) {
        *error = GetGlobalDevMode(printer, devMode);
    }
    const bool changed = o.Has("option") || o.Has("copies");
    // There are two separate outcomes: false means an unusable option, while a missing DEVMODE
    // returns true with *error set, so the caller must check both. With neither --option nor
    // --copies the DEVMODE passes through byte for byte, without being parsed and rebuilt.
    return *error != kErrorSuccess || !changed || DocumentOptions(o, devMode, problem);
}

// Waits for the delivery's outcome: 0 printed, 1 error or still undelivered at the end of the wait.
int WaitForOutcome(uint32_t jobId, uint64_t waitMs) {
    // The steady clock is used so that a change of the system time can neither shorten nor stretch
    // the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        JobRecord job;
        uint32_t error = GetJobRecord(jobId, &job);
        // A job whose record can no longer be read counts as a failure, because its outcome cannot
        // be known any more.
        if (error != kErrorSuccess) {
            return Failed("job " + std::to_string(jobId) + " is gone", error);
        }
        if (job.state == JobState::Printed) {
            return kExitOk;
        }
        if (job.state == JobState::Error) {
            std::fprintf(stderr, "kyvspool: job %u failed: %s (%u)\n", jobId, job.message.c_str(), job.lastError);
            return kExitFailed;
        }
        // The deadline is tested after the state, so a wait of 0 still looks at the job once and
        // can return success.
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "kyvspool: job %u is still %s\n", jobId, JobStateName(job.state));
            return kExitFailed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int JobSubmit(const Options& o) {
    const bool page = o.Has("page");
    // A page job needs the printer and one or more pictures, a RAW job exactly the printer and one
    // file. The later accesses to positional[1] and pages[0] rely on this check.
    if (page ? o.positional.size() < 2 : o.positional.size() != 2) {
        return Usage(page ? "job submit --page needs a printer name and at least one picture"
                          : "job submit needs a printer name and a file");
    }
    const std::string& printer = o.positional[0];
    const std::string& file = o.positional[1];
    // A RAW job is submitted without a DEVMODE, so there would be nothing for these options to
    // change. They are refused rather than ignored.
    if (!page && (o.Has("option") || o.Has("copies"))) {
        return Usage("--option and --copies are for page jobs (--page)");
    }
    PrinterRecord printerRecord;
    // Only an unknown name ends the command here, before files are read and pictures converted.
    // Another error from this call is passed over, and the submission itself decides.
    if (GetPrinterRecord(printer, &printerRecord) == kErrorInvalidPrinterName) {
        return NoSuchPrinter(printer);
    }
    std::vector<PageImage> pages;
    if (!ReadJobFiles(o, page, &pages)) {
        return kExitFailed;
    }
    // Without --document the job is named after the file as it was typed; for a page job that is
    // the first picture.
    const std::string document = o.Has("document") ? o.Get("document") : file;
    uint32_t jobId = 0;
    uint32_t error = kErrorSuccess;
    if (page) {
        std::vector<uint8_t> devMode;
        std::string problem;
        // False is a matter of wrong usage and gives exit code 2. A missing DEVMODE comes back
        // through error instead, skips the submission and is reported below with exit code 1.
        if (!PageDevMode(o, printer, &devMode, &error, &problem)) {
            return Usage(problem);
        }
        if (error == kErrorSuccess) {
            error = SubmitPageJob(printer, document, devMode, pages, &jobId);
        }
    } else {
        error = SubmitRawJob(printer, document, pages[0].bytes, &jobId);
    }
    if (error != kErrorSuccess) {
        return Failed("cannot submit \"" + file + "\" to \"" + printer + "\"", error);
    }
    // The id stands alone on standard output, with messages going to standard error, so a script
    // can capture it. The flush makes it visible before the wait begins, even when the output is a
    // pipe.
    std::printf("%u\n", jobId);
    std::fflush(stdout);
    if (!o.Has("wait")) {
        return kExitOk;
    }
    uint64_t waitMs = 0;
    if (!ParseNumber(o.Get("wait"), &waitMs)) {
        return Usage("--wait needs a number of milliseconds");
    }
    return WaitForOutcome(jobId, waitMs);
}

int JobCommand(const std::string& action, const std::vector<std::string>& args) {
    // page is a plain flag and takes no word of its own. In "P --page a.png b.png" the pictures
    // therefore stay positional behind the printer name, wherever the flag is placed.
    Options o = ParseOptions(args, 2, {"document", "wait", "option", "copies"}, {"page"});
    if (!o.error.empty()) {
        return Usage(o.error);
    }
    if (action == "list") {
        return JobList(o);
    }
    if (action == "show" || action == "delete") {
        return JobShowOrDelete(action, o);
    }
    if (action != "submit") {
        return Usage("unknown job action \"" + action + "\"");
    }
    return JobSubmit(o);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is answered before the machine root is prepared, so it works even where that would
    // fail. It goes to standard output with exit code 0, unlike the same text printed by Usage.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    // The commands rely on this check: they read the object and the action without testing and
    // start on their own words at index 2.
    if (args.size() < 2) {
        return Usage();
    }
    std::string reason;
    // Done once, ahead of the dispatch, so no command reaches the spooler's records when the root
    // cannot be used. The failure counts as a failed operation, not as wrong usage.
    if (!PrepareMachineRoot(&reason)) {
        std::fprintf(stderr, "kyvspool: the machine root cannot be used: %s\n", reason.c_str());
        return kExitFailed;
    }
    const std::string& object = args[0];
    const std::string& action = args[1];
    if (object == "printer") {
        return PrinterCommand(action, args);
    }
    if (object == "port") {
        return PortCommand(action, args);
    }
    if (object == "monitor") {
        return MonitorCommand(action, args);
    }
    if (object == "driver") {
        return DriverCommand(action, args);
    }
    if (object == "data") {
        return DataCommand(action, args);
    }
    if (object == "job") {
        return JobCommand(action, args);
    }
    return Usage("unknown object \"" + object + "\"");
}
