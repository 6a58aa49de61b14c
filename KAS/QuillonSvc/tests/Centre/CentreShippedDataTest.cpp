// The centre service with the data it ships beside its program, as the run script starts it: the settings
// file with its connectors description, the suite's one model folder (settings and ribbon list, the same the
// properties dialog reads) and the message file. A ribbon change on the printer brings the driver's ribbon
// setting in line through the settings library, every ribbon of the model's list included; the driver's
// duplex in the DEVMODE follows the printer's flip-over module; and an alert of a job is written to the
// print log with its text.
#include "LineChild.h"
#include "NotificationClient.h"

#include "AppParam/AppParamManager.h"
#include "Setting/KyvSettingLibrary.h"
#include "Utility/DataMap.h"
#include "Utility/TextUtility.h"
#include "process_support/CentreProcess.h"
#include "TempMachineRoot.h"
#include "TestSupport.h"

#include "FactoryRibbonItemListManager.h"
#include "platform/Path.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace spl = platform::spooler;
using quillontest::WaitUntil;

constexpr char16_t kModel[] = u"KyvernDuvo";

// A setting of the printer as the settings library reads it with the shipped model: "DRV" reads the driver's
// "QLSettings", "DEV" the DEVMODE.
std::string SettingValue(const std::string& printer, const std::string& connector, const std::string& key) {
    quillon::KyvSettingLibrary library;
    void* handle = library.Create(connector + ",RW", utility::ToWideString(printer), kModel,
                                  utility::ToWideString(kyvtest::BinDir() + "/Models/"));
    if (handle == nullptr) {
        return "<no handle>";
    }
    library.SelectReader(handle, connector);
    std::string value;
    if (!library.Pull(handle) || !library.GetValue(handle, key, &value)) {
        value = "<no value>";
    }
    library.Delete(handle);
    return value;
}

std::string DriverRibbon(const std::string& printer) {
    return SettingValue(printer, "DRV", "GRibbonType");
}

// Writes the printer's DEVMODE duplex through the settings library, as the properties dialog does.
bool SetDevmodeDuplex(const std::string& printer, const std::string& value) {
    quillon::KyvSettingLibrary library;
    void* handle = library.Create("DEV,RW", utility::ToWideString(printer), kModel,
                                  utility::ToWideString(kyvtest::BinDir() + "/Models/"));
    if (handle == nullptr) {
        return false;
    }
    const bool done = library.SetValue(handle, "Duplex", value) && library.PushValue(handle, "Duplex");
    library.Delete(handle);
    return done;
}

// The pairs the driver's "QLSettings" holds as stored (a key the service never wrote is absent).
std::map<std::string, std::string> StoredDriverSettings(const std::string& printer) {
    std::map<std::string, std::string> settings;
    platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
    platform::PrinterHandle handle = nullptr;
    if (!platform::OpenPrinterA(printer.c_str(), &handle, &defaults)) {
        return settings;
    }
    std::vector<uint8_t> bytes(16384, 0);
    uint32_t type = 0;
    uint32_t needed = 0;
    const uint32_t read = platform::GetPrinterDataExA(handle, "DsUser", "QLSettings", &type, bytes.data(),
                                                      static_cast<uint32_t>(bytes.size()), &needed);
    platform::ClosePrinter(handle);
    if (read != platform::kErrorSuccess) {
        return settings;
    }
    // Key, terminator, value, terminator, for each pair; an empty key ends the list.
    const std::string text(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(needed, bytes.size()));
    const auto next = [&](size_t* at) {
        const size_t end = std::min(text.find('\0', *at), text.size());
        const std::string part = text.substr(*at, end - *at);
        *at = end + 1;
        return part;
    };
    for (size_t at = 0; at < text.size();) {
        const std::string key = next(&at);
        if (key.empty() || at > text.size()) {
            break;
        }
        settings[key] = next(&at);
    }
    return settings;
}

std::string Dump(const std::map<std::string, std::string>& settings) {
    std::string text;
    for (const auto& pair : settings) {
        text += pair.first + "=" + pair.second + "\n";
    }
    return text;
}

