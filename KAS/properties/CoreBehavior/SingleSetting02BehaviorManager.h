#pragma once
// The behaviour of a control whose setting key is chosen by another setting, the selector ("SettingKey"):
// each Post first reads the selector's value (M_GETVALUE) from the single-setting service, maps it through
// the list "MappingName" of the mapping file "MappingFile" (in the printer model's folder) to a setting key,
// and forwards the control's request for that key. An unmapped value is answered here for M_GETVALUE (empty),
// M_GETBINDSTATE ("false") and M_GETUISTATE ("0"); every other request is refused.
//
// Mapping file: a pair list of the in-house format under the document's first element; each item's "key" is
// a setting key and its "value" the selector value that selects it. Where several keys share a value, the
// key that sorts last wins; a key given twice keeps its last item's value.
//
// Threads: every call on the owner's thread.
#include "GenericBehaviorManager.h"

#include <QMap>
#include <memory>

class SingleSetting02BehaviorManager : public GenericBehaviorManager {
    Q_OBJECT

public:
    SingleSetting02BehaviorManager(ITransversalServicesProvider* host, const QStringList& keys,
                                   const QStringList& values, IBehaviorManager* transport);
    ~SingleSetting02BehaviorManager() override;

    // Needs the three parameters, a ready transport and a readable mapping list.
    bool Initialize() override;
    bool Post(QString& message) override;
    bool Get(QString& message) override;

    // The selector values and the keys they select, as loaded (for the tests).
    const QMap<QString, QString>& Mapping() const { return valueToKeyMap_; }

private:
    bool HasParameters() const;
    bool LoadMapping();

    QString pendingSettingKey_;
    std::unique_ptr<BehaviorBodyMsg> localAnswer_;
    QMap<QString, QString> valueToKeyMap_;
    QString settingKey_;
    QString mappingFile_;
    QString mappingName_;
};
