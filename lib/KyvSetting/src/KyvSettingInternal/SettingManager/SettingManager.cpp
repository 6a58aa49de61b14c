/*
 * Ties a collection of settings to the connectors that read and write them. Initialize builds the
 * reader, the writer and the collection and has to come first, since looking up or transferring a
 * setting fails without a collection. With fullSync_ off, GetValue and a normal SetValue work on
 * the collection alone, and Pull and Push move the enabled settings in bulk. With it on, GetValue
 * and SetValue go through the connectors at once, and Pull and Push have nothing left to do.
 * Profiles save the collection's state as text and take values back into it.
 */
#include "SettingManager.h"

#include "KyvSettingLog.h"
#include "Reader/FactorySettingReader.h"
#include "SettingsCollection/FactorySettingsCollection.h"
#include "SettingsCollection/MapFileCache.h"
#include "ValueFormattor/FactoryValueFormattor.h"
#include "Writer/FactorySettingWriter.h"
#include "intersettings/PrinterSettingsSync.h"
#include "intersettings/QL1SettingsSync.h"

#include <new>

namespace KyvSettingInternal {

namespace {

// Building a string from a null pointer is undefined, so a null name becomes an empty text.
std::u16string Text(const char16_t* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// A buffer that no connector took has no other owner: it goes here. One that a connector holds goes with the
// last connector that holds it.
void DropIfUnused(intersettings::IPrinterSettingsSync* buffer) {
    // The null check is needed for the call to GetRefCount: a buffer whose allocation failed
    // arrives here as null.
    if (buffer != nullptr && buffer->GetRefCount() == 0) {
        delete buffer;
    }
}

// The two failures are kept apart for Push: after kSomeFailed it still sends what was set, after
// kStopped it sends nothing.
enum class TransferOutcome { kAllDone, kSomeFailed, kStopped };

// Hands every enabled setting of the collection to transfer(key, data) (bool). A failing key is logged under
// operation ("Pull", "Push"); it stops the run (kStopped) unless continueOnError, when the run goes on and ends
// kSomeFailed.
template <typename Transfer>
TransferOutcome TransferEnabledSettings(SettingsCollection& collection, int continueOnError, const void* owner,
                                        const char* operation, Transfer transfer) {
    TransferOutcome outcome = TransferOutcome::kAllDone;
    const int size = collection.GetSize();
    for (int i = 0; i < size; ++i) {
        std::pair<std::string, SettingData*> entry = collection.GetKeyValue(i);
        SettingData* data = entry.second;
        // Settings without a type or not enabled are passed over and do not count as failures. The
        // bound flag is not looked at, so unbound settings are handed to transfer too.
        if (data == nullptr || data->GetType() == nullptr || !data->GetType()->IsEnabled()) {
            continue;
        }
        if (transfer(entry.first, data)) {
            continue;
        }
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, owner, "SettingManager::%S failed : unable to read value (%S)", operation,
                       entry.first.c_str());
        // If the second of three enabled settings fails, a zero continueOnError leaves the third
        // untouched; otherwise the third is still transferred and the run ends kSomeFailed.
        if (continueOnError == 0) {
            KYVSETTING_LOG(KYVBASE_LOG_ERROR, owner, "SettingManager::%S failed : STOP", operation);
            return TransferOutcome::kStopped;
        }
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, owner, "SettingManager::%S failed : Continue", operation);
        outcome = TransferOutcome::kSomeFailed;
    }
    return outcome;
}

} // namespace

// Only stores its arguments; connectors and collection are made by Initialize. The settings folder
// is the models folder, a backslash and the model name, so "Models" and "M1" give "Models\M1". It
// is built from the parameters, not from the members, so it does not depend on the order in which
// the members are initialized.
SettingManager::SettingManager(std::string connectorsDescription, const char16_t* printerName,
                               const char16_t* modelName, const char16_t* modelsFolder, IKyvMclInterface* device)
    : printerName_(Text(printerName)), modelName_(Text(modelName)),
      settingsFolder_(Text(modelsFolder) + u"\\" + Text(modelName)),
      connectorsDescription_(std::move(connectorsDescription)), device_(device) {}

SettingManager::~SettingManager() = default;

