/*
 * Builds a program folder under the emulated printer's root, loads the service plug-in from the
 * build's bin folder and sends requests to its single-setting manager. SetUp works from the bottom
 * up: printer, files, configuration, resources, context, then plug-in and manager, each step using
 * what the earlier ones left. A test then selects the printer with ChangePrinter and sends setting
 * or function requests, which all reach the same manager_. Effects can be checked in the reply or
 * apart from the service, through the spooler's data (DriverList) and the commands the printer got
 * (Received).
 */
#pragma once
// The setting services of build/bin's plug-in in the host's own context (its configuration, resources and
// helpers), over the direct printer link ("kyvsdk") to an emulated spooler printer of a private root, with the
// settings library's card model and a ribbon list beside the program.
#include "TestPaths.h"
#include "../../DKyvUIP/AppConfigManager.h"
#include "IServiceManagerFactory.h"
#include "PrinterTestSupport.h"
#include "../../Host/PrinterUserRightHelperManager.h"
#include "../../DKyvUIP/ResourceManager.h"
#include "ServiceExchange.h"
#include "SingleSettingRules01ServiceManager.h"
#include "SingleSettingServiceManager.h"
#include "TestLogger.h"
#include "../../Host/TransversalServicesProvider.h"

#include "printerdata/FactoryPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataManager.h"
#include "printerdata/PrinterDataConstants.h"

#include "platform/MachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Registry.h"
#include "platform/WinError.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace coreservicestest {

// The card model's keys, in the collection's order.
inline const QStringList kCardKeys = {"Duplex",    "GDuplexType", "IBrightness", "IComment",    "IContrast",
                                      "IDisabled", "INoDefault",  "IOverlay",    "Orientation", "PNoQuery",
                                      "PStandby",  "PaperSize",   "Resolution",  "UILanguage",  "UIRibbonMode"};

