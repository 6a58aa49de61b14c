/*
 * Lets a test create a sheet widget through the factory and talk to it without any service
 * running. Make connects to the widget's SignalSetValue: a request is recorded, given to
 * answerFor, and a non-null answer goes back through OnSetValue before the emit returns, so tests
 * can check the widget right after a refresh or a click. SetUp must come before Make, as it
 * registers the helpers and replaces the message boxes. TearDown destroys the widget first and
 * then restores the boxes.
 */
#pragma once
// What the device-sheet tests share: the host's printer, rights and wait-dialog helpers as fakes, a
// recording host with them registered, the message boxes recorded, and answers encoded as the services do.
#include "IPrinterItemHelperManager.h"
#include "IPrinterUserRightHelperManager.h"
#include "ISettingsTranslationHelperManager.h"
#include "ISheetUIManager.h"
#include "../../Include/IWaitDialogHelperManager.h"
#include "PagesTestSupport.h"
#include "SheetUIMessageBoxes.h"
#include "SheetUIWidgetFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace devicesheettest {

// The name appears in requests as printerName and in message box titles. The fields are public so
// that a test can change them before the widget asks.
class FakePrinterItem : public IPrinterItemHelperManager {
public:
    bool Initialize() override { return true; }
    QString GetPrinterName() override { return name; }
    QString GetModelPath() override { return {}; }
    QString GetModelFileName() override { return {}; }
    QString GetSettingsFileName() override { return {}; }
    QString GetRibbonFileName() override { return {}; }
    QString GetFullModelPath() override { return {}; }
    QString GetDriverTypeID() override { return driverType; }
    bool HasDeviceError() override { return deviceError; }

    QString name = QStringLiteral("Card P1");
    QString driverType = QStringLiteral("12");
    bool deviceError = false;
};

class FakeRights : public IPrinterUserRightHelperManager {
public:
    bool Initialize() override { return true; }
    // All bits of the mask must be held, not just one. With 0x000F000C, mask 0x4 passes, 0x6 fails
    // because bit 1 is missing, and 0 passes.
    bool HasUserRight(uint32_t mask) override { return (mask & rights) == mask; }
    uint32_t rights = 0x000F000C;
};

class RecordingWait : public IWaitDialogHelperManager {
public:
    bool Initialize() override { return true; }
    void Show() override { calls << "Show"; }
    void Hide() override { calls << "Hide"; }
    void SetTitle(const QString& title) override { calls << "SetTitle " + title; }
    void SetText(const QString& text) override { calls << "SetText " + text; }
    // Leaves no entry, so a test comparing calls must not expect one for the delay.
    void SetShowDelay(int) override {}
    void ResetShowDelay() override { calls << "ResetShowDelay"; }
    QStringList calls;
};

// Translations as "<setting>_<value>" text ids.
class FakeTranslations : public ISettingsTranslationHelperManager {
public:
    bool Initialize() override { return true; }
    QString GetTranslation(const QString& mapping, const QString& value, int index) override {
        // Only index 0 has a text, for example "Side_2" for setting "Side" and value "2". Other
        // indexes give a null string.
        return index == 0 ? mapping + "_" + value : QString();
    }
};

// Base64 is pure ASCII, so the Latin-1 conversion loses nothing even when the text is not: "1"
// becomes "MQ==".
inline QString Encode(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// A widget made by the factory on a host with the fake helpers; its requests recorded and answered by
// answerFor (a null answer leaves a request unanswered); its boxes recorded and questions answered by yes.
class DeviceSheetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host.RegisterHelper("PrinterItemHelper", &printer);
        host.RegisterHelper("PrinterUserRightHelper", &rights);
        host.RegisterHelper("WaitDialogHelper", &wait);
        host.RegisterHelper("SettingsTranslationHelper", &translations);
        previousWarning = sheetui::SetWarningBox(
            [this](const QString& title, const QString& text, const QString& button, bool onTop) {
                // One line per box, fields split by "|", with "|top" added for a box kept on top.
                // Questions start with "?" to tell them apart.
                boxes << title + "|" + text + "|" + button + (onTop ? "|top" : "");
            });
        previousQuestion = sheetui::SetQuestionBox(
            [this](const QString& title, const QString& text, const QString& yesText, const QString& noText, bool) {
                boxes << "?" + title + "|" + text + "|" + yesText + "|" + noText;
                return yes;
            });
    }
    void TearDown() override {
        widget.reset();
        sheetui::SetWarningBox(previousWarning);
        sheetui::SetQuestionBox(previousQuestion);
    }

    // Splits the flat list into names and values, dropping a last name that has no value. Both
    // lists are members because the factory gets their addresses. Returns null when the factory
    // makes no widget.
    ISheetUIManager* Make(const QString& type, const QStringList& pairs) {
        names.clear();
        values.clear();
        for (int i = 0; i + 1 < pairs.size(); i += 2) {
            names << pairs.at(i);
            values << pairs.at(i + 1);
        }
        widget = CreateSheetUIWidget(&host, type, &names, &values);
        if (widget == nullptr) {
            return nullptr;
        }
        ISheetUIManager* raw = widget.get();
        QObject::connect(raw, &ISheetUIManager::SignalSetValue, [this, raw](const QString& request) {
            requests << request;
            const QString answer = answerFor ? answerFor(request) : QString();
            // Null means no reply, while an empty but non-null answer is still delivered.
            if (!answer.isNull()) {
                raw->OnSetValue(answer);
            }
        });
        return raw;
    }
    template <typename T> T* Find(const QString& name) { return widget->GetWidget()->template findChild<T*>(name); }

    pagestest::TestHost host;
    FakePrinterItem printer;
    FakeRights rights;
    RecordingWait wait;
    FakeTranslations translations;
    QStringList names;
    QStringList values;
    std::unique_ptr<ISheetUIManager> widget;
    std::function<QString(const QString&)> answerFor;
    QStringList requests;
    QStringList boxes;
    bool yes = true;
    sheetui::WarningBoxFunction previousWarning;
    sheetui::QuestionBoxFunction previousQuestion;
};

} // namespace devicesheettest
