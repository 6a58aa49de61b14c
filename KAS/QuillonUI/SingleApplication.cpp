/*
 * The lock taken in the constructor fixes the role for the object's whole life: the owner starts
 * the timer and only receives, while a later start has no timer and only sends. Without a lock
 * neither direction works, and SendNotification returns false.
 */
#include "SingleApplication.h"

#include "platform/DebugOutput.h"
#include "platform/SingleInstance.h"

#include <QTimer>

#include <string>

namespace quillonUI1 {

SingleApplication::SingleApplication(int& argc, char** argv, const QString& key) : QApplication(argc, argv) {
    segment_ = platform::SingleInstance::Acquire(key.toStdString());
    if (segment_ == nullptr) {
        // Without the lock the program still runs, only not alone.
        platform::OutputDebugLine("Unable to create single instance");
        return;
    }
    running_ = !segment_->IsOwner();
    if (!running_) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &SingleApplication::CheckForNotification);
        timer->start(kPollMs);
    }
}

SingleApplication::~SingleApplication() = default;

bool SingleApplication::SendNotification(const QString& message) {
    if (!running_ || segment_ == nullptr) {
        return false;
    }
    // A message longer than the block arrives cut short.
    QByteArray bytes = message.toUtf8();
    // The limit counts UTF-8 bytes, not characters, so it can only be checked after the
    // conversion.
    if (bytes.size() > static_cast<int>(platform::SingleInstance::kMessageCapacity)) {
        bytes.truncate(static_cast<int>(platform::SingleInstance::kMessageCapacity));
    }
    return segment_->Post(bytes.toStdString());
}

void SingleApplication::CheckForNotification() {
    // The slot is public, so a sender can reach it too; the check keeps it from taking back the
    // message it left for the owner.
    if (segment_ == nullptr || running_) {
        return;
    }
    std::string text;
    if (segment_->Take(&text)) {
        emit NotificationAvailable(QString::fromUtf8(text.c_str()));
    }
}

} // namespace quillonUI1
