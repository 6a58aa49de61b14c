/*
 * Holds the header's keys and values in step, so one index addresses a parameter in both lists.
 */
#include "BehaviorHeaderMsg.h"

#include <algorithm>

BehaviorHeaderMsg::BehaviorHeaderMsg(const QString& serviceType, const QStringList& keys, const QStringList& values)
    : serviceType_(serviceType) {
    // Three keys with two values give 2, and the third key is dropped.
    int count = std::min(keys.size(), values.size());
    keys_ = keys.mid(0, count);
    values_ = values.mid(0, count);
}

void BehaviorHeaderMsg::AddParameter(const QString& key, const QString& value) {
    keys_.append(key);
    values_.append(value);
}
