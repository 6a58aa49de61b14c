/*
 * Exercises how a printer gets its stored 40-digit ID, how it builds its instance out of
 * application parameters, and what remains after a failed start. The fixture registers a driver
 * and two ports with the spooler, and a test adds its printer on top. Services() then hands the
 * printer builders whose fakes write into counters and lists owned by the fixture, which the
 * assertions read back. The ID tests call the ID functions directly, and the factory test runs
 * without the fakes. The ribbon test needs no spooler record: it constructs the instance itself
 * with the real ribbon list builder and reads the log.
 */
#include "PrinterConnection/FactoryPrinter.h"
#include "PrinterConnection/Printer.h"
#include "Printer/PrinterId.h"

#include "AppParam/AppParamManager.h"
#include "FactoryRibbonItemListManager.h"
#include "UnavailableSettingLibrary.h"
#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "TestSupport.h"
#include "Utility/TextUtility.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using quillon::PrinterInfo;
using quillon::PrinterInstance;
namespace spl = platform::spooler;

namespace {

constexpr const char* kDriver = "Kyvern Duvo Card Printer";
constexpr const char* kTcpPort = "IP_127.0.0.1";
constexpr const char* kUsbPort = "USB001";

// The RIPEMD-160 of bytes as the openssl command computes it, upper-cased; "" when the command is missing.
std::string OpensslRipemd160(const std::vector<uint8_t>& bytes, const std::string& folder) {
    // The bytes go through a file because UTF-16 text contains zero bytes, which a command-line
    // argument cannot carry.
    const std::string file = folder + "/digest.bin";
    quillontest::WriteFile(file, std::string(bytes.begin(), bytes.end()));
    std::string output;
    // With -r the digest comes first, followed by a space and the file name. A non-zero exit also
    // gives "", so an openssl that refuses this digest is handled like a missing one.
    if (kyvtest::RunProgram("/usr/bin/openssl", {"dgst", "-ripemd160", "-r", file}, 10000, &output) != 0) {
        return std::string();
    }
    std::string digest = output.substr(0, output.find(' '));
    // The lambda takes unsigned char because toupper is undefined for negative char values. Upper
    // case is needed since the IDs compared with this digest use the digits A to F.
    std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::toupper(c); });
    return digest;
}

// Writes its calls as text into one list, so a test can compare their order and arguments in a
// single assertion.
class FakeSettingLibrary : public quillon::ISettingLibrary {
public:
    void* Create(const std::string& connectors, const std::u16string& printer, const std::u16string& model,
                 const std::u16string& modelPath) override {
        calls.push_back("Create " + connectors + " " + utility::ToNarrowString(printer) + " " +
                        utility::ToNarrowString(model) + " " + utility::ToNarrowString(modelPath));
        return makeHandle ? &handle : nullptr;
    }
    // Compares the pointer with the address given out by Create, so the log tells whether the same
    // handle came back. Nothing is freed, as the handle is a member.
    void Delete(void* h) override { calls.push_back(h == &handle ? "Delete handle" : "Delete other"); }
    void SelectWriter(void*, const std::string& c) override { calls.push_back("SelectWriter " + c); }
    void SelectReader(void*, const std::string& c) override { calls.push_back("SelectReader " + c); }
    bool Pull(void*) override {
        calls.push_back("Pull");
        return true;
    }
    bool PushValue(void*, const std::string& key) override {
        calls.push_back("PushValue " + key);
        return true;
    }

    bool makeHandle = true;
    // Its address serves as the opaque handle; the value itself is not read.
    int handle = 0;
    std::vector<std::string> calls;
};

// Counts loads through a pointer to the fixture's counter, because the list itself is handed over
// to its new owner as a unique_ptr.
class FakeRibbonList : public IRibbonItemListManager {
public:
    explicit FakeRibbonList(int* loads) : loads_(loads) {}
    bool Initialize() override {
        ++*loads_;
        return false; // a list that does not load is kept
    }
    IRibbonItemManager* GetRibbonItem(int) const override { return nullptr; }
    int GetRibbonIDByGpdCode(const char*) const override { return 0; }
    int GetRibbonItemCount() const override { return 0; }

private:
    int* loads_;
};

