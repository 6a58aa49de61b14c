/*
 * Answers two methods from a ribbon list held in memory and passes the others to the service. Post
 * picks the way by the method type and records it in localMode_, which tells Get whether to take
 * the service's answer or to write out localAnswer_. A local answer still costs one exchange with
 * the service, because the current ribbon's code is asked for each time; only the list itself is
 * kept from Initialize.
 */
#include "SingleSetting03BehaviorManager.h"

#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"
#include "BehaviorParameters.h"
#include "FactoryRibbonItemListManager.h"
#include "IRibbonItemListManager.h"
#include "ModelFolderFile.h"

using behaviorlog::kLevelDebug;

namespace {

constexpr int kGetItemValue = 1;      // M_GETITEMVALUE
constexpr int kGetDefValue = 6;       // M_GETDEFVALUE
constexpr int kGetAllowedValues = 10; // M_GETALLOWEDVALUES

const GenericBehaviorManager::Traits kTraits{u"SingleSetting03BehaviorManager", "SingleSetting", "SettingKey", false};

} // namespace

SingleSetting03BehaviorManager::SingleSetting03BehaviorManager(ITransversalServicesProvider* host,
                                                               const QStringList& keys, const QStringList& values,
                                                               IBehaviorManager* transport)
    : GenericBehaviorManager(host, kTraits, keys, values, transport),
      settingKey_(behaviorparameters::ValueOf(keys, values, QStringLiteral("SettingKey"))),
      ribbonFile_(behaviorparameters::ValueOf(keys, values, QStringLiteral("RibbonFile"))),
      ribbonKey_(behaviorparameters::ValueOf(keys, values, QStringLiteral("RibbonKey"))) {}

// Defined here, where IRibbonItemListManager is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete the list.
SingleSetting03BehaviorManager::~SingleSetting03BehaviorManager() {
    ribbonList_.reset();
}

bool SingleSetting03BehaviorManager::HasParameters() const {
    return !settingKey_.isEmpty() && !ribbonFile_.isEmpty() && !ribbonKey_.isEmpty();
}

bool SingleSetting03BehaviorManager::Initialize() {
    return InitializeWith([this] {
        if (!HasParameters() || Transport() == nullptr || !Transport()->Initialize()) {
            return false;
        }
        const QString path = modelfolder::PathOf(Host(), ribbonFile_);
        // An unresolved path gives a null list, so it fails through the same test as a list that
        // could not be built. That test also protects AnswerLocally, which uses ribbonList_
        // without checking it.
        ribbonList_ = path.isEmpty() ? nullptr : FactoryRibbonItemListManager::Build(path.toStdWString());
        if (ribbonList_ == nullptr || !ribbonList_->Initialize()) {
            ribbonList_.reset(); // a later Initialize reads the file again
            return false;
        }
        return true;
    });
}

// Works in three steps: ask the service for the ribbon's code, find the ribbon with that code in
// the list, and turn its presets into the one parameter of the answer. False as soon as a step
// fails.
bool SingleSetting03BehaviorManager::AnswerLocally(int methodType) {
    BehaviorBodyMsg itemRequest(BehaviorBodyMsg::kRequest, kGetItemValue, nullptr);
    // Two keys take part: the body's parameter names the ribbon setting, while the exchange itself
    // runs under settingKey_, for the sending and the reading alike.
    itemRequest.AddParameter(ribbonKey_);
    QString code;
    if (!SendBody(itemRequest, settingKey_) || !ReadAnswerValue(kGetItemValue, settingKey_, &code)) {
        return false;
    }
    // The list gives 0 when no ribbon carries the code, so the ribbon numbered 0 stands in when there is one.
    const int ribbonId = ribbonList_->GetRibbonIDByGpdCode(code.toStdString().c_str());
    IRibbonItemManager* ribbon = ribbonList_->GetRibbonItem(ribbonId);
    if (ribbon == nullptr) {
        return false;
    }
    QString parameter;
    if (methodType == kGetAllowedValues) {
        // Presets with the map keys 0, 4 and 7 give "LIST:0,4,7"; a ribbon without presets gives
        // "LIST:" alone, which still counts as an answer.
        parameter = QStringLiteral("LIST:");
        for (int i = 0; i < ribbon->GetDuplexPresetCount(); ++i) {
            IDuplexPresetItemManager* preset = ribbon->GetDuplexPreset(i);
            if (preset == nullptr) {
                return false; // the presets are expected under the keys 0 to n-1
            }
            if (i > 0) {
                parameter += QLatin1Char(',');
            }
            parameter += QString::number(preset->GetMapKey());
        }
    } else {
        // The default is a bare number without the "LIST:" prefix.
        parameter = QString::number(ribbon->GetDefaultUIDuplexPresetID());
    }
    localAnswer_ =
        std::make_unique<BehaviorBodyMsg>(BehaviorBodyMsg::kAnswerSucceeded, methodType, new QStringList{parameter});
    return true;
}

bool SingleSetting03BehaviorManager::Post(QString& message) {
    Log().Action(kLevelDebug, u"Post", u"Post");
    bool result = false;
    // A manager that is not ready and a body that cannot be read both end as null here, and Post
    // fails without sending anything.
    std::unique_ptr<BehaviorBodyMsg> request = IsInitialized() ? serialization::ReadBody(message) : nullptr;
    if (request != nullptr) {
        const int method = request->GetMethodType();
        if (method == kGetDefValue || method == kGetAllowedValues) {
            localMode_ = true;
            result = AnswerLocally(method);
        } else {
            // From here on Get asks the service, and a local answer from an earlier request is
            // passed over.
            localMode_ = false;
            result = ForwardRequest(message, settingKey_);
        }
    }
    Log().Outcome(result, u"Post", u"Post");
    return result;
}

bool SingleSetting03BehaviorManager::Get(QString& message) {
    Log().Action(kLevelDebug, u"Get", u"Get");
    bool result = false;
    if (IsInitialized()) {
        // localMode_ starts as false, so a Get before any Post also turns to the service. A local
        // answer stays in place after it is read, so a repeated Get gives the same text.
        if (!localMode_) {
            result = TakeAnswer(message, settingKey_);
        } else if (localAnswer_ != nullptr) {
            message = serialization::WriteBodyText(*localAnswer_).trimmed();
            result = true;
        }
    }
    Log().Outcome(result, u"Get", u"Get");
    return result;
}
