// The handle calls of the spooler: printers, ports, drivers, printer data, DEVMODEs, rights and handles.
#include "SpoolerTestSupport.h"

#include "platform/DevMode.h"
#include "platform/MachineRoot.h"

#include <cstring>
#include <functional>
#include <sys/stat.h>

using namespace spoolertest;

namespace {

// Checks the spooler's print calls from inside the test process, on a fixture with two ports and
// two printers that work offline, so that jobs stay queued. The tests change state through printer
// handles and read it back through the record calls, or the other way round, so both views must
// agree. Most handle calls report failure by their result and leave the reason in GetLastError,
// which has to be read before the next call; the printer data calls return the error itself. Calls
// that fill a caller's buffer are asked for the size first and then called again with a block that
// fits.
class SpoolerApiTest : public SpoolerTest {
protected:
    // The base set-up runs first and supplies the driver kDriver, which both printers name. The
    // ports are added before the printers, because a printer with an unknown port or driver is
    // refused.
    void SetUp() override {
        SpoolerTest::SetUp();
        ASSERT_EQ(AddPortRecord(PortRecord{"IP_127.0.0.1", kMonitorTcp, "127.0.0.1:9100", ""}), kErrorSuccess);
        ASSERT_EQ(AddPortRecord(PortRecord{"USB001", kMonitorUsb, "/dev/usb/lp0", ""}), kErrorSuccess);
        // Offline, so that jobs written here stay in the queue.
        PrinterRecord record;
        record.name = kPrinter;
        record.driver = kDriver;
        record.port = "IP_127.0.0.1";
        record.attributes = kAttributeQueued | kAttributeLocal | kAttributeEnableBidi | kAttributeWorkOffline;
        ASSERT_EQ(AddPrinterRecord(record), kErrorSuccess);
        // The same record is used again, so the second printer keeps the driver of the first. It
        // differs in name and port and in having no bidi bit. Tests rely on the order of adding:
        // index 0 is kPrinter, index 1 is this one.
        record.name = "Second Printer";
        record.port = "USB001";
        record.attributes = kAttributeQueued | kAttributeLocal | kAttributeWorkOffline;
        ASSERT_EQ(AddPrinterRecord(record), kErrorSuccess);
    }
};

TEST_F(SpoolerApiTest, AddingRefusesBadRecords) {
    struct Case {
        const char* name;
        const char* driver;
        const char* port;
        uint32_t error;
    } cases[] = {
        {"virtual card PRINTER", kDriver, "USB001", kErrorPrinterAlreadyExists}, // names compare without case
        {"Third", "No Such Driver", "USB001", kErrorUnknownPrinterDriver},
        {"Third", kDriver, "COM9", kErrorUnknownPort},
        {"", kDriver, "USB001", kErrorInvalidPrinterName},
        {"a,b", kDriver, "USB001", kErrorInvalidPrinterName},
        {"a\\b", kDriver, "USB001", kErrorInvalidPrinterName},
    };
    // Each row is wrong in one respect only: a name already taken or not allowed, an unknown
    // driver or an unknown port. The error can thus be traced to that field.
    for (const Case& c : cases) {
        PrinterRecord record;
        record.name = c.name;
        record.driver = c.driver;
        record.port = c.port;
        EXPECT_EQ(AddPrinterRecord(record), c.error) << c.name;
    }
    // Both are still used by the fixture's printers. The port is found although its name is
    // written in lower case, and the two refusals have different codes: a port answers busy, a
    // driver answers in use.
    EXPECT_EQ(DeletePortRecord("usb001"), kErrorBusy);
    EXPECT_EQ(DeleteDriverRecord(kDriver), kErrorPrinterDriverInUse);
}

TEST_F(SpoolerApiTest, EnumeratesPrintersInOrderAtEachLevel) {
    uint32_t returned = 0;
    // The lambda is called with a buffer, its size and a place for the size needed. The number of
    // records is not part of that shape, so it comes out through the captured variable and is
    // valid only after FetchRecord returns.
    std::vector<uint8_t> buffer = FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) {
        return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, b, n, needed, &returned);
    });
    ASSERT_EQ(returned, 2u);
    const PRINTER_INFO_2W* info = As<PRINTER_INFO_2W>(buffer);
    EXPECT_EQ(N(info[0].pPrinterName), kPrinter);
    EXPECT_EQ(N(info[0].pDriverName), kDriver);
    EXPECT_EQ(N(info[0].pPortName), "IP_127.0.0.1");
    EXPECT_EQ(info[0].Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI, PRINTER_ATTRIBUTE_ENABLE_BIDI);
    EXPECT_EQ(info[0].pServerName, nullptr);
    ASSERT_NE(info[0].pDevMode, nullptr);
    EXPECT_EQ(info[0].pDevMode->dmSize, kDevModePublicSize);
    EXPECT_EQ(N(info[1].pPrinterName), "Second Printer");
    EXPECT_EQ(N(info[1].pPortName), "USB001");
    EXPECT_EQ(info[1].cJobs, 0u);
    // Every pointer lies inside the caller's block.
    const uint8_t* start = buffer.data();
    const uint8_t* end = start + buffer.size();
    // The caller owns a single block, so the texts live exactly as long as it does. The first
    // printer's comment was never set, yet its pointer must lie in the block too: an unset text is
    // an empty string there, not null.
    for (const char16_t* p : {info[0].pPrinterName, info[0].pComment, info[1].pDatatype}) {
        EXPECT_TRUE(reinterpret_cast<const uint8_t*>(p) >= start && reinterpret_cast<const uint8_t*>(p) < end);
    }

    std::vector<uint8_t> narrow = FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, b, n, needed, &returned);
    });
    ASSERT_EQ(returned, 2u);
    EXPECT_STREQ(As<PRINTER_INFO_4A>(narrow)[1].pPrinterName, "Second Printer");

    std::vector<uint8_t> level1 = FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) {
        return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, b, n, needed, &returned);
    });
    EXPECT_EQ(N(As<PRINTER_INFO_1W>(level1)[0].pName), kPrinter);

    // Renaming keeps the place; a buffer one byte short is refused with the size.
    ASSERT_EQ(RenamePrinterRecord(kPrinter, "Renamed Printer"), kErrorSuccess);
    // The size is asked for anew after the renaming, because the length of the name is part of it.
    // With no buffer the call fails but still reports what it needs.
    uint32_t needed = 0;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    std::vector<uint8_t> small(needed - 1);
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, small.data(), needed - 1, &needed, &returned));
    EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
    buffer = FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* need) {
        return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, b, n, need, &returned);
    });
    EXPECT_EQ(N(As<PRINTER_INFO_2W>(buffer)[0].pPrinterName), "Renamed Printer");
    // Only this machine's printers can be listed; naming another server is an error and not an
    // empty list.
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_NAME, u"\\\\elsewhere", 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), kErrorInvalidPrinterName);
}

