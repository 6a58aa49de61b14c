// The device manager library against the printer emulator, through its C interface: a whole device session,
// what goes on the wire, the claim rules between handles, the status decoders, the refusals of each state,
// the printer's failure answers, names that do not fit, the IKyvMclInterface, and the allocation count.
#include "KyvMclFixture.h"

#include "IKyvMclInterface.h"
#include "KyvBase.h"

#include "platform/Text.h"
#include "platform/WinFormat.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <mutex>

using namespace kyvmcltest;

namespace {

using KyvMclDevice = KyvMclFixture;

// Reads through the raw status call, which takes no claim test, so it serves in any device state.
// A failed read marks the test as failed but still returns the array, zeroed before the call;
// ASSERT macros cannot be used here because they need a void function.
std::array<uint8_t, 32> RawStatus(KyvMclDeviceHandle device) {
    std::array<uint8_t, 32> raw{};
    EXPECT_EQ(KyvMcl_DeviceStatus_GetRawPrinterStatus(device, raw.data(), 32), 1)
        << KyvMcl_DeviceManager_GetLastError(device);
    return raw;
}

} // namespace

// Walks one handle from open to claimed, back to open and then closed, checking at each step three
// views that must agree: the library's state, the emulator's state and the commands in the
// journal.
TEST_F(KyvMclDevice, OpenClaimCommandStatusReleaseClose) {
    KyvMclDeviceHandle device = Open();
    ASSERT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_OPEN);
    ASSERT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_NONE);
    // The automatic session is known before any claim and lies in the upper half of the 16-bit
    // range, so it also fits the limits of 3 to 65535 that explicit sessions must keep.
    const int automatic = KyvMcl_DeviceManager_GetAutoSession(device);
    EXPECT_GE(automatic, 32768);
    EXPECT_LE(automatic, 65535);

    // The journal position is taken just before the step, so CommandsSince returns what this claim
    // sent and nothing from the open.
    const uint64_t before = JournalEnd();
    // ClaimDevice returns the session number it claimed with, not 1 as ClaimDeviceEx does; 0 is
    // the failure value of both.
    ASSERT_EQ(KyvMcl_DeviceManager_ClaimDevice(device), automatic) << KyvMcl_DeviceManager_GetLastError(device);
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_CLAIMED);
    // The status is read first, to learn whether someone holds the printer; then the claim flag is
    // set, then the session is written. With an automatic session of 40000 the last command would
    // be "Psid;40000;0;D".
    EXPECT_EQ(CommandsSince(before),
              (std::vector<std::string>{"<status>", "Pcla;1", "Psid;" + std::to_string(automatic) + ";0;D"}));
    kyvemu::EmulatorState state = State();
    EXPECT_EQ(state.session, automatic);
    EXPECT_EQ(state.raw[4] & 0x80, 0x80) << "claim flag: raw byte 4 bit 7";
    EXPECT_EQ(RawStatus(device)[4] & 0x80, 0x80);

    // The answer comes back as the printer gave it, without the white space around it.
    EXPECT_EQ(Send(device, "Rfv"), "F1301");
    // Spaces, tabs and line ends go from both ends, while the space between the two words stays.
    EXPECT_EQ(Send(device, "Echo; \t padded text \r\n "), "padded text");
    EXPECT_EQ(Send(device, "Xyz"), "ERROR CDE") << "the library does not judge the answer";
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_NONE);

    // Starting from -1 makes the check for 0 prove that the call wrote the code.
    int code = -1;
    EXPECT_EQ(KyvMcl_DeviceStatus_GetPrinterStatus(device, &code), 0);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(control_.SetFlag("mechanical_error", true));
    // The return value and the code are separate results: a healthy printer gives 0 with code 0,
    // the mechanical error gives 2 with code 5.
    EXPECT_EQ(KyvMcl_DeviceStatus_GetPrinterStatus(device, &code), 2);
    EXPECT_EQ(code, 5);
    ASSERT_TRUE(control_.SetFlag("mechanical_error", false));

    const uint64_t beforeRelease = JournalEnd();
    ASSERT_EQ(KyvMcl_DeviceManager_ReleaseDevice(device), 1) << KyvMcl_DeviceManager_GetLastError(device);
    // Release undoes the claim in reverse order: the session goes back to 0 before the claim flag
    // is dropped, and again a status read comes first.
    EXPECT_EQ(CommandsSince(beforeRelease), (std::vector<std::string>{"<status>", "Psid;0;0;D", "Pcla;0"}));
    state = State();
    EXPECT_EQ(state.session, 0);
    EXPECT_EQ(state.raw[4] & 0x80, 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_OPEN);

    // Release of an open device: no printer traffic.
    const uint64_t idle = JournalEnd();
    // Releasing what is not claimed counts as success, so a caller may release an open device
    // without testing its state.
    EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(device), 1);
    EXPECT_TRUE(CommandsSince(idle).empty());

    // The fixture's Close also takes the handle off its list, otherwise TearDown would close the
    // same handle a second time.
    Close(device);
    // The emulator notices the closed link in its own time, so the count is polled for up to 3
    // seconds and not read once.
    EXPECT_TRUE(WaitUntil([this] { return State().links == 0; }, 3000)) << "the link is closed with the device";
}

