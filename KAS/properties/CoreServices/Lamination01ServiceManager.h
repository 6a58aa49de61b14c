#pragma once
// The laminator service ("SvcLamination01", service type "Lamination01"): the laminator sheets' requests for
// a laminator attached to a printer (its commands travel inside the printer's "Clamt;n;5000;" pass-through)
// or stand-alone (commands behind ESC alone). M_CHANGEPRINTER keeps the printer's values; M_SETVALUE carries
// one function request with a code of 5000 to 5006:
//   5000 refresh (twelve items), 5001 apply (eight writes), 5002 one line of the lamination matrix,
//   5003 laminator status (status text and criticity icon), 5004 laminator information (eight items),
//   5005 unit conversion (three display texts), 5006 the two-section text report.
// Answers are item lists "n;#SEP2#;value" joined by ";#SEP1#;" (5006: the report), carried as the Base64 of
// their UTF-8 bytes in the one answer parameter.
//
// Direct connections ("kyvsdk") bracket their commands with the error-management value 2; supervised
// connections ("quillon") go through the centre service and leave it alone. One request at a time on the
// caller's thread; a request may block for tens of seconds while laminator commands time out.
#include "ServiceLog.h"
#include "ServiceManagerBase.h"

#include <QMap>

#include <cstdint>
#include <functional>
#include <memory>

class BehaviorBodyMsg;
class ITransversalServicesProvider;

namespace coreservices {

class IDeviceCommunicationManager;
class PrinterRawStatus;

// What the last laminator information request (and unit change) learnt, for the report.
struct LaminatorInfo {
    QString laminatorSelectionText;
    QString rtRef;
    QString rtLabel;
    QString rtQty;
    QString rtProgress;
    QString rtM3;
    QString rtKyvsn;
    QString rtK7;
    QString unitValue1;
    QString unitValue2;
    QString unitValue3;
    QString lamModeText;
    QString lamModeNotifText;
    QString lamModeAltText;
    QString epssSs1;
    QString epssSt1;
    QString epssSs2;
    QString epssSt2;
    QString epssSlp;
};

struct LaminationMatrixEntry {
    QString value1;
    QString value2;
    QString value3;
    QString value4;
};

// One row of the laminator status table: its criticity and the number n of its text member textIDn.
struct LaminatorStatusRow {
    int criticity;
    int textNumber;
};

class Lamination01ServiceManager : public ServiceManagerBase {
public:
    static constexpr int kTextCount = 43;
    static constexpr int kRangeCount = 4;

    // provider: the host context, not owned. The parameter lists are parallel (the services file's entry).
    // inner: a manager that executes every successful request again (owned, may be null).
    Lamination01ServiceManager(ITransversalServicesProvider* provider, const QStringList& paramNames,
                               const QStringList& paramValues, IServiceManager* inner);
    ~Lamination01ServiceManager() override;
    Lamination01ServiceManager(const Lamination01ServiceManager&) = delete;
    Lamination01ServiceManager& operator=(const Lamination01ServiceManager&) = delete;

    // True once the parameters are complete, the matrix file exists and the inner manager initialised; the
    // matrix is loaded by the first success.
    bool Initialize() override;

    bool IsInitialized() const override { return state_ == 1; }
    bool IsInSupervisedMode() const { return isInSupervisedMode_; }

    static void ParseFunctionRequest(QString text, int& code, QStringList& names, QStringList& values);
    bool CheckParameters() const;
    void LoadMatrix();
    void ClearLaminatorInfo();
    // The icon identifier of the criticity range that holds value, "0" outside every range.
    QString GetRangeCriIcon(int value) const;

    // The row of the laminator status table for the 24 status bytes: the first of its bits that is set, else
    // the last row.
    static LaminatorStatusRow LaminatorStatus(const uint8_t* statusBytes);
    // The item list text: "1;#SEP2#;" items[0] ";#SEP1#;" "2;#SEP2#;" items[1] ...
    static QString ItemListText(const QStringList& items);

    const QMap<QString, LaminationMatrixEntry>& Matrix() const { return matrix_; }
    const LaminatorInfo& GetLaminatorInfo() const { return laminatorInfo_; }
    const QString& PrinterName() const { return printerName_; }
    const QString& ModelPath() const { return modelPath_; }
    const QString& ModelName() const { return modelName_; }
    const QString& PrinterValue4() const { return printerValue4_; }

public slots:
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;

private:
    // One open printer session as the refresh, apply and information requests use it.
    struct Session;

    ComponentLog Log() const override;
    bool HandleRequest(BehaviorBodyMsg& body, const QStringList& headerKeys, const QStringList& headerValues) override;
    IServiceManager* NextManager() const override { return innerManager_.get(); }
    void LogFunction(const char16_t* function) const;

    bool Refresh(BehaviorBodyMsg& body, const QStringList& names, const QStringList& values);
    bool Apply(BehaviorBodyMsg& body, const QStringList& names, const QStringList& values);
    bool ExecuteMatrix(BehaviorBodyMsg& body, const QStringList& names, const QStringList& values);
    bool RefreshStatus(BehaviorBodyMsg& body, const QStringList& names, const QStringList& values);
    bool RefreshInfo(BehaviorBodyMsg& body, const QStringList& names, const QStringList& values);
    bool UnitChange(BehaviorBodyMsg& body, const QStringList& names, const QStringList& values);
    bool GetReport(BehaviorBodyMsg& body, const QStringList& names);

    // The printer session around steps: false only when no connection manager could be made or initialised
    // (*restored false when the kept error-management value could not be written back).
    bool RunPrinterSession(const QString& printerName, const std::function<void(Session&)>& steps, bool* restored);
    // The settings synchronisation of an attached laminator's apply: false when no handle could be made or
    // the pull failed; *pushed whether the push succeeded.
    bool SynchroniseSettings(const QString& printerName, bool* pushed);

    QString TextMember(int number) const { return textIds_[number - 1]; }
    QString ResourceText(const QString& identifier) const;
    // The user text of a setting value through the pages plug-in's translation helper.
    QString Translated(void* helper, const QString& setting, const QString& value) const;

    int state_ = 0;
    ITransversalServicesProvider* servicesProvider_;
    std::unique_ptr<IServiceManager> innerManager_;
    QMap<QString, LaminationMatrixEntry> matrix_;
    LaminatorInfo laminatorInfo_;
    QString printerName_;
    QString modelPath_;
    QString modelName_;
    QString printerValue4_;
    bool isInSupervisedMode_ = false;
    QString matrixFilename_;
    QString connectorsDescription_;
    QString selectReaderDescription_;
    QString syncSelectWriterDescription_;
    QString textIds_[kTextCount];
    QString idRangeCriIco_[kRangeCount];
    int rangeCri_[kRangeCount] = {};
};

} // namespace coreservices
