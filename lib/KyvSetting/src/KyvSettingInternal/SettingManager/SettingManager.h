#pragma once
// One settings handle: the settings collection of a printer model, the reader and writer trees built from a
// connectors description, and the settings buffers their connectors share. It answers value, type and state
// questions from the collection, validates what callers set against each setting's type, and moves values
// between the collection and the connectors: Pull (connectors to collection) and Push (collection to
// connectors) in buffered mode, one value at a time on every get and set in full-sync mode.
//
// Two-phase: construct, then Initialize; a manager whose Initialize failed is only destroyed. Not thread-safe:
// one thread at a time per manager (different managers are independent). Calls that reach a connector block
// on the spooler, the registry or the printer.
#include "IKyvMclInterface.h"
#include "Reader/ISettingReader.h"
#include "SettingsCollection/SettingsCollection.h"
#include "Writer/ISettingWriter.h"

#include <memory>
#include <string>

namespace KyvSettingInternal {

class SettingManager {
public:
    // The texts are copied; the settings folder is modelsFolder + "\" + modelName. device: the caller's printer
    // link for the printer connectors, not owned, may be null; it must outlive the manager.
    SettingManager(std::string connectorsDescription, const char16_t* printerName, const char16_t* modelName,
                   const char16_t* modelsFolder, IKyvMclInterface* device);
    virtual ~SettingManager();
    SettingManager(const SettingManager&) = delete;
    SettingManager& operator=(const SettingManager&) = delete;

    // Builds the buffers, the reader and writer trees and the collection. False (logged) when the collection
    // cannot be made, a wanted tree could not be built, or the description builds neither. A missing
    // "settings.xml" is no failure (empty collection).
    bool Initialize();

    // Returned texts point into the collection: valid until the setting's value changes or the manager goes.
    // Buffered mode: the value of a bound setting, null for an unbound one. Full sync: read through the reader
    // first. Null (logged) for an unknown or disabled key.
    const char* GetValue(const std::string& key);
    const char* GetDefaultValue(const std::string& key);
    const char* GetCompatibilityDescription(const std::string& key);
    const char* GetAllowedValues(const std::string& key);
    // False for an unknown key (logged).
    bool IsEnable(const std::string& key);
    bool IsBound(const std::string& key);
    void Unbind(const std::string& key);

    // Validates and stores the value (bound); full sync: also writes it through the writer at once. pushOnly:
    // writes the setting's current value through the writer without validating or changing it (value unused).
    // False (logged) for an unknown or disabled key, a value the type refuses (nothing changed), or a failed
    // write.
    bool SetValue(const std::string& key, const std::string& value, bool pushOnly);

    // The key at the index in key order, or null (outside the collection, or an empty key).
    const char* GetSettingKey(int index);
    int GetCollectionSize();
    bool ContainsKey(const std::string& key);

    // Buffered mode only (full sync: true at once). Pull: the reader's source, then every enabled setting in
    // key order. Push: every enabled setting handed to the writer in key order, then one commit. A failing key
    // stops the run (false) unless continue-on-error is set, when the run goes on and reports false.
    bool Pull();
    bool Push();
    // Every setting back to its default state; nothing is written.
    void ResetToDefault();

    // Chooses the active connector of a selecting root by its name in the description. True when the name
    // names the active connector now (for a one-connector tree: when it is that connector's name); false
    // without the tree or for an unknown name (the selection kept).
    bool SelectReader(const std::string& name);
    bool SelectWriter(const std::string& name);

    void SetFullSync(bool fullSync) { fullSync_ = fullSync; }
    bool IsFullSync() const { return fullSync_; }
    void SetContinueOnError(bool continueOnError) { continueOnError_ = continueOnError ? 1 : 0; }

    // Profiles. The returned texts belong to the manager until the next call of the same operation.
    const char* SaveProfile();
    const char* SaveReaderFormattedProfile();
    // Takes the profile's values that the collection accepts (unknown keys and refused values are skipped,
    // level 4); nothing is written. False, nothing changed, for a text that is not a valid profile.
    bool LoadProfile(const std::string& profile);

    SettingsCollection* GetCollection() const { return collection_.get(); }
    ISettingReader* GetReader() const { return reader_.get(); }
    ISettingWriter* GetWriter() const { return writer_.get(); }
    const std::u16string& GetSettingsFolder() const { return settingsFolder_; }

private:
    // The connectors keep pointers to these texts: they are declared first so they go last.
    std::u16string printerName_;
    std::u16string modelName_;
    std::u16string settingsFolder_;
    // Destroyed in the order reader, writer, collection.
    std::unique_ptr<SettingsCollection> collection_;
    std::unique_ptr<ISettingWriter> writer_;
    std::unique_ptr<ISettingReader> reader_;
    bool fullSync_ = false;
    int continueOnError_ = 0;
    std::unique_ptr<std::string> lastProfile_;
    std::unique_ptr<std::string> lastFormattedProfile_;
    std::string connectorsDescription_;
    IKyvMclInterface* device_;
    // A one-connector tree has no selector: its name is remembered for the selection calls.
    bool readerIsSelector_ = false;
    bool writerIsSelector_ = false;
    std::string readerName_;
    std::string writerName_;
};

} // namespace KyvSettingInternal