TEST_F(SpoolerApiTest, EnumeratesPortsWithTheirMonitorAndDriversWithTheirMaker) {
    uint32_t returned = 0;
    std::vector<uint8_t> buffer = FetchRecord(
        [&](uint8_t* b, uint32_t n, uint32_t* needed) { return EnumPortsW(nullptr, 2, b, n, needed, &returned); });
    ASSERT_EQ(returned, 2u);
    const PORT_INFO_2W* ports = As<PORT_INFO_2W>(buffer);
    EXPECT_EQ(N(ports[0].pPortName), "IP_127.0.0.1");
    EXPECT_EQ(N(ports[0].pMonitorName), "TCPMON.DLL");
    // The fixture gave no such text when it added the port, so the listing supplies it.
    EXPECT_EQ(N(ports[0].pDescription), "Standard TCP/IP Port");
    EXPECT_EQ(N(ports[1].pMonitorName), "USB");

    std::vector<uint8_t> drivers = FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) {
        return EnumPrinterDriversW(nullptr, nullptr, 6, b, n, needed, &returned);
    });
    // The one driver is the one from the base set-up; this fixture adds none.
    ASSERT_EQ(returned, 1u);
    EXPECT_EQ(N(As<DRIVER_INFO_6W>(drivers)->pName), kDriver);
    EXPECT_EQ(N(As<DRIVER_INFO_6W>(drivers)->pszMfgName), "Kyvern");

    std::string monitor;
    std::string address;
    // Leads from a printer's name, compared without case, through its port to the monitor and
    // address that delivery needs.
    EXPECT_EQ(ResolvePrinterPort("virtual card printer", &monitor, &address), kErrorSuccess);
    EXPECT_EQ(monitor, kMonitorTcp);
    EXPECT_EQ(address, "127.0.0.1:9100");
    EXPECT_EQ(ResolvePrinterPort("nobody", &monitor, &address), kErrorInvalidPrinterName);
}

TEST_F(SpoolerApiTest, GetAndSetPrinterLevelTwo) {
    PrinterHandle handle = Open(kPrinter);
    std::vector<uint8_t> buffer =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetPrinterW(handle, 2, b, n, needed); });
    // The fetched block is edited in place and handed back, so a pointer that allows writing is
    // needed here instead of the const one that As gives.
    PRINTER_INFO_2W* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    EXPECT_EQ(N(info->pPrinterName), kPrinter);
    EXPECT_EQ(N(info->pDatatype), "RAW");

    // Setting a bit that is already set writes the record back unchanged and succeeds.
    info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    // The whole record goes back as it was fetched, with pointers into the same buffer. A caller
    // that changes one field must therefore keep that buffer alive until the call returns.
    EXPECT_TRUE(SetPrinterW(handle, 2, buffer.data(), 0)) << GetLastError();
    info->Attributes &= ~PRINTER_ATTRIBUTE_ENABLE_BIDI;
    std::u16string comment = u"front desk";
    // The record only points to the text, so the string has to outlive the SetPrinterW call below.
    // The cast is needed because the field is declared as writable.
    info->pComment = const_cast<char16_t*>(comment.c_str());
    EXPECT_TRUE(SetPrinterW(handle, 2, buffer.data(), 0));
    PrinterRecord record;
    ASSERT_EQ(GetPrinterRecord(kPrinter, &record), kErrorSuccess);
    EXPECT_EQ(record.attributes & kAttributeEnableBidi, 0u);
    EXPECT_EQ(record.comment, "front desk");

    std::vector<uint8_t> narrow =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetPrinterA(handle, 2, b, n, needed); });
    EXPECT_STREQ(As<PRINTER_INFO_2A>(narrow)->pComment, "front desk");
    uint32_t needed = 0;
    // The level is checked before the buffer: with no buffer at all, the answer is the invalid
    // level and not the missing room.
    EXPECT_FALSE(GetPrinterW(handle, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), kErrorInvalidLevel);
    EXPECT_TRUE(ClosePrinter(handle));
}