// The constructor raises the shared counter and the destructor lowers it, so a count of 0 after a
// failed start proves that the supervisor was destroyed.
class FakeSupervisor : public quillon::IPrinterSupervisor {
public:
    FakeSupervisor(bool succeed, PrinterInstance** seen, int* alive) : succeed_(succeed), seen_(seen), alive_(alive) {
        ++*alive_;
    }
    ~FakeSupervisor() override { --*alive_; }
    // Records the instance before answering, so the pointer reaches the fixture whether the preset
    // outcome is success or failure.
    bool Initialize(PrinterInstance* instance) override {
        *seen_ = instance;
        return succeed_;
    }

private:
    bool succeed_;
    PrinterInstance** seen_;
    int* alive_;
};

class QuillonSvcPrinter : public ::testing::Test {
protected:
    // Registers the driver and both ports before a test adds a printer record that names them. A
    // failed ASSERT here ends the set-up, and the test body is then not run.
    void SetUp() override {
        folder_ = kyvtest::MakeTempFolder("quillonprinter.");
        spl::DriverRecord driver;
        driver.name = kDriver;
        ASSERT_EQ(spl::AddDriverRecord(driver), platform::kErrorSuccess);
        spl::PortRecord tcp;
        tcp.name = kTcpPort;
        tcp.monitor = spl::kMonitorTcp;
        tcp.address = "127.0.0.1:9100";
        ASSERT_EQ(spl::AddPortRecord(tcp), platform::kErrorSuccess);
        spl::PortRecord usb;
        usb.name = kUsbPort;
        usb.monitor = spl::kMonitorUsb;
        usb.address = "/dev/usb/lp0";
        ASSERT_EQ(spl::AddPortRecord(usb), platform::kErrorSuccess);
        // The keys ending in _1 describe the single driver announced by NbDriver. Driver_Type_1 is
        // the same 3 that Info() puts into driverType, and the model path deliberately ends in a
        // backslash, which the expected paths show as a slash.
        params_.Initialize({{u"NbDriver", u"1"},
                            {u"Driver_Name_1", utility::ToWideString(kDriver)},
                            {u"Driver_Type_1", u"3"},
                            {u"Driver_ModelPath_1", u"Models\\"},
                            {u"Driver_ModelFileName_1", u"KyvernDuvo"},
                            {u"Driver_RibbonFileName_1", u"ribbon_list.xml"},
                            {u"ConnectorsDescription", u"connectors.xml"},
                            {u"SelectWriterDescription", u"PrinterWriter"},
                            {u"SelectReaderDescription", u"PrinterReader"}});
    }
    void TearDown() override { kyvtest::RemoveTree(folder_); }

    // A failed ASSERT returns from this helper only; the calling test goes on.
    void AddPrinter(const std::string& name, const char* port = kTcpPort) {
        spl::PrinterRecord printer;
        printer.name = name;
        printer.driver = kDriver;
        printer.port = port;
        ASSERT_EQ(spl::AddPrinterRecord(printer), platform::kErrorSuccess);
    }

    // The builders capture the fixture, so a printer made with them must not outlive it. The time
    // is captured by value, which gives the printer a fixed clock and makes its ID predictable.
    quillon::PrinterServices Services(bool supervisorSucceeds, int64_t time) {
        quillon::PrinterServices services;
        services.buildSupervisor = [this, supervisorSucceeds](quillon::ILogger*, quillon::IAppParamManager*) {
            return std::make_unique<FakeSupervisor>(supervisorSucceeds, &seenInstance_, &supervisorsAlive_);
        };
        services.buildRibbonList = [this](const std::wstring& path) {
            ribbonPaths_.push_back(platform::WideToUtf8(path));
            return std::make_unique<FakeRibbonList>(&ribbonLoads_);
        };
        // The fixture keeps ownership of the fake, so its call list can still be read after the
        // printer has released its handle.
        services.settingLibrary = &settings_;
        services.currentTime = [time] { return time; };
        return services;
    }

    spl::PrinterDataValue Data(const std::string& printer, const std::string& name) {
        spl::PrinterDataValue value;
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. After a
        // failure the caller gets the value as the spooler call left it.
        EXPECT_EQ(spl::GetPrinterDataValue(printer, "DsUser", name, &value), platform::kErrorSuccess) << name;
        return value;
    }