// Builds everything first and checks afterwards, so a false result can leave a reader, a writer or
// a collection in the members.
bool SettingManager::Initialize() {
    // The contexts outlive the check of the buffers: on a failed build they still hold the connectors made
    // before the failure, and with them their references.
    FactorySettingReader::Context readerContext;
    FactorySettingWriter::Context writerContext;
    // The formatters of all the connectors take their lists from one reading of each map file.
    MapFileCache mapFiles(settingsFolder_);
    // These pointers serve the two Build calls below: mapFiles is declared after the contexts and
    // so is destroyed before them.
    readerContext.mapFiles = &mapFiles;
    writerContext.mapFiles = &mapFiles;
    bool readerWanted = false;
    bool writerWanted = false;
    {
        // A failed allocation gives null instead of an exception, and that null is passed on to
        // the factories.
        auto* driverBuffer = new (std::nothrow) intersettings::PrinterSettingsSync;
        auto* documentBuffer = new (std::nothrow) intersettings::PrinterSettingsSync;
        auto* userInterfaceBuffer = new (std::nothrow) intersettings::QL1SettingsSync;

        // The driver and user-interface buffers go to both factories, so that reader and writer
        // can work on the same data; the document buffer goes to the reader alone.
        reader_ = FactorySettingReader::Build(printerName_.c_str(), modelName_.c_str(), readerContext,
                                              connectorsDescription_, device_, driverBuffer, documentBuffer,
                                              userInterfaceBuffer, settingsFolder_, &readerWanted);
        writer_ =
            FactorySettingWriter::Build(printerName_.c_str(), modelName_.c_str(), writerContext, connectorsDescription_,
                                        device_, driverBuffer, userInterfaceBuffer, settingsFolder_, &writerWanted);
        // Must wait until both factories have run: a buffer the reader did not take may still be
        // taken by the writer.
        DropIfUnused(driverBuffer);
        DropIfUnused(documentBuffer);
        DropIfUnused(userInterfaceBuffer);
    }
    // Copied out because the contexts end with this call, while SelectReader and SelectWriter need
    // these facts later.
    readerIsSelector_ = readerContext.severalItems;
    writerIsSelector_ = writerContext.severalItems;
    readerName_ = readerContext.singleName;
    writerName_ = writerContext.singleName;
    collection_ = FactorySettingsCollection::Build(settingsFolder_);

    if (collection_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::Initialize failed : unable to build collection");
        return false;
    }
    // A null reader is an error only when the factory reported that one was wanted; a manager with
    // just a writer is accepted, and the writer is treated the same way below.
    if (readerWanted && reader_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::Initialize failed : unable to build reader");
        return false;
    }
    if (writerWanted && writer_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::Initialize failed : unable to build writer");
        return false;
    }
    if (reader_ == nullptr && writer_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::Initialize failed : reader and writer NULL");
        return false;
    }
    return true;
}

// The returned pointer leads into the setting's own string, so it is good only until that value
// changes or the collection goes; a caller that keeps the text has to copy it.
const char* SettingManager::GetValue(const std::string& key) {
    if (collection_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::GetValue failed : null settings collection");
        return nullptr;
    }
    SettingData* data = collection_->Get(key);
    if (data == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "SettingManager::GetValue failed : no value is associated to the key '%S'", key.c_str());
        return nullptr;
    }
    if (data->GetType() == nullptr || !data->GetType()->IsEnabled()) {
        KYVSETTING_LOG(KYVBASE_LOG_DEBUG, this, "SettingManager::GetValue failed : key '%S' is disable", key.c_str());
        return nullptr;
    }
    // Without full sync the connectors are not asked: the answer is what the last Pull, SetValue
    // or other change left in the collection.
    if (!fullSync_) {
        if (data->IsBound()) {
            KYVSETTING_LOG(KYVBASE_LOG_DEBUG, this, "SettingManager::GetValue(async) key:'%S' Value:'%S'", key.c_str(),
                           data->GetValue().c_str());
            return data->GetValue().c_str();
        }
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "SettingManager::GetValue failed : Unbound value (key: %S)",
                       key.c_str());
        return nullptr;
    }
    if (reader_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::GetValue failed : null reader");
        return nullptr;
    }
    // The same order as in Pull: the reader pulls first, here for one setting, and only then does
    // Get take the value for the key.
    if (!reader_->Pull(data)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::GetValue failed : reader pull failed");
        return nullptr;
    }
    if (!reader_->Get(key, data)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::GetValue failed : unable to read value");
        return nullptr;
    }
    // Success of Get alone is not enough, because the value has a meaning only while the setting
    // is bound.
    if (data->IsBound()) {
        return data->GetValue().c_str();
    }
    KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "SettingManager::GetValue failed : Unbound value");
    return nullptr;
}