// Two handles compete for one printer. The claim lives in the printer as a session number, so a
// handle learns that it was displaced when it next talks to the printer, not at the moment of the
// takeover.
TEST_F(KyvMclDevice, AnotherHandleIsRefusedWhileTheClaimHoldsAndForcedClaimTakesOver) {
    KyvMclDeviceHandle holder = Open();
    KyvMclDeviceHandle other = Open();
    // The last argument, which receives the previous session, may be null when the caller does not
    // need it.
    ASSERT_EQ(KyvMcl_DeviceManager_ClaimDeviceEx(holder, 40000, nullptr), 1);

    int previous = 0;
    const uint64_t before = JournalEnd();
    EXPECT_EQ(KyvMcl_DeviceManager_ClaimDeviceEx(other, 40001, &previous), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(other), KYVMCL_ERROR_ALREADY_CLAIMED);
    EXPECT_EQ(previous, 40000) << "the holder's session is reported";
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(other), KYVMCL_STATE_OPEN);
    // The one status read is enough to refuse: neither Pcla nor Psid goes out, so the holder's
    // claim is not disturbed.
    EXPECT_EQ(CommandsSince(before), std::vector<std::string>{"<status>"}) << "nothing sent to a held printer";
    EXPECT_EQ(KyvMcl_DeviceManager_ClaimDevice(other), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(other), KYVMCL_ERROR_ALREADY_CLAIMED);

    // Cleared again so that the 40000 left by the refused claim cannot satisfy the check after the
    // forced one.
    previous = 0;
    ASSERT_EQ(KyvMcl_DeviceManager_ForceClaimDeviceEx(other, 40001, &previous), 1);
    EXPECT_EQ(previous, 40000);
    EXPECT_EQ(State().session, 40001);
    EXPECT_EQ(Send(other, "Rfv"), "F1301");

    // The holder finds its claim gone at its next exchange, and its device needs a reset.
    EXPECT_EQ(Send(holder, "Rfv"), "<failed>");
    // The printer now shows session 40001 where this handle claimed with 40000, and that mismatch
    // is reported as a lost claim.
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(holder), KYVMCL_ERROR_CLAIM_LOST);
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(holder), KYVMCL_STATE_COMMUNICATION_LOST);
    // Once the communication is lost, release is refused for the state itself, so the last error
    // changes from the lost claim to the bad state.
    EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(holder), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(holder), KYVMCL_ERROR_BAD_STATE);
    // The decoders answer 0 or 1 for a status bit, and 2 when they cannot read it, so the result
    // must not be used as a plain boolean.
    EXPECT_EQ(KyvMcl_DeviceStatus_IsCoverOpened(holder), 2);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(holder), KYVMCL_ERROR_BAD_STATE);

    // ForceClaimDevice takes it back under the automatic session.
    EXPECT_EQ(KyvMcl_DeviceManager_ResetDevice(holder), 1);
    // The reset has already cleared session 40001 from the printer, so this claim writes the
    // holder's own session and the other handle is now the displaced one.
    EXPECT_EQ(KyvMcl_DeviceManager_ForceClaimDevice(holder), KyvMcl_DeviceManager_GetAutoSession(holder));
    // This handle still believed it was claimed, so release gets as far as the printer and reports
    // the lost claim, not the bad state that the first holder got above.
    EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(other), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(other), KYVMCL_ERROR_CLAIM_LOST);
    EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(holder), 1);
}

