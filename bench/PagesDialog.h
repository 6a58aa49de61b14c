// A properties dialog's pages in the bench process: a program folder with the pages, sheet and behaviour
// plug-ins, the pages tests' scripted service, a model and a services file; the host context and the services
// provider on \\.\pipe\SP<id>.
#pragma once

#include "IAppConfigManager.h"
#include "IPagesUIManager.h"
#include "IPagesUIManagerFactory.h"
#include "../KAS/properties/Include/IResourceManager.h"
#include "LocalServicesProvider.h"
#include "TempMachineRoot.h"
#include "../KAS/properties/Host/TransversalServicesProvider.h"
#include "platform/MachineRoot.h"

#include <QMap>
#include <QMetaObject>
#include <QPluginLoader>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace kyvbench {

// A serialised string field of the dialog's data files.
inline std::string Str(const std::string& name, const std::string& text) {
    // The name and text go in as they stand, with no escaping, so neither may hold markup
    // characters: Str("Id", "7") gives `<Id type="String" version="1.0">7</Id>`.
    return "<" + name + " type=\"String\" version=\"1.0\">" + text + "</" + name + ">";
}

// Call Start() and then, once it has returned true, Open(), which uses pages_ without a null
// check. Keep one instance at a time in a process, since the constructor sets the process-wide
// program folder variable and the destructor clears it.
class PagesDialog {
public:
    PagesDialog(const std::string& pipeId, const std::string& services, const std::string& model)
        : program_(root_.Path() + "/program"), config_(pipeId), context_(nullptr, &config_, &resources_) {
        platform::MakeFolders(program_ + "/Model");
        ::setenv(platform::kProgramDirVariable, program_.c_str(), 1);
        for (const char* plugin : {"libCoreBehavior.so", "libCoreSheetUI.so", "libPagesView1.so"}) {
            ::symlink((kyvtest::BinDir() + "/" + plugin).c_str(), (program_ + "/" + plugin).c_str());
        }
        ::symlink((kyvtest::TestsDir() + "/libPagesTestService.so").c_str(),
                  (program_ + "/libPagesTestService.so").c_str());
        // These streams are temporaries, closed at the end of their statements, so the files are
        // complete before the context, provider and pages are set up.
        std::ofstream(program_ + "/services.xml") << services;
        std::ofstream(program_ + "/Model/Model.xml") << model;
        std::ofstream(program_ + "/Model/TransIDModel.xml") << "<Config/>";
        context_.Initialize();
        // The two lists run in parallel, a name and its value at the same index: PipeID pairs with
        // pipeId and ServiceFileName with services.xml.
        provider_ =
            std::make_unique<LocalServicesProvider>(&context_, QStringList{"PipeRoot", "PipeID", "ServiceFileName"},
                                                    QStringList{"SP", QString::fromStdString(pipeId), "services.xml"});
        // If the plug-in does not load, root is null, the cast passes the null on and pages_ stays
        // empty, which Start() reports as false.
        QPluginLoader loader(QString::fromStdString(program_ + "/libPagesView1.so"));
        QObject* root = loader.instance();
        auto* factory = qobject_cast<IPagesUIManagerFactory*>(root);
        QStringList names;
        QStringList values;
        pages_.reset(factory != nullptr ? factory->create(&context_, &names, &values) : nullptr);
        // The pages outlive the factory that made them. Their code stays mapped because a
        // QPluginLoader does not unload its library when it is destroyed.
        delete root;
    }
    ~PagesDialog() {
        // Reset by hand, so that pages and provider go while the program folder variable is still
        // set; as plain members they would go after it was cleared.
        pages_.reset();
        provider_.reset();
        ::unsetenv(platform::kProgramDirVariable);
    }
    bool Start() { return provider_->Initialize() && pages_ != nullptr && pages_->Initialize(); }
    bool Open() {
        if (!pages_->LoadUIForModel(QString::fromStdString(program_ + "/Model"))) {
            return false;
        }
        pages_->OnTranslateUI();
        pages_->OnRefreshPage(true, QString(), 0, {});
        return true;
    }
    IPagesUIManager* Pages() { return pages_.get(); }
    ITransversalServicesProvider* Context() { return &context_; }
    // The requests the scripted service has answered so far.
    int Requests() {
        QStringList records;
        // Called by name through Qt's meta-object, so the bench needs no header of the service.
        // Loaders of the same file share one root instance, so a temporary loader is enough; if
        // the call fails, records stays empty and the count is 0.
        QMetaObject::invokeMethod(
            QPluginLoader(QString::fromStdString(program_ + "/libPagesTestService.so")).instance(), "Records",
            Q_RETURN_ARG(QStringList, records));
        return records.size();
    }

private:
    class TableConfig : public IAppConfigManager {
    public:
        explicit TableConfig(const std::string& pipeId)
            : values{{"UIModelFileName", "Model.xml"}, {"SPID", QString::fromStdString(pipeId)}} {}
        bool Initialize() override { return true; }
        QString GetAppDirPath() override { return QString(); }
        QString GetProcessId() override { return QStringLiteral("42"); }
        // An unknown key gives a null string and is not added to the map.
        QString GetConfigValue(const QString& key) override { return values.value(key); }
        void SetConfigValue(const QString& key, const QString& value) override { values[key] = value; }
        QString GetParamValue(const QString&) override { return QString(); }
        void SetParamValue(const QString&, const QString&) override {}
        void ReadLanguage() override {}
        void SaveLanguage() override {}
        QMap<QString, QString> values;
    };

    class TableResources : public IResourceManager {
    public:
        bool Initialize() override { return true; }
        // A text's id serves as the text itself, so no resource files are needed; other kinds give
        // a null string.
        QString GetResource(int kind, const QString& id) override { return kind == kText ? id : QString(); }
        bool SetLanguage(const QString&) override { return true; }
        QString GetLanguage() override { return QStringLiteral("en"); }
        bool IsRightToLeft() override { return false; }
    };

    // Member order matters: program_ is built from root_'s path, and context_ takes the addresses
    // of config_ and resources_. Destruction runs in reverse, so root_ goes last.
    kyvtest::TempMachineRoot root_;
    std::string program_;
    TableConfig config_;
    TableResources resources_;
    TransversalServicesProvider context_;
    std::unique_ptr<LocalServicesProvider> provider_;
    std::unique_ptr<IPagesUIManager> pages_;
};

} // namespace kyvbench
