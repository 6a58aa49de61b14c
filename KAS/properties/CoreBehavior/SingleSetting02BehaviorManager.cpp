/*
 * Sends a control's requests to whichever setting key the selector's current value picks.
 * Initialize loads the mapping once, while the selector is read anew in each Post, so a changed
 * selector takes effect with the next request. Post leaves behind either a pending key, for a
 * request sent on to the service, or a finished local answer. Get looks at the pending key first
 * and at the local answer only when that key is empty. Both fail until the manager is initialized.
 */
#include "SingleSetting02BehaviorManager.h"

#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"
#include "BehaviorParameters.h"
#include "ModelFolderFile.h"
#include "serialization/ListDeserializer.h"
#include "serialization/PairDeserializer.h"
#include "serialization/StringDeserializer.h"
#include "serialization/XmlReadContext.h"
#include "platform/Path.h"

#include <fstream>
#include <map>
#include <sstream>

using behaviorlog::kLevelDebug;

namespace {

constexpr int kGetValue = 5;     // M_GETVALUE
constexpr int kGetBindState = 8; // M_GETBINDSTATE
constexpr int kGetUiState = 9;   // M_GETUISTATE

const GenericBehaviorManager::Traits kTraits{u"SingleSetting02BehaviorManager", "SingleSetting", "SettingKey", false};

using StringPairDeserializer = serialization::PairDeserializer<std::string, serialization::StringDeserializer,
                                                               std::string, serialization::StringDeserializer>;
using PairListDeserializer = serialization::ListDeserializer<StringPairDeserializer>;

// The file's texts are taken byte for byte, one character a byte.
QString FromBytes(const std::string& text) {
    // No UTF-8 decoding takes place: the two bytes C3 A9 become two characters, U+00C3 and U+00A9.
    // Keys and values go through the same conversion. The explicit size keeps zero bytes inside a
    // text.
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

} // namespace

SingleSetting02BehaviorManager::SingleSetting02BehaviorManager(ITransversalServicesProvider* host,
                                                               const QStringList& keys, const QStringList& values,
                                                               IBehaviorManager* transport)
    : GenericBehaviorManager(host, kTraits, keys, values, transport),
      settingKey_(behaviorparameters::ValueOf(keys, values, QStringLiteral("SettingKey"))),
      mappingFile_(behaviorparameters::ValueOf(keys, values, QStringLiteral("MappingFile"))),
      mappingName_(behaviorparameters::ValueOf(keys, values, QStringLiteral("MappingName"))) {}

SingleSetting02BehaviorManager::~SingleSetting02BehaviorManager() = default;

bool SingleSetting02BehaviorManager::HasParameters() const {
    return !settingKey_.isEmpty() && !mappingFile_.isEmpty() && !mappingName_.isEmpty();
}

bool SingleSetting02BehaviorManager::Initialize() {
    // The tests run from left to right: a missing parameter fails before the transport is touched,
    // and the mapping file is read only once the transport is ready.
    return InitializeWith(
        [this] { return HasParameters() && Transport() != nullptr && Transport()->Initialize() && LoadMapping(); });
}

bool SingleSetting02BehaviorManager::LoadMapping() {
    const QString path = modelfolder::PathOf(Host(), mappingFile_);
    if (path.isEmpty()) {
        return false;
    }
    // Binary mode hands the parser the bytes as stored, with no line-end translation on Windows.
    std::ifstream file(platform::NormalizePath(path.toStdString()), std::ios::binary);
    std::stringstream text;
    if (file) {
        text << file.rdbuf(); // a file that cannot be opened reads as an empty text, which does not parse
    }
    serialization::XmlReadContext context;
    if (!context.Load(text)) {
        return false;
    }
    std::unique_ptr<PairListDeserializer::List> list =
        PairListDeserializer().Deserialize(mappingName_.toStdString(), context);
    if (list == nullptr) {
        return false;
    }
    // Two passes make the result independent of the file's order except for repeated keys. With
    // the items K2=1, K1=1 the value 1 selects K2, since K2 sorts after K1 although it comes first
    // in the file. A further item K1=0 replaces K1's value, and then 0 selects K1 and 1 selects
    // K2.
    std::map<std::string, std::string> byKey; // byte-wise ascending keys; a later item replaces an earlier one
    for (const auto& item : *list) {
        byKey[*item->key] = *item->value;
    }
    // Emptied only after the list was read, so a failed load leaves the earlier mapping as it was.
    valueToKeyMap_.clear();
    for (const auto& entry : byKey) {
        valueToKeyMap_.insert(FromBytes(entry.second), FromBytes(entry.first)); // the last key of a value wins
    }
    return true;
}

bool SingleSetting02BehaviorManager::Post(QString& message) {
    Log().Action(kLevelDebug, u"Post", u"Post");
    bool result = false;
    if (IsInitialized()) {
        const BehaviorBodyMsg selectorRequest(BehaviorBodyMsg::kRequest, kGetValue, nullptr);
        QString selector;
        // This is a full exchange of its own under the selector's key; it has to end before the
        // control's request goes out. selector is used only when both the sending and the reading
        // succeeded.
        const bool read = SendBody(selectorRequest, settingKey_) && ReadAnswerValue(kGetValue, settingKey_, &selector);
        if (read && !selector.isEmpty() && valueToKeyMap_.contains(selector)) {
            // Kept for Get, which must take the answer under the same key the request was
            // forwarded with.
            pendingSettingKey_ = valueToKeyMap_.value(selector);
            result = ForwardRequest(message, pendingSettingKey_);
        } else {
            // A selector that could not be read or is empty leads here too, just like an unmapped
            // value. The earlier local answer is dropped first, so a refused request does not
            // leave it behind.
            localAnswer_.reset();
            std::unique_ptr<BehaviorBodyMsg> request = serialization::ReadBody(message);
            if (request != nullptr) {
                const int method = request->GetMethodType();
                // The last branch gives "0" for every remaining method, but the test below lets
                // only M_GETUISTATE use it.
                const QString parameter = method == kGetValue       ? QString(QLatin1String(""))
                                          : method == kGetBindState ? QStringLiteral("false")
                                                                    : QStringLiteral("0");
                if (method == kGetValue || method == kGetBindState || method == kGetUiState) {
                    localAnswer_ = std::make_unique<BehaviorBodyMsg>(BehaviorBodyMsg::kAnswerSucceeded, method,
                                                                     new QStringList{parameter});
                    result = true;
                }
            }
        }
    }
    Log().Outcome(result, u"Post", u"Post");
    return result;
}

bool SingleSetting02BehaviorManager::Get(QString& message) {
    Log().Action(kLevelDebug, u"Get", u"Get");
    bool result = false;
    if (IsInitialized()) {
        if (!pendingSettingKey_.isEmpty()) {
            result = TakeAnswer(message, pendingSettingKey_);
            // Cleared whether or not the answer could be taken, so a forwarded request is
            // collected at most once. The local answer is not cleared by Get and can be read
            // again.
            pendingSettingKey_.clear();
        } else if (localAnswer_ != nullptr) {
            message = serialization::WriteBodyText(*localAnswer_).trimmed();
            result = true;
        }
    }
    Log().Outcome(result, u"Get", u"Get");
    return result;
}
