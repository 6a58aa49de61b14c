#pragma once
// What the setting tests share: a card printer in the spooler of the test's machine root (driver
// kSettingDriver, a file port, work-offline so nothing is delivered) and a model folder of the settings library
// for it, with four driver settings read and written through the printer's "QLSettings" list:
//   IContrast   RANGE:0,20  default 10
//   IComment    TEXT        default ""
//   GDuplexType LIST:0,1,2  default 0
//   IDisabled   LIST:A,B    disabled
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <fstream>
#include <string>
#include <utility>
#include <sys/stat.h>

namespace settingtest {

constexpr const char* kSettingPrinter = "Setting Card Printer";
constexpr const char* kSettingDriver = "Kyvern Setting Test Driver";
constexpr const char* kSettingModel = "SettingTestModel";

// One setting entry of "settings.xml"; KEY, VALUE, VALUES and ENABLED stand for the arguments.
inline std::string SettingXml(const std::string& key, const std::string& value, const std::string& values,
                              bool enabled = true) {
    std::string entry = R"(		<item type="Pair" version="1.0">
			<key type="String" version="1.0">KEY</key>
			<value type="SettingData" version="1.0">
				<value type="String" version="1.0">VALUE</value>
				<bound type="String" version="1.0">true</bound>
				<type type="SettingType" version="1.0">
					<compatibility type="String" version="1.0">DRV</compatibility>
					<values type="String" version="1.0">VALUES</values>
					<enable type="String" version="1.0">ENABLED</enable>
				</type>
			</value>
		</item>
)";
    // VALUES before VALUE: the one name holds the other.
    for (const auto& field : {std::make_pair(std::string("KEY"), key), std::make_pair(std::string("VALUES"), values),
                              std::make_pair(std::string("VALUE"), value),
                              std::make_pair(std::string("ENABLED"), std::string(enabled ? "true" : "false"))}) {
        const size_t at = entry.find(field.first + "<");
        entry.replace(at, field.first.size(), field.second);
    }
    return entry;
}

// Writes modelsFolder/kSettingModel/{settings.xml,formats.xml}; false when a file cannot be written.
inline bool WriteSettingModel(const std::string& modelsFolder) {
    const std::string folder = modelsFolder + "/" + kSettingModel;
    ::mkdir(modelsFolder.c_str(), 0770);
    ::mkdir(folder.c_str(), 0770);
    std::ofstream settings(folder + "/settings.xml");
    settings << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data>\n\t<SettingsMap type=\"List\" version=\"1.0\">\n"
             << SettingXml("GDuplexType", "0", "LIST:0,1,2") << SettingXml("IComment", "", "TEXT")
             << SettingXml("IContrast", "10", "RANGE:0,20") << SettingXml("IDisabled", "A", "LIST:A,B", false)
             << "\t</SettingsMap>\n</Data>\n";
    std::ofstream formats(folder + "/formats.xml");
    formats << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data>\n";
    for (const char* list : {"ValDrvW1", "FmtDrvW", "ValDrvW2", "ValDrv1R", "FmtDrvR", "ValDrv2R"}) {
        formats << "\t<" << list << " type=\"List\" version=\"1.0\"/>\n";
    }
    formats << "</Data>\n";
    return settings.good() && formats.good();
}

// Adds the printer, its port and its driver to the current machine root's spooler; false on failure.
inline bool AddSettingPrinter(const std::string& rootFolder, const std::string& printer = kSettingPrinter,
                              const std::string& driver = kSettingDriver) {
    namespace spooler = platform::spooler;
    spooler::DriverRecord driverRecord;
    driverRecord.name = driver;
    driverRecord.manufacturer = "Kyvern";
    spooler::PortRecord port{printer + "FILE:", spooler::kMonitorLocal, rootFolder + "/" + printer + ".prn", ""};
    spooler::PrinterRecord record;
    record.name = printer;
    record.driver = driver;
    record.port = port.name;
    record.attributes |= spooler::kAttributeWorkOffline;
    const uint32_t driverAdded = spooler::AddDriverRecord(driverRecord, true);
    return driverAdded == platform::kErrorSuccess && spooler::AddPortRecord(port) == platform::kErrorSuccess &&
           spooler::AddPrinterRecord(record) == platform::kErrorSuccess;
}

} // namespace settingtest