// Sets and clears one status bit per decoder in the emulator and checks that the result flips,
// then shows what a foreign session does to a claimed handle.
TEST_F(KyvMclDevice, DecodersMapTheirStatusBits) {
    KyvMclDeviceHandle device = Open();
    ASSERT_NE(KyvMcl_DeviceManager_ClaimDevice(device), 0);
    const int session = KyvMcl_DeviceManager_GetAutoSession(device);
    // Each row names the byte and bit a decoder looks at and what it returns when that bit is set.
    // The polarity differs: most rows give 0 for a set bit, the two ribbon rows for bytes 9 (0x01)
    // and 13 give 1.
    const struct {
        const char* name;
        int (*decode)(KyvMclDeviceHandle);
        int byte;
        uint8_t mask;
        int whenSet;
    } kDecoders[] = {
        {"IsFlipoverOptionDetected", KyvMcl_DeviceStatus_IsFlipoverOptionDetected, 1, 0x10, 0},
        {"IsMagOptionDetected", KyvMcl_DeviceStatus_IsMagOptionDetected, 1, 0x02, 0},
        {"IsRibbonLow", KyvMcl_DeviceStatus_IsRibbonLow, 4, 0x08, 0},
        {"IsFeederEmpty", KyvMcl_DeviceStatus_IsFeederEmpty, 8, 0x01, 0},
        {"IsWaitingManualDuvoInsertion", KyvMcl_DeviceStatus_IsWaitingManualDuvoInsertion, 8, 0x02, 0},
        {"IsWaitingManualDuvoEjection", KyvMcl_DeviceStatus_IsWaitingManualDuvoEjection, 8, 0x04, 0},
        {"IsRibbonDetected", KyvMcl_DeviceStatus_IsRibbonDetected, 9, 0x01, 1},
        {"IsCoverOpened", KyvMcl_DeviceStatus_IsCoverOpened, 9, 0x02, 0},
        {"IsEndOfRibbon", KyvMcl_DeviceStatus_IsEndOfRibbon, 9, 0x08, 0},
        {"IsRibbonWellDefined", KyvMcl_DeviceStatus_IsRibbonWellDefined, 13, 0x40, 1},
    };
    for (const auto& d : kDecoders) {
        SCOPED_TRACE(d.name);
        // Each row starts from a zeroed record, so a decoder that looks at the wrong byte or bit
        // cannot pass on a leftover from the row before.
        std::array<uint8_t, 32> raw{};
        raw[4] = 0x80; // keep the claim
        raw[d.byte] |= d.mask;
        ASSERT_TRUE(control_.SetRawStatus(raw));
        // The decoders need a valid claim, so the emulator must show this handle's session; with
        // another one the device would be lost, as the end of this test shows.
        ASSERT_TRUE(control_.SetSession(session));
        EXPECT_EQ(d.decode(device), d.whenSet);
        // The complement is computed as int, so the cast brings it back to one byte. For
        // IsRibbonLow, byte 4 goes from 0x88 to 0x80 and the result from 0 to 1.
        raw[d.byte] &= static_cast<uint8_t>(~d.mask);
        raw[4] |= 0x80;
        ASSERT_TRUE(control_.SetRawStatus(raw));
        EXPECT_EQ(d.decode(device), 1 - d.whenSet);
        EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_NONE);
    }

    // The claimed-state reads test the claim: a printer that shows another session loses the device.
    ASSERT_TRUE(control_.SetSession(1234));
    int code = -1;
    // A failed read has its own return value, 3, and still fills in the code, here 11.
    EXPECT_EQ(KyvMcl_DeviceStatus_GetPrinterStatus(device, &code), 3);
    EXPECT_EQ(code, 11);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_CLAIM_LOST);
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_COMMUNICATION_LOST);
    // The raw read takes no claim test and works in any state.
    EXPECT_EQ(KyvMcl_DeviceStatus_GetRawPrinterStatus(device, std::array<uint8_t, 32>().data(), 32), 1);
}