    // Fills in what the caller of Initialize supplies, keeping port name and port type in step.
    // The model, ribbon and connector fields stay unset, since Initialize is expected to derive
    // them from the parameters.
    PrinterInfo Info(int32_t portType = quillon::kPortTypeTcpIp) {
        PrinterInfo info;
        info.driverType = 3;
        info.portName = utility::ToWideString(portType == quillon::kPortTypeUsb ? kUsbPort : kTcpPort);
        info.portType = portType;
        info.supervisionFlag = 0x800;
        return info;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    kyvtest::TempMachineRoot root_;
    quillontest::ScopedEnv programDir_{"KYVERN_PROGRAM_DIR", "/opt/kyvern/bin"};
    std::string folder_;
    quillon::AppParamManager params_{nullptr};
    FakeSettingLibrary settings_;
    PrinterInstance* seenInstance_ = nullptr;
    int supervisorsAlive_ = 0;
    int ribbonLoads_ = 0;
    std::vector<std::string> ribbonPaths_;
};

} // namespace

// The ID is the digest the openssl command gives over the UTF-16LE bytes of name + decimal time.
TEST_F(QuillonSvcPrinter, PrinterIdIsTheRipemd160OfNameAndTime) {
    // Low byte first: U+0050 becomes 50 00 and the digit "1", U+0031, becomes 31 00.
    const std::vector<uint8_t> p1 = {0x50, 0x00, 0x31, 0x00}; // "P" at time 1
    const std::string expected = OpensslRipemd160(p1, folder_);
    if (expected.empty()) {
        GTEST_SKIP() << "no openssl command";
    }
    EXPECT_EQ(utility::ToNarrowString(quillon::ComputePrinterId(u"P", 1)), expected);
    // Checks the command's own answer against a fixed digest, so a misread output cannot pass by
    // agreeing with itself.
    EXPECT_EQ(expected, "1229588917C9E45C6B21C525EBF54AB630F06815");

    // Covers a non-ASCII letter and a character outside the basic plane: U+1F5A8 is the surrogate
    // pair D83D DDA8, thus four bytes of digest input.
    const std::u16string name = u"Duvo \u00C9tage 2 \U0001F5A8";
    const int64_t time = 1718000000;
    EXPECT_EQ(utility::ToNarrowString(quillon::ComputePrinterId(name, time)),
              OpensslRipemd160(platform::Utf16ToBytes(name + u"1718000000", false), folder_));
    EXPECT_NE(quillon::ComputePrinterId(name, time), quillon::ComputePrinterId(name, time + 1));
}

TEST_F(QuillonSvcPrinter, StoredIdIsReusedAndABadOneIsMadeAnew) {
    AddPrinter("Duvo A");
    std::u16string id;
    ASSERT_TRUE(quillon::ObtainPrinterId(u"Duvo A", 1, &id));
    EXPECT_EQ(id, quillon::ComputePrinterId(u"Duvo A", 1));
    spl::PrinterDataValue stored = Data("Duvo A", "PrinterID");
    EXPECT_EQ(stored.type, platform::REG_SZ);
    EXPECT_EQ(stored.data, platform::Utf16ToBytes(id, true));
    // 40 digits and the terminator make 41 UTF-16 units, or 82 bytes.
    EXPECT_EQ(stored.data.size(), 82u);

    // Kept across later starts, whatever the time.
    std::u16string again;
    // Time 99 would give another digest, so equality shows that the stored value was read rather
    // than computed again.
    ASSERT_TRUE(quillon::ObtainPrinterId(u"Duvo A", 99, &again));
    EXPECT_EQ(again, id);

    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> lower = platform::Utf16ToBytes(std::u16string(40, u'a'), true);
    // The cases break one condition at a time. The third has 41 digits, so its size is the right
    // 82 bytes, but its last unit is not zero: a check of the length alone would accept it.
    const Bad bad[] = {
        {"80 bytes, no terminator", platform::Utf16ToBytes(id, false)},
        {"82 bytes, not hexadecimal", platform::Utf16ToBytes(std::u16string(39, u'A') + u"G", true)},
        {"82 bytes, no terminator", platform::Utf16ToBytes(id + u"1", false)},
        {"empty", {}},
    };
    // Raised before use, so the cases run at times 101 to 104 and an ID left over from the
    // previous case cannot pass as the new one.
    int64_t time = 100;
    for (const Bad& b : bad) {
        spl::PrinterDataValue value;
        value.key = "DsUser";
        value.name = "PrinterID";
        value.type = platform::REG_SZ;
        value.data = b.bytes;
        ASSERT_EQ(spl::SetPrinterDataValue("Duvo A", value), platform::kErrorSuccess);
        std::u16string made;
        ASSERT_TRUE(quillon::ObtainPrinterId(u"Duvo A", ++time, &made)) << b.what;
        EXPECT_EQ(made, quillon::ComputePrinterId(u"Duvo A", time)) << b.what;
        // The replacement must also be written back with its terminator, otherwise the next start
        // would reject it again.
        EXPECT_EQ(Data("Duvo A", "PrinterID").data, platform::Utf16ToBytes(made, true)) << b.what;
    }
    // 40 lower-case hexadecimal digits are a valid stored ID.
    spl::PrinterDataValue value{"DsUser", "PrinterID", platform::REG_SZ, lower};
    ASSERT_EQ(spl::SetPrinterDataValue("Duvo A", value), platform::kErrorSuccess);
    // The digits come back in lower case as stored; a reused ID is not normalised.
    ASSERT_TRUE(quillon::ObtainPrinterId(u"Duvo A", 5, &again));
    EXPECT_EQ(again, std::u16string(40, u'a'));

    EXPECT_FALSE(quillon::ObtainPrinterId(u"No Such Printer", 1, &again));
}

