/*
 * Asks the device itself for a setting, in one blocking exchange per Get. The formatter is used
 * twice: first to turn the key into a command, then to turn the reply into the value. On a direct
 * link the query sits between reading and restoring the error mode, and the reply counts only if
 * the whole sequence succeeds.
 */
#include "PrinterSettingReader.h"

#include "Connector/PrinterCommandLink.h"
#include "KyvSettingLog.h"

namespace KyvSettingInternal {

PrinterSettingReader::PrinterSettingReader(IKyvMclInterface* device, bool member,
                                           std::unique_ptr<IValueFormattor> formattor)
    : ConcreteSettingReader("PrinterSettingReader", ConnectorDescriptor(ConnectorDescriptor::kPrinter, ""), member),
      device_(device), formattor_(std::move(formattor)) {}

bool PrinterSettingReader::Get(std::string key, SettingData* data) {
    Check check = CheckGet(key, data);
    if (check != Check::Proceed) {
        return check == Check::Skip;
    }
    PrinterCommandLink link(device_);
    if (!link.Prepare()) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "PrinterSettingReader::Get failed : memory allocation failed (size:%lu) - unbind value",
                       link.AnswerSize());
        // Unlike a failed exchange, which keeps the old value, running out of memory also unbinds
        // the setting.
        data->SetBound(false);
        return false;
    }
    if (formattor_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "PrinterSettingReader::Get failed : no value formatter (key '%S')",
                       key.c_str());
        return false;
    }
    // Here the key is the text to translate; in the later call it is the first argument and says
    // how the answer is to be formatted.
    const std::string query = formattor_->Format(std::string(), &key);
    // Comes before the device check, so a key without a command succeeds even when there is no
    // device.
    if (query.empty()) {
        data->SetBound(false);
        return true;
    }
    if (device_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "PrinterSettingReader::Get failed : no device interface");
        return false;
    }
    // Stays false if Open fails, so that case ends in the same warning as a failed command. Close
    // is called only after a successful Open.
    bool result = false;
    std::string answer;
    if (device_->Open()) {
        const bool direct = !device_->IsQuillonConnection();
        std::string restore;
        std::string ignored;
        // Over a direct link the value is set to 2 by an exchange of its own: every command gets its own reply,
        // and the one to read is the query's.
        if (!direct || (link.ReadErrorMode(&restore) &&
                        link.Send(PrinterCommandLink::Frame(PrinterCommandLink::kExchangeErrorMode), &ignored))) {
            result = link.Send(PrinterCommandLink::Frame(query), &answer);
            // The restore reply goes to ignored so that answer keeps the query's reply. A failed
            // restore makes the whole Get fail, and the answer is not bound.
            if (result && direct) {
                result = link.Send(restore, &ignored);
            }
        }
        device_->Close();
    }
    if (!result) {
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this,
                       "PrinterSettingReader::Get failed : DeviceManager_SendCommand failed");
        return false;
    }
    data->Bind(formattor_->Format(key, &answer));
    return true;
}

} // namespace KyvSettingInternal
