// A service plug-in for the host's tests. "Echo" makes a manager driven by the request body's text:
//   FAIL                      the request fails
//   NOTIFY:<type>:<v1>|<v2>   emits SignalNotification(service type, type, [v1, v2]) and answers
//   WORK:<ms>                 takes that long before it answers (a request in flight)
//   anything else             answers <Answer active="N" params="k=v,..."/>, N the requests running in the
//                             manager then, the parameters as the factory got them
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
    EchoServiceManager(const QString& serviceType, bool initializes, const QStringList& names,
                       const QStringList& values)
        : serviceType_(serviceType), initializes_(initializes) {
        for (int i = 0; i < names.size() && i < values.size(); ++i) {
            params_.append(names.at(i) + QLatin1Char('=') + values.at(i));
        }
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
            const QStringList parts = Command(bodyText, QStringLiteral("NOTIFY:")).split(':');
            const QStringList values = parts.value(2).split('|');
            emit SignalNotification(serviceType_, parts.value(1).toInt(), values);
            answerText = QStringLiteral("<Done/>");
        } else {
            if (bodyText.contains(QStringLiteral("WORK:"))) {
                QThread::msleep(Command(bodyText, QStringLiteral("WORK:")).mid(5).toULong());
            }
            answerText = QStringLiteral("<Answer active=\"%1\" params=\"%2\"/>").arg(running).arg(params_.join(','));
        }
        --active_;
        return result;
    }

    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override {
        emit SignalNotification(serviceType, notificationType, valuesList);
    }

private:
    // The command that starts with prefix, up to the next markup.
    static QString Command(const QString& body, const QString& prefix) {
        const QString rest = body.mid(body.indexOf(prefix));
        return rest.left(rest.indexOf(QLatin1Char('<'))).trimmed();
    }

    QString serviceType_;
    bool initializes_;
    QStringList params_;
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
                            const QStringList& names, const QStringList& values) override {
        if (serviceName == QStringLiteral("Echo")) {
            return new EchoServiceManager(serviceType, true, names, values);
        }
        if (serviceName == QStringLiteral("FailInit")) {
            return new EchoServiceManager(serviceType, false, names, values);
        }
        return nullptr;
    }
};

#include "TestServicePlugin.moc"
