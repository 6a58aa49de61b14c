#pragma once
// What the laminator and standby service tests share: a host context with a program folder, texts that
// name their identifier, a translation helper, the laminator service's parameters, and the reading of an
// answer's item list.
#include "IAppConfigManager.h"
#include "properties/Include/IResourceManager.h"
#include "ISettingsTranslationHelperManager.h"
#include "properties/Include/ITransversalServicesProvider.h"
#include "ServiceExchange.h"

#include <QMap>
#include <QStringList>

namespace coreservicestest {

class FolderConfig : public IAppConfigManager {
public:
    explicit FolderConfig(const QString& folder) : folder_(folder.endsWith('/') ? folder : folder + "/") {}
    bool Initialize() override { return true; }
    QString GetAppDirPath() override { return folder_; }
    QString GetProcessId() override { return "1"; }
    QString GetConfigValue(const QString&) override { return {}; }
    void SetConfigValue(const QString&, const QString&) override {}
    QString GetParamValue(const QString&) override { return {}; }
    void SetParamValue(const QString&, const QString&) override {}
    void ReadLanguage() override {}
    void SaveLanguage() override {}

private:
    QString folder_;
};

// A text is "<identifier>" unless one was set.
class NamingResources : public IResourceManager {
public:
    bool Initialize() override { return true; }
    QString GetResource(int kind, const QString& identifier) override {
        if (kind != kText) {
            return {};
        }
        return texts.contains(identifier) ? texts[identifier] : "<" + identifier + ">";
    }
    bool SetLanguage(const QString&) override { return true; }
    QString GetLanguage() override { return "en"; }
    bool IsRightToLeft() override { return false; }

    QMap<QString, QString> texts;
};

// Field 0 of a translation is the identifier "mapping.value".
class NamingTranslation : public ISettingsTranslationHelperManager {
public:
    bool Initialize() override { return true; }
    QString GetTranslation(const QString& mapping, const QString& value, int field) override {
        return field == 0 ? mapping + "." + value : QString();
    }
};

class LaminationHost : public ITransversalServicesProvider {
public:
    LaminationHost(quillonUI1::ILogger* logger, const QString& folder) : logger_(logger), config_(folder) {}
    bool Initialize() override { return true; }
    bool RegisterHelper(const QString& name, void* helper) override {
        helpers_.insert(name, helper);
        return true;
    }
    bool UnregisterHelper(const QString& name) override { return helpers_.remove(name) > 0; }
    void* GetHelper(const QString& name) override { return helpers_.value(name, nullptr); }
    quillonUI1::ILogger* GetLogger() override { return logger_; }
    IAppConfigManager* GetAppConfigManager() override { return &config_; }
    IResourceManager* GetResourceManager() override { return &resources; }

    NamingResources resources;

private:
    quillonUI1::ILogger* logger_;
    FolderConfig config_;
    QMap<QString, void*> helpers_;
};

// The laminator service's parameters as the services file gives them, with the ranges 1-10, 11-20, 21-30
// and 31-100.
inline void LaminationParameters(QStringList* names, QStringList* values, const QString& supervised = "false") {
    *names = QStringList{"isInSupervisedMode", "matrixFilename", "SyncSelectWriterDescription",
                         "SelectReaderDescription", "ConnectorsDescription"};
    *values = QStringList{supervised, "LaminationMatrix.csv", "PRN", "VAR", "DRV,RW*;QL1,RW*;PRN,W*;VAR,RW"};
    for (int number = 1; number <= 43; ++number) {
        names->append(QString("textID%1").arg(number));
        values->append(QString("IDS_LAM_%1").arg(number));
    }
    const char* const bounds[] = {"10", "20", "30", "100"};
    for (int number = 1; number <= 4; ++number) {
        names->append(QString("idRangeCriIco%1").arg(number));
        values->append(QString("IDI_LAM_CRI%1").arg(number));
        names->append(QString("rangeCri%1").arg(number));
        values->append(bounds[number - 1]);
    }
}

// The answer's one parameter decoded (Base64, UTF-8).
inline QString AnswerText(const Exchange& exchange) {
    return QString::fromUtf8(QByteArray::fromBase64(exchange.Parameters().value(0).toLatin1()));
}

// The values of an item list "1;#SEP2#;a;#SEP1#;2;#SEP2#;b" in order; an item not numbered in order gives
// "<bad item>".
inline QStringList Items(const Exchange& exchange) {
    QStringList items;
    const QStringList parts = AnswerText(exchange).split(";#SEP1#;");
    for (int index = 0; index < parts.size(); ++index) {
        const QString head = QString::number(index + 1) + ";#SEP2#;";
        items.append(parts[index].startsWith(head) ? parts[index].mid(head.size()) : QString("<bad item>"));
    }
    return items;
}

inline Exchange Function(IServiceManager& manager, int code, const QStringList& namesAndValues = {}) {
    return Execute(manager, {}, {}, 3, {FunctionText(code, namesAndValues)});
}

} // namespace coreservicestest
