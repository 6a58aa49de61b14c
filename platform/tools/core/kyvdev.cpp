// kyvdev: shows and edits the machine's device table from a shell, for administrators, scripts and tests.
//   kyvdev list                     one line per device: instance, hardware id, container id, present,
//                                   configuration flags, device node (tab-separated), then, when it has
//                                   any, its compatible ids ("," between them)
//   kyvdev set INSTANCE [hardware=ID] [container={GUID}] [present=0|1] [flags=N] [node=PATH]
//              [compatible=ID,ID...] adds the device or changes the fields given (compatible= clears them)
//   kyvdev remove INSTANCE
//   kyvdev refresh                  brings the table in step with the device tree (/sys)
//   kyvdev usb-list                 one line per USB interface: path, instance, parent id prefix, service,
//                                   printer-class instance, description, node, LPT status (tab-separated)
//   kyvdev usb-set PATH [instance=ID] [parent=PREFIX] [service=NAME] [print=ID] [desc=TEXT] [node=PATH]
//                  [lpt=N]          adds the interface or changes the fields given (lpt=-1: no status)
//   kyvdev usb-remove PATH
// The spooler printers of the suite's devices:
//   kyvdev driver-add NAME hardware=ID [manufacturer=TEXT] [monitor=NAME] [filter=PROGRAM] [filter-arg=ARG]...
//                                   adds (or replaces) a printer driver for the devices whose hardware id
//                                   (its "&REV_" part left out, or a compatible id) is ID
//   kyvdev driver-remove NAME       removes the driver; refused (1) while a printer uses it
//   kyvdev plug [sys=ROOT]          what a plugged or unplugged USB printer asks for (the udev rule of usblp
//                                   devices runs it): the table brought in step with the device tree (ROOT,
//                                   default /sys), then each present device that a driver matches gets a USB
//                                   port (USB001 ...) and a printer with that driver (bidi), or has its printer
//                                   put back online; the printer of a device that went is put offline
//   kyvdev network-add ADDRESS|LINE|- [name=NAME] [driver=DRIVER]
//                                   a network printer: a TCP port to host[:port], or to the address of a
//                                   printer line of KyvDiscovery ("###> VERSION:...|IP:..."; "-": every such
//                                   line of the standard input), and a printer on it (bidi); DRIVER defaults
//                                   to the one driver that names a hardware id
//   kyvdev network-remove NAME      removes the printer and its port, unless another printer uses the port
// Each printer made or changed is said on a line of its own. Exit code 0, 1 on failure (reason on stderr), 2
// for a wrong command line.
#include "platform/Devices.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::devices;
namespace spl = platform::spooler;

