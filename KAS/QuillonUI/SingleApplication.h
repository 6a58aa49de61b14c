#pragma once
// An application object that lets one instance run per key: a later start finds the key held, and can hand
// a message to the running instance, which polls for it once a second and emits NotificationAvailable. The
// same hand-over as the centre window's own application object, for programs that need only that.
#include <QApplication>
#include <QString>

#include <memory>

namespace platform {
class SingleInstance;
}

namespace quillonUI1 {

class SingleApplication : public QApplication {
    Q_OBJECT

public:
    static constexpr int kPollMs = 1000;

    // argc must outlive the object (QApplication keeps a reference to it).
    SingleApplication(int& argc, char** argv, const QString& key);
    ~SingleApplication() override;

    // Another instance held the key when this one was made.
    bool IsRunning() const { return running_; }
    // Leaves the message for the running instance; false when no other instance runs or it cannot be left.
    bool SendNotification(const QString& message);

signals:
    void NotificationAvailable(QString message);

public slots:
    void CheckForNotification();

private:
    bool running_ = false;
    std::unique_ptr<platform::SingleInstance> segment_;
};

} // namespace quillonUI1
