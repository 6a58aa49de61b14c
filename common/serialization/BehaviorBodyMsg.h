#pragma once
// The body of a behaviour message: what a behaviour asks of a service, or the service's answer.
#include <QString>
#include <QStringList>

#include <memory>

class BehaviorBodyMsg {
public:
    // Message types.
    static constexpr int kNotSet = 0;
    static constexpr int kRequest = 1;
    static constexpr int kAnswerSucceeded = 2;
    static constexpr int kAnswerFailed = 3;

    // Message type 0, method 0, no parameters.
    BehaviorBodyMsg();
    // Takes ownership of parameters; null stands for an empty list.
    BehaviorBodyMsg(int msgType, int methodType, QStringList* parameters);
    ~BehaviorBodyMsg();
    BehaviorBodyMsg(const BehaviorBodyMsg&) = delete;
    BehaviorBodyMsg& operator=(const BehaviorBodyMsg&) = delete;

    int GetMsgType() const { return msgType_; }
    int GetMethodType() const { return methodType_; }
    // The owned list itself (never null), valid as long as the message.
    QStringList* GetParametersList() const { return parameters_.get(); }

    void SetMsgType(int msgType) { msgType_ = msgType; }
    void SetMethodType(int methodType) { methodType_ = methodType; }
    void AddParameter(const QString& parameter);

private:
    int msgType_ = kNotSet;
    int methodType_ = 0;
    std::unique_ptr<QStringList> parameters_;
};