namespace {

// Held apart from kHelp because a wrong command line prints only this part, on standard error,
// while --help prints both on standard output. A new command needs its line here as well as its
// branch in main.
const char* const kUsage = "Usage: kyvdev list\n"
                           "  or:  kyvdev set INSTANCE [hardware=ID] [container={GUID}] [present=0|1] [flags=N] "
                           "[node=PATH] [compatible=ID,ID...]\n"
                           "  or:  kyvdev remove INSTANCE\n"
                           "  or:  kyvdev refresh\n"
                           "  or:  kyvdev usb-list\n"
                           "  or:  kyvdev usb-set PATH [instance=ID] [parent=PREFIX] [service=NAME] [print=ID] "
                           "[desc=TEXT] [node=PATH] [lpt=N]\n"
                           "  or:  kyvdev usb-remove PATH\n"
                           "  or:  kyvdev driver-add NAME hardware=ID [manufacturer=TEXT] [monitor=NAME] "
                           "[filter=PROGRAM] [filter-arg=ARG]...\n"
                           "  or:  kyvdev driver-remove NAME\n"
                           "  or:  kyvdev plug [sys=ROOT]\n"
                           "  or:  kyvdev network-add ADDRESS|LINE|- [name=NAME] [driver=DRIVER]\n"
                           "  or:  kyvdev network-remove NAME\n";

// Begins with an empty line because it is printed directly after kUsage.
const char* const kHelp =
    "\n"
    "Shows and edits the machine's device table, and makes spooler printers of the suite's printers.\n"
    "\n"
    "The device table:\n"
    "  list            one line per device: instance, hardware id, container id, present, configuration\n"
    "                  flags, device node (tab-separated), then its compatible ids, if any\n"
    "  set             adds the device or changes the fields given (compatible= clears its ids)\n"
    "  remove          removes the device\n"
    "  refresh         brings the table in step with the device tree (/sys)\n"
    "  usb-list        one line per USB interface: path, instance, parent id prefix, service,\n"
    "                  printer-class instance, description, node, LPT status (tab-separated)\n"
    "  usb-set         adds the interface or changes the fields given (lpt=-1: no status)\n"
    "  usb-remove      removes the interface\n"
    "\n"
    "The spooler printers of the suite's devices:\n"
    "  driver-add      adds (or replaces) a printer driver for the devices whose hardware id, without its\n"
    "                  \"&REV_\" part, or one of whose compatible ids is ID\n"
    "  driver-remove   removes the driver; refused while a printer uses it\n"
    "  plug            what a USB printer plugged in or out asks for (the package's udev rule runs it): the\n"
    "                  table brought in step with the device tree (ROOT, default /sys); a present device\n"
    "                  that a driver matches gets a USB port (USB001 ...) and a printer with that driver,\n"
    "                  supervised by the centre service, or has its printer put back online; the printer\n"
    "                  of a device that was unplugged is put offline, and keeps its name and settings\n"
    "  network-add     a network printer: a TCP port to ADDRESS (host[:port]), or to the address of a\n"
    "                  printer line of KyvDiscovery (\"###> VERSION:...|IP:...\"; \"-\": every such line\n"
    "                  of the standard input), and a printer on it, supervised by the centre service;\n"
    "                  NAME defaults to the product name and serial number of the line, else to the\n"
    "                  driver's name; DRIVER to the one driver that names a hardware id (the suite's)\n"
    "  network-remove  removes the printer and its TCP port, unless another printer uses the port\n"
    "\n"
    "Each printer made or changed is said on a line of its own. Only administrators change the table or\n"
    "the spooler.\n"
    "\n"
    "Exit status: 0 done, 1 the operation failed (the reason on standard error), 2 a wrong command line.\n";

// Returns the exit code for a wrong command line, so a caller can print the usage and leave with a
// single return.
int Usage() {
    std::cerr << kUsage;
    return 2;
}

// Returns exit code 1. Single operations return it straight away; Plug stores it in its result
// instead and carries on with the next printer or device.
int Fail(const std::string& what, uint32_t error) {
    std::cerr << "kyvdev: " << what << ": " << ErrorText(error) << " (" << error << ")\n";
    return 1;
}

// Reads a 32-bit number in C notation: 16, 0x10 and 020 all give 16. The value is written only on
// success, so a refused text leaves the caller's field as it was.
bool ParseFlags(const std::string& text, uint32_t* value) {
    // strtoull accepts a minus sign and wraps the number, so -18446744073709551615 would come back
    // as 1. Empty text would give 0 without an error.
    if (text.empty() || text[0] == '-') {
        return false;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would be
    // taken for one of this call.
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    // The end pointer must have reached the terminator, which refuses "12x"; 4294967295 is the
    // largest value accepted.
    if (errno != 0 || end == nullptr || *end != '\0' || parsed > 0xFFFFFFFFull) {
        return false;
    }
    *value = static_cast<uint32_t>(parsed);
    return true;
}

// Loads the stored device, changes the fields named on the command line and writes the whole
// record back, so fields that are not named keep their values. A wrong argument returns before the
// write, and then nothing is stored, not even the fields before it.
int Set(int argc, char** argv) {
    DeviceRecord device;
    device.instanceId = argv[2];
    uint32_t error = GetDevice(device.instanceId, &device);
    // Not found is no failure here: the device is then added under the given instance id.
    if (error != kErrorSuccess && error != kErrorFileNotFound) {
        return Fail("cannot read the device table", error);
    }
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only the first "=" separates, so a value may contain more of them: node=a=b sets the
        // node to a=b.
        const size_t equals = arg.find('=');
        const std::string field = arg.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
        if (equals == std::string::npos) {
            return Usage();
        } else if (field == "hardware") {
            device.hardwareId = value;
        } else if (field == "container") {
            device.containerId = value;
        } else if (field == "node") {
            device.deviceNode = value;
        } else if (field == "compatible") {
            // The list given replaces the stored one; with an empty value the loop below does not
            // run and the list stays empty.
            device.compatibleIds.clear();
            // Splits at commas. For "A,B" the position goes 0, 2, 4 and stops, as 4 is past the
            // length of 3; min() turns a missing comma into the end of the text.
            for (size_t at = 0; !value.empty() && at <= value.size();) {
                const size_t comma = std::min(value.find(',', at), value.size());
                device.compatibleIds.push_back(value.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (field == "present" && (value == "0" || value == "1")) {
            device.present = value == "1";
        } else if (field != "flags" || !ParseFlags(value, &device.configFlags)) {
            // Reached by an unknown field, by present with a value other than 0 or 1, and by flags
            // that do not parse. For good flags the condition itself does the work: ParseFlags has
            // stored the number and this branch is skipped.
            return Usage();
        }
    }
    error = SetDevice(device);
    return error == kErrorSuccess ? 0 : Fail("cannot set the device \"" + device.instanceId + "\"", error);
}

// Works like Set, but on an interface record found by its path: load, change the named fields,
// write back, with no write after a wrong argument.
int SetUsb(int argc, char** argv) {
    UsbInterfaceRecord usb;
    usb.interfacePath = argv[2];
    uint32_t error = FindUsbInterface(usb.interfacePath, &usb);
    if (error != kErrorSuccess && error != kErrorFileNotFound) {
        return Fail("cannot read the device table", error);
    }
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t equals = arg.find('=');
        if (equals == std::string::npos) {
            return Usage();
        }
        const std::string field = arg.substr(0, equals);
        const std::string value = arg.substr(equals + 1);
        if (field == "instance") {
            usb.instanceId = value;
        } else if (field == "parent") {
            usb.parentIdPrefix = value;
        } else if (field == "service") {
            usb.service = value;
        } else if (field == "print") {
            usb.printInstance = value;
        } else if (field == "desc") {
            usb.description = value;
        } else if (field == "node") {
            usb.deviceNode = value;
        } else if (field == "lpt" && value == "-1") {
            // Needs a branch of its own because ParseFlags refuses a minus sign.
            usb.lptStatus = -1;
        } else {
            uint32_t status = 0;
            // The last branch also catches unknown fields: the name is tested first, and only an
            // lpt value goes on to be parsed. The status must fit in 0 to 255, so it cannot be
            // confused with the -1 for no status.
            if (field != "lpt" || !ParseFlags(value, &status) || status > 255) {
                return Usage();
            }
            usb.lptStatus = static_cast<int>(status);
        }
    }
    error = SetUsbInterface(usb);
    return error == kErrorSuccess ? 0 : Fail("cannot set the USB interface \"" + usb.interfacePath + "\"", error);
}

// ---- The spooler printers of the suite's devices ----

// "field=value" arguments from argv[first] on; false for one without "=" or a field not in allowed.
bool ParseFields(int argc, char** argv, int first, const std::vector<std::string>& allowed,
                 std::vector<std::pair<std::string, std::string>>* fields) {
    // After a false return the list may already hold the arguments before the wrong one; the
    // callers answer with the usage text and do not read it.
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t equals = arg.find('=');
        if (equals == std::string::npos) {
            return false;
        }
        const std::string field = arg.substr(0, equals);
        if (std::find(allowed.begin(), allowed.end(), field) == allowed.end()) {
            return false;
        }
        // A repeated field is kept each time, in command-line order. AddDriver relies on this to
        // collect several filter-arg values.
        fields->emplace_back(field, arg.substr(equals + 1));
    }
    return true;
}

// Gives the first value of a field. A missing field and an empty one look the same to the caller,
// so "name=" works as if no name had been given.
std::string FieldOf(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& name) {
    for (const auto& field : fields) {
        if (field.first == name) {
            return field.second;
        }
    }
    return std::string();
}

int AddDriver(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> fields;
    // The hardware id is required because DriverFor skips drivers without one, and NetworkDriver
    // does not choose them by default.
    if (!ParseFields(argc, argv, 3, {"hardware", "manufacturer", "monitor", "filter", "filter-arg"}, &fields) ||
        FieldOf(fields, "hardware").empty()) {
        return Usage();
    }
    spl::DriverRecord driver;
    driver.name = argv[2];
    for (const auto& field : fields) {
        if (field.first == "hardware") {
            driver.hardwareId = field.second;
        } else if (field.first == "manufacturer") {
            driver.manufacturer = field.second;
        } else if (field.first == "monitor") {
            driver.monitorName = field.second;
        } else if (field.first == "filter") {
            driver.filter = field.second;
        } else {
            // Only filter-arg is left here, since ParseFields has refused names outside its list.
            // A field added to that list needs its own branch above, or its value would end up
            // among the filter arguments.
            driver.filterArguments.push_back(field.second);
        }
    }
    const uint32_t error = spl::AddDriverRecord(driver, true);
    return error == kErrorSuccess ? 0 : Fail("cannot add the driver \"" + driver.name + "\"", error);
}

// Looks for printers that use the driver before deleting it. When the printers cannot be read the
// driver stays too, because its use cannot be ruled out.
int RemoveDriver(const std::string& name) {
    std::vector<spl::PrinterRecord> printers;
    uint32_t error = spl::EnumPrinterRecords(&printers);
    if (error != kErrorSuccess) {
        return Fail("cannot read the printers", error);
    }
    std::string users;
    for (const spl::PrinterRecord& printer : printers) {
        if (EqualsNoCase(printer.driver, name)) {
            // Builds a quoted list for the message: printers A and B become "A", "B".
            users += (users.empty() ? "\"" : ", \"") + printer.name + "\"";
        }
    }
    if (!users.empty()) {
        std::cerr << "kyvdev: the driver \"" << name << "\" stays: the printers " << users
                  << " use it (kyvdev network-remove or kyvspool printer remove takes them away)\n";
        return 1;
    }
    error = spl::DeleteDriverRecord(name);
    return error == kErrorSuccess ? 0 : Fail("cannot remove the driver \"" + name + "\"", error);
}

// A device id without its "&REV_xxxx" part: the id a driver names for every release of a model.
std::string WithoutRevision(const std::string& id) {
    std::string upper = id;
    // The upper-case copy serves only the search. It has the same length as the id, so a position
    // found in it is valid in the original, whose case is kept: "Abc&rev_0100" gives "Abc". The
    // cast is needed because toupper is undefined for negative char values.
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const size_t at = upper.find("&REV_");
    return at == std::string::npos ? id : id.substr(0, at);
}

// The driver that matches the device: its hardware id is the device's (with or without the release) or one
// of its compatible ids; the first such driver by name. Null when none does.
const spl::DriverRecord* DriverFor(const DeviceRecord& device, const std::vector<spl::DriverRecord>& drivers) {
    // The order of the drivers decides, not the quality of the match: an earlier driver that fits
    // a compatible id wins over a later one that names the exact hardware id. The pointer returned
    // points into the caller's vector and is valid only while that vector is unchanged.
    for (const spl::DriverRecord& driver : drivers) {
        // Without this test a driver with no hardware id would match a device that has none
        // either.
        if (driver.hardwareId.empty()) {
            continue;
        }
        bool matches = EqualsNoCase(driver.hardwareId, device.hardwareId) ||
                       EqualsNoCase(driver.hardwareId, WithoutRevision(device.hardwareId));
        for (const std::string& compatible : device.compatibleIds) {
            matches = matches || EqualsNoCase(driver.hardwareId, compatible);
        }
        if (matches) {
            return &driver;
        }
    }
    return nullptr;
}

// Finds a port by monitor and address together, since the same address under another monitor is a
// different port. The pointer points into the vector, so adding to the vector makes it invalid.
const spl::PortRecord* PortTo(const std::vector<spl::PortRecord>& ports, const std::string& monitor,
                              const std::string& address) {
    for (const spl::PortRecord& port : ports) {
        if (EqualsNoCase(port.monitor, monitor) && EqualsNoCase(port.address, address)) {
            return &port;
        }
    }
    return nullptr;
}

// Compares names across all monitors, without regard to case, so a new port cannot take the name
// of a port of another kind.
bool PortNameTaken(const std::vector<spl::PortRecord>& ports, const std::string& name) {
    for (const spl::PortRecord& port : ports) {
        if (EqualsNoCase(port.name, name)) {
            return true;
        }
    }
    return false;
}

// A printer name not taken yet: the wanted one, else "NAME (Copy N)" with the lowest N free.
std::string FreePrinterName(const std::string& wanted) {
    spl::PrinterRecord ignored;
    // This error is how the spooler says that no printer has the name, which makes the name free
    // to use.
    if (spl::GetPrinterRecord(wanted, &ignored) == kErrorInvalidPrinterName) {
        return wanted;
    }
    // With "Card" and "Card (Copy 1)" present, the second round returns "Card (Copy 2)".
    for (int copy = 1;; ++copy) {
        const std::string name = wanted + " (Copy " + std::to_string(copy) + ")";
        if (spl::GetPrinterRecord(name, &ignored) == kErrorInvalidPrinterName) {
            return name;
        }
    }
}

// The printers on the port, in the order they were added.
std::vector<spl::PrinterRecord> PrintersOn(const std::vector<spl::PrinterRecord>& printers, const std::string& port) {
    // Holds copies of the records, so the result does not depend on the vector it was picked from.
    std::vector<spl::PrinterRecord> on;
    for (const spl::PrinterRecord& printer : printers) {
        if (EqualsNoCase(printer.port, port)) {
            on.push_back(printer);
        }
    }
    return on;
}

// A new printer with the driver on the port, supervised (bidi): the centre service takes it.
uint32_t AddPrinterOn(const std::string& wanted, const std::string& driver, const std::string& port,
                      const std::string& comment, std::string* name) {
    // The name that was free may differ from the wanted one, so it is handed back through name for
    // the message. It is set before the printer is added and so is filled in even when the adding
    // fails.
    spl::PrinterRecord printer;
    printer.name = FreePrinterName(wanted);
    printer.driver = driver;
    printer.port = port;
    printer.comment = comment;
    // Combined with the attributes a new record starts with, so that those are kept.
    printer.attributes |= spl::kAttributeEnableBidi;
    *name = printer.name;
    return spl::AddPrinterRecord(printer);
}

// Brings the spooler in line with the devices in three steps: refresh the device table, read the
// devices, drivers, ports and printers, then go through the devices one by one. A device that
// fails is reported and the loop goes on, and the failure stays in the exit code. A second run
// with nothing changed finds its ports and printers in place and adds none.
int Plug(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> fields;
    if (!ParseFields(argc, argv, 2, {"sys"}, &fields)) {
        return Usage();
    }
    // At most one field can be present, because main passes on no more than three arguments and
    // only sys is allowed.
    const std::string sysRoot = fields.empty() ? std::string("/sys") : fields.front().second;
    // Has to come before the reading below, which takes the present flags from the table this call
    // updates.
    uint32_t error = RefreshFromDeviceTree(sysRoot);
    if (error != kErrorSuccess) {
        return Fail("cannot refresh the device table", error);
    }
    std::vector<DeviceRecord> devices;
    std::vector<spl::DriverRecord> drivers;
    std::vector<spl::PortRecord> ports;
    std::vector<spl::PrinterRecord> printers;
    // The chain stops at the first call that fails, so error holds the code of that call for the
    // message.
    if ((error = EnumDevices(&devices)) != kErrorSuccess ||
        (error = spl::EnumDriverRecords(&drivers)) != kErrorSuccess ||
        (error = spl::EnumPortRecords(&ports)) != kErrorSuccess ||
        (error = spl::EnumPrinterRecords(&printers)) != kErrorSuccess) {
        return Fail("cannot read the device table or the spooler", error);
    }
    int result = 0;
    for (const DeviceRecord& device : devices) {
        // The instance id of a device is the address of its USB port; this is the link from a
        // device to its printers. The pointer is looked up anew for each device because the
        // push_back further down may move the vector's elements.
        const spl::PortRecord* port = PortTo(ports, spl::kMonitorUsb, device.instanceId);
        if (!device.present) {
            // Unplugged: its printers stay, offline, until it comes back.
            for (const spl::PrinterRecord& printer :
                 port != nullptr ? PrintersOn(printers, port->name) : std::vector<spl::PrinterRecord>()) {
                // Printers that are offline already are skipped, so repeated runs neither change
                // them again nor print a line for them.
                if ((printer.attributes & spl::kAttributeWorkOffline) == 0) {
                    // The second argument holds the attributes to set and the third those to
                    // clear; the call that puts a printer back online has them the other way
                    // round.
                    error = spl::ChangePrinterAttributes(printer.name, spl::kAttributeWorkOffline, 0);
                    if (error != kErrorSuccess) {
                        result = Fail("cannot put the printer \"" + printer.name + "\" offline", error);
                    } else {
                        std::cout << "printer \"" << printer.name << "\" on " << port->name << ": offline\n";
                    }
                }
            }
            // Also leaves alone an absent device that never had a port: it gets neither a port nor
            // a printer.
            continue;
        }
        const spl::DriverRecord* driver = DriverFor(device, drivers);
        if (driver == nullptr) {
            continue; // not a printer of the suite's drivers
        }
        std::string portName;
        if (port != nullptr) {
            portName = port->name;
        } else {
            // The empty name lets the loop start, and it runs until a name is free: with USB001
            // and USB002 taken it stops at USB003. The three digits are a minimum, so USB1000
            // follows USB999.
            for (int number = 1; portName.empty() || PortNameTaken(ports, portName); ++number) {
                // Large enough for any int: "USB", ten digits and the terminator take 14 bytes.
                char text[16];
                std::snprintf(text, sizeof text, "USB%03d", number);
                portName = text;
            }
            spl::PortRecord added;
            added.name = portName;
            added.monitor = spl::kMonitorUsb;
            added.address = device.instanceId;
            added.description = "Virtual printer port for USB";
            error = spl::AddPortRecord(added);
            if (error != kErrorSuccess) {
                result = Fail("cannot add the port " + portName + " of \"" + device.instanceId + "\"", error);
                continue;
            }
            // Keeps the list current, so the next new device in this run does not pick the same
            // port name.
            ports.push_back(added);
        }
        const std::vector<spl::PrinterRecord> on = PrintersOn(printers, portName);
        // Decided by the printers and not by whether the port is new: a known port whose printer
        // was removed gets a new printer here.
        if (on.empty()) {
            std::string name;
            // The driver's name is the wanted printer name, so a second device with the same
            // driver gets "NAME (Copy 1)".
            error = AddPrinterOn(driver->name, driver->name, portName, std::string(), &name);
            if (error != kErrorSuccess) {
                result = Fail("cannot add a printer on " + portName, error);
            } else {
                std::cout << "printer \"" << name << "\" on " << portName << " (" << device.instanceId
                          << "): added with the driver \"" << driver->name << "\"\n";
            }
        }
        // Nothing to do for a printer added just now, as the list was taken before it existed.
        for (const spl::PrinterRecord& printer : on) {
            if ((printer.attributes & spl::kAttributeWorkOffline) != 0) {
                error = spl::ChangePrinterAttributes(printer.name, 0, spl::kAttributeWorkOffline);
                if (error != kErrorSuccess) {
                    result = Fail("cannot put the printer \"" + printer.name + "\" online", error);
                } else {
                    std::cout << "printer \"" << printer.name << "\" on " << portName << ": online\n";
                }
            }
        }
    }
    // Stays 1 once any step has failed; later successes do not reset it.
    return result;
}

// What a network printer is added from: an address "host[:port]", or a discovery printer line.
struct NetworkPrinter {
    // Kept as given, with the port number if there is one, and used unchanged as the address of
    // the TCP port.
    std::string address;
    std::string name; // from a printer line: its product name and serial number
};

// The value of "|KEY:" (or "###> KEY:") in a printer line, empty when missing.
std::string LineField(const std::string& line, const std::string& key) {
    // A hit counts only at the start of the line or after "|" or a space, so looking for PN does
    // not stop at "XPN:"; the search then goes on one character further.
    for (size_t at = line.find(key + ":"); at != std::string::npos; at = line.find(key + ":", at + 1)) {
        if (at == 0 || line[at - 1] == '|' || line[at - 1] == ' ') {
            const size_t start = at + key.size() + 1;
            // For "###> VERSION:1|IP:host1|PN:Card" and the key IP this gives "host1". For the
            // last field find returns npos, and substr cuts the resulting huge length at the end
            // of the line.
            return line.substr(start, line.find('|', start) - start);
        }
    }
    return std::string();
}

// Checks the form only, not whether the host exists. Letters, digits and . - : _ are allowed,
// which covers host:port and colon-separated addresses and keeps out spaces, "|" and quotes.
bool IsAddress(const std::string& text) {
    if (text.empty() || text.size() > 255) {
        return false;
    }
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '_') {
            return false;
        }
    }
    return true;
}