// Goes through the claimed, open and closed states and checks that a refused call sets its error
// and leaves the state as it was.
TEST_F(KyvMclDevice, EachStateRefusesWhatItDoesNotAccept) {
    KyvMclDeviceHandle device = Open();
    char answer[512];
    int length = 0;
    // The framed text is ESC, "Rfv" and CR, which is why the calls below pass a length of 5.
    const std::string rfv = Command("Rfv");

    // Claim on a claimed handle: error 2 without touching the printer.
    ASSERT_NE(KyvMcl_DeviceManager_ClaimDevice(device), 0);
    uint64_t before = JournalEnd();
    EXPECT_EQ(KyvMcl_DeviceManager_ClaimDevice(device), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_BAD_STATE);
    // Forcing takes a printer over from another handle; it does not let a handle claim again what
    // it already holds.
    EXPECT_EQ(KyvMcl_DeviceManager_ForceClaimDeviceEx(device, 5000, nullptr), 0);
    EXPECT_TRUE(CommandsSince(before).empty());
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_CLAIMED);

    // Answer buffers below 512 bytes and bad arguments: error 3, the state stays.
    EXPECT_EQ(KyvMcl_DeviceManager_SendCommand(device, rfv.data(), 5, answer, 256, &length, 3000), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_BUFFER_SIZE);
    // A null command, a negative length and a null answer length all count as buffer errors, the
    // same code as an answer buffer that is too small.
    EXPECT_EQ(KyvMcl_DeviceManager_SendCommand(device, nullptr, 5, answer, 512, &length, 3000), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_SendCommand(device, rfv.data(), -1, answer, 512, &length, 3000), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_SendCommand(device, rfv.data(), 5, answer, 512, nullptr, 3000), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_BUFFER_SIZE);
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_CLAIMED);

    // Raw status with 31 bytes: the printer is read, then error 3.
    before = JournalEnd();
    std::array<uint8_t, 32> raw{};
    EXPECT_EQ(KyvMcl_DeviceStatus_GetRawPrinterStatus(device, raw.data(), 31), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_BUFFER_SIZE);
    EXPECT_EQ(CommandsSince(before), (std::vector<std::string>{"<status>", "<status>"}));

    // Close of a claimed device is refused (callers release first), yet its link does not outlive the handle.
    kyvemu::EmulatorState state = State();
    // The link must exist here, or the wait for zero links after the close would prove nothing.
    EXPECT_GE(state.links, 1);
    Close(device);
    EXPECT_TRUE(WaitUntil([this] { return State().links == 0; }, 3000))
        << "the link of a device closed while claimed is closed";
    // Closing the handle drops the link but sends no release, so the printer stays held by a
    // session that no open handle owns.
    EXPECT_EQ(State().raw[4] & 0x80, 0x80) << "the printer's claim stays";

    // Session numbers outside 3 to 65535.
    KyvMclDeviceHandle fresh = Open();
    // A plain claim would be refused because of the claim left behind above; forcing it and then
    // releasing frees the printer for the range checks that follow.
    ASSERT_EQ(KyvMcl_DeviceManager_ForceClaimDeviceEx(fresh, 40000, nullptr), 1);
    ASSERT_EQ(KyvMcl_DeviceManager_ReleaseDevice(fresh), 1);
    // 2 and 65536 are the nearest values outside the range. The refusal leaves the device open, so
    // the valid claims after the loop need no reset.
    for (int session : {2, 65536, -1, 0}) {
        SCOPED_TRACE(session);
        EXPECT_EQ(KyvMcl_DeviceManager_ClaimDeviceEx(fresh, session, nullptr), 0);
        EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(fresh), KYVMCL_ERROR_BAD_SESSION);
        EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(fresh), KYVMCL_STATE_OPEN);
    }
    // 3 and 65535 are the two ends of the range and must both be accepted.
    EXPECT_EQ(KyvMcl_DeviceManager_ClaimDeviceEx(fresh, 3, nullptr), 1);
    EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(fresh), 1);
    EXPECT_EQ(KyvMcl_DeviceManager_ClaimDeviceEx(fresh, 65535, nullptr), 1);
    EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(fresh), 1);

    // Closed: only the raw read goes out (and fails, the link being gone); reset is refused.
    KyvMcl_DeviceManager_CloseDevice(nullptr);
    // Opening an unknown printer still returns a handle, in the closed state and carrying the
    // error, so callers must check the state or last error and close the handle as usual.
    KyvMclDeviceHandle missing = Open(u"No such printer");
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(missing), KYVMCL_STATE_CLOSED);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(missing), KYVMCL_ERROR_DEVICE_NOT_FOUND);
    // Reset recovers a device whose communication was lost; it cannot open one that failed to
    // open.
    EXPECT_EQ(KyvMcl_DeviceManager_ResetDevice(missing), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(missing), KYVMCL_ERROR_BAD_STATE);
    EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(missing), 0);
    EXPECT_EQ(KyvMcl_DeviceStatus_GetRawPrinterStatus(missing, raw.data(), 32), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(missing), KYVMCL_ERROR_NO_COMMUNICATION);
}

