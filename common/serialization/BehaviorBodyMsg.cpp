/*
 * Keeps an owned parameter list that exists from construction on.
 */
#include "BehaviorBodyMsg.h"

BehaviorBodyMsg::BehaviorBodyMsg() : parameters_(std::make_unique<QStringList>()) {}

// A null argument becomes a fresh list, so GetParametersList can be dereferenced without a check.
BehaviorBodyMsg::BehaviorBodyMsg(int msgType, int methodType, QStringList* parameters)
    : msgType_(msgType), methodType_(methodType), parameters_(parameters != nullptr ? parameters : new QStringList()) {}

BehaviorBodyMsg::~BehaviorBodyMsg() = default;

void BehaviorBodyMsg::AddParameter(const QString& parameter) {
    parameters_->append(parameter);
}
