/*
 * Loads the wizard's settings from the program folder and builds a resource manager from the paths
 * they name. The frame lends out pointers to its own settings and widget, so it must outlive the
 * objects that use them.
 */
#pragma once
// The wizard's sample model set from build/bin (settings, messages, pictures, pages) and the objects a dialog
// or page needs from it: resource manager, services registry and a frame stand-in.
#include "../ITransversalServicesProvider.h"
#include "IWizardFrame.h"
#include "../ResourceManager.h"
#include "../TransversalServicesProvider.h"
#include "WizardUtils.h"

#include "TempMachineRoot.h"

#include <QWidget>

#include <memory>

class SampleFrame : public wizard::IWizardFrame {
public:
    SampleFrame() {
        appPath_ = QString::fromStdString(kyvtest::BinDir()) + "/";
        wizard::LoadDataFile(appPath_ + "wizdeepclean.dat", settings_);
    }
    // Made on first use, because a frame can be a fixture member and so exist before QApplication,
    // which a QWidget needs.
    QWidget* FrameWidget() override {
        if (!widget_) {
            widget_ = std::make_unique<QWidget>();
        }
        return widget_.get();
    }
    wizard::SettingsMap* GetSettings() const override { return &settings_; }
    QString GetAppPath() const override { return appPath_; }

    // The settings hold paths relative to the application folder and a semicolon-separated list of
    // right-to-left languages; English is the fallback.
    std::unique_ptr<ResourceManager> MakeResources(wizard::ILogger* logger, const QString& language) const {
        const QString& a = appPath_;
        return std::make_unique<ResourceManager>(logger, a, a + settings_.value("ImagePath"),
                                                 a + settings_.value("HTMLPath"), a + settings_.value("HTMLFilePath"),
                                                 a + settings_.value("MessagePath"), "en", language,
                                                 settings_.value("RighToLeftIDLangList").split(";"));
    }

private:
    std::unique_ptr<QWidget> widget_;
    mutable wizard::SettingsMap settings_;
    QString appPath_;
};
