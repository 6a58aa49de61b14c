// The host tests' behaviour plug-in: its managers record what they are given and posted, process-wide, so
// that a test reads them through the root object after the host has deleted it.
//   "recorder"      a manager that records its parameters and every posted text, and answers true
//   "refuser"       a manager whose Post answers false
//   "uninitialised" a manager whose Initialize fails
// Root object: Q_INVOKABLE Posts() (every "<type>|<text>" posted, in order), Parameters() ("<type>|k=v;k=v"
// per manager made), Clear(), and Notify(type, values) which makes every live manager emit
// SignalNotification from a thread of its own.
#include "IBehaviorManagerFactory.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <thread>

namespace {

QMutex gLock;
QStringList gPosts;
QStringList gParameters;

class RecordingBehavior;
QSet<RecordingBehavior*> gAlive;

class RecordingBehavior : public IBehaviorManager {
public:
    RecordingBehavior(const QString& type, const QStringList& keys, const QStringList& values) : type_(type) {
        QStringList pairs;
        for (int i = 0; i < keys.size() && i < values.size(); ++i) {
            pairs.append(keys.at(i) + QLatin1Char('=') + values.at(i));
        }
        QMutexLocker hold(&gLock);
        gParameters.append(type_ + QLatin1Char('|') + pairs.join(QLatin1Char(';')));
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
        QMutexLocker hold(&gLock);
        gPosts.append(type_ + QLatin1Char('|') + message);
        return type_ != QStringLiteral("refuser");
    }
    bool Get(QString& message) override {
        message.clear();
        return true;
    }

    void EmitFromThread(int notificationType, const QStringList& values) {
        std::thread([this, notificationType, values] {
            emit SignalNotification(QStringLiteral("Test"), notificationType, values);
        }).join();
    }

private:
    QString type_;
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
    }
    Q_INVOKABLE void Notify(int notificationType, const QStringList& values) {
        QList<RecordingBehavior*> alive;
        {
            QMutexLocker hold(&gLock);
            alive = gAlive.values();
        }
        for (RecordingBehavior* behavior : alive) {
            behavior->EmitFromThread(notificationType, values);
        }
    }
};

} // namespace

#include "TestBehaviorPlugin.moc"