TEST_F(QuillonSvcPrinter, InitializeBuildsTheInstanceAndPublishesTypes) {
    // 5 + 60 = 65 characters, so the expected short name is cut to 50: "Duvo " and 45 times L.
    const std::string longName = "Duvo " + std::string(60, 'L'); // longer than the short name
    AddPrinter(longName, kUsbPort);
    quillontest::CapturingLogger logger;
    quillon::Printer printer(&logger, &params_, Services(true, 1718000000));
    const std::u16string name = utility::ToWideString(longName);
    ASSERT_TRUE(printer.Initialize(name, Info(quillon::kPortTypeUsb)));
    EXPECT_FALSE(printer.Initialize(name, Info(quillon::kPortTypeUsb))); // only once

    const spl::PrinterDataValue type = Data(longName, "PrinterType");
    EXPECT_EQ(type.type, platform::REG_DWORD);
    // A DWORD is stored low byte first, so driver type 3 reads 3, 0, 0, 0.
    EXPECT_EQ(type.data, (std::vector<uint8_t>{3, 0, 0, 0}));
    const spl::PrinterDataValue portType = Data(longName, "PrinterPortType");
    EXPECT_EQ(portType.type, platform::REG_DWORD);
    EXPECT_EQ(portType.data, (std::vector<uint8_t>{1, 0, 0, 0}));

    PrinterInstance* instance = printer.GetPrinterInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(seenInstance_, instance);
    EXPECT_EQ(instance->GetLogger(), &logger);
    EXPECT_EQ(instance->GetName(), name);
    EXPECT_EQ(instance->GetNarrowName(), longName);
    EXPECT_EQ(instance->GetShortName(), name.substr(0, 50));
    EXPECT_EQ(instance->GetPrinterId(), quillon::ComputePrinterId(name, 1718000000));
    const PrinterInfo info = instance->GetPrinterInfo();
    EXPECT_EQ(info.driverType, 3);
    EXPECT_EQ(info.portName, u"USB001");
    EXPECT_EQ(info.portType, quillon::kPortTypeUsb);
    // Built from the program folder, the model path, the model file name as a folder, and the
    // ribbon file name: /opt/kyvern/bin + Models + KyvernDuvo + ribbon_list.xml.
    EXPECT_EQ(info.ribbonFilePath, u"/opt/kyvern/bin/Models/KyvernDuvo/ribbon_list.xml");
    EXPECT_EQ(info.modelPath, u"/opt/kyvern/bin/Models/");
    EXPECT_EQ(info.modelName, u"KyvernDuvo");
    EXPECT_EQ(info.connectorsDescription, "connectors.xml");
    EXPECT_EQ(ribbonPaths_, std::vector<std::string>{"/opt/kyvern/bin/Models/KyvernDuvo/ribbon_list.xml"});
    EXPECT_EQ(ribbonLoads_, 1);
    // The fake's Initialize returned false, yet the list is still there: a failed load does not
    // drop it.
    EXPECT_NE(instance->GetRibbonList(), nullptr);
    EXPECT_EQ(instance->GetSettingsHandle(), &settings_.handle);
    // The whole list is compared, so it also shows that the refused second Initialize made no
    // settings call. The writer and reader are selected before Pull, and the two values are pushed
    // after it.
    EXPECT_EQ(settings_.calls,
              (std::vector<std::string>{"Create connectors.xml " + longName + " KyvernDuvo /opt/kyvern/bin/Models/",
                                        "SelectWriter PrinterWriter", "SelectReader PrinterReader", "Pull",
                                        "PushValue UIRibbonMode", "PushValue UIMagTrackSettingMode"}));

    // The supervision flag follows the spooler in the printer and its instance.
    EXPECT_EQ(printer.IsSupervisionEnabled(), 0x800u);
    printer.SetSupervisionEnabled(0);
    EXPECT_EQ(printer.IsSupervisionEnabled(), 0u);
    EXPECT_EQ(instance->IsSupervisionEnabled(), 0u);
    EXPECT_TRUE(logger.Contains("[INFO   ] [Printer] [Initializing] [Printer instance: \"" + longName +
                                "\"] {quillon::Printer::Initialize}"));
}