// Makes the printer fail in several ways and checks that each failure leaves the device in the
// lost state, and that a reset brings it back to open.
TEST_F(KyvMclDevice, PrinterFailuresLoseTheCommunicationUntilReset) {
    KyvMclDeviceHandle device = Open();

    // A refused claim command: state 2, error 9.
    ASSERT_TRUE(control_.SetReply("Pcla;1", "ERROR CDE"));
    EXPECT_EQ(KyvMcl_DeviceManager_ClaimDevice(device), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_BAD_ANSWER);
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_COMMUNICATION_LOST);
    // The planted answer stays in force until it is cleared, and the claims further down need the
    // normal one.
    ASSERT_TRUE(control_.ClearReply("Pcla;1"));

    // Reset sends "Scs" and frees the printer, and the device is open again.
    ASSERT_TRUE(control_.SetSession(777));
    // Session 777 and the flag make the printer look held by someone else, so the checks below
    // show that reset frees a claim this device did not make.
    ASSERT_TRUE(control_.SetFlag("claimed", true));
    uint64_t before = JournalEnd();
    ASSERT_EQ(KyvMcl_DeviceManager_ResetDevice(device), 1) << KyvMcl_DeviceManager_GetLastError(device);
    // Unlike claim and release, reset reads no status first, so it does not depend on who holds
    // the printer.
    EXPECT_EQ(CommandsSince(before), (std::vector<std::string>{"Scs", "Psid;0;0;D", "Pcla;0"}));
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_OPEN);
    EXPECT_EQ(State().session, 0);

    // A reset refused by the printer: state 2, error 9.
    ASSERT_TRUE(control_.SetReply("Scs", "ERROR PARAMETRES"));
    EXPECT_EQ(KyvMcl_DeviceManager_ResetDevice(device), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_BAD_ANSWER);
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_COMMUNICATION_LOST);
    ASSERT_TRUE(control_.SetReply("Scs", "OK"));
    ASSERT_EQ(KyvMcl_DeviceManager_ResetDevice(device), 1);

    // A status frame that does not parse: error 10, state 2.
    ASSERT_TRUE(control_.Garbage("marker", -1));
    // Claim starts with the status read, so the damaged frame stops it before any claim command is
    // sent.
    EXPECT_EQ(KyvMcl_DeviceManager_ClaimDevice(device), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(device), KYVMCL_ERROR_INVALID_STATUS);
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_COMMUNICATION_LOST);
    ASSERT_TRUE(control_.Garbage("none"));
    ASSERT_EQ(KyvMcl_DeviceManager_ResetDevice(device), 1);
    EXPECT_NE(KyvMcl_DeviceManager_ClaimDevice(device), 0);

    // The printer closing the link between exchanges does not lose the device.
    ASSERT_TRUE(control_.CloseLinks());
    // The library connects again by itself, and the claim is still good because the printer keeps
    // the session independently of the link.
    EXPECT_EQ(Send(device, "Rfv"), "F1301");
    EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(device), 1);
}

