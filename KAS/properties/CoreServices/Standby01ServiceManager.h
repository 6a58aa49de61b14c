#pragma once
// The standby service ("SvcStandby01", service type "Standby01"): the standby sheets read and change the
// printer's standby and sleep-mode delays. M_SETVALUE carries one function request:
//   4000 refresh, 4002 refresh for the standby-only sheet: answer items 1 sleep mode on, 2 its delay,
//        3 standby on, 4 its delay, 5 both off (defaults of the request for what the printer does not give);
//   4001 apply both, 4004 apply the standby delay alone: ESC "Pst;n" CR, ESC "Psdc;e;n" CR, ESC "Psdc;d" CR.
// Reads go through an information refresh manager ("local", or in supervised mode "supervised" /
// "supervisedwithoutrefresh"), writes through a device connection; nothing is kept between requests.
#include "ServiceLog.h"
#include "ServiceManagerBase.h"

#include <memory>

class BehaviorBodyMsg;
class ITransversalServicesProvider;

namespace coreservices {

class Standby01ServiceManager : public ServiceManagerBase {
public:
    // provider: the host context, not owned. inner: a manager that executes every successful request again
    // (owned, may be null).
    Standby01ServiceManager(ITransversalServicesProvider* provider, const QStringList& paramNames,
                            const QStringList& paramValues, IServiceManager* inner);
    ~Standby01ServiceManager() override;
    Standby01ServiceManager(const Standby01ServiceManager&) = delete;
    Standby01ServiceManager& operator=(const Standby01ServiceManager&) = delete;

    bool Initialize() override;

    bool IsInitialized() const override { return state_ == 1; }
    bool IsInSupervisedMode() const { return isInSupervisedMode_; }

public slots:
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;

private:
    ComponentLog Log() const override;
    bool HandleRequest(BehaviorBodyMsg& body, const QStringList& headerKeys, const QStringList& headerValues) override;
    IServiceManager* NextManager() const override { return innerManager_.get(); }
    void LogFunction(const char16_t* function) const;

    bool Refresh(BehaviorBodyMsg& body, int code, const QStringList& names, const QStringList& values);
    bool Apply(BehaviorBodyMsg& body, int code, const QStringList& names, const QStringList& values);

    int state_ = 0;
    ITransversalServicesProvider* servicesProvider_;
    std::unique_ptr<IServiceManager> innerManager_;
    bool isInSupervisedMode_;
};

} // namespace coreservices