// Tells a discovery line from a plain address by its prefix. A line without an IP field leaves the
// address empty, which IsAddress refuses, so both kinds fail in the same way.
bool ParseNetworkPrinter(const std::string& text, NetworkPrinter* printer) {
    if (text.compare(0, 5, "###> ") == 0) {
        printer->address = LineField(text, "IP");
        const std::string product = LineField(text, "PN"), serial = LineField(text, "SN");
        // Product "Card" and serial "42" give "Card 42", and a product alone gives "Card". A
        // serial alone gives no name, and the driver's name is used later instead.
        printer->name = product.empty() ? std::string() : serial.empty() ? product : product + " " + serial;
    } else {
        printer->address = text;
    }
    return IsAddress(printer->address);
}

// The driver named, else the one driver of the spooler that names a hardware id (the suite's).
uint32_t NetworkDriver(const std::string& named, std::string* driver, std::string* problem) {
    std::vector<spl::DriverRecord> drivers;
    const uint32_t error = spl::EnumDriverRecords(&drivers);
    if (error != kErrorSuccess) {
        *problem = "cannot read the drivers";
        return error;
    }
    std::vector<std::string> candidates;
    for (const spl::DriverRecord& record : drivers) {
        // Without a name the drivers that have a hardware id are candidates; with one only the
        // name counts, so a driver without a hardware id can be chosen by naming it.
        if (named.empty() ? !record.hardwareId.empty() : EqualsNoCase(record.name, named)) {
            // The stored spelling is kept, so the printer gets the driver's name as the spooler
            // has it and not as it was typed.
            candidates.push_back(record.name);
        }
    }
    // Anything but exactly one candidate is refused, and the message tells the cases apart: none
    // installed, several to choose from, or no driver of that name.
    if (candidates.size() != 1) {
        *problem = named.empty() ? (candidates.empty() ? "no driver of the suite is installed"
                                                       : "several drivers of the suite are installed: name one")
                                 : "no driver \"" + named + "\"";
        return kErrorUnknownPrinterDriver;
    }
    *driver = candidates.front();
    return kErrorSuccess;
}