bool PrintLogHas(const std::string& path, const std::string& text) {
    for (const std::string& line : quillontest::ReadLines(path)) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(CentreShippedData, TheSettingsFileNamesTheSuitesOneModelSet) {
    kyvtest::TempMachineRoot root;
    const std::string bin = platform::NormalizePath(kyvtest::BinDir());
    utility::DataMapW settings;
    ASSERT_TRUE(utility::LoadDataMapW(utility::ToWideString(bin + "/QuillonSvc.dat"), &settings));
    quillontest::ScopedEnv programDir("KYVERN_PROGRAM_DIR", bin);
    quillon::AppParamManager manager(nullptr);
    manager.Initialize(settings);
    const quillon::AppParam param = manager.GetAppParam();
    ASSERT_EQ(param.DriverTypes.count(u"Kyvern Duvo Card Printer"), 1u);
    const int type = param.DriverTypes.at(u"Kyvern Duvo Card Printer");
    EXPECT_EQ(param.ModelFileNames.at(type), kModel);
    EXPECT_EQ(param.ModelPaths.at(type), utility::ToWideString(bin + "/Models/"));
    const std::string ribbons = bin + "/Models/KyvernDuvo/ribbon_list.xml";
    EXPECT_EQ(param.RibbonFilePaths.at(type), utility::ToWideString(ribbons));
    for (const char* file : {"settings.xml", "formats.xml", "registry_map.xml", "ribbon_list.xml"}) {
        EXPECT_TRUE(fs::exists(bin + "/Models/KyvernDuvo/" + file)) << file;
    }

    // The ribbon items the service loads for its printers: every ribbon of the list, 6 and 9 among them.
    std::unique_ptr<IRibbonItemListManager> list = FactoryRibbonItemListManager::Build(platform::Utf8ToWide(ribbons));
    ASSERT_TRUE(list->Initialize());
    EXPECT_EQ(list->GetRibbonItemCount(), 6);
    for (const auto& ribbon : std::vector<std::pair<int, std::string>>{
             {3, "K_STANDARD"}, {4, "YMCKO"}, {5, "KO"}, {6, "YMCS"}, {9, "SILVER"}, {1004, "STD"}}) {
        ASSERT_NE(list->GetRibbonItem(ribbon.first), nullptr) << ribbon.first;
        EXPECT_EQ(list->GetRibbonItem(ribbon.first)->GetGpdRibbonCode(), ribbon.second) << ribbon.first;
    }
}

TEST(CentreShippedData, RibbonChangesReachTheDriverAndAlertsAreLoggedWithTheirText) {
    kyvtest::TempMachineRoot root;
    quillontest::ScopedEnv delivery(spl::kDeliveryProgramVariable, kyvtest::BinDir() + "/kyvdeliver");
    centretest::EmulatedPrinter printer("Shipped Duvo");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    ASSERT_TRUE(printer.Control().SetReply("Rrt;type", "5")); // the KO ribbon
    const std::string printLog = root.Path() + "/printlog/Prnlog.log";
    centretest::CentreService::EnableDebugLog();
    centretest::CentreService centre(
        {{"PrintLogIsRelativeOutputdir", "false"}, {"PrintLogOutputdir", root.Path() + "/printlog"}});
    centre.LinkShippedData();
    ASSERT_TRUE(centre.Start());
    ASSERT_FALSE(centre.WaitForSupervision(printer.Name(), 30000).empty()) << centre.DebugLog();

    // The take-over's ribbon check sets the driver to the printer's ribbon; a ribbon changed later (the
    // printer's ribbon-changed bit, byte 6 bit 0x02) does so again, for each ribbon of the model's list.
    EXPECT_TRUE(WaitUntil([&] { return DriverRibbon(printer.Name()) == "KO"; }, 30000))
        << DriverRibbon(printer.Name()) << "\n"
        << centre.DebugLog();
    for (const auto& ribbon : std::vector<std::pair<std::string, std::string>>{
             {"4", "YMCKO"}, {"6", "YMCS"}, {"9", "SILVER"}, {"3", "K_STANDARD"}}) {
        SCOPED_TRACE(ribbon.second);
        ASSERT_TRUE(printer.Control().SetReply("Rrt;type", ribbon.first));
        ASSERT_TRUE(printer.Control().SetRawByte(6, 0x02));
        EXPECT_TRUE(WaitUntil([&] { return DriverRibbon(printer.Name()) == ribbon.second; }, 30000))
            << DriverRibbon(printer.Name()) << "\n"
            << centre.DebugLog();
        ASSERT_TRUE(printer.Control().SetRawByte(6, 0x00));
    }

    // A job started with the cover open: the alert reaches the kind-2026 client, and its print-log line
    // carries the message file's text; closing the cover lets the job through.
    std::unique_ptr<centretest::LineChild> messages = centretest::ConnectNotificationClient(centre, 2026);
    ASSERT_TRUE(printer.Control().SetFlag("cover_open", true));
    const std::string text = "\x1b"
                             "Echo;job\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=4>card</BINARY></DUVO>"
                             "</DOC><END>";
    uint32_t job = 0;
    ASSERT_EQ(spl::SubmitRawJob(printer.Name(), "card.prn", std::vector<uint8_t>(text.begin(), text.end()), &job),
              platform::kErrorSuccess);
    EXPECT_NE(messages->Take("\"actionId\": 2", 30000), "") << messages->Transcript() << centre.DebugLog();
    EXPECT_TRUE(WaitUntil(
        [&] { return PrintLogHas(printLog, ">Notification sent: The cover is open. Close the cover.>"); }, 10000))
        << quillontest::ReadFile(printLog);
    ASSERT_TRUE(printer.Control().SetFlag("cover_open", false));
    std::string jobMessage;
    EXPECT_TRUE(centretest::WaitJobPrinted(job, printer.Name(), 60000, &jobMessage)) << jobMessage;
    EXPECT_EQ(centre.Stop(), 0);
}

TEST(CentreShippedData, TheDevmodeDuplexFollowsTheFlipOverModule) {
    kyvtest::TempMachineRoot root;
    // Two printers whose user chose duplex printing, both holding the KO ribbon; one lacks the flip-over module.
    centretest::EmulatedPrinter withFlip("Shipped Duplex Flip");
    ASSERT_TRUE(withFlip.Ok()) << withFlip.Error();
    centretest::EmulatedPrinter withoutFlip("Shipped Duplex Plain");
    ASSERT_TRUE(withoutFlip.Ok()) << withoutFlip.Error();
    ASSERT_TRUE(withoutFlip.Control().SetFlag("flip", false));
    for (centretest::EmulatedPrinter* printer : {&withFlip, &withoutFlip}) {
        ASSERT_TRUE(printer->Control().SetReply("Rrt;type", "5"));
        ASSERT_TRUE(SetDevmodeDuplex(printer->Name(), "HORIZONTAL"));
        ASSERT_EQ(SettingValue(printer->Name(), "DEV", "Duplex"), "HORIZONTAL");
    }
    centretest::CentreService::EnableDebugLog();
    centretest::CentreService centre;
    centre.LinkShippedData();
    ASSERT_TRUE(centre.Start());

    // The take-over's ribbon check updates every ribbon-dependent setting; "IPipeDefinition" is its last one.
    const auto updated = [&](const std::string& printer) {
        return StoredDriverSettings(printer)["IPipeDefinition"] == "||";
    };
    ASSERT_TRUE(WaitUntil([&] { return updated(withoutFlip.Name()) && updated(withFlip.Name()); }, 30000))
        << Dump(StoredDriverSettings(withoutFlip.Name())) << Dump(StoredDriverSettings(withFlip.Name()))
        << centre.DebugLog();

    // Without the module the driver's duplex is switched off, and the back side is left alone.
    EXPECT_EQ(SettingValue(withoutFlip.Name(), "DEV", "Duplex"), "NONE");
    std::map<std::string, std::string> plain = StoredDriverSettings(withoutFlip.Name());
    EXPECT_EQ(plain["GRibbonType"], "KO");
    EXPECT_EQ(plain["FBlackManagement"], "ALLBLACKPOINT");
    EXPECT_EQ(plain.count("BBlackManagement"), 0u);
    EXPECT_EQ(plain.count("BOverlayManagement"), 0u);

    // With it the duplex stays, and the back side follows the ribbon's default duplex preset (KO on both sides).
    EXPECT_EQ(SettingValue(withFlip.Name(), "DEV", "Duplex"), "HORIZONTAL");
    std::map<std::string, std::string> flip = StoredDriverSettings(withFlip.Name());
    EXPECT_EQ(flip["GRibbonType"], "KO");
    EXPECT_EQ(flip["GDuplexType"], "DUPLEX_KK");
    EXPECT_EQ(flip["IGDuplexPreset"], "2");
    EXPECT_EQ(flip["BBlackManagement"], "ALLBLACKPOINT");
    EXPECT_EQ(flip["BOverlayManagement"], "FULLVARNISH");
    EXPECT_EQ(centre.Stop(), 0);
}