TEST_F(SpoolerApiTest, PrinterDataNarrowWideAndKeyless) {
    PrinterHandle handle = Open(kPrinter);
    // Keyless narrow data lives under "PrinterDriverData" and reads back wide as UTF-16.
    const char text[] = "K\xC3\xA4rtchen"; // "Kärtchen": 9 UTF-8 bytes, 8 characters
    // The size is given in bytes and includes the terminator: 9 bytes of UTF-8 and one null make
    // 10.
    ASSERT_EQ(SetPrinterDataA(handle, "Label", REG_SZ, reinterpret_cast<const uint8_t*>(text), sizeof(text)),
              kErrorSuccess);
    uint32_t type = 0;
    uint32_t needed = 0;
    // The value stored without a key is found under its key, by a name in other case. With no
    // buffer the data calls answer "more data" here, where the printer calls above answer
    // "insufficient buffer".
    EXPECT_EQ(GetPrinterDataExW(handle, u"PrinterDriverData", u"label", &type, nullptr, 0, &needed), kErrorMoreData);
    EXPECT_EQ(needed, 18u); // 8 units and the terminator
    std::vector<uint8_t> wide(needed);
    EXPECT_EQ(GetPrinterDataW(handle, u"Label", &type, wide.data(), needed, &needed), kErrorSuccess);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(needed, 18u); // the size is reported on success too
    // The string is built up to the first null, so this also depends on the terminator having been
    // stored.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.data())), u"K\u00e4rtchen");
    char narrow[64] = {};
    EXPECT_EQ(GetPrinterDataA(handle, "LABEL", &type, reinterpret_cast<uint8_t*>(narrow), sizeof(narrow), &needed),
              kErrorSuccess);
    // Reading narrow turns the 18 stored bytes back into 10, so the size reported is that of the
    // converted text and not of the stored form.
    EXPECT_EQ(needed, sizeof(text));
    EXPECT_STREQ(narrow, text);

    // Keyed values: multi-strings, numbers, binary; absent ones answer 2.
    const char16_t multi[] = u"a\0b=1\0\0";
    // sizeof counts the null that the compiler adds: a, null, b, =, 1, null, null and that last
    // null are 8 units, 16 bytes.
    ASSERT_EQ(SetPrinterDataExW(handle, u"DsUser", u"QLSettings", REG_MULTI_SZ, reinterpret_cast<const uint8_t*>(multi),
                                sizeof(multi)),
              kErrorSuccess);
    char multiNarrow[32] = {};
    EXPECT_EQ(GetPrinterDataExA(handle, "dsuser", "QLSettings", &type, reinterpret_cast<uint8_t*>(multiNarrow),
                                sizeof(multiNarrow), &needed),
              kErrorSuccess);
    // The same 8 units become 8 narrow bytes. Every null is kept, since in a multi-string they
    // separate the entries and mark the end.
    EXPECT_EQ(needed, 8u);
    EXPECT_EQ(std::memcmp(multiNarrow, "a\0b=1\0\0", 8), 0);
    uint32_t session = 7;
    ASSERT_EQ(SetPrinterDataExW(handle, u"DsUser", u"SessionID", REG_DWORD, reinterpret_cast<uint8_t*>(&session), 4),
              kErrorSuccess);
    uint32_t read = 0;
    EXPECT_EQ(GetPrinterDataExW(handle, u"DsUser", u"SessionID", &type, reinterpret_cast<uint8_t*>(&read), 4, &needed),
              kErrorSuccess);
    EXPECT_EQ(read, 7u);
    // A missing value in a known key and a missing key give the same error, so a caller cannot
    // tell the two apart by the code.
    EXPECT_EQ(GetPrinterDataExW(handle, u"DsUser", u"PrinterID", &type, nullptr, 0, &needed), kErrorFileNotFound);
    EXPECT_EQ(GetPrinterDataExW(handle, u"NoKey", u"SessionID", &type, nullptr, 0, &needed), kErrorFileNotFound);

    // Enumeration of a key's values and of the keys.
    uint32_t count = 0;
    // The first call has no buffer and only asks for the size; the block for both entries and
    // their data is then allocated to fit.
    EXPECT_EQ(EnumPrinterDataExW(handle, u"DsUser", nullptr, 0, &needed, &count), kErrorMoreData);
    std::vector<uint8_t> values(needed);
    ASSERT_EQ(EnumPrinterDataExW(handle, u"DsUser", values.data(), needed, &needed, &count), kErrorSuccess);
    ASSERT_EQ(count, 2u);
    const PRINTER_ENUM_VALUESW* entries = As<PRINTER_ENUM_VALUESW>(values);
    EXPECT_EQ(N(entries[0].pValueName), "QLSettings");
    // The size in the list is that of the stored wide form, 16 bytes, not the 8 read by the narrow
    // call.
    EXPECT_EQ(entries[0].cbData, sizeof(multi));
    EXPECT_EQ(N(entries[1].pValueName), "SessionID");
    EXPECT_EQ(entries[1].dwType, REG_DWORD);
    char16_t keys[64] = {};
    // An empty key name asks for the top-level keys. They come as one multi-string, in which each
    // name ends with a null and a further null ends the list.
    ASSERT_EQ(EnumPrinterKeyW(handle, u"", keys, sizeof(keys), &needed), kErrorSuccess);
    // The size is in bytes, so it is halved to get units: 17 + 1 for the first name, 6 + 1 for the
    // second and 1 for the end make 26. The length is given explicitly because the literal would
    // otherwise stop at its first null.
    EXPECT_EQ(std::u16string(keys, needed / 2), std::u16string(u"PrinterDriverData\0DsUser\0\0", 26));

    char16_t name[32];
    uint32_t nameSize = 0;
    uint8_t data[32];
    uint32_t dataSize = 0;
    // This call walks the keyless values by index, from 0 until it answers "no more items". Only
    // Label is there: the values under DsUser do not belong to this walk.
    EXPECT_EQ(EnumPrinterDataW(handle, 0, name, sizeof(name), &nameSize, &type, data, sizeof(data), &dataSize),
              kErrorSuccess);
    EXPECT_EQ(N(name), "Label");
    EXPECT_EQ(EnumPrinterDataW(handle, 1, name, sizeof(name), &nameSize, &type, data, sizeof(data), &dataSize),
              kErrorNoMoreItems);

    EXPECT_EQ(DeletePrinterDataExW(handle, u"DsUser", u"SessionID"), kErrorSuccess);
    // Deleting twice is reported as "not found", so a caller can tell whether there was anything
    // to delete.
    EXPECT_EQ(DeletePrinterDataExW(handle, u"DsUser", u"SessionID"), kErrorFileNotFound);
    // Removing a key takes the values still in it along, here QLSettings, which the next line no
    // longer finds.
    EXPECT_EQ(DeletePrinterKeyW(handle, u"DsUser"), kErrorSuccess);
    EXPECT_EQ(GetPrinterDataExW(handle, u"DsUser", u"QLSettings", &type, nullptr, 0, &needed), kErrorFileNotFound);
    // Other printers have their own data.
    PrinterDataValue value;
    EXPECT_EQ(GetPrinterDataValue("Second Printer", kDriverDataKey, "Label", &value), kErrorFileNotFound);
    ClosePrinter(handle);
}

TEST_F(SpoolerApiTest, DevModeLevelsAndDocumentProperties) {
    PrinterHandle handle = Open(kPrinter);
    // Level 8 always carries the global DEVMODE; level 9 is null while the user has none of their own.
    std::vector<uint8_t> level8 =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetPrinterW(handle, 8, b, n, needed); });
    const DEVMODEW* global = As<PRINTER_INFO_8W>(level8)->pDevMode;
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(DevModeText(global->dmDeviceName), u"Virtual Card Printer");
    // This default width is the mark for the merge below: an input of 1 that is not flagged must
    // leave it at 548.
    EXPECT_EQ(global->dmPaperWidth, 548);
    std::vector<uint8_t> level9 =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetPrinterW(handle, 9, b, n, needed); });
    EXPECT_EQ(As<PRINTER_INFO_9W>(level9)->pDevMode, nullptr);

    // With no flags and no buffers the call returns the number of bytes a DEVMODE for this printer
    // takes. This driver has no private part, so it is exactly the public size; a negative result
    // would mean failure.
    int32_t size = DocumentPropertiesW(nullptr, handle, u"Virtual Card Printer", nullptr, nullptr, 0);
    ASSERT_EQ(size, static_cast<int32_t>(kDevModePublicSize));
    std::vector<uint8_t> block(static_cast<size_t>(size), 0);
    DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(block.data());
    ASSERT_EQ(DocumentPropertiesW(nullptr, handle, u"Virtual Card Printer", dm, nullptr, DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(dm->dmOrientation, DMORIENT_PORTRAIT);

    // Only the flagged fields are merged; the rest of the input is ignored.
    dm->dmFields = DM_ORIENTATION;
    dm->dmOrientation = DMORIENT_LANDSCAPE;
    dm->dmPaperWidth = 1;
    // The same block serves as input and output, so the input must be merged before the result is
    // written over it.
    ASSERT_EQ(DocumentPropertiesW(nullptr, handle, u"Virtual Card Printer", dm, dm, DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm->dmPaperWidth, 548);
    // The result lists all the fields the printer supports, not just the one that was flagged on
    // the way in.
    EXPECT_EQ(dm->dmFields, kDevModePrinterFields);

    // Stored as the user's own DEVMODE; the global one stays as it was.
    PRINTER_INFO_9W info9 = {dm};
    ASSERT_TRUE(SetPrinterW(handle, 9, reinterpret_cast<uint8_t*>(&info9), 0)) << GetLastError();
    level9 =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetPrinterW(handle, 9, b, n, needed); });
    ASSERT_NE(As<PRINTER_INFO_9W>(level9)->pDevMode, nullptr);
    EXPECT_EQ(As<PRINTER_INFO_9W>(level9)->pDevMode->dmOrientation, DMORIENT_LANDSCAPE);
    level8 =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetPrinterW(handle, 8, b, n, needed); });
    // Level 8 and level 9 are stored apart: after the user's own became landscape, the one for
    // everybody must still be portrait.
    EXPECT_EQ(As<PRINTER_INFO_8W>(level8)->pDevMode->dmOrientation, DMORIENT_PORTRAIT);
    // What the user prints with is now their own.
    std::vector<uint8_t> current(kDevModePublicSize);
    // Without a handle the printer is found by its device name, again without regard to case.
    ASSERT_EQ(DocumentPropertiesW(nullptr, nullptr, u"virtual card printer",
                                  reinterpret_cast<DEVMODEW*>(current.data()), nullptr, DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(current.data())->dmOrientation, DMORIENT_LANDSCAPE);
    // A null DEVMODE at level 9 removes the user's own again.
    info9.pDevMode = nullptr;
    ASSERT_TRUE(SetPrinterW(handle, 9, reinterpret_cast<uint8_t*>(&info9), 0));
    level9 =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetPrinterW(handle, 9, b, n, needed); });
    EXPECT_EQ(As<PRINTER_INFO_9W>(level9)->pDevMode, nullptr);
    // For an unknown printer the size query answers -1 and leaves the reason in GetLastError. A
    // caller must check for this before using the result as a size.
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, u"nobody", nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), kErrorInvalidPrinterName);
    ClosePrinter(handle);
}