// Finds or makes the TCP port, then puts a printer on it. Errors are printed here already; the
// code returned only tells NetworkAdd whether it has to fail.
uint32_t AddNetworkPrinter(const NetworkPrinter& wanted, const std::string& name, const std::string& driver) {
    // Read afresh on each call, so two lines with the same address in one run end with one
    // printer: the second call finds the port and printer of the first.
    std::vector<spl::PortRecord> ports;
    std::vector<spl::PrinterRecord> printers;
    uint32_t error = spl::EnumPortRecords(&ports);
    if (error == kErrorSuccess) {
        error = spl::EnumPrinterRecords(&printers);
    }
    if (error != kErrorSuccess) {
        Fail("cannot read the spooler", error);
        return error;
    }
    const spl::PortRecord* port = PortTo(ports, spl::kMonitorTcp, wanted.address);
    std::string portName;
    if (port != nullptr) {
        portName = port->name;
        const std::vector<spl::PrinterRecord> on = PrintersOn(printers, portName);
        // An address that already has a printer counts as done, so adding it again succeeds and
        // changes nothing, even with another name or driver.
        if (!on.empty()) {
            std::cout << "printer \"" << on.front().name << "\" on " << portName << " (" << wanted.address
                      << "): there already\n";
            return kErrorSuccess;
        }
    } else {
        // "IP_host", as the designed platform names its TCP ports; "IP_host_port" for another port than 9100.
        std::string base = "IP_" + wanted.address;
        const size_t colon = base.rfind(':');
        // Equal positions from both ends mean a single colon, the one before a port number:
        // "host1:9101" becomes "IP_host1_9101". An address with several colons keeps them.
        if (colon != std::string::npos && base.find(':') == colon) {
            base[colon] = '_';
        }
        portName = base;
        // A number is added only when the name is taken, and to the base each time: IP_host1, then
        // IP_host1_2, then IP_host1_3.
        for (int number = 2; PortNameTaken(ports, portName); ++number) {
            portName = base + "_" + std::to_string(number);
        }
        spl::PortRecord added;
        added.name = portName;
        added.monitor = spl::kMonitorTcp;
        added.address = wanted.address;
        added.description = "Standard TCP/IP Port";
        if ((error = spl::AddPortRecord(added)) != kErrorSuccess) {
            Fail("cannot add the port " + portName, error);
            return error;
        }
    }
    std::string made;
    // The name on the command line comes first, then the one from the printer line, then the
    // driver's.
    error = AddPrinterOn(name.empty() ? (wanted.name.empty() ? driver : wanted.name) : name, driver, portName,
                         std::string(), &made);
    if (error != kErrorSuccess) {
        // Takes back only a port made by this call, so a failed printer leaves no unused port
        // behind; a port that was there before stays.
        if (port == nullptr) {
            spl::DeletePortRecord(portName);
        }
        Fail("cannot add a printer on " + portName, error);
        return error;
    }
    std::cout << "printer \"" << made << "\" on " << portName << " (" << wanted.address << "): added with the driver \""
              << driver << "\"\n";
    return kErrorSuccess;
}

