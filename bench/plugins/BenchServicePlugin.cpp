// A service plug-in for the benches of the properties host: "Echo" makes a manager that answers every request
// with the same short text at once, without reading the request's body, so that a bench of the host's wire
// measures the host and not its service.
#include "IServiceManager.h"
#include "IServiceManagerFactory.h"

#include <QObject>
#include <QtPlugin>

namespace {

class AnswerAtOnceManager : public IServiceManager {
public:
    bool Initialize() override { return true; }

    bool ExecuteRequest(const QString&, const QStringList&, const QStringList&, QString& answerText) override {
        answerText = QStringLiteral("<Answer/>");
        return true;
    }

    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override {
        emit SignalNotification(serviceType, notificationType, valuesList);
    }
};

} // namespace

class BenchServiceFactory : public QObject, public IServiceManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KYV_SERVICE_MANAGER_FACTORY_IID)
    Q_INTERFACES(IServiceManagerFactory)

public:
    IServiceManager* create(ITransversalServicesProvider*, const QString&, const QString& serviceName,
                            const QStringList&, const QStringList&) override {
        return serviceName == QStringLiteral("Echo") ? new AnswerAtOnceManager() : nullptr;
    }
};

#include "BenchServicePlugin.moc"
