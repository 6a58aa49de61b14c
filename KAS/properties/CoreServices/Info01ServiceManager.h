#pragma once
// The information service ("SvcInfo01", service type "Info01"): the properties dialog's information sheets
// and report. It refreshes the printer's ribbon, identity, option and cleaning information (directly, or
// through the centre service when the printer is supervised), keeps it as 75 display texts in the user's
// language beside the software versions, the operating system and the computer name, and answers:
// - M_SETVALUE function requests 3000 refresh (then "Info01" notification of the group ids), 3001 text report,
//   3002 data items of groups, 3003 the ten option flags;
// - M_CHANGEPRINTER: the printer, model folder, model name, driver type and ribbon-list file of the dialog;
// - M_CONNECTNTF with "NotificationType" 1: the subscription.
//
// One request at a time on the caller's thread; printer traffic blocks it. No lock, no thread.
#include "BehaviorCodes.h"
#include "PrinterInformation.h"
#include "ServiceLog.h"
#include "ServiceManagerBase.h"

#include <QTextStream>

#include <array>
#include <memory>

class BehaviorBodyMsg;
class ITransversalServicesProvider;
class RibbonItemListManager;

namespace coreservices {

class Info01ServiceManager : public ServiceManagerBase {
public:
    // The display texts (their indexes are those the data items and the report name).
    static constexpr int kDisplayTextCount = 75;

    // provider: the host context, not owned. The parameter lists are parallel (the services file's entry).
    // next: a manager that executes every successful request again (owned, may be null).
    Info01ServiceManager(ITransversalServicesProvider* provider, const QStringList& paramNames,
                         const QStringList& paramValues, IServiceManager* next);
    // Releases the ribbon list and the next manager.
    ~Info01ServiceManager() override;
    Info01ServiceManager(const Info01ServiceManager&) = delete;
    Info01ServiceManager& operator=(const Info01ServiceManager&) = delete;

    // True once every required text identifier (and, supervised, the settings parameters) is given and the
    // next manager initialised; builds the system information and the display texts.
    bool Initialize() override;
    bool IsInitialized() const override { return initialized_ == 1; }

    static void ParseFunctionRequest(const QString& text, int& code, QStringList& names, QStringList& values);

    bool IsSupervised() const { return isInSupervisedMode_; }
    const QString& DisplayText(int index) const { return displayTexts_.at(static_cast<size_t>(index)); }
    const QString& SoftwareVersions() const { return softwareVersions_; }
    const QString& OsDescription() const { return osDescription_; }
    const QString& ComputerName() const { return computerName_; }

public slots:
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;

private:
    ComponentLog Log() const override;
    bool HandleRequest(BehaviorBodyMsg& body, const QStringList& headerKeys, const QStringList& headerValues) override;
    IServiceManager* NextManager() const override { return next_.get(); }
    void LogRequest(const char16_t* details) const;

    bool RunFunction(BehaviorBodyMsg& body);
    bool Refresh(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool GetReport(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool GetData(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool GetOption(BehaviorBodyMsg& body, const FunctionRequest& request);
    bool ChangePrinter(BehaviorBodyMsg& body);
    // Refreshes one record group (1, 2, 3 or 5) of the printer; its valid flag is set whatever the outcome.
    bool RefreshGroup(int group, const QString& printerName);
    // Forgets the printer: no ribbon list, no stored values. The valid flags stay as they were (the records
    // read so far are still answered).
    void ReleasePrinter();

    void BuildSystemInformation();
    void BuildDisplayTexts();
    QString RibbonModeText() const;
    void AppendGroupItems(int group, QString& text) const;
    void WriteReport(QTextStream& out) const;
    // The echo of the printer's address: true when it answered.
    bool PingPrinter(const QString& host) const;

    // The resource text of a text identifier, in the host's language.
    QString Text(const QString& identifier) const;
    QString AppDirPath() const;
    QString ConfigValue(const QString& key) const;

    int initialized_ = 0;
    ITransversalServicesProvider* provider_;
    std::unique_ptr<IServiceManager> next_;

    RibbonInfo ribbonInfo_;
    bool ribbonInfoValid_ = false;
    PrinterInfo printerInfo_;
    bool printerInfoValid_ = false;
    OptionInfo optionInfo_;
    bool optionInfoValid_ = false;
    CleaningInfo cleaningInfo_;
    bool cleaningInfoValid_ = false;

    QString softwareVersions_;
    QString osDescription_;
    QString computerName_;
    std::array<QString, kDisplayTextCount> displayTexts_;
    std::unique_ptr<RibbonItemListManager> ribbonList_;
    QString printerName_;
    QString modelFolder_;
    QString modelName_;
    QString driverTypeId_;

    bool isInSupervisedMode_ = false;
    QString connectorsDescription_;
    QString selectReaderDescription_;
    QString uiRibbonModeSettingKey_;
    std::array<QString, 51> printerIdtTextID_; // 1 to 50
    std::array<QString, 18> ribbonTextID_;     // 1 to 17
    std::array<QString, 3> optionTextID_;      // 1 and 2
    std::array<QString, 5> appTextID_;         // 1 to 4
    QString textID1_;
    std::array<QString, 4> cleaningTextID_; // 1 to 3
};

} // namespace coreservices
