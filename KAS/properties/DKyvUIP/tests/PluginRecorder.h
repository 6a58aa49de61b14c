#pragma once
// Reading what the tests' recording plug-ins were given. The root object is asked for at every call, since
// the host deletes the root object it was given (the library stays loaded).
#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <QPluginLoader>
#include <QStringList>

namespace uitest {

class PluginRecorder {
public:
    // library: a file name under the tests' folder ("libDKyvUIPTestPages.so").
    explicit PluginRecorder(const std::string& library)
        : loader_(QString::fromStdString(kyvtest::TestsDir() + "/" + library)) {
        QMetaObject::invokeMethod(loader_.instance(), "Clear");
    }
    QStringList List(const char* name) {
        QStringList list;
        QMetaObject::invokeMethod(loader_.instance(), name, Q_RETURN_ARG(QStringList, list));
        return list;
    }

protected:
    QPluginLoader loader_;
};

class BehaviorRecorder : public PluginRecorder {
public:
    BehaviorRecorder() : PluginRecorder("libDKyvUIPTestBehavior.so") {}
    QStringList Posts() { return List("Posts"); }
    QStringList Parameters() { return List("Parameters"); }
    int Alive() {
        int alive = -1;
        QMetaObject::invokeMethod(loader_.instance(), "Alive", Q_RETURN_ARG(int, alive));
        return alive;
    }
    // The posts held by a "HoldAfter" manager, waiting for Release.
    int Held() {
        int held = -1;
        QMetaObject::invokeMethod(loader_.instance(), "Held", Q_RETURN_ARG(int, held));
        return held;
    }
    void Release() { QMetaObject::invokeMethod(loader_.instance(), "Release"); }
    void Notify(int type, const QStringList& values, const QString& serviceType = "Test") {
        QMetaObject::invokeMethod(loader_.instance(), "Notify", Q_ARG(QString, serviceType), Q_ARG(int, type),
                                  Q_ARG(QStringList, values));
    }
};

} // namespace uitest