// Declares data in the method that uses it and returns from that method on failure; the empty
// braces become null for a pointer and false for a bool. The method's parameter must be named key,
// operation must be a string literal because it is joined to its neighbours, and unknownText must
// hold one %S for the key.
#define KYVSETTING_LOOKUP(operation, unknownText)                                                                      \
    if (collection_ == nullptr) {                                                                                      \
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::" operation " failed : null settings collection");    \
        return {};                                                                                                     \
    }                                                                                                                  \
    SettingData* data = collection_->Get(key);                                                                         \
    if (data == nullptr) {                                                                                             \
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, unknownText, key.c_str());                                             \
        return {};                                                                                                     \
    }

// Unlike GetValue, this answers for disabled settings too. It also does not ask HasDefault, so a
// setting loaded unbound still returns the value it was loaded with.
const char* SettingManager::GetDefaultValue(const std::string& key) {
    KYVSETTING_LOOKUP("GetDefaultValue",
                      "SettingManager::GetDefaultValue failed : no value is associated to the key '%S'")
    return data->GetDefaultValue().c_str();
}

const char* SettingManager::GetCompatibilityDescription(const std::string& key) {
    KYVSETTING_LOOKUP("GetCompatibilityDescription",
                      "SettingManager::GetCompatibilityDescription failed : no value is associated to the key '%S'")
    return data->GetType() != nullptr ? data->GetType()->GetCompatibilityDescription().c_str() : nullptr;
}

// Gives the description as one text, such as "RANGE:0,100", not the split entries; null when the
// setting has no type.
const char* SettingManager::GetAllowedValues(const std::string& key) {
    KYVSETTING_LOOKUP("GetAllowedValues",
                      "SettingManager::GetAllowedValue failed : no value is associated to the key '%S'")
    return data->GetType() != nullptr ? data->GetType()->GetAllowedValuesDescription().c_str() : nullptr;
}

// False can also mean an unknown key or no collection; ContainsKey tells these cases from a
// disabled setting.
bool SettingManager::IsEnable(const std::string& key) {
    KYVSETTING_LOOKUP("IsEnable", "SettingManager::IsEnable failed : no value is associated to the key '%S'")
    return data->GetType() != nullptr && data->GetType()->IsEnabled();
}

bool SettingManager::IsBound(const std::string& key) {
    KYVSETTING_LOOKUP("IsBound", "SettingManager::IsBound failed : no value is associated to the key '%S'")
    return data->IsBound();
}

#undef KYVSETTING_LOOKUP

void SettingManager::Unbind(const std::string& key) {
    if (collection_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::Unbind failed : null settings collection");
        return;
    }
    SettingData* data = collection_->Get(key);
    if (data == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this,
                       "SettingManager::Unbind failed : no value is associated to the key '%S'", key.c_str());
        return;
    }
    // Only the flag is cleared and the value text stays. Without full sync, GetValue then returns
    // null until the setting is bound again.
    data->SetBound(false);
}

