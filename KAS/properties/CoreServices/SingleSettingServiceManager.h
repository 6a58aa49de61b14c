#pragma once
// The single-setting service ("SvcSingleSetting", service type "SingleSetting"): the properties dialog's
// setting traffic for the printer it shows, through one settings handle. Three families of requests, chosen
// by the header keys of a request (message type 1):
// - "SettingKey" alone: one setting (value, default, allowed values, bind and enable state, set, push);
// - "NotificationType" alone with M_CONNECTNTF: the subscription, accepted for the type 1;
// - no key: the collection and the printer (key list, printer change, apply, reset, and the function
//   requests load, save, synchronise, supervised-ribbon report and re-read).
// Changes are announced with SignalNotification ("SingleSetting", 1, keys) from inside ExecuteRequest.
// A value that begins with the function-request marker ";#FCT#;" is never stored: a set value, a profile
// holding such a text and a re-read forcing the ribbon mode to one fail and change nothing.
//
// One request at a time on the caller's thread; printer traffic blocks it. No lock, no thread.
#include "BehaviorCodes.h"
#include "KyvSetting.h"
#include "PrinterInformation.h"
#include "ServiceLog.h"
#include "ServiceManagerBase.h"

#include <memory>

class BehaviorBodyMsg;
class IKyvMclInterface;
class ITransversalServicesProvider;
class RibbonItemListManager;

namespace coreservices {

class SingleSettingServiceManager : public ServiceManagerBase {
public:
    // provider: the host context, not owned. The parameter lists are parallel (the services file's entry).
    // next: a manager that executes every successful request again (owned, may be null).
    SingleSettingServiceManager(ITransversalServicesProvider* provider, const QStringList& paramNames,
                                const QStringList& paramValues, IServiceManager* next);
    // Releases the settings handle, the printer link, the ribbon list and the next manager.
    ~SingleSettingServiceManager() override;
    SingleSettingServiceManager(const SingleSettingServiceManager&) = delete;
    SingleSettingServiceManager& operator=(const SingleSettingServiceManager&) = delete;

    // True once the four connector descriptions (and, supervised, both text identifiers) are given and the
    // next manager initialised; the settings handle comes with the first M_CHANGEPRINTER.
    bool Initialize() override;
    bool IsInitialized() const override { return initialized_ == 1; }

    // Appends the supervised-ribbon report of the record to text: items "number;#SEP2#;value" joined by
    // ";#SEP1#;" (1 brand, 2 type, 3 code text, 4 range text, 5 ribbon text, 6 label, 7 capacity known,
    // 8 capacity, 9 ribbonMode), the texts in the host's language. A type the ribbon list lacks reads as an
    // unread type; the printer's code and label lose the report's separators.
    void BuildSupervisedRibbonAnswer(const RibbonInfo& ribbon, const QString& ribbonMode, QString& text) const;

    static FunctionRequest ParseFunctionRequest(const QString& text) {
        return coreservices::ParseFunctionRequest(text);
    }

    bool IsSupervised() const { return supervised_; }
    // The printer's settings handle, null while no printer is selected.
    KyvSettingHandle GetSettingHandle() const { return handle_; }
    RibbonItemListManager* GetRibbonList() const { return ribbonList_.get(); }

public slots:
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;

private:
    ComponentLog Log() const override;
    bool HandleRequest(BehaviorBodyMsg& body, const QStringList& headerKeys, const QStringList& headerValues) override;
    IServiceManager* NextManager() const override { return next_.get(); }
    // The per-request line: "[family] [method]" and, for a function, "[function]".
    void LogRequest(const char16_t* family, const char16_t* method, const char16_t* function = nullptr) const;
    // The refusal of a value that is a function request, where a value would be stored.
    void LogRefusedRequestText(const char16_t* family, const char16_t* method,
                               const char16_t* function = nullptr) const;

    bool RunSettingRequest(BehaviorBodyMsg& body, const QString& key);
    bool RunSubscription(BehaviorBodyMsg& body, const QString& notificationType);
    bool RunManagerRequest(BehaviorBodyMsg& body);
    bool RunFunction(BehaviorBodyMsg& body);
    bool ChangePrinter(BehaviorBodyMsg& body);
    bool RefreshSupervisedRibbon(BehaviorBodyMsg& body, const FunctionRequest& request);
    // The text of a resource identifier in the host's language; empty without resources.
    QString ResourceText(const QString& identifier) const;
    void ReleasePrinterLink();

    // Every key of the collection, in its order.
    QStringList CollectionKeys() const;
    void NotifyKeys(const QStringList& keys);

    int initialized_ = 0;
    ITransversalServicesProvider* provider_;
    std::unique_ptr<IServiceManager> next_;
    std::unique_ptr<RibbonItemListManager> ribbonList_;
    KyvSettingHandle handle_ = nullptr;
    std::unique_ptr<IKyvMclInterface> device_;
    QString connectors_;
    QString writer_;
    QString reader_;
    QString syncWriter_;
    bool supervised_;
    QString textId1_;
    QString textId2_;
};

} // namespace coreservices
