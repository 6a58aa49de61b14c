// The host tests' behaviour plug-in: its managers record what they are given and posted, process-wide, so
// that a test reads them through the root object after the host has deleted it.
//   "recorder"      a manager that records its parameters and every posted text, and answers true; its
//                   parameters "Name" (recorded in place of the type), "AcceptPosts" (posts after that many
//                   answer false), "DelayMs" (each post takes that long) and "HoldAfter" (posts after that
//                   many wait for Release) shape it
//   "refuser"       a manager whose Post answers false
//   "uninitialised" a manager whose Initialize fails
// Root object: Q_INVOKABLE Posts() (every "<name>|<text>" posted, in order), Parameters() ("<name>|k=v;k=v"
// per manager made), Clear(), Held() (the posts waiting), Release() (lets them and every later post go, until
// Clear), and Notify(service type, type, values) which makes every live manager emit SignalNotification from
// a thread of its own.
#include "IBehaviorManagerFactory.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QWaitCondition>

#include <chrono>
#include <thread>

namespace {

QMutex gLock;
QStringList gPosts;
QStringList gParameters;
QWaitCondition gReleasedChanged;
bool gReleased = false;
int gHeld = 0;

class RecordingBehavior;
QSet<RecordingBehavior*> gAlive;

class RecordingBehavior : public IBehaviorManager {
public:
    RecordingBehavior(const QString& type, const QStringList& keys, const QStringList& values)
        : type_(type), name_(type) {
        QStringList pairs;
        for (int i = 0; i < keys.size() && i < values.size(); ++i) {
            pairs.append(keys.at(i) + QLatin1Char('=') + values.at(i));
        }
        auto value = [&](const char* key) {
            const int index = keys.indexOf(QLatin1String(key));
            return index >= 0 ? values.value(index) : QString();
        };
        if (!value("Name").isEmpty()) {
            name_ = value("Name");
        }
        acceptPosts_ = value("AcceptPosts").isEmpty() ? -1 : value("AcceptPosts").toInt();
        delayMs_ = value("DelayMs").toInt();
        holdAfter_ = value("HoldAfter").isEmpty() ? -1 : value("HoldAfter").toInt();
        QMutexLocker hold(&gLock);
        gParameters.append(name_ + QLatin1Char('|') + pairs.join(QLatin1Char(';')));
        gAlive.insert(this);
    }
    ~RecordingBehavior() override {
        QMutexLocker hold(&gLock);
        gAlive.remove(this);
    }
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override {
        emit SignalNotification(serviceType, notificationType, valuesList);
    }
    bool Initialize() override { return type_ != QStringLiteral("uninitialised"); }
    QString GetServiceType() override { return QStringLiteral("Test"); }
    bool Post(QString& message) override {
        if (delayMs_ > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
        }
        QMutexLocker hold(&gLock);
        ++posts_;
        if (holdAfter_ >= 0 && posts_ > holdAfter_) {
            ++gHeld;
            while (!gReleased) {
                gReleasedChanged.wait(&gLock);
            }
            --gHeld;
        }
        gPosts.append(name_ + QLatin1Char('|') + message);
        return type_ != QStringLiteral("refuser") && (acceptPosts_ < 0 || posts_ <= acceptPosts_);
    }
    bool Get(QString& message) override {
        message.clear();
        return true;
    }

    void EmitFromThread(const QString& serviceType, int notificationType, const QStringList& values) {
        std::thread([this, serviceType, notificationType, values] {
            emit SignalNotification(serviceType, notificationType, values);
        }).join();
    }

private:
    QString type_;
    QString name_;
    int acceptPosts_ = -1;
    int delayMs_ = 0;
    int holdAfter_ = -1;
    int posts_ = 0;
};

class TestBehaviorFactory : public QObject, public IBehaviorManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kyvern.BehaviorManagerFactory/1.0")
    Q_INTERFACES(IBehaviorManagerFactory)

public:
    IBehaviorManager* create(ITransversalServicesProvider*, QString key, QStringList& keys,
                             QStringList& values) override {
        const QString type = key.toLower();
        if (type != QStringLiteral("recorder") && type != QStringLiteral("refuser") &&
            type != QStringLiteral("uninitialised")) {
            return nullptr;
        }
        return new RecordingBehavior(type, keys, values);
    }

    Q_INVOKABLE QStringList Posts() const {
        QMutexLocker hold(&gLock);
        return gPosts;
    }
    Q_INVOKABLE QStringList Parameters() const {
        QMutexLocker hold(&gLock);
        return gParameters;
    }
    Q_INVOKABLE int Alive() const {
        QMutexLocker hold(&gLock);
        return gAlive.size();
    }
    Q_INVOKABLE void Clear() {
        QMutexLocker hold(&gLock);
        gPosts.clear();
        gParameters.clear();
        gReleased = false;
    }
    Q_INVOKABLE int Held() const {
        QMutexLocker hold(&gLock);
        return gHeld;
    }
    Q_INVOKABLE void Release() {
        QMutexLocker hold(&gLock);
        gReleased = true;
        gReleasedChanged.wakeAll();
    }
    Q_INVOKABLE void Notify(const QString& serviceType, int notificationType, const QStringList& values) {
        QList<RecordingBehavior*> alive;
        {
            QMutexLocker hold(&gLock);
            alive = gAlive.values();
        }
        for (RecordingBehavior* behavior : alive) {
            behavior->EmitFromThread(serviceType, notificationType, values);
        }
    }
};

} // namespace

#include "TestBehaviorPlugin.moc"
