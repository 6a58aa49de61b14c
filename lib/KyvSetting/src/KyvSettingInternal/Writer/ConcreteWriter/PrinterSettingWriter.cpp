/*
 * Gathers formatted printer commands in one string and later sends them in a single exchange with
 * the device. Set only appends, so nothing reaches the printer until Push, which hands the work to
 * Exchange and empties the queue once that reports success. Commands leave in the order in which
 * they were set.
 */
#include "PrinterSettingWriter.h"

#include "Connector/PrinterCommandLink.h"
#include "KyvSettingLog.h"

namespace KyvSettingInternal {

PrinterSettingWriter::PrinterSettingWriter(IKyvMclInterface* device, bool member,
                                           std::unique_ptr<IValueFormattor> formattor)
    : ConcreteSettingWriter("PrinterSettingWriter", ConnectorDescriptor(ConnectorDescriptor::kPrinter, ""), member),
      device_(device), formattor_(std::move(formattor)) {}

bool PrinterSettingWriter::Set(std::string key, SettingData* data) {
    Check check = CheckSet(key, data);
    // Skip is answered with true, so a caller looping over all settings does not take it for a
    // failure; any other stop is false.
    if (check != Check::Proceed) {
        return check == Check::Skip;
    }
    if (!data->IsBound()) {
        return true;
    }
    if (formattor_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "PrinterSettingWriter::Set failed : no value formatter (key '%S')",
                       key.c_str());
        return false;
    }
    std::string text = formattor_->Format(key, &data->GetValue());
    // An empty text means there is no command for this value, and framing it would queue a bare
    // ESC and CR.
    if (!text.empty()) {
        pending_ += PrinterCommandLink::Frame(text);
    }
    return true;
}

bool PrinterSettingWriter::Push(SettingData* data) {
    if (!Carries(data)) {
        return true;
    }
    if (Exchange()) {
        pending_.clear();
        return true;
    }
    KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "PrinterSettingWriter::Get failed : DeviceManager_SendCommand failed");
    return false;
}

// Every return before Open succeeds leaves nothing to close; after it, all paths run down to the
// single Close.
bool PrinterSettingWriter::Exchange() {
    PrinterCommandLink link(device_);
    if (!link.Prepare()) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "PrinterSettingWriter::Push failed : memory allocation failed (size:%lu)", link.AnswerSize());
        return false;
    }
    if (device_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "PrinterSettingWriter::Push failed : no device interface");
        return false;
    }
    if (!device_->Open()) {
        return false;
    }
    bool result = false;
    std::string answer;
    const bool direct = !device_->IsQuillonConnection();
    std::string restore;
    // The current mode must be read before the commands change it, since the restore text comes
    // from that answer. If the read fails, nothing is sent and the result stays false.
    if (!direct || link.ReadErrorMode(&restore)) {
        if (direct) {
            pending_.insert(0, PrinterCommandLink::Frame(PrinterCommandLink::kExchangeErrorMode));
        }
        result = link.Send(pending_, &answer);
        // On a direct link the push counts as done only when the restore went through too.
        if (result && direct) {
            result = link.Send(restore, &answer);
        }
    }
    device_->Close();
    return result;
}

} // namespace KyvSettingInternal