// With pushOnly the value argument is not used: the writer gets what the collection already holds,
// even without full sync.
bool SettingManager::SetValue(const std::string& key, const std::string& value, bool pushOnly) {
    if (collection_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::SetValue failed : null settings collection");
        return false;
    }
    SettingData* data = collection_->Get(key);
    if (data == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "SettingManager::SetValue failed : key '%S' is not handle by the current manager", key.c_str());
        return false;
    }
    if (data->GetType() == nullptr || !data->GetType()->IsEnabled()) {
        KYVSETTING_LOG(KYVBASE_LOG_DEBUG, this, "SettingManager::SetValue failed : key '%S' is disable", key.c_str());
        return false;
    }
    if (!pushOnly) {
        // Checking first and then forcing keeps the old value on a rejection, where Bind would put
        // the default back and unbind. With "RANGE:0,100" and a current "40", setting "150"
        // returns false and "40" remains.
        if (!data->IsValid(value)) {
            KYVSETTING_LOG(KYVBASE_LOG_DEBUG, this,
                           "SettingManager::SetValue failed : value '%S' for key '%S' is invalid", value.c_str(),
                           key.c_str());
            return false;
        }
        data->ForceValue(value);
    }
    // Without full sync the new value waits in the collection for a later Push or a pushOnly call.
    if (!fullSync_ && !pushOnly) {
        return true;
    }
    if (writer_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::SetValue failed : null writer");
        return false;
    }
    // Set hands the value to the writer before Push sends it. If either fails, the value forced
    // above stays in the collection although the result is false.
    if (!writer_->Set(key, data)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::SetValue failed : write failed");
        return false;
    }
    if (!writer_->Push(data)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::SetValue failed : writer push failed");
        return false;
    }
    return true;
}

const char* SettingManager::GetSettingKey(int index) {
    if (collection_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::GetSettingKey failed : null settings collection");
        return nullptr;
    }
    const std::string* key = collection_->GetKey(index);
    // An empty key is reported as null, so the caller has a single "no key" answer to test for.
    if (key == nullptr || key->empty()) {
        return nullptr;
    }
    return key->c_str();
}

int SettingManager::GetCollectionSize() {
    if (collection_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingsCollection::GetSize - Null Map");
        return 0;
    }
    return collection_->GetSize();
}

// A missing collection simply contains no key; this is not logged.
bool SettingManager::ContainsKey(const std::string& key) {
    return collection_ != nullptr && collection_->ContainsKey(key);
}

bool SettingManager::Pull() {
    if (collection_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::Pull failed : null settings collection");
        return false;
    }
    // In full sync each GetValue reads for itself, so a bulk read counts as done.
    if (fullSync_) {
        return true;
    }
    if (reader_ == nullptr) {
        // Having no reader is a success here, unlike the missing writer in Push, which is a
        // failure.
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "SettingManager::Pull with null reader");
        return true;
    }
    // Null instead of a setting asks for one read on behalf of the whole collection; the loop
    // below then takes the values key by key.
    if (!reader_->Pull(nullptr)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::Pull failed : read operation failed");
        return false;
    }
    const TransferOutcome outcome =
        TransferEnabledSettings(*collection_, continueOnError_, this, "Pull",
                                [this](const std::string& key, SettingData* data) { return reader_->Get(key, data); });
    // One failed key makes the result false even when continueOnError_ let the others be read;
    // values taken before a failure stay in the collection.
    return outcome == TransferOutcome::kAllDone;
}

bool SettingManager::Push() {
    if (collection_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::Push failed : null settings collection");
        return false;
    }
    if (fullSync_) {
        return true;
    }
    if (writer_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::Push failed : null writer");
        return false;
    }
    // The reverse order of Pull: all values are first set in the writer, then a single Push sends
    // them together.
    const TransferOutcome outcome =
        TransferEnabledSettings(*collection_, continueOnError_, this, "Push",
                                [this](const std::string& key, SettingData* data) { return writer_->Set(key, data); });
    // After a stop the writer may hold only part of the values, so they are not sent.
    if (outcome == TransferOutcome::kStopped) {
        return false;
    }
    if (!writer_->Push(nullptr)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::Push failed : read operation failed");
        return false;
    }
    // False after kSomeFailed although the Push went through: the values that could be set were
    // sent, but not all of them.
    return outcome == TransferOutcome::kAllDone;
}

void SettingManager::ResetToDefault() {
    if (collection_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::ResetToDefault failed : null settings collection");
        return;
    }
    // Changes the collection alone; the writer is not called, so a Push is needed to pass the
    // defaults on.
    collection_->ResetToDefault();
}

bool SettingManager::SelectReader(const std::string& name) {
    if (reader_ == nullptr) {
        return false;
    }
    if (readerIsSelector_) {
        return reader_->SelectReader(name);
    }
    // With a single reader there is nothing to switch, so the answer just tells whether the name
    // is the one it already has.
    return name == readerName_;
}