TEST_F(SpoolerApiTest, DriverPrivatePartTravelsThroughDocumentProperties) {
    DriverRecord driver;
    driver.name = "Private Driver";
    driver.privateDevModeSize = 32;
    // The default is shorter than the private part: 12 bytes for 32. The checks below look at
    // bytes 4 and 7 of it to see that it arrived.
    driver.privateDevModeDefault = {0, 0, 0, 0, 0x31, 0x30, 0x59, 0x4B, 1, 0, 0, 0};
    ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
    PrinterRecord record;
    record.name = "Private";
    record.driver = driver.name;
    record.port = "USB001";
    // The bit is added to the attributes a new record starts with, instead of replacing them.
    record.attributes |= kAttributeWorkOffline;
    ASSERT_EQ(AddPrinterRecord(record), kErrorSuccess);
    // A handle opened for reading is enough for the whole test, even for the SetPrinterW call
    // below, because level 9 changes only the user's own DEVMODE.
    PrinterHandle handle = Open("Private", PRINTER_READ);
    int32_t size = DocumentPropertiesW(nullptr, handle, u"Private", nullptr, nullptr, 0);
    // The caller must allocate what the call reports: a block of the public size alone would be 32
    // bytes short for this driver.
    ASSERT_EQ(size, static_cast<int32_t>(kDevModePublicSize + 32));
    std::vector<uint8_t> block(static_cast<size_t>(size));
    DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(block.data());
    ASSERT_EQ(DocumentPropertiesW(nullptr, handle, u"Private", dm, nullptr, DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(dm->dmDriverExtra, 32);
    // The private bytes follow directly after the public part, so they start dmSize bytes from the
    // beginning of the block.
    uint8_t* area = block.data() + dm->dmSize;
    EXPECT_EQ(area[4], 0x31);
    EXPECT_EQ(area[7], 0x4B);
    area[16] = 0xAB; // the driver's settings, changed by a caller
    // No public field is flagged, so nothing of the public part is merged. The private part has no
    // flag of its own and must be taken over all the same.
    dm->dmFields = 0;
    ASSERT_EQ(DocumentPropertiesW(nullptr, handle, u"Private", dm, dm, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    PRINTER_INFO_9W info9 = {dm};
    ASSERT_TRUE(SetPrinterW(handle, 9, reinterpret_cast<uint8_t*>(&info9), 0));
    std::vector<uint8_t> level9 =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetPrinterW(handle, 9, b, n, needed); });
    const DEVMODEW* stored = As<PRINTER_INFO_9W>(level9)->pDevMode;
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->dmDriverExtra, 32);
    // Byte 16 of the private part lies beyond the 12 default bytes, so finding 0xAB there shows
    // that the caller's change was stored and not the driver's default.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(stored)[stored->dmSize + 16], 0xAB);
    ClosePrinter(handle);
}

TEST(DevModeTest, StoredFormIsLittleEndianFieldByField) {
    DevMode devMode = DefaultDevMode("Card", 0x0102, 4, {9, 8, 7, 6});
    // The values are chosen so that a mistake shows: every byte of a number differs from the
    // others, and the negative orientation checks the sign.
    devMode.publicPart.dmFields = 0x11223344;
    devMode.publicPart.dmOrientation = -2;
    devMode.publicPart.dmPanningHeight = 0xA1B2C3D4;
    std::vector<uint8_t> bytes = SerializeDevMode(devMode);
    // The public part takes 220 bytes and the private part 4.
    ASSERT_EQ(bytes.size(), 224u);
    EXPECT_EQ(bytes[0], 'C');
    // The name is stored as UTF-16, low byte first, so 'C' is followed by a zero. Its 32 units
    // fill bytes 0 to 63, and the numbers come after it.
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[66], 0x02); // dmDriverVersion
    EXPECT_EQ(bytes[67], 0x01);
    EXPECT_EQ(bytes[68], 220);  // dmSize
    EXPECT_EQ(bytes[70], 4);    // dmDriverExtra
    EXPECT_EQ(bytes[72], 0x44); // dmFields
    EXPECT_EQ(bytes[75], 0x11);
    // As a 16-bit number, -2 is 0xFFFE, which is stored as FE FF.
    EXPECT_EQ(bytes[76], 0xFE); // dmOrientation -2
    EXPECT_EQ(bytes[77], 0xFF);
    EXPECT_EQ(bytes[216], 0xD4); // dmPanningHeight
    EXPECT_EQ(bytes[219], 0xA1);
    // The private part begins at byte 220, right after the last public field at 216 to 219.
    EXPECT_EQ(bytes[220], 9);
    DevMode back;
    ASSERT_TRUE(ParseDevMode(bytes, &back));
    EXPECT_EQ(back.publicPart.dmOrientation, -2);
    EXPECT_EQ(back.publicPart.dmPanningHeight, 0xA1B2C3D4u);
    EXPECT_EQ(back.privatePart, (std::vector<uint8_t>{9, 8, 7, 6}));
    // Writing the parsed form again must give the same bytes, so parsing loses nothing.
    EXPECT_EQ(SerializeDevMode(back), bytes);

    // Damaged forms are refused: too short, a private part longer than the bytes, a wrong public size.
    std::vector<uint8_t> shortForm(bytes.begin(), bytes.begin() + 219);
    // One byte is missing at the end: 223 bytes are there, while the header still announces 220 +
    // 4.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    std::vector<uint8_t> wrongSize = bytes;
    // Changes the low byte of dmSize from 220 to 156, so the length no longer agrees with the
    // public part.
    wrongSize[68] = 156;
    for (const auto& damaged : {shortForm, cut, wrongSize}) {
        DevMode untouched;
        EXPECT_FALSE(ParseDevMode(damaged, &untouched));
    }
}