// Collects the addresses or printer lines, settles on the driver, then adds the printers one by
// one. A failure with one of them does not stop the others.
int NetworkAdd(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> fields;
    if (!ParseFields(argc, argv, 3, {"name", "driver"}, &fields)) {
        return Usage();
    }
    std::vector<std::string> texts;
    if (std::string(argv[2]) == "-") {
        for (std::string line; std::getline(std::cin, line);) {
            // Other lines of the input are ignored, so the full output of the discovery can be
            // piped in.
            if (line.compare(0, 5, "###> ") == 0) {
                texts.push_back(line);
            }
        }
        if (texts.empty()) {
            std::cerr << "kyvdev: no printer line (\"###> ...\") on the standard input: discovery found nothing\n";
            return 1;
        }
    } else {
        texts.push_back(argv[2]);
    }
    std::string driver, problem;
    // Chosen once and before anything is added, so a missing or ambiguous driver leaves the
    // spooler unchanged.
    uint32_t error = NetworkDriver(FieldOf(fields, "driver"), &driver, &problem);
    if (error != kErrorSuccess) {
        return Fail(problem, error);
    }
    const std::string name = FieldOf(fields, "name");
    // One name cannot serve several printers, so this is refused instead of ending in "(Copy N)"
    // names.
    if (!name.empty() && texts.size() > 1) {
        return Usage();
    }
    int result = 0;
    for (const std::string& text : texts) {
        NetworkPrinter printer;
        if (!ParseNetworkPrinter(text, &printer)) {
            std::cerr << "kyvdev: \"" << text << "\" is neither host[:port] nor a printer line with an address\n";
            // A single wrong address is a wrong command line and gives 2; among several lines it
            // is one failure of many and gives 1.
            result = texts.size() > 1 ? 1 : 2;
            continue;
        }
        if (AddNetworkPrinter(printer, name, driver) != kErrorSuccess) {
            result = 1;
        }
    }
    return result;
}

