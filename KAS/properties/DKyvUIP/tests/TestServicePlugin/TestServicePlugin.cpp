// A service plug-in for the host's tests. "Echo" makes a manager driven by the request body's text:
//   FAIL                      the request fails
//   NOTIFY:<type>:<v1>|<v2>   emits SignalNotification(service type, type, [v1, v2]) and answers
//   WORK:<ms>                 takes that long before it answers (a request in flight)
//   anything else             answers <Answer active="N"/>, N the requests running in the manager then
// "FailInit" makes a manager whose Initialize fails. Every manager counts itself in a process-wide tally
// that the tests read through the plug-in's root object ("alive" property).
#include "IServiceManager.h"
#include "IServiceManagerFactory.h"

#include <QObject>
#include <QThread>
#include <QtPlugin>

#include <atomic>

namespace {

std::atomic<int> g_alive{0};

class EchoServiceManager : public IServiceManager {
public:
    EchoServiceManager(const QString& serviceType, bool initializes)
        : serviceType_(serviceType), initializes_(initializes) {
        ++g_alive;
    }
    ~EchoServiceManager() override { --g_alive; }

    bool Initialize() override { return initializes_; }

    bool ExecuteRequest(const QString& bodyText, const QStringList&, const QStringList&, QString& answerText) override {
        const int running = ++active_;
        bool result = true;
        if (bodyText.contains(QStringLiteral("FAIL"))) {
            result = false;
        } else if (bodyText.contains(QStringLiteral("NOTIFY:"))) {
            const QStringList parts = bodyText.mid(bodyText.indexOf(QStringLiteral("NOTIFY:"))).trimmed().split(':');
            const QStringList values = parts.value(2).split('|');
            emit SignalNotification(serviceType_, parts.value(1).toInt(), values);
            answerText = QStringLiteral("<Done/>");
        } else {
            const int at = bodyText.indexOf(QStringLiteral("WORK:"));
            if (at >= 0) {
                QThread::msleep(static_cast<unsigned long>(bodyText.mid(at + 5).trimmed().toInt()));
            }
            answerText = QStringLiteral("<Answer active=\"%1\"/>").arg(running);
        }
        --active_;
        return result;
    }

    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override {
        emit SignalNotification(serviceType, notificationType, valuesList);
    }

private:
    QString serviceType_;
    bool initializes_;
    std::atomic<int> active_{0};
};

} // namespace

class TestServiceFactory : public QObject, public IServiceManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KYV_SERVICE_MANAGER_FACTORY_IID)
    Q_INTERFACES(IServiceManagerFactory)
    Q_PROPERTY(int alive READ Alive)

public:
    int Alive() const { return g_alive.load(); }

    IServiceManager* create(ITransversalServicesProvider*, const QString& serviceType, const QString& serviceName,
                            const QStringList&, const QStringList&) override {
        if (serviceName == QStringLiteral("Echo")) {
            return new EchoServiceManager(serviceType, true);
        }
        if (serviceName == QStringLiteral("FailInit")) {
            return new EchoServiceManager(serviceType, false);
        }
        return nullptr;
    }
};

#include "TestServicePlugin.moc"