TEST_F(SpoolerApiTest, OrdinaryUsersMayUseButNotAdminister) {
    {
        // Applies until the end of this block. The opening with full access after it succeeds only
        // because the restriction has ended by then.
        AsOrdinaryUser user;
        std::u16string name = W(kPrinter);
        PrinterHandle handle = nullptr;
        // The rights asked for are checked when the printer is opened. A refused opening must also
        // leave the handle null, so that nobody goes on with it by mistake.
        for (uint32_t access : {PRINTER_ALL_ACCESS, PRINTER_ACCESS_ADMINISTER}) {
            PRINTER_DEFAULTSW defaults = {u"RAW", nullptr, access};
            EXPECT_FALSE(OpenPrinterW(name.c_str(), &handle, &defaults));
            EXPECT_EQ(GetLastError(), kErrorAccessDenied);
            EXPECT_EQ(handle, nullptr);
        }
        PRINTER_DEFAULTSW read = {u"RAW", nullptr, PRINTER_READ};
        ASSERT_TRUE(OpenPrinterW(name.c_str(), &handle, &read));
        ClosePrinter(handle);
        ASSERT_TRUE(OpenPrinterW(name.c_str(), &handle, nullptr)); // default access is use
        uint32_t one = 1;
        // This handle was opened legitimately for use, so here the refusal comes from the call
        // itself, with a key and without one.
        EXPECT_EQ(SetPrinterDataExW(handle, u"DsUser", u"X", REG_DWORD, reinterpret_cast<uint8_t*>(&one), 4),
                  kErrorAccessDenied);
        EXPECT_EQ(SetPrinterDataW(handle, u"X", REG_DWORD, reinterpret_cast<uint8_t*>(&one), 4), kErrorAccessDenied);
        std::vector<uint8_t> info =
            FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetPrinterW(handle, 2, b, n, needed); });
        // The record goes back exactly as it was read and is still refused: what counts is the
        // right to write, not whether anything changes.
        EXPECT_FALSE(SetPrinterW(handle, 2, info.data(), 0));
        EXPECT_EQ(GetLastError(), kErrorAccessDenied);
        EXPECT_FALSE(SetPrinterW(handle, 0, nullptr, PRINTER_CONTROL_PAUSE));
        EXPECT_EQ(GetLastError(), kErrorAccessDenied);
        // The user's own DEVMODE is theirs to set.
        std::vector<uint8_t> dm(kDevModePublicSize);
        // No device name is given, so the handle alone says which printer is meant.
        ASSERT_EQ(DocumentPropertiesW(nullptr, handle, nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                      DM_OUT_BUFFER),
                  IDOK);
        PRINTER_INFO_9W info9 = {reinterpret_cast<DEVMODEW*>(dm.data())};
        EXPECT_TRUE(SetPrinterW(handle, 9, reinterpret_cast<uint8_t*>(&info9), 0));
        PRINTER_INFO_8W info8 = {reinterpret_cast<DEVMODEW*>(dm.data())};
        // The same DEVMODE that was just accepted at level 9 is refused at level 8, because there
        // it would apply to everybody.
        EXPECT_FALSE(SetPrinterW(handle, 8, reinterpret_cast<uint8_t*>(&info8), 0));
        EXPECT_EQ(GetLastError(), kErrorAccessDenied);
        ClosePrinter(handle);

        PrinterRecord record;
        record.name = "Mine";
        record.driver = kDriver;
        record.port = "USB001";
        // The record calls need no handle, so they have to check the caller's rights on their own.
        EXPECT_EQ(AddPrinterRecord(record), kErrorAccessDenied);
        EXPECT_EQ(AddPortRecord(PortRecord{"P", kMonitorTcp, "h", ""}), kErrorAccessDenied);
        EXPECT_EQ(DeletePrinterRecord(kPrinter), kErrorAccessDenied);
        EXPECT_EQ(ChangePrinterAttributes(kPrinter, 0, kAttributeEnableBidi), kErrorAccessDenied);
    }
    // The administrator gets every right.
    PrinterHandle admin = Open(kPrinter, PRINTER_ALL_ACCESS);
    uint32_t one = 1;
    EXPECT_EQ(SetPrinterDataExW(admin, u"DsUser", u"X", REG_DWORD, reinterpret_cast<uint8_t*>(&one), 4), kErrorSuccess);
    ClosePrinter(admin);
    PrinterHandle none = nullptr;
    EXPECT_FALSE(OpenPrinterW(u"", &none, nullptr));
    EXPECT_EQ(GetLastError(), kErrorInvalidPrinterName);
    // The datatype is checked at opening too. The right asked for is one that any user has, so the
    // refusal can only come from the datatype.
    PRINTER_DEFAULTSW emf = {u"NT EMF 1.008", nullptr, PRINTER_ACCESS_USE};
    EXPECT_FALSE(OpenPrinterW(u"Virtual Card Printer", &none, &emf));
    EXPECT_EQ(GetLastError(), kErrorInvalidDatatype);
}

TEST_F(SpoolerApiTest, EveryCallChecksItsHandle) {
    PrinterHandle closed = Open(kPrinter);
    ASSERT_TRUE(ClosePrinter(closed));
    // A value that was never given out and points to nothing usable. The calls must recognise a
    // handle by looking it up, not by following the pointer.
    PrinterHandle forged = reinterpret_cast<PrinterHandle>(static_cast<uintptr_t>(0x1234));
    for (PrinterHandle bad : {closed, forged, static_cast<PrinterHandle>(nullptr)}) {
        uint32_t needed = 0;
        uint32_t count = 0;
        uint8_t buffer[512] = {};
        // The call is evaluated before the lambda runs and nothing comes between, so GetLastError
        // still holds that call's own reason.
        auto expectBad = [&](bool result, const char* call) {
            EXPECT_FALSE(result) << call;
            EXPECT_EQ(GetLastError(), kErrorInvalidHandle) << call;
        };
        expectBad(GetPrinterW(bad, 2, buffer, sizeof(buffer), &needed), "GetPrinterW");
        expectBad(SetPrinterW(bad, 0, nullptr, PRINTER_CONTROL_RESUME), "SetPrinterW");
        expectBad(ClosePrinter(bad), "ClosePrinter");
        // Success here is a job number and failure is 0, hence the comparison. The buffer holds no
        // real document description, which is fine because the handle is checked first.
        expectBad(StartDocPrinterW(bad, 1, buffer) != 0, "StartDocPrinterW");
        expectBad(StartPagePrinter(bad), "StartPagePrinter");
        expectBad(WritePrinter(bad, buffer, 1, &needed), "WritePrinter");
        expectBad(EndDocPrinter(bad), "EndDocPrinter");
        expectBad(GetJobW(bad, 1, 1, buffer, sizeof(buffer), &needed), "GetJobW");
        expectBad(SetJobW(bad, 1, 0, nullptr, JOB_CONTROL_DELETE), "SetJobW");
        expectBad(EnumJobsW(bad, 0, 10, 1, buffer, sizeof(buffer), &needed, &count), "EnumJobsW");
        if (bad != nullptr) { // a null handle names the printer by its device name instead
            EXPECT_EQ(DocumentPropertiesW(nullptr, bad, u"Virtual Card Printer", nullptr, nullptr, 0), -1);
            EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
        }
        uint32_t type = 0;
        // The data calls return the error itself, so they are compared directly instead of going
        // through expectBad.
        EXPECT_EQ(GetPrinterDataExW(bad, u"DsUser", u"PrinterID", &type, buffer, sizeof(buffer), &needed),
                  kErrorInvalidHandle);
        EXPECT_EQ(SetPrinterDataW(bad, u"X", REG_BINARY, buffer, 1), kErrorInvalidHandle);
        EXPECT_EQ(EnumPrinterDataExW(bad, u"DsUser", buffer, sizeof(buffer), &needed, &count), kErrorInvalidHandle);
    }
}

