/*
 * Reads the printer's status, then the ribbon type, and sets the two outputs. With acknowledge set
 * it also sends the acknowledgement, in automatic mode sends the type back to the printer, and
 * finally hands a filled DriverSettingsUpdate to the settings object. Commands go through one
 * CommandExchange, while the status is read directly from the session. The order matters: the
 * acknowledgement comes before the set command, and the driver update works from the type found
 * earlier. A failed step clears the passed flag, which decides the closing log line.
 */
#include "PrinterInfo/RibbonTypeManager.h"

#include "PrinterInfo/CommandExchange.h"

#include "IRibbonItemListManager.h"
#include "IRibbonItemManager.h"
#include "Logger/ILogger.h"
#include "Printer/PrinterInstance.h"
#include "printerstatus/PrinterStatus.h"

#include <cstdio>
#include <string>

namespace utility {

namespace {

// Goes with the type query, where a bare "OK" is no answer. The set commands use RunRaw without
// this mask, because there "OK" is the success reply.
constexpr unsigned kTypeRefusals = kRefuseOk | kRefuseErrorCde | kRefuseRibDetect | kRefuseTimeOut;
// Ribbon identifier the automatic selection starts from when the printer's type is not known.
constexpr int kDefaultRibbonIdentifier = 1004;

const char16_t kCheck[] = u"Check ribbon type";
const char16_t kRead[] = u"Read ribbon type";
const char16_t kAck[] = u"Ack ribbon type";
const char16_t kSet[] = u"Set ribbon type";

// A set-command step: passes on an exact "OK".
bool SetCommand(CommandExchange& exchange, const std::string& command, const char16_t* step) {
    // A failed write or read returns without a log line from here. The fail line below is for a
    // reply that came but is not exactly "OK".
    const ReplyClass result = exchange.RunRaw(command, step, nullptr, 0);
    if (result == ReplyClass::WriteFailed || result == ReplyClass::ReadFailed) {
        return false;
    }
    if (result == ReplyClass::Value && exchange.Reply() == "OK") {
        exchange.LogPass(step, nullptr);
        return true;
    }
    exchange.LogFail(step, nullptr);
    return false;
}

} // namespace

void ManageRibbonType(quillon::ILogger* logger, const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                      quillon::ComRequest* request, bool acknowledge, int* ribbonKnown, int* ribbonType,
                      IDriverRibbonSettings* settings) {
    static const ReaderWords kWords = {u"DEBUG  ", u"ManageRibbonType", u"utility::ManageRibbonType"};
    CommandExchange exchange(logger, printer, com, request, kWords);
    IRibbonItemListManager* ribbons = printer->GetRibbonList();
    bool passed = true;
    exchange.LogLine(nullptr, nullptr, nullptr);
    exchange.LogLine(kCheck, nullptr, nullptr);
    quillon::PrinterStatus status(logger);
    status.Clear();
    if (com->ReadStatus(request, &status, 0, 1, 1) == 0) {
        status.valid = 0;
    }
    // Without a readable status the ribbon counts as unknown, just as when the status bit is set,
    // and the type is not queried. A plain read ends here as a pass; an acknowledging call still
    // sends the acknowledgement.
    if (status.valid == 0 || (status.rawStatus[5] & 0x10) != 0) {
        exchange.LogLine(kCheck, nullptr, u"Unknown");
        *ribbonKnown = 0;
        *ribbonType = -1;
        if (!acknowledge) {
            exchange.LogLine(nullptr, nullptr, u"pass");
            return;
        }
        passed &= SetCommand(exchange, "\x1bPrca;0\r", kAck);
    } else {
        exchange.LogLine(kCheck, nullptr, u"Kyvern");
        *ribbonKnown = 1;
        try {
            const char16_t* force =
                acknowledge ? u"fail, Force ribbon type to Unknown" : u"fail, Force ribbon type to Error";
            // Quiet mode covers just this query, because the lines below log its failure with the
            // value the type is forced to. It must be switched off again before the set commands,
            // and the catch block does the same in case Run throws.
            exchange.SetQuietFailures(true);
            const ReplyClass result = exchange.Run("Rrt;type", kRead, nullptr, kTypeRefusals);
            exchange.SetQuietFailures(false);
            if (result != ReplyClass::Value) {
                std::u16string tag = force;
                if (result == ReplyClass::WriteFailed) {
                    tag = std::u16string(u"WRITE] [") + force;
                } else if (result == ReplyClass::ReadFailed) {
                    tag = std::u16string(u"READ] [") + force;
                }
                exchange.LogLine(kRead, nullptr, tag.c_str());
                exchange.LogFail(kRead, nullptr);
                // No acknowledgement is sent after a failed query. A plain read leaves ribbonKnown
                // at 1 with type -1, while an acknowledging call reports the ribbon as unknown.
                passed = false;
                *ribbonType = -1;
                if (acknowledge) {
                    *ribbonKnown = 0;
                }
            } else {
                // The number counts only when the ribbon list has an item for it. An unreadable
                // number, a missing list or an unlisted type gives -1 but does not clear passed,
                // so the acknowledgement still follows.
                int type = -1;
                const bool scanned = ScanNumber(exchange.Reply(), &type);
                if (scanned && ribbons != nullptr && ribbons->GetRibbonItem(type) != nullptr) {
                    *ribbonType = type;
                    exchange.LogPass(kRead, nullptr);
                } else {
                    *ribbonType = -1;
                    exchange.LogLine(kRead, nullptr, u"pass] [but type not managed or incorrect, forced to unknown");
                }
                if (acknowledge) {
                    if (!SetCommand(exchange, "\x1bPrca;0\r", kAck)) {
                        passed = false;
                    } else {
                        std::string mode;
                        // The settings are pulled before a value is read from them. A failed Pull,
                        // a missing key or a value other than "1" leaves automatic mode off, and
                        // no type is sent.
                        const bool autoMode = settings != nullptr && settings->Pull() &&
                                              settings->GetValue("UIRibbonMode", &mode) && mode == "1";
                        if (autoMode && *ribbonType != -1) {
                            char command[kExchangeCommandSize] = {};
                            // For type 1004 this builds ESC, then "Pr;1004;t", then a carriage
                            // return.
                            std::snprintf(command, sizeof(command), "\33Pr;%d;t\r", *ribbonType);
                            passed &= SetCommand(exchange, command, kSet);
                        }
                    }
                }
            }
        } catch (...) {
            // The exception may have come from Run while quiet mode was on. One thrown after the
            // type was read, for instance from Pull, discards that type as well.
            exchange.SetQuietFailures(false);
            exchange.LogLine(kRead, nullptr, u"Exception] [fail, Force ribbon type to Unknown");
            *ribbonKnown = 0;
            *ribbonType = -1;
            passed = false;
        }
    }

    // Reached for each acknowledging call, also after a failed query or acknowledgement. Those
    // paths and the unknown-ribbon path have not pulled the settings yet, hence the Pull here.
    if (acknowledge && settings != nullptr) {
        settings->Pull();
        DriverSettingsUpdate update;
        // A missing status sets option bit A but clears option bit B.
        update.optionBitA = status.valid == 0 || (status.rawStatus[1] & 0x10) != 0;
        update.optionBitB = status.valid != 0 && (status.rawStatus[3] & 0x40) != 0;
        std::string driverCode;
        std::string duplex;
        settings->GetValue("GRibbonType", &driverCode);
        update.duplexSet = settings->GetValue("Duplex", &duplex) && duplex != "NONE";
        settings->GetValue("IGDuplexPreset", &update.presetText);
        update.presetUnset = update.presetText == "0";
        update.autoRibbonMode = SettingHolds(*settings, "UIRibbonMode", "1");
        update.autoMagTrackMode = SettingHolds(*settings, "UIMagTrackSettingMode", "1");
        if (update.autoRibbonMode && ribbons != nullptr) {
            // The ribbon the driver is to use: the substitute of the printer's ribbon (or of the default one).
            // Without an item for it or its substitute the driver ribbon code stays as it is.
            const int identifier = *ribbonType == -1 ? kDefaultRibbonIdentifier : *ribbonType;
            const IRibbonItemManager* item = ribbons->GetRibbonItem(identifier);
            const IRibbonItemManager* substitute =
                item != nullptr ? ribbons->GetRibbonItem(item->GetSubstituableRibbonID()) : nullptr;
            // The null test must come before the comparison, since a std::string cannot be
            // compared with a null pointer. An equal code leaves ribbonTypeChanged as it was.
            if (substitute != nullptr && substitute->GetGpdRibbonCode() != nullptr &&
                driverCode != substitute->GetGpdRibbonCode()) {
                update.ribbonTypeChanged = true;
                driverCode = substitute->GetGpdRibbonCode();
            }
        }
        // Looked up after the possible replacement above, so the identifier belongs to the code
        // the driver is to use. No list, or a result of zero or less, gives "0".
        const int driverIdentifier = ribbons != nullptr ? ribbons->GetRibbonIDByGpdCode(driverCode.c_str()) : 0;
        update.ribbonIdentifier = std::to_string(driverIdentifier > 0 ? driverIdentifier : 0);
        settings->UpdateDriverSettings(ribbons, update);
    }
    exchange.LogLine(nullptr, nullptr, passed ? u"pass" : u"fail");
}

} // namespace utility
