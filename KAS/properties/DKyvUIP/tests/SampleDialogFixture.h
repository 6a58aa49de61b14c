#pragma once
// The main dialog assembled in the test process as the program assembles it: the sample data of build/bin, the
// real configuration and resources, the local services provider with the behaviour plug-in, and a spooler
// printer on the printer emulator. By default the contents and pages are stand-ins and the services the real
// ones; with real views, the real contents, pages and sheet-widget plug-ins are linked in, and the services
// file is the test's own.
#include "../AppConfigManager.h"
#include "HostTestSupport.h"
#include "SpoolerPrinter.h"
#include "IPrinterItemHelperManager.h"
#include "LocalServicesProvider.h"
#include "../MainUIManager.h"
#include "MessageBoxes.h"
#include "PluginRecorder.h"
#include "../ResourceManager.h"
#include "../../Host/TransversalServicesProvider.h"
#include "emulator/EmulatorProcess.h"
#include "platform/Spooler.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sampledialog {

namespace fs = std::filesystem;

const QString kPrinter = QStringLiteral("Duvo Emulated");

class Fixture : public ::testing::Test {
protected:
    explicit Fixture(bool realViews = false) : realViews_(realViews) {}

    void SetUp() override {
        const fs::path bin = kyvtest::BinDir();
        const fs::path program = program_.Path();
        hosttest::LayProgramData(program_);
        const fs::path tests = kyvtest::TestsDir();
        std::vector<std::pair<fs::path, const char*>> links{{bin / "libCoreBehavior.so", "libCoreBehavior.so"}};
        if (realViews_) {
            for (const char* plugin : {"libContentsUI1.so", "libPagesView1.so", "libCoreSheetUI.so"}) {
                links.emplace_back(bin / plugin, plugin);
            }
            links.emplace_back(tests / "libPagesTestService.so", "libPagesTestService.so");
        } else {
            links.emplace_back(bin / "libCoreServices.so", "libCoreServices.so");
            links.emplace_back(tests / "libDKyvUIPTestContents.so", "libContentsUI1.so");
            links.emplace_back(tests / "libDKyvUIPTestPages.so", "libPagesView1.so");
        }
        for (const auto& link : links) {
            fs::create_symlink(link.first, program / link.second);
        }
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_EQ(0u, kyvtest::AddTcpPrinter(kPrinter.toStdString(), emulator_.Address(), "IP_emulated"));
    }
    void TearDown() override {
        dialog_.reset();
        provider_.reset();
        context_.reset();
        resources_.reset();
        config_.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // The program's managers in its order, the dialog last; services of the services file, or those given; the
    // language the user chose, or the one kept for the program.
    bool Start(const std::string& servicesFile = "", const QString& language = QString()) {
        if (!servicesFile.empty()) {
            program_.Write("DKyvUIPServices.xml", servicesFile);
        }
        config_ = FactoryAppConfigManager::Build(&logger_, "DKyvUIP.dat", "en");
        if (!config_->Initialize()) {
            return false;
        }
        const QString pipeId = QStringLiteral("%1t%2").arg(::getpid()).arg(++starts_);
        config_->SetConfigValue("SPID", pipeId);
        const QString dir = config_->GetAppDirPath();
        resources_ = FactoryResourceManager::Build(
            &logger_, dir, dir + "Images/Images.xml", dir + "Texts/Texts_%1.xml", dir + "Texts/Values_%1.xml", "en",
            language.isEmpty() ? config_->GetParamValue("LanguageID") : language, {"ar"});
        if (!resources_->Initialize()) {
            return false;
        }
        context_ = FactoryTransversalServicesProvider::Build(&logger_, config_.get(), resources_.get());
        context_->Initialize();
        QStringList names{"PipeRoot", "PipeID", "ServiceFileName"};
        QStringList values{"SP", pipeId, config_->GetConfigValue("ServiceFileName")};
        provider_ = FactoryServicesProvider::Build(context_.get(), "Local", &names, &values);
        if (provider_ == nullptr || !provider_->Initialize()) {
            return false;
        }
        dialog_ = FactoryMainUIManager::Build(context_.get(), config_->GetConfigValue("UISettingsFileName"), &boxes_);
        dialog_->SetScreenGeometry(QRect(0, 0, 1280, 1024));
        return dialog_->Initialize(false, kPrinter);
    }
    IPrinterItemHelperManager* PrinterItem() {
        return static_cast<IPrinterItemHelperManager*>(context_->GetHelper("PrinterItemHelper"));
    }
    QStringList Pages() { return pages_.List("Calls"); }

    hosttest::ProgramFolder program_;
    kyvemu::EmulatorProcess emulator_;
    hosttest::RecordingLogger logger_;
    std::unique_ptr<IAppConfigManager> config_;
    std::unique_ptr<IResourceManager> resources_;
    std::unique_ptr<ITransversalServicesProvider> context_;
    std::unique_ptr<IServicesProvider> provider_;
    ScriptedMessageBoxes boxes_;
    uitest::PluginRecorder pages_{"libDKyvUIPTestPages.so"};
    std::unique_ptr<MainUIManager> dialog_;
    int starts_ = 0;
    bool realViews_;
};

} // namespace sampledialog