TEST_F(SpoolerApiTest, HandleOfADeletedPrinterStopsWorking) {
    PrinterHandle handle = Open("Second Printer");
    ASSERT_TRUE(DeletePrinter(handle));
    uint32_t needed = 0;
    // The handle itself is still valid and must still be closed. What is gone is the printer
    // behind it, so the error concerns the name and not the handle.
    EXPECT_FALSE(GetPrinterW(handle, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), kErrorInvalidPrinterName);
    EXPECT_TRUE(ClosePrinter(handle));
    PrinterRecord record;
    EXPECT_EQ(GetPrinterRecord("Second Printer", &record), kErrorInvalidPrinterName);
    // With its only printer deleted, the port is no longer busy and can be removed.
    EXPECT_EQ(DeletePortRecord("USB001"), kErrorSuccess);
}

TEST_F(SpoolerApiTest, JobsKeepTheirNamesAndCountWhileUndelivered) {
    PrinterHandle handle = Open(kPrinter, PRINTER_ACCESS_USE);
    std::u16string doc = u"card 1";
    DOC_INFO_1W info = {doc.c_str(), nullptr, u"RAW"};
    uint32_t job = StartDocPrinterW(handle, 1, reinterpret_cast<uint8_t*>(&info));
    ASSERT_NE(job, 0u) << GetLastError();
    // A handle carries one document at a time. A second start is refused and leaves the first
    // document open, as the writes below show.
    EXPECT_EQ(StartDocPrinterW(handle, 1, reinterpret_cast<uint8_t*>(&info)), 0u);
    EXPECT_EQ(GetLastError(), kErrorInvalidPrinterState);
    ASSERT_TRUE(StartPagePrinter(handle));
    uint32_t written = 0;
    // The command is 8 bytes long: ESC, six characters and CR. The list of jobs below must report
    // this size.
    ASSERT_TRUE(WritePrinter(handle, "\x1bPcla;0\r", 8, &written));

    std::vector<uint8_t> buffer =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetJobW(handle, job, 1, b, n, needed); });
    const JOB_INFO_1W* info1 = As<JOB_INFO_1W>(buffer);
    EXPECT_EQ(info1->JobId, job);
    EXPECT_EQ(N(info1->pDocument), "card 1");
    EXPECT_EQ(N(info1->pMachineName), MachineName());
    EXPECT_EQ(N(info1->pUserName), CurrentUserName());
    EXPECT_EQ(N(info1->pPrinterName), kPrinter);
    // The job can be looked up as soon as its document is started; until the document ends it
    // shows as spooling.
    EXPECT_EQ(info1->Status, JOB_STATUS_SPOOLING);
    ASSERT_TRUE(EndPagePrinter(handle));
    ASSERT_TRUE(EndDocPrinter(handle));

    // The second document of the handle; both wait while the printer works offline.
    uint32_t second = PrintRaw(handle, "card 2", "abc");
    std::vector<uint8_t> printer =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetPrinterW(handle, 2, b, n, needed); });
    EXPECT_EQ(As<PRINTER_INFO_2W>(printer)->cJobs, 2u);
    // Two jobs are waiting, yet no delivery may be running for a printer that works offline.
    EXPECT_FALSE(IsDeliveryRunning(kPrinter));
    uint32_t returned = 0;
    std::vector<uint8_t> jobs = FetchRecord(
        [&](uint8_t* b, uint32_t n, uint32_t* needed) { return EnumJobsW(handle, 0, 10, 2, b, n, needed, &returned); });
    ASSERT_EQ(returned, 2u);
    EXPECT_EQ(As<JOB_INFO_2W>(jobs)[0].JobId, job);
    EXPECT_EQ(As<JOB_INFO_2W>(jobs)[0].Size, 8u);
    // One pair of StartPagePrinter and EndPagePrinter counts as one page, whatever was written in
    // between.
    EXPECT_EQ(As<JOB_INFO_2W>(jobs)[0].TotalPages, 1u);
    EXPECT_EQ(As<JOB_INFO_2W>(jobs)[0].Status & (JOB_STATUS_SPOOLING | JOB_STATUS_PRINTED), 0u);
    // Positions count from 1, so the second job in the queue has position 2.
    EXPECT_EQ(As<JOB_INFO_2W>(jobs)[1].Position, 2u);
    std::vector<uint8_t> narrow =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetJobA(handle, second, 1, b, n, needed); });
    EXPECT_STREQ(As<JOB_INFO_1A>(narrow)->pDocument, "card 2");

    // Deleting: the job is gone, GetJob fails, the count drops.
    EXPECT_TRUE(SetJobW(handle, job, 0, nullptr, JOB_CONTROL_DELETE));
    // The number of a deleted job is answered with "invalid parameter", the same error as for a
    // job that belongs to another printer.
    uint32_t needed = 0;
    EXPECT_FALSE(GetJobW(handle, job, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    uint32_t count = 0;
    EXPECT_EQ(CountPendingJobs(kPrinter, &count), kErrorSuccess);
    EXPECT_EQ(count, 1u);
    // Deleting a job must remove its spool file along with its row.
    EXPECT_FALSE(PathExists(JobSpoolPath(job, kJobTypeRaw)));
    // A job of another printer is not this handle's.
    PrinterHandle other = Open("Second Printer");
    EXPECT_FALSE(GetJobW(other, second, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    ClosePrinter(other);
    ClosePrinter(handle);
    // The enumeration counts each printer's own jobs.
    std::vector<PrinterRecord> records;
    ASSERT_EQ(EnumPrinterRecords(&records), kErrorSuccess);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].jobCount, 1u);
    EXPECT_EQ(records[1].jobCount, 0u);
}

// The printer-set stamp moves with every change that alters which printers there are, their driver, port and
// attributes, or the ports and their monitors; and with nothing else.
TEST_F(SpoolerApiTest, PrinterSetStampMovesWithThePrinterSetOnly) {
    // One step that changes something, and whether the stamp must move for it. The steps run in
    // order and build on one another: the printer added first is renamed and then removed, and
    // port USB002 lives through three rows.
    struct Case {
        const char* what;
        std::function<uint32_t()> change;
        bool moves;
    };
    // Reads the first printer's record, lets the caller edit it and writes it back. If reading
    // fails, that error is returned and nothing is written.
    const auto update = [](const std::function<void(PrinterRecord*)>& edit) {
        PrinterRecord record;
        uint32_t error = GetPrinterRecord(kPrinter, &record);
        edit(&record);
        return error != kErrorSuccess ? error : UpdatePrinterRecord(record);
    };
    const Case cases[] = {
        {"printer added",
         [] {
             PrinterRecord record;
             record.name = "Third Printer";
             record.driver = kDriver;
             record.port = "USB001";
             return AddPrinterRecord(record);
         },
         true},
        {"printer renamed", [] { return RenamePrinterRecord("Third Printer", "Renamed Printer"); }, true},
        {"printer removed", [] { return DeletePrinterRecord("Renamed Printer"); }, true},
        {"port of a printer", [&] { return update([](PrinterRecord* r) { r->port = "USB001"; }); }, true},
        {"driver of a printer",
         [&] {
             // The driver must exist before the printer can name it, so both steps share one row.
             // The row therefore says nothing about whether adding a driver alone would move the
             // stamp.
             DriverRecord other;
             other.name = "Other Driver";
             const uint32_t added = AddDriverRecord(other);
             return added != kErrorSuccess ? added : update([](PrinterRecord* r) { r->driver = "Other Driver"; });
         },
         true},
        {"attributes", [] { return ChangePrinterAttributes(kPrinter, 0, kAttributeEnableBidi); }, true},
        {"port added",
         [] {
             return AddPortRecord(PortRecord{"USB002", kMonitorUsb, "/dev/usb/lp1", ""});
         },
         true},
        {"monitor of a port",
         [] {
             // The last argument allows an existing port to be replaced. USB002 keeps its name but
             // gets another monitor, which has to move the stamp.
             return AddPortRecord(PortRecord{"USB002", kMonitorTcp, "127.0.0.2:9100", ""}, true);
         },
         true},
        {"port removed", [] { return DeletePortRecord("USB002"); }, true},
        {"address of a port",
         [] {
             // The same kind of replacement, but the monitor stays USB and only the address and
             // the last text differ, so the stamp must stand still.
             return AddPortRecord(PortRecord{"USB001", kMonitorUsb, "/dev/usb/lp7", "moved"}, true);
         },
         false},
        {"status and comment",
         [&] {
             return update([](PrinterRecord* r) {
                 r->status = kStatusPaused;
                 r->comment = "front desk";
             });
         },
         false},
        {"printer data",
         [] {
             PrinterDataValue value;
             value.key = "DsUser";
             value.name = "PrinterID";
             // The number 3 is REG_BINARY in the Windows registry types.
             value.type = 3;
             value.data = {1, 2, 3};
             return SetPrinterDataValue(kPrinter, value);
         },
         false},
        {"a job",
         [&] {
             // The second printer works offline as well, so the job just waits in the queue;
             // adding it must not touch the stamp.
             PrinterHandle handle = Open("Second Printer", PRINTER_ACCESS_USE);
             PrintRaw(handle, "card", "abc");
             ClosePrinter(handle);
             return kErrorSuccess;
         },
         false},
    };
    uint64_t before = 0;
    ASSERT_EQ(GetPrinterSetStamp(&before), kErrorSuccess);
    for (const Case& c : cases) {
        // A step that failed would leave the stamp alone for the wrong reason and spoil the rows
        // after it, so the test stops here.
        ASSERT_EQ(c.change(), kErrorSuccess) << c.what;
        uint64_t after = 0;
        ASSERT_EQ(GetPrinterSetStamp(&after), kErrorSuccess);
        // Only equality is compared, so nothing is assumed about how far the stamp moves or in
        // which direction.
        EXPECT_EQ(after != before, c.moves) << c.what;
        before = after;
    }
}

TEST_F(SpoolerApiTest, CancellingWhileSpoolingStopsTheWriter) {
    PrinterHandle handle = Open(kPrinter, PRINTER_ACCESS_USE);
    DOC_INFO_1W info = {u"doomed", nullptr, nullptr};
    uint32_t job = StartDocPrinterW(handle, 1, reinterpret_cast<uint8_t*>(&info));
    ASSERT_NE(job, 0u);
    uint32_t written = 0;
    ASSERT_TRUE(WritePrinter(handle, "12345", 5, &written));
    // The job is cancelled by number while its document is still open on the handle. The row must
    // stay, marked as deleting, until the writer has noticed.
    ASSERT_EQ(CancelJob(job), kErrorSuccess);
    JobRecord record;
    ASSERT_EQ(GetJobRecord(job, &record), kErrorSuccess);
    EXPECT_EQ(JobStatusBits(record.state), JOB_STATUS_DELETING);
    // The writer learns of the cancelling at its next write. Ending the document then fails as
    // well, and that is the moment at which the row goes away.
    EXPECT_FALSE(WritePrinter(handle, "678", 3, &written));
    EXPECT_EQ(GetLastError(), kErrorPrintCancelled);
    EXPECT_FALSE(EndDocPrinter(handle));
    EXPECT_EQ(GetJobRecord(job, &record), kErrorInvalidParameter);
    EXPECT_TRUE(ClosePrinter(handle));
}

using SpoolerApiOnASmallDiskTest = OnASmallDisk<SpoolerApiTest>;

// A document whose bytes find no room fails with 112 from that write on, even once there is room again (the
// document would lack bytes), and its end neither queues what was written nor leaves a row or a file of it.
TEST_F(SpoolerApiOnASmallDiskTest, ADocumentThatFoundNoRoomIsNeverQueued) {
    PrinterHandle handle = Open(kPrinter, PRINTER_ACCESS_USE);
    DOC_INFO_1W info = {u"too big", nullptr, nullptr};
    uint32_t job = StartDocPrinterW(handle, 1, reinterpret_cast<uint8_t*>(&info));
    ASSERT_NE(job, 0u) << GetLastError();
    uint32_t written = 0;
    // These first bytes are accepted, so the document has something stored when the room runs out.
    ASSERT_TRUE(WritePrinter(handle, "head", 4, &written));
    ASSERT_TRUE(volume_.Fill());
    const std::string block(256 * 1024, 'b');
    EXPECT_FALSE(WritePrinter(handle, block.data(), static_cast<uint32_t>(block.size()), &written));
    EXPECT_EQ(GetLastError(), kErrorDiskFull);
    // The count must stay below the size asked for; the test does not demand zero, because part of
    // the block may have been taken.
    EXPECT_LT(written, block.size());
    volume_.Free();
    // There is room again, but the failure belongs to the document: with the middle missing,
    // accepting "tail" would produce a job with a gap.
    EXPECT_FALSE(WritePrinter(handle, "tail", 4, &written));
    EXPECT_EQ(GetLastError(), kErrorDiskFull);
    EXPECT_FALSE(EndDocPrinter(handle));
    EXPECT_EQ(GetLastError(), kErrorDiskFull);
    JobRecord record;
    EXPECT_EQ(GetJobRecord(job, &record), kErrorInvalidParameter);
    EXPECT_TRUE(SpoolFiles().empty());

    // The handle is not spoiled by the failed document: the next one starts clean and is queued
    // with its 4 bytes.
    uint32_t next = PrintRaw(handle, "fits", "card");
    ASSERT_EQ(GetJobRecord(next, &record), kErrorSuccess);
    EXPECT_EQ(record.state, JobState::Queued);
    EXPECT_EQ(record.size, 4u);
    EXPECT_TRUE(ClosePrinter(handle));
}

TEST_F(SpoolerApiTest, WritingWithoutADocumentFails) {
    PrinterHandle handle = Open(kPrinter, PRINTER_ACCESS_USE);
    uint32_t written = 0;
    // The handle is valid and has the right to print, so the only thing missing is the document,
    // and the error says so.
    EXPECT_FALSE(WritePrinter(handle, "x", 1, &written));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    EXPECT_FALSE(EndDocPrinter(handle));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    // Naming an output file is refused as not supported, and not ignored: the caller would
    // otherwise look for a file that never appears.
    DOC_INFO_1W toFile = {u"d", u"/tmp/out.prn", nullptr};
    EXPECT_EQ(StartDocPrinterW(handle, 1, reinterpret_cast<uint8_t*>(&toFile)), 0u);
    EXPECT_EQ(GetLastError(), kErrorNotSupported);
    DOC_INFO_1W emf = {u"d", nullptr, u"NT EMF 1.008"};
    EXPECT_EQ(StartDocPrinterW(handle, 1, reinterpret_cast<uint8_t*>(&emf)), 0u);
    EXPECT_EQ(GetLastError(), kErrorInvalidDatatype);
    // A handle closed in the middle of a document queues what was written.
    DOC_INFO_1W doc = {u"left open", nullptr, nullptr};
    uint32_t job = StartDocPrinterW(handle, 1, reinterpret_cast<uint8_t*>(&doc));
    ASSERT_TRUE(WritePrinter(handle, "xy", 2, &written));
    // Closing ends the open document the way EndDocPrinter would, so the two bytes already
    // accepted are kept as a queued job.
    ASSERT_TRUE(ClosePrinter(handle));
    JobRecord record;
    ASSERT_EQ(GetJobRecord(job, &record), kErrorSuccess);
    EXPECT_EQ(record.state, JobState::Queued);
    EXPECT_EQ(record.size, 2u);
}

} // namespace