TEST_F(QuillonSvcPrinter, FailedSupervisorLeavesNothingBuilt) {
    AddPrinter("Duvo B");
    {
        quillon::Printer printer(nullptr, &params_, Services(false, 7));
        EXPECT_FALSE(printer.Initialize(u"Duvo B", Info()));
        EXPECT_EQ(printer.GetPrinterInstance(), nullptr);
        // The printer still exists here, so the supervisor was destroyed by the failing Initialize
        // itself and not by the printer's destructor.
        EXPECT_EQ(supervisorsAlive_, 0);
        EXPECT_EQ(printer.GetPrinterType(), 0);
        EXPECT_EQ(printer.GetPortName(), u"");
        EXPECT_EQ(printer.GetPortType(), 0);
        // The settings handle had already been created when the supervisor failed; it must be
        // given back with the same pointer.
        EXPECT_EQ(settings_.calls.back(), "Delete handle");
    }
    // The ID stored on the way is kept for the next attempt.
    EXPECT_EQ(Data("Duvo B", "PrinterID").data, platform::Utf16ToBytes(quillon::ComputePrinterId(u"Duvo B", 7), true));

    // A printer the spooler does not know fails before anything is built.
    settings_.calls.clear();
    quillon::Printer unknown(nullptr, &params_, Services(true, 7));
    EXPECT_FALSE(unknown.Initialize(u"Not There", Info()));
    // The list was cleared after the first printer, so an empty list means that this attempt did
    // not even reach Create.
    EXPECT_TRUE(settings_.calls.empty());
    EXPECT_EQ(supervisorsAlive_, 0);
}

TEST_F(QuillonSvcPrinter, FactoryPrinterRunsWithTheServiceDefaults) {
    AddPrinter("Duvo C");
    quillontest::CapturingLogger logger;
    std::unique_ptr<quillon::IPrinter> printer = quillon::FactoryPrinter::Build(&logger, &params_);
    ASSERT_NE(printer, nullptr);
    ASSERT_TRUE(printer->Initialize(u"Duvo C", Info()));
    // The cast is unchecked and relies on Build making a quillon::Printer behind the interface.
    auto* concrete = static_cast<quillon::Printer*>(printer.get());
    ASSERT_NE(concrete->GetPrinterInstance(), nullptr);
    EXPECT_EQ(concrete->GetPrinterInstance()->GetSettingsHandle(), nullptr); // no settings library linked yet
    // The real clock makes the digest unpredictable, so its length is checked instead.
    EXPECT_EQ(concrete->GetPrinterInstance()->GetPrinterId().size(), 40u);
    // Runs the destructor now, so that its log line exists for the next check. The concrete
    // pointer dangles from here on.
    printer.reset();
    EXPECT_TRUE(logger.Contains(
        "[INFO   ] [Printer] [Destructing] [Printer instance: \"Duvo C\"] {quillon::Printer::~Printer}"));
}