// Deletes the printer first and then reads the printers again, so the check for other users of the
// port no longer counts the one removed.
int NetworkRemove(const std::string& name) {
    spl::PrinterRecord printer;
    uint32_t error = spl::GetPrinterRecord(name, &printer);
    if (error != kErrorSuccess) {
        return Fail("no printer \"" + name + "\"", error);
    }
    if ((error = spl::DeletePrinterRecord(printer.name)) != kErrorSuccess) {
        return Fail("cannot remove the printer \"" + printer.name + "\"", error);
    }
    std::cout << "printer \"" << printer.name << "\": removed\n";
    std::vector<spl::PrinterRecord> printers;
    // Only a TCP port that no printer uses is deleted; a USB port stays, and Plug can put a
    // printer on it again. The command has done its work once the printer is gone, so trouble with
    // the port does not change the exit code.
    if (spl::EnumPrinterRecords(&printers) == kErrorSuccess && PrintersOn(printers, printer.port).empty()) {
        spl::PortRecord port;
        if (spl::GetPortRecord(printer.port, &port) == kErrorSuccess && EqualsNoCase(port.monitor, spl::kMonitorTcp) &&
            spl::DeletePortRecord(port.name) == kErrorSuccess) {
            std::cout << "port " << port.name << ": removed\n";
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Empty when no argument is given, which matches no command and ends in the usage text.
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 2 && (command == "--help" || command == "-h")) {
        std::cout << kUsage << kHelp;
        return 0;
    }
    // The commands are told apart by name and number of arguments together, so a known command
    // with a wrong count falls through to the usage text at the end.
    if (command == "list" && argc == 2) {
        std::vector<DeviceRecord> all;
        const uint32_t error = EnumDevices(&all);
        if (error != kErrorSuccess) {
            return Fail("cannot read the device table", error);
        }
        for (const DeviceRecord& d : all) {
            char flags[16];
            // Printed in a form that "set flags=" reads back, since ParseFlags understands the 0x
            // prefix.
            std::snprintf(flags, sizeof flags, "0x%x", d.configFlags);
            std::cout << d.instanceId << '\t' << d.hardwareId << '\t' << d.containerId << '\t' << (d.present ? 1 : 0)
                      << '\t' << flags << '\t' << d.deviceNode;
            for (size_t i = 0; i < d.compatibleIds.size(); ++i) {
                // A tab before the first id and commas between the rest; a device without
                // compatible ids ends after its sixth column, without a trailing tab.
                std::cout << (i > 0 ? "," : "\t") << d.compatibleIds[i];
            }
            std::cout << '\n';
        }
        return 0;
    }
    if (command == "set" && argc >= 3) {
        return Set(argc, argv);
    }
    if (command == "remove" && argc == 3) {
        const uint32_t error = RemoveDevice(argv[2]);
        return error == kErrorSuccess ? 0 : Fail(std::string("cannot remove the device \"") + argv[2] + "\"", error);
    }
    if (command == "refresh" && argc == 2) {
        // Updates only the device table, from the default tree; ports and printers follow only
        // when plug is run.
        const uint32_t error = RefreshFromDeviceTree();
        return error == kErrorSuccess ? 0 : Fail("cannot refresh the device table", error);
    }
    if (command == "usb-list" && argc == 2) {
        std::vector<UsbInterfaceRecord> all;
        const uint32_t error = EnumUsbInterfaces(&all);
        if (error != kErrorSuccess) {
            return Fail("cannot read the device table", error);
        }
        for (const UsbInterfaceRecord& u : all) {
            // Empty fields still get their tab, so a column keeps its position for a script that
            // splits the line.
            std::cout << u.interfacePath << '\t' << u.instanceId << '\t' << u.parentIdPrefix << '\t' << u.service
                      << '\t' << u.printInstance << '\t' << u.description << '\t' << u.deviceNode << '\t' << u.lptStatus
                      << '\n';
        }
        return 0;
    }
    if (command == "usb-set" && argc >= 3) {
        return SetUsb(argc, argv);
    }
    if (command == "driver-add" && argc >= 3) {
        return AddDriver(argc, argv);
    }
    if (command == "driver-remove" && argc == 3) {
        return RemoveDriver(argv[2]);
    }
    if (command == "plug" && argc <= 3) {
        return Plug(argc, argv);
    }
    if (command == "network-add" && argc >= 3) {
        return NetworkAdd(argc, argv);
    }
    if (command == "network-remove" && argc == 3) {
        return NetworkRemove(argv[2]);
    }
    if (command == "usb-remove" && argc == 3) {
        const uint32_t error = RemoveUsbInterface(argv[2]);
        return error == kErrorSuccess ? 0
                                      : Fail(std::string("cannot remove the USB interface \"") + argv[2] + "\"", error);
    }
    // Reached by unknown commands and by known ones with the wrong number of arguments.
    return Usage();
}