namespace {

// Returns the names in the order in which the monitors are listed, so callers can compare the
// order as well. If listing fails, the test is marked as failed and the names found so far are
// returned.
std::vector<std::string> MonitorNames() {
    std::vector<MonitorRecord> monitors;
    EXPECT_EQ(EnumMonitorRecords(&monitors), kErrorSuccess);
    std::vector<std::string> names;
    for (const MonitorRecord& monitor : monitors) {
        names.push_back(monitor.name);
    }
    return names;
}

TEST_F(SpoolerApiTest, PortMonitorsAreAddedAndDeleted) {
    // The fixture adds no monitors, so these three are there from the start.
    EXPECT_EQ(MonitorNames(), (std::vector<std::string>{kMonitorLocal, kMonitorTcp, kMonitorUsb}));
    std::u16string name = u"Kyvern Monitor";
    std::u16string dll = u"kyvlm.dll";
    // The record holds plain pointers into the two strings, which must stay alive and unchanged
    // for as long as it is used. The environment in the middle is left null.
    MONITOR_INFO_2W info = {&name[0], nullptr, &dll[0]};
    // The record is complete, so the level alone is the reason for the refusal; the same record is
    // accepted at level 2.
    EXPECT_FALSE(AddMonitorW(nullptr, 1, reinterpret_cast<uint8_t*>(&info)));
    EXPECT_EQ(GetLastError(), kErrorInvalidLevel);
    EXPECT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<uint8_t*>(&info)));
    EXPECT_FALSE(AddMonitorW(nullptr, 2, reinterpret_cast<uint8_t*>(&info)));
    EXPECT_EQ(GetLastError(), kErrorPrintMonitorAlreadyInstalled);
    // A monitor that is added takes its place at the end of the list.
    EXPECT_EQ(MonitorNames().back(), "Kyvern Monitor");

    ::setenv("KYVERN_AS_USER", "1", 1);
    // The variable takes effect at once, although earlier calls in this process were allowed to
    // change monitors. It has to be unset again before the deletions below.
    EXPECT_FALSE(DeleteMonitorW(nullptr, nullptr, u"Kyvern Monitor"));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    ::unsetenv("KYVERN_AS_USER");

    EXPECT_TRUE(DeleteMonitorW(nullptr, nullptr, u"kyvern monitor"));
    EXPECT_FALSE(DeleteMonitorW(nullptr, nullptr, u"Kyvern Monitor"));
    EXPECT_EQ(GetLastError(), kErrorUnknownPrintMonitor);
    // The ports of this fixture use the USB and TCP monitors.
    EXPECT_FALSE(DeleteMonitorW(nullptr, nullptr, u"USB"));
    EXPECT_EQ(GetLastError(), kErrorPrintMonitorInUse);
    // A built-in monitor deleted stays deleted.
    EXPECT_TRUE(DeleteMonitorW(nullptr, nullptr, u"Local Monitor"));
    // This one could be deleted because no port of the fixture uses it, and reading the list
    // afterwards must not bring it back.
    EXPECT_EQ(MonitorNames(), (std::vector<std::string>{kMonitorTcp, kMonitorUsb}));
}

