#pragma once
// The header of a behaviour message: the service that executes the request (the host's routing key) and the
// routing parameters, as two parallel lists of the same length.
#include <QString>
#include <QStringList>

class BehaviorHeaderMsg {
public:
    // The parameter with which a request subscribes to a service's notifications (a decimal code), and the
    // one that names the setting of a single-setting request.
    static constexpr const char kNotificationType[] = "NotificationType";
    static constexpr const char kSettingKey[] = "SettingKey";

    BehaviorHeaderMsg() = default;
    // Copies the three; values beyond the keys (or keys beyond the values) are dropped so the lists stay
    // parallel.
    BehaviorHeaderMsg(const QString& serviceType, const QStringList& keys, const QStringList& values);

    QString GetServiceType() const { return serviceType_; }
    const QStringList& GetParamKeys() const { return keys_; }
    const QStringList& GetParamValues() const { return values_; }

    void SetServiceType(const QString& serviceType) { serviceType_ = serviceType; }
    void AddParameter(const QString& key, const QString& value);

private:
    QString serviceType_;
    QStringList keys_;
    QStringList values_;
};