// A ribbon list that is missing, broken or empty leaves the printer supervised without ribbons, and says so with
// the file; a list of ribbons says nothing.
TEST(QuillonSvcPrinterInstance, RibbonListThatGivesNoRibbonIsLogged) {
    const std::string folder = kyvtest::MakeTempFolder("quillonribbons.");
    // One ribbon: each field a "name>value" String element, no duplex presets.
    std::string ribbon = "<item type=\"RibbonItem\" version=\"1.0\">";
    for (const char* field :
         {"ribbonID>1", "translationRibbonID>IDS_RIBBON_YMCKO", "translationRange1RibbonID>IDS_RANGE_COLOR",
          "translationRange2RibbonID>IDS_RANGE_STD", "gpdRibbonCode>YMCKO", "substituableRibbonID>4",
          "ribbonRangeTypeID>2", "ribbonOverlay>true", "ribbonK>true", "ribbonOnlyK>false", "ribbonShort>false",
          "defaultUIDuplexPresetID>10", "uiSimplexPresetID>11"}) {
        // Splits at the first '>': "ribbonK>true" becomes an element named ribbonK with the text
        // true. The + 1 below skips the separator.
        const std::string text(field);
        const std::string name = text.substr(0, text.find('>'));
        ribbon += "<" + name + " type=\"String\" version=\"1.0\">" + text.substr(name.size() + 1) + "</" + name + ">";
    }
    ribbon += "<duplexPresetItemManagerMap type=\"List\" version=\"1.0\"></duplexPresetItemManagerMap></item>";
    struct Case {
        const char* what;
        const char* content; // null: no file
        const char* fault;   // "" = no line
    };
    // Must outlive the loop, because the last case keeps a pointer to its characters.
    const std::string list = "<?xml version=\"1.0\"?>\n<Data>\n\t<RibbonItemList type=\"List\" version=\"1.0\">\n" +
                             ribbon + "\t</RibbonItemList>\n</Data>\n";
    const Case cases[] = {
        {"missing", nullptr, "missing or unreadable"},
        {"empty file", "", "not a valid ribbon list"},
        {"broken", "<Data><RibbonItemList type=\"List\" version=\"1.0\">", "not a valid ribbon list"},
        {"empty list", "<Data><RibbonItemList type=\"List\" version=\"1.0\"></RibbonItemList></Data>",
         "holds no ribbon"},
        {"one ribbon", list.c_str(), ""},
    };
    quillon::UnavailableSettingLibrary settings;
    for (const Case& c : cases) {
        // The case name is also the file name, so no case finds a file written by an earlier one.
        const std::string path = folder + "/" + std::string(c.what) + ".xml";
        if (c.content != nullptr) {
            quillontest::WriteFile(path, c.content);
        }
        PrinterInfo info;
        info.ribbonFilePath = utility::ToWideString(path);
        quillontest::CapturingLogger logger;
        // The constructor alone loads the list; the messages are read right after it, with no
        // further call on the instance.
        PrinterInstance instance(info, u"Duvo R", &logger, std::u16string(40, u'a'), settings,
                                 &FactoryRibbonItemListManager::Build);
        const std::vector<std::string> messages = logger.Messages();
        // Looks for the tag rather than a full line, so the quiet case fails on a ribbon list
        // message of whatever level or wording.
        const bool logged = std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
            return message.find("[Ribbon list]") != std::string::npos;
        });
        if (*c.fault == '\0') {
            EXPECT_FALSE(logged) << c.what;
            // ASSERT, because the next line dereferences the list.
            ASSERT_NE(instance.GetRibbonList(), nullptr);
            EXPECT_EQ(instance.GetRibbonList()->GetRibbonItemCount(), 1) << c.what;
        } else {
            EXPECT_TRUE(logger.Contains("[WARNING] [PrinterInstance] [Ribbon list] [\"" + path + "\" " + c.fault +
                                        "] [Printer instance: \"Duvo R\"] {quillon::PrinterInstance::PrinterInstance}"))
                << c.what;
        }
    }
    kyvtest::RemoveTree(folder);
}