TEST_F(SpoolerApiTest, DriverDirectoryIsAFolderUnderTheRoot) {
    uint32_t needed = 0;
    // Without an environment the default one is used. The first call has no room for the path and
    // only reports the size for the second.
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
    std::vector<uint8_t> buffer(needed);
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer.data(), needed, &needed));
    const std::string folder = Utf16ToUtf8(reinterpret_cast<const char16_t*>(buffer.data()));
    EXPECT_EQ(folder, SpoolFolder() + "/drivers/" + kDefaultEnvironment);
    struct stat info;
    // The path is not just put together: the folder exists when the call returns, so a caller can
    // copy files into it straight away.
    EXPECT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The environment becomes a folder name below "drivers", so one that would lead elsewhere,
    // such as "../x", is refused.
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, u"../x", 1, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), kErrorInvalidEnvironment);
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 2, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), kErrorInvalidLevel);
}

TEST_F(SpoolerApiTest, ConnectionsAddNoPrinters) {
    uint32_t needed = 0;
    uint32_t count = 0;
    // The result is left unchecked here because only the count matters: there are no connected
    // printers to report.
    EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 1, nullptr, 0, &needed, &count);
    EXPECT_EQ(count, 0u);
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<uint8_t> buffer(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 1, buffer.data(), needed, &needed,
                              &count));
    // Asking for local printers and connections together gives the fixture's two local printers
    // and nothing more.
    EXPECT_EQ(count, 2u);
}

} // namespace
