#pragma once
// What the setting-editor and label tests share: a host with translation and printer-item helpers, widgets
// made through the factory, a scripted frame that answers function requests and item-value requests, and
// entry-list answers.
#include "IPrinterItemHelperManager.h"
#include "ISheetUIManager.h"
#include "ISettingsTranslationHelperManager.h"
#include "PagesTestSupport.h"
#include "SheetMessageBoxes.h"
#include "SheetUIWidgetFactory.h"

#include <QByteArray>
#include <QMap>

#include <functional>
#include <memory>

namespace widgettest {

// Translations as "mapping/value/field" -> text ID.
class TableTranslations : public ISettingsTranslationHelperManager {
public:
    bool Initialize() override { return true; }
    QString GetTranslation(const QString& mappingName, const QString& value, int index) override {
        return ids.value(mappingName + QLatin1Char('/') + value + QLatin1Char('/') + QString::number(index));
    }
    QMap<QString, QString> ids;
};

class TablePrinter : public IPrinterItemHelperManager {
public:
    bool Initialize() override { return true; }
    QString GetPrinterName() override { return name; }
    QString GetModelPath() override { return folder; }
    QString GetModelFileName() override { return QStringLiteral("Model.xml"); }
    QString GetSettingsFileName() override { return QString(); }
    QString GetRibbonFileName() override { return QString(); }
    QString GetFullModelPath() override { return folder; }
    QString GetDriverTypeID() override { return QStringLiteral("1"); }
    bool HasDeviceError() override { return deviceError; }

    QString name = QStringLiteral("P1");
    QString folder;
    bool deviceError = false;
};

// A host with both helpers registered, as the pages plug-in and the host do before sheets are built.
struct WidgetHost : pagestest::TestHost {
    WidgetHost() {
        RegisterHelper(QStringLiteral("SettingsTranslationHelper"),
                       static_cast<ISettingsTranslationHelperManager*>(&translations));
        RegisterHelper(QStringLiteral("PrinterItemHelper"), static_cast<IPrinterItemHelperManager*>(&printer));
    }
    TableTranslations translations;
    TablePrinter printer;
};

// Page parameters as alternating names and values.
inline std::unique_ptr<ISheetUIManager> Make(pagestest::TestHost& host, const QString& key, const QStringList& pairs) {
    QStringList names;
    QStringList values;
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        names << pairs.at(i);
        values << pairs.at(i + 1);
    }
    return std::unique_ptr<ISheetUIManager>(CreateSheetUIWidget(&host, key, &names, &values));
}

// Stands in for a frame of a kind that answers: records what the widget sends, hands back the answer the
// script gives (none when it gives a null text) and answers item-value requests from a table.
class ScriptedFrame {
public:
    explicit ScriptedFrame(ISheetUIManager* widget) : widget_(widget) {
        QObject::connect(widget, &ISheetUIManager::SignalSetValue, &guard_, [this](const QString& value) {
            sent << value;
            if (answer) {
                const QString reply = answer(value);
                if (!reply.isNull()) {
                    widget_->OnSetValue(reply);
                }
            }
        });
        QObject::connect(widget, &ISheetUIManager::SignalGetItemValue, &guard_, [this](const QString& key) {
            askedItems << key;
            if (items.contains(key)) {
                widget_->OnSetItemValue(items.value(key).first, items.value(key).second);
            }
        });
        QObject::connect(widget, &ISheetUIManager::SignalBindChange, &guard_,
                         [this](bool state) { bindChanges << state; });
    }

    // Value, bind state and UI state pushed and refreshed as a frame does.
    void Push(const QString& value, bool bind = true, int uiState = 2) {
        widget_->OnSetValue(value);
        widget_->OnSetBindState(bind);
        widget_->OnChangeUIState(uiState);
        widget_->OnRefreshSheet(false, QString(), 0, {});
    }

    QStringList sent;
    QStringList askedItems;
    QList<bool> bindChanges;
    std::function<QString(const QString&)> answer;
    QMap<QString, QPair<QString, QString>> items; // key -> (allowed values, value)

private:
    ISheetUIManager* widget_;
    QObject guard_; // ends the connections with the frame
};

// Installed for its lifetime: records each warning box as "title|text|button[|top]" and answers at once.
class RecordingBoxes : public sheetui::ISheetMessageBoxes {
public:
    RecordingBoxes() { sheetui::SetMessageBoxes(this); }
    ~RecordingBoxes() override { sheetui::SetMessageBoxes(nullptr); }
    RecordingBoxes(const RecordingBoxes&) = delete;
    RecordingBoxes& operator=(const RecordingBoxes&) = delete;
    void Warning(const QString& title, const QString& text, const QString& button, bool stayOnTop) override {
        shown << title + "|" + text + "|" + button + (stayOnTop ? "|top" : "");
    }
    QStringList shown;
};

// An entry-list answer: the Base64 text of the decoded text.
inline QString Encoded(const QString& decoded) {
    return QString::fromLatin1(decoded.toUtf8().toBase64());
}

} // namespace widgettest
