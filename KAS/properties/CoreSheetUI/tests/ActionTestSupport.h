#pragma once
// What the device-action widget tests share: a host with a printer item, user rights and a wait dialog that
// record what the widgets ask of them; the scripted interaction installed for the test's life; a spooler
// printer kept offline in a private machine root, so jobs stay in its queue to be read back.
#include "TestPaths.h"
#include "IPrinterItemHelperManager.h"
#include "IPrinterUserRightHelperManager.h"
#include "../../Include/IWaitDialogHelperManager.h"
#include "ISheetUIManager.h"
#include "PagesTestSupport.h"
#include "SheetUIInteraction.h"
#include "TempMachineRoot.h"

#include "platform/MachineRoot.h"
#include "platform/Spooler.h"

#include <QFile>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace actiontest {

class FakePrinterItem : public IPrinterItemHelperManager {
public:
    bool Initialize() override { return true; }
    QString GetPrinterName() override { return printerName; }
    QString GetModelPath() override { return QString(); }
    QString GetModelFileName() override { return QString(); }
    QString GetSettingsFileName() override { return QString(); }
    QString GetRibbonFileName() override { return QString(); }
    QString GetFullModelPath() override { return QString(); }
    QString GetDriverTypeID() override { return driverType; }
    bool HasDeviceError() override { return deviceError; }

    QString printerName = QStringLiteral("Card Printer");
    QString driverType = QStringLiteral("7");
    bool deviceError = false;
};

class FakeUserRight : public IPrinterUserRightHelperManager {
public:
    bool Initialize() override { return true; }
    bool HasUserRight(uint32_t mask) override { return (mask & rights) == mask; }
    uint32_t rights = 0x000F000C;
};

class FakeWaitDialog : public IWaitDialogHelperManager {
public:
    bool Initialize() override { return true; }
    void Show() override { calls.append(QStringLiteral("show")); }
    void Hide() override { calls.append(QStringLiteral("hide")); }
    void SetTitle(const QString& title) override { calls.append(QStringLiteral("title|") + title); }
    void SetText(const QString& text) override { calls.append(QStringLiteral("text|") + text); }
    void SetShowDelay(int milliseconds) override { calls.append(QStringLiteral("delay|%1").arg(milliseconds)); }
    void ResetShowDelay() override { calls.append(QStringLiteral("reset")); }
    QStringList calls;
};

// The host with its three helpers and the scripted interaction.
class ActionHost : public pagestest::TestHost {
public:
    ActionHost() {
        RegisterHelper(QStringLiteral("PrinterItemHelper"), static_cast<IPrinterItemHelperManager*>(&printerItem));
        RegisterHelper(QStringLiteral("PrinterUserRightHelper"), static_cast<IPrinterUserRightHelperManager*>(&rights));
        RegisterHelper(QStringLiteral("WaitDialogHelper"), static_cast<IWaitDialogHelperManager*>(&waitDialog));
        sheetui::SetInteraction(&interaction);
    }
    ~ActionHost() override { sheetui::SetInteraction(nullptr); }

    FakePrinterItem printerItem;
    FakeUserRight rights;
    FakeWaitDialog waitDialog;
    ScriptedSheetUIInteraction interaction;
};

// A spooler printer on a TCP port nobody listens on, working offline so its jobs wait in the queue.
inline void AddOfflinePrinter(const std::string& name) {
    namespace sp = platform::spooler;
    sp::DriverRecord driver;
    driver.name = "Kyvern Test Driver";
    sp::DriverRecord existing;
    if (sp::GetDriverRecord(driver.name, &existing) != 0) {
        sp::AddDriverRecord(driver);
    }
    sp::PortRecord port;
    port.name = "IP_" + name;
    port.monitor = sp::kMonitorTcp;
    port.address = "127.0.0.1:9";
    sp::AddPortRecord(port);
    sp::PrinterRecord record;
    record.name = name;
    record.driver = driver.name;
    record.port = port.name;
    record.attributes = sp::kAttributeLocal | sp::kAttributeWorkOffline;
    sp::AddPrinterRecord(record);
}

// The printer's jobs, oldest first.
inline std::vector<platform::spooler::JobRecord> Jobs(const std::string& printer) {
    std::vector<platform::spooler::JobRecord> jobs;
    platform::spooler::EnumJobRecords(printer, &jobs);
    return jobs;
}

// The spooled bytes of a RAW job.
inline QByteArray JobData(const kyvtest::TempMachineRoot& root, uint32_t jobId) {
    QFile file(QString::fromStdString(root.Path() + "/spool/" + std::to_string(jobId) + ".spl"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file of the test data folder.
inline QByteArray DataFile(const char* name) {
    QFile file(QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_DATA") + "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace actiontest

namespace actiontest {

// Answers the widget's function requests inside its emit, as a sheet of kind "sheetui02" does: by function
// number, an answer handed back through OnSetValue; a function without an answer leaves the request as the
// value. Every request is recorded.
class Responder {
public:
    void Attach(ISheetUIManager* widget) {
        QObject::connect(widget, &ISheetUIManager::SignalSetValue, widget, [this, widget](const QString& value) {
            requests.append(value);
            const int function = value.mid(7, value.indexOf(QLatin1String(";#SEP1#;")) - 7).toInt();
            if (onRequest) {
                onRequest(function, value);
            }
            if (answers.contains(function)) {
                widget->OnSetValue(answers.value(function));
            }
        });
    }
    QMap<int, QString> answers;
    QStringList requests;
    std::function<void(int, const QString&)> onRequest;
};

inline QString Base64(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace actiontest