// Checks the length limit from both sides, then a name with accents, then an empty and a null
// name.
TEST_F(KyvMclDevice, PrinterNamesMustFitTheirLimit) {
    // 220 UTF-16 units is the longest name; one unit more is refused, not cut (cut, these names would open the
    // printer named by their first 220 units).
    const std::string longest = std::string("K") + std::string(219, 'x');
    AddPrinter(longest, "IP_longest", emulator_.Address());

    KyvMclDeviceHandle fits = Open(std::u16string(longest.begin(), longest.end()));
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(fits), KYVMCL_STATE_OPEN);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(fits), KYVMCL_ERROR_NONE);
    // Claiming as well as opening shows that the name of full length really leads to the emulator.
    EXPECT_NE(KyvMcl_DeviceManager_ClaimDevice(fits), 0);
    EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(fits), 1);

    // Gives names of 221 and 4220 units: one just over the limit and one far beyond it.
    for (size_t extra : {size_t(1), size_t(4000)}) {
        const std::u16string name = std::u16string(longest.begin(), longest.end()) + std::u16string(extra, u'y');
        KyvMclDeviceHandle refused = Open(name);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(refused), KYVMCL_STATE_CLOSED);
        EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(refused), KYVMCL_ERROR_DEVICE_NOT_FOUND);
        EXPECT_EQ(KyvMcl_DeviceManager_ResetDevice(refused), 0);
    }

    // A non-ASCII name reaches the spooler intact.
    AddPrinter("Imprimante \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "IP_utf8", emulator_.Address());
    // The name is registered as UTF-8, where each accented letter takes two bytes and the euro
    // sign three, and opened as UTF-16, where each is one unit; finding it proves the conversion.
    KyvMclDeviceHandle accented = Open(u"Imprimante \u00e9t\u00e9 \u20ac");
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(accented), KYVMCL_STATE_OPEN);

    KyvMclDeviceHandle empty = Open(u"");
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(empty), KYVMCL_ERROR_DEVICE_NOT_FOUND);
    // Called directly because the fixture's Open takes a string object, which cannot hold a null
    // pointer; the handle is therefore not on the fixture's list and is closed by hand below.
    KyvMclDeviceHandle null = KyvMcl_DeviceManager_OpenDevice(nullptr);
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(KyvMcl_DeviceManager_GetLastError(null), KYVMCL_ERROR_DEVICE_NOT_FOUND);
    KyvMcl_DeviceManager_CloseDevice(null);
}