class SingleSettingPrinter : public EmulatedPrinterTest {
protected:
    void SetUp() override {
        StartPrinter("Setting Duvo", false);
        program_ = QString::fromStdString(root_.Path() + "/program");
        ::setenv(platform::kProgramDirVariable, program_.toUtf8().constData(), 1);
        const QString model = program_ + "/Models/CardModel";
        ASSERT_TRUE(QDir().mkpath(model));
        // QFile::copy does not overwrite and returns false when the target exists, so the model
        // folder has to start empty.
        for (const char* file : {"settings.xml", "formats.xml", "registry_map.xml"}) {
            ASSERT_TRUE(
                QFile::copy(QString::fromStdString(kyvtest::TestPath("KYVSETTING_MODELS")) + "/CardModel/" + file,
                            model + "/" + file));
        }
        // The list gets the name that ChangePrinter passes by default.
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kyvtest::TestPath("RIBBON_LIST")), model + "/ribbons.xml"));
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // config_ reads the file.
        std::ofstream(program_.toStdString() + "/DKyvUIP.dat")
            << "<?xml version=\"1.0\"?>\n<Config>\n  <Data name=\"NbDriver\"><Value>0</Value></Data>\n</Config>\n";
        ASSERT_TRUE(config_.Initialize());
        // The texts of the supervised-ribbon report, in the host's data-file format.
        WriteDataFile("texts_en.xml", {{"IDS_RIBBON_1", "Ribbon"},
                                       {"IDS_RIBBON_2", "unknown"},
                                       {"IDS_RANGE_COLOR", "Colour"},
                                       {"IDS_RIBBON_YMCKO", "YMCKO"},
                                       {"IDS_RANGE_MONO", "Monochrome"},
                                       {"IDS_RIBBON_K", "Black"},
                                       {"IDS_RIBBON_YMCKOK", "YMCKOK"}});
        // A list without entries still gives a well-formed, empty Config document, so the resource
        // manager finds all its files.
        WriteDataFile("images.xml", {});
        WriteDataFile("values_en.xml", {});
        resources_ = std::make_unique<ResourceManager>(&logger_, program_ + "/", program_ + "/images.xml",
                                                       program_ + "/texts_%1.xml", program_ + "/values_%1.xml", "en",
                                                       "en", QStringList{});
        ASSERT_TRUE(resources_->Initialize());
        // The context gets plain pointers, so the logger, the configuration and the resources have
        // to outlive it.
        context_ = std::make_unique<TransversalServicesProvider>(&logger_, &config_, resources_.get());
        ASSERT_TRUE(context_->Initialize());

        loader_.setFileName(QString::fromStdString(kyvtest::BinDir() + "/libCoreServices.so"));
        ASSERT_TRUE(loader_.load()) << loader_.errorString().toStdString();
        manager_ = Make(SingleSettingValues());
        ASSERT_NE(manager_, nullptr);
        ASSERT_TRUE(manager_->Initialize());
    }
    // The caller owns the new manager and must call Initialize on it. Values match
    // SingleSettingNames() by position; tests pass other values to get a supervised or a broken
    // service from the same loaded library.
    std::unique_ptr<IServiceManager> Make(const QStringList& values) {
        auto* factory = qobject_cast<IServiceManagerFactory*>(loader_.instance());
        return std::unique_ptr<IServiceManager>(
            factory->create(context_.get(), "SingleSetting", "SvcSingleSetting", SingleSettingNames(), values));
    }
    // Names and values go into the XML unescaped, so they must not hold markup characters. The
    // file is closed when the QFile goes out of scope, so it is complete on return.
    void WriteDataFile(const QString& name, const std::vector<std::pair<QString, QString>>& entries) {
        QString text = "<?xml version=\"1.0\"?>\n<Config>\n";
        for (const auto& entry : entries) {
            text += "  <Data name=\"" + entry.first + "\"><Value>" + entry.second + "</Value></Data>\n";
        }
        QFile file(program_ + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((text + "</Config>\n").toUtf8());
    }
    void TearDown() override {
        // The order matters: the manager's code lives in the plug-in and the manager was given the
        // context, so it goes first; the context points to the resources; the library is unloaded
        // last, when nothing made by it is left.
        manager_.reset();
        context_.reset();
        resources_.reset();
        loader_.unload();
        ::unsetenv(platform::kProgramDirVariable);
    }

    // The four parameters are printer, models folder, model and ribbon list. Passing a list name
    // that does not exist makes the change fail.
    Exchange ChangePrinter(const QString& ribbons = "ribbons.xml") {
        return Execute(*manager_, {}, {}, coreservices::M_CHANGEPRINTER, {Name(), "Models\\", "CardModel", ribbons});
    }
    // The key travels in the header and the parameters in the body; the header's key is what makes
    // this a setting request.
    Exchange Setting(const QString& key, int method, const QStringList& parameters = {}) {
        return Execute(*manager_, {"SettingKey"}, {key}, method, parameters);
    }
    // A function request is an M_SETVALUE without a key in the header, with code, names and values
    // packed into one parameter text. The list alternates: name, value, name, value.
    Exchange Function(int code, const QStringList& namesAndValues = {}) {
        return Execute(*manager_, {}, {}, coreservices::M_SETVALUE, {FunctionText(code, namesAndValues)});
    }
    // A refused request answers without parameters, and value(0) then gives an empty string
    // instead of reading past the end.
    QString Value(const QString& key) { return Setting(key, coreservices::M_GETVALUE).Parameters().value(0); }

    // The spooler's "QLSettings" list of the printer: name, value, name, value ...
    QStringList DriverList(const char* list = "QLSettings") {
        platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
        platform::PrinterHandle handle = nullptr;
        QStringList entries;
        if (!platform::OpenPrinterA(Name().toUtf8().constData(), &handle, &defaults)) {
            return entries;
        }
        uint32_t type = 0;
        uint32_t needed = 0;
        // The first call, without a buffer, only asks for the size; the second one reads that many
        // bytes. A missing list leaves the size at 0 and the result empty.
        platform::GetPrinterDataExA(handle, "DsUser", list, &type, nullptr, 0, &needed);
        std::vector<uint8_t> data(needed);
        if (needed > 0 && platform::GetPrinterDataExA(handle, "DsUser", list, &type, data.data(), needed, &needed) ==
                              platform::kErrorSuccess) {
            QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<int>(needed));
            // The strings are separated by null characters, so "Contrast", "17" and the closing
            // null give two entries. Empty parts are dropped, which removes the terminators and
            // would also remove an empty value.
            for (const QByteArray& part : bytes.split('\0')) {
                if (!part.isEmpty()) {
                    entries.append(QString::fromUtf8(part));
                }
            }
        }
        platform::ClosePrinter(handle);
        return entries;
    }
    bool Received(const std::string& command) {
        // The local copy makes both iterators below belong to the same vector. A command has to
        // match as a whole, not in part.
        std::vector<std::string> commands = Commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    QString program_;
    TestLogger logger_;
    // Members are destroyed in reverse order of declaration, so logger_ must stay before config_,
    // which takes its address, and manager_ after the loader and the context it depends on.
    AppConfigManager config_{&logger_, "DKyvUIP.dat", "en"};
    std::unique_ptr<ResourceManager> resources_;
    std::unique_ptr<TransversalServicesProvider> context_;
    QPluginLoader loader_;
    std::unique_ptr<IServiceManager> manager_;
};

} // namespace coreservicestest
