#pragma once
// One notification behaviour of the main-UI description: it loads the behaviour of its item, subscribes it
// to the services' notifications (method code 16, 17 to unsubscribe) and re-emits every notification on
// the GUI thread. The item is read only by the constructor and Initialize.
#include "INotificationBehaviorManager.h"
#include <memory>

class IBehaviorItemManager;
class IBehaviorManager;
class ITransversalServicesProvider;

class NotificationBehaviorManager : public INotificationBehaviorManager {
    Q_OBJECT

public:
    NotificationBehaviorManager(ITransversalServicesProvider* context, IBehaviorItemManager* item);
    // Unsubscribes when subscribed, then deletes the behaviour.
    ~NotificationBehaviorManager() override;

    bool Initialize() override;
    bool Connect() override;
    bool Disconnect() override;

    int GetNotificationType() const { return notificationType_; }
    bool IsSubscribed() const { return unsubscribed_ == 0; }

public slots:
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList);

private:
    bool PostBody(int methodCode);

    int initialized_ = 0;
    ITransversalServicesProvider* context_;
    IBehaviorManager* behavior_ = nullptr;
    int unsubscribed_ = 1;
    IBehaviorItemManager* item_;
    int notificationType_ = 0;
};

class FactoryNotificationBehaviorManager {
public:
    static std::unique_ptr<INotificationBehaviorManager> Build(ITransversalServicesProvider* context,
                                                               IBehaviorItemManager* item);
};