// Drives the same device through its interface object: Open and Close there act as claim and
// release on the handle, so both views share one state.
TEST_F(KyvMclDevice, InterfaceClaimsSendsAndReleases) {
    KyvMclDeviceHandle device = Open();
    IKyvMclInterface* link = KyvMcl_DeviceManager_GetKyvMclInterface(device);
    ASSERT_NE(link, nullptr);
    // Asking again gives the same pointer, and the test does not delete it; the interface is
    // reached through the device handle.
    EXPECT_EQ(KyvMcl_DeviceManager_GetKyvMclInterface(device), link);
    EXPECT_FALSE(link->IsQuillonConnection());

    char answer[1024];
    int length = 0;
    const std::string command = Command("Rfv");
    EXPECT_FALSE(
        link->SendCommand(command.data(), static_cast<int>(command.size()), answer, sizeof answer, &length, 3000))
        << "not claimed yet";
    ASSERT_TRUE(link->Open());
    EXPECT_EQ(KyvMcl_DeviceManager_GetDeviceState(device), KYVMCL_STATE_CLAIMED);
    EXPECT_EQ(State().session, KyvMcl_DeviceManager_GetAutoSession(device));
    ASSERT_TRUE(
        link->SendCommand(command.data(), static_cast<int>(command.size()), answer, sizeof answer, &length, 3000));
    // The text is built from the returned length, so the check does not rely on a terminating zero
    // in the buffer.
    EXPECT_EQ(std::string(answer, static_cast<size_t>(length)), "F1301");
    EXPECT_FALSE(link->Open()) << "already claimed by itself";
    EXPECT_TRUE(link->Close());
    EXPECT_EQ(State().session, 0);
    EXPECT_TRUE(link->Open()) << "open again after close";
    EXPECT_TRUE(link->Close());
}

namespace {

// The logger is a plain function without a context argument, so its results go to globals; the
// mutex guards them in case the library logs from more than one thread.
std::mutex g_allocationMutex;
std::vector<unsigned long> g_allocationCounts;

void CaptureAllocations(int, const char16_t* format, va_list args) {
    // "Memory allocation (Ptr:...) (Alloc:N)" and "Memory deallocation (Ptr:...) (Alloc:N)".
    const std::string line = platform::Utf16ToUtf8(platform::WinFormatV(format, args));
    const size_t memory = line.find("Memory ");
    // If "Memory " was not found, this search starts at npos and finds nothing either, so other
    // log lines fall out at the test below.
    const size_t count = line.find("(Alloc:", memory);
    if (memory == std::string::npos || count == std::string::npos) {
        return;
    }
    std::lock_guard<std::mutex> guard(g_allocationMutex);
    // The marker "(Alloc:" is 7 characters long, so the number starts right after it; for
    // "(Alloc:3)" the parse reads 3 and stops at the bracket.
    g_allocationCounts.push_back(std::stoul(line.substr(count + 7)));
}

} // namespace

// Follows the library's running count of live allocations through a full session and expects it to
// end at 0.
TEST_F(KyvMclDevice, EveryAllocationIsCountedAndFreed) {
    // Set before the open, so that the device's own allocation is captured too.
    KyvBase_SetLogger(CaptureAllocations);
    {
        KyvMclDeviceHandle device = Open();
        ASSERT_NE(KyvMcl_DeviceManager_ClaimDevice(device), 0);
        EXPECT_EQ(Send(device, "Rfv"), "F1301");
        KyvMclEventHandle stop = KyvMcl_Helper_CreateStopEventHandle(u"Local\\kyvmcl-alloc");
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(KyvMcl_DeviceManager_ReleaseDevice(device), 1);
        Close(device);
        // The event and the device must both be closed while the logger is still set, or their
        // deallocation lines would be missed and the last count would not be 0.
        EXPECT_EQ(KyvMcl_Helper_CloseStopEventHandle(stop), 1);
    }
    KyvBase_SetLogger(nullptr);
    std::lock_guard<std::mutex> guard(g_allocationMutex);
    // Five objects, each logged once when allocated and once when freed, make at least 10 lines.
    // ASSERT stops the test here on a short list, because back() on an empty vector is undefined.
    ASSERT_GE(g_allocationCounts.size(), 10u) << "device, two status records, command text, event";
    EXPECT_EQ(g_allocationCounts.back(), 0u) << "everything allocated was freed";
}