bool SettingManager::SelectWriter(const std::string& name) {
    if (writer_ == nullptr) {
        return false;
    }
    if (writerIsSelector_) {
        return writer_->SelectWriter(name);
    }
    return name == writerName_;
}

const char* SettingManager::SaveProfile() {
    // Drops the previous text first, so a pointer from an earlier call ends here even when this
    // call returns null.
    lastProfile_.reset();
    if (collection_ == nullptr) {
        return nullptr;
    }
    lastProfile_ = FactorySettingsCollection::Save(collection_.get());
    return lastProfile_ != nullptr ? lastProfile_->c_str() : nullptr;
}

// Writes the settings the current reader's connector may carry as "key=value" pairs joined by ";",
// with keys and values passed through that connector's formatter. The text stays valid until the
// next call.
const char* SettingManager::SaveReaderFormattedProfile() {
    lastFormattedProfile_.reset();
    if (collection_ == nullptr) {
        return nullptr;
    }
    if (reader_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingManager::SaveReaderFormattedProfile failed : null reader");
        return nullptr;
    }
    ConnectorDescriptor* descriptor = reader_->GetType();
    if (descriptor == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "SettingManager::SaveReaderFormattedProfile failed : no reader connector selected");
        return nullptr;
    }
    std::unique_ptr<ValueFormattor> formattor =
        FactoryValueFormattor::Build(settingsFolder_, descriptor->GetKind(), false);
    if (formattor == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this,
                       "SettingManager::SaveReaderFormattedProfile failed : no value formatter");
        return nullptr;
    }
    try {
        auto text = std::make_unique<std::string>();
        const int size = collection_->GetSize();
        for (int i = 0; i < size; ++i) {
            std::pair<std::string, SettingData*> entry = collection_->GetKeyValue(i);
            SettingData* data = entry.second;
            // The compatibility test compares the descriptor with its qualifier, so a setting
            // listing only "REG" is left out for a reader "REG,UISettings".
            if (data == nullptr || data->GetType() == nullptr || !data->GetType()->IsEnabled() || !data->IsBound() ||
                !data->GetType()->IsCompatible(*descriptor)) {
                continue;
            }
            // The key is itself formatted, with an empty first argument; the value is formatted
            // under the unformatted key.
            std::string key = formattor->Format(std::string(), &entry.first);
            std::string value = formattor->Format(entry.first, &data->GetValue());
            // An empty value is written as one space, so the pair for key A reads "A= ".
            if (value.empty()) {
                value = " ";
            }
            // Every pair adds at least "=", so a non-empty text means a pair precedes; two pairs
            // give "A=1;B=2" without a closing ";".
            if (!text->empty()) {
                text->push_back(';');
            }
            *text += key + "=" + value;
        }
        // Stored only when complete: if memory runs out the member stays null from the reset
        // above. When no setting qualifies, the result is an empty text, not null.
        lastFormattedProfile_ = std::move(text);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return lastFormattedProfile_->c_str();
}

// Takes over values only: the collection, its types and its defaults stay, and the loaded
// collection is dropped at the end.
bool SettingManager::LoadProfile(const std::string& profile) {
    if (collection_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this,
                       "SettingManager::LoadProfile failed : Setting collection not initialized - no change");
        return false;
    }
    std::unique_ptr<SettingsCollection> loaded = FactorySettingsCollection::Build(profile);
    if (loaded == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "SettingManager::LoadProfile failed : Build failed - no change");
        return false;
    }
    const int size = loaded->GetSize();
    for (int i = 0; i < size; ++i) {
        std::pair<std::string, SettingData*> entry = loaded->GetKeyValue(i);
        SettingData* own = collection_->Get(entry.first);
        // The value is checked against this manager's own type, not the one in the profile, so a
        // profile cannot widen the allowed values.
        if (own != nullptr && entry.second != nullptr && own->IsValid(entry.second->GetValue())) {
            // The profile's bound flag is not used, and the own flag stays: a setting that was
            // unbound gets the new text but remains unbound.
            own->ReplaceValue(entry.second->GetValue());
            continue;
        }
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this,
                       "SettingManager::LoadProfile : invalid key or value skipped for key '%S'", entry.first.c_str());
    }
    // Skipped entries are only logged; false is kept for a missing collection or a profile that
    // does not build.
    return true;
}

} // namespace KyvSettingInternal
