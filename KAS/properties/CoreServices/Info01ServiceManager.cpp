/*
 * Answers request messages about one printer with information in five groups: ribbon, identity,
 * options, application and cleaning. HandleRequest sorts messages by method and passes coded
 * function requests to RunFunction, which picks a refresh, the report, the group data or the
 * option flags. Refreshes fill raw info structures; BuildDisplayTexts turns them into
 * displayTexts_, an array addressed by fixed index numbers that both the data answer and the
 * report read. A validity flag per printer group decides whether its texts are rebuilt and whether
 * its data may be answered. ChangePrinter selects the printer and sets these flags anew, and
 * Initialize checks the configured text identifiers and builds the first texts.
 */
#include "Info01ServiceManager.h"

#include "IAppConfigManager.h"
#include "IInfoRefreshManager.h"
#include "properties/Include/IResourceManager.h"
#include "IRibbonItemManager.h"
#include "properties/Include/ITransversalServicesProvider.h"
#include "KyvSetting.h"
#include "RibbonItemListManager.h"
#include "ServiceParameters.h"
#include "SystemQueries.h"

#include "platform/Process.h"
#include "platform/Security.h"

#include "serialization/BehaviorMessageText.h"

#include <QRegularExpression>

#include <new>
#include <string>

namespace coreservices {

namespace {

constexpr const char16_t kClassName[] = u"Info01ServiceManager";
constexpr const char16_t kExecuteRequest[] = u"ExecuteRequest";
constexpr const char16_t kSetValueDetails[] = u"[Info01Behavior] [M_SETVALUE]";

constexpr const char kServiceType[] = "Info01";
constexpr int kInfoRefreshed = 1;
constexpr int kChangePrinterValues = 5;
constexpr int kComputerNameRoom = 15;

constexpr const char kPrinterName[] = "printerName";
constexpr const char kGroupIdList[] = "groupIDList";

// These numbers are part of the message format: requests name groups by them in groupIDList, and
// AppendGroupItems writes them as the prefix of each item name, as in 2_5. Zero must stay unused
// because ReadId returns it for text that is not a number.
enum Group { kRibbon = 1, kIdentity = 2, kOption = 3, kApplication = 4, kCleaning = 5 };

// The null result doubles as the test for an unknown group: Refresh and GetData skip such an entry
// without failing the request.
const char16_t* GroupTag(int group) {
    switch (group) {
    case kRibbon:
        return u"[GI_RIBBON]";
    case kIdentity:
        return u"[GI_IDENTITY]";
    case kOption:
        return u"[GI_OPTION]";
    case kApplication:
        return u"[GI_APPLICATION]";
    case kCleaning:
        return u"[GI_CLEANING]";
    default:
        return nullptr;
    }
}

// The group items in answer order: a display-text index; for the option group a negative number -k stands
// for the k-th option flag itself.
const int kRibbonItems[] = {42, 37, 38, 46, 43, 45, 39, 41, 44, 40}; // 1_2 to 1_11; 1_1 is the brand byte
// The position in the table is the item number, so an entry inserted in the middle renumbers all
// that follow. The first entry makes item 2_1 show text 8, and the 0 in 21st place makes item 2_21
// the printer name.
const int kIdentityItems[] = {8,  1, 15, 16, 20, 26, 18, 21, 17, 5, 28, 9,  10, 22, 13, 14, 23, 24, 2,
                              25, 0, 12, 7,  4,  27, 30, 29, 11, 3, 6,  31, 32, 33, 34, 35, 36, 19};
// Raw flags and their two translated forms are mixed here. Item 3_1 is the raw flag of option 1,
// item 3_6 is text 60 and item 3_11 is text 50, both derived from that same option 1.
const int kOptionItems[] = {-1, -2, -3, -4, -5, 60, 61, 62, 63, 64, 50, 51, 52,  53, 54,
                            -6, 65, 66, 67, 55, 56, 57, -9, 68, 58, -7, -8, -10, 69, 59};
const int kApplicationItems[] = {47, 48, 49};
const int kCleaningItems[] = {70, 71, 72, 73, 74};

// The field may fill its array completely and then has no terminator, so the scan also stops at N,
// which is deduced from the array type. Passing the bare pointer to fromUtf16 would read past the
// end of such a field.
template <size_t N> QString FieldText(const char16_t (&field)[N]) {
    size_t length = 0;
    while (length < N && field[length] != u'\0') {
        ++length;
    }
    return QString::fromUtf16(field, static_cast<int>(length));
}

// A value of the printer loses the answers' own separators, so that it cannot make or break an item.
QString PrinterValue(const QString& text) {
    QString clean = text;
    clean.remove(QLatin1String(kPairSeparator));
    clean.remove(QLatin1String(kNameValueSeparator));
    return clean;
}

// Options are counted from 1 while the array starts at 0, so option 3 is UIOptionInfo[2]. The
// index is not checked; callers keep k between 1 and 10.
QString OptionFlag(const OptionInfo& option, int k) {
    return FieldText(option.UIOptionInfo[k - 1]);
}

// An empty answer is a list holding one empty string, not a list without entries. Since this
// clears the message's own parameter list, whatever is still needed from the request must be
// copied or parsed beforehand.
void AnswerEmpty(BehaviorBodyMsg& body) {
    body.GetParametersList()->clear();
    body.AddParameter(QString());
}

// The data answer: the Base64 of the text's UTF-8 bytes.
void AnswerData(BehaviorBodyMsg& body, const QString& text) {
    body.GetParametersList()->clear();
    body.AddParameter(QString::fromLatin1(text.toUtf8().toBase64()));
}

// Text that is not a decimal number gives 0, which matches no group and no notification type and,
// as a driver count, means no drivers. Callers therefore need no separate error path.
int ReadId(const QString& text) {
    bool number = false;
    const int id = text.toInt(&number, 10);
    return number ? id : 0;
}

QString Simplified(const QString& text) {
    return text.simplified();
}

// An IPv4 address or a host name: nothing that a command line could read as an option.
bool IsHostAddress(const QString& host) {
    static const QRegularExpression kIpv4(QStringLiteral(
        "^((25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])\\.){3}(25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])$"));
    static const QRegularExpression kHostName(QStringLiteral(
        "^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return kIpv4.match(host).hasMatch() || kHostName.match(host).hasMatch();
}

} // namespace

// The logger is fetched anew for each call, and a null provider yields a log built on a null
// logger, so callers need not check the provider first.
ComponentLog Info01ServiceManager::Log() const {
    return ComponentLog(provider_ != nullptr ? provider_->GetLogger() : nullptr, kClassName);
}

void Info01ServiceManager::LogRequest(const char16_t* details) const {
    Log().Step(kLevelDebug, kExecuteRequest, nullptr, details);
}

// Parameters are stored without any check; Initialize judges them later. The identifier arrays are
// used from index 1 so that an index equals the number in the parameter name: printerIdtTextID_[7]
// comes from printerIdtTextID7. The object takes ownership of next and releases it in the
// destructor.
Info01ServiceManager::Info01ServiceManager(ITransversalServicesProvider* provider, const QStringList& paramNames,
                                           const QStringList& paramValues, IServiceManager* next)
    : provider_(provider), next_(next) {
    auto value = [&](const QString& name) { return ParameterValue(paramNames, paramValues, name); };
    isInSupervisedMode_ = ParameterFlag(paramNames, paramValues, QStringLiteral("isInSupervisedMode"));
    connectorsDescription_ = value(QStringLiteral("ConnectorsDescription"));
    selectReaderDescription_ = value(QStringLiteral("SelectReaderDescription"));
    uiRibbonModeSettingKey_ = value(QStringLiteral("UIRibbonModeSettingKey"));
    for (int i = 1; i <= 50; ++i) {
        printerIdtTextID_[static_cast<size_t>(i)] = value(QStringLiteral("printerIdtTextID%1").arg(i));
    }
    for (int i = 1; i <= 17; ++i) {
        ribbonTextID_[static_cast<size_t>(i)] = value(QStringLiteral("ribbonTextID%1").arg(i));
    }
    for (int i = 1; i <= 2; ++i) {
        optionTextID_[static_cast<size_t>(i)] = value(QStringLiteral("optionTextID%1").arg(i));
    }
    for (int i = 1; i <= 4; ++i) {
        appTextID_[static_cast<size_t>(i)] = value(QStringLiteral("appTextID%1").arg(i));
    }
    textID1_ = value(QStringLiteral("textID1"));
    for (int i = 1; i <= 3; ++i) {
        cleaningTextID_[static_cast<size_t>(i)] = value(QStringLiteral("cleaningTextID%1").arg(i));
    }
    Log().Creating();
}

Info01ServiceManager::~Info01ServiceManager() {
    Log().Destructing();
    ribbonList_.reset();
    next_.reset();
}

// May be called again: after a success it returns true at once without rebuilding anything. A
// failure leaves initialized_ untouched, so a later call runs all the checks again. The next
// manager is initialized only when this one's own parameters are complete.
bool Info01ServiceManager::Initialize() {
    Log().Step(kLevelInfo, u"Initialize");
    if (initialized_ == 1) {
        return true;
    }
    // The connector, reader and setting key descriptions serve RibbonModeText, which does nothing
    // outside supervised mode, so they are required in that mode alone.
    bool valid = !isInSupervisedMode_ || (!connectorsDescription_.isEmpty() && !selectReaderDescription_.isEmpty() &&
                                          !uiRibbonModeSettingKey_.isEmpty());
    for (int i = 1; i <= 50; ++i) {
        // Identifier 49 may be empty; the other 49 of the 50 must be present.
        valid = valid && (i == 49 || !printerIdtTextID_[static_cast<size_t>(i)].isEmpty());
    }
    for (int i = 1; i <= 17; ++i) {
        valid = valid && !ribbonTextID_[static_cast<size_t>(i)].isEmpty();
    }
    for (int i = 1; i <= 2; ++i) {
        valid = valid && !optionTextID_[static_cast<size_t>(i)].isEmpty();
    }
    for (int i = 1; i <= 4; ++i) {
        valid = valid && !appTextID_[static_cast<size_t>(i)].isEmpty();
    }
    valid = valid && !textID1_.isEmpty();
    for (int i = 1; i <= 3; ++i) {
        valid = valid && !cleaningTextID_[static_cast<size_t>(i)].isEmpty();
    }
    if (!valid || (next_ != nullptr && !next_->Initialize())) {
        Log().Step(kLevelError, u"Initialize", kFail);
        return false;
    }
    BuildSystemInformation();
    BuildDisplayTexts();
    Log().Step(kLevelInfo, u"Initialize", kPass);
    initialized_ = 1;
    return true;
}

void Info01ServiceManager::ParseFunctionRequest(const QString& text, int& code, QStringList& names,
                                                QStringList& values) {
    // The namespace qualifier is needed: inside the class the plain name finds this four-argument
    // member, which hides the free function of the same name.
    FunctionRequest request = coreservices::ParseFunctionRequest(text);
    code = request.code;
    names = request.names;
    values = request.values;
}

// Passes a notification on unchanged to whoever is connected to this object's own signal.
void Info01ServiceManager::OnNotification(QString serviceType, int notificationType, QStringList valuesList) {
    Log().Step(kLevelDebug, u"OnNotification");
    emit SignalNotification(serviceType, notificationType, valuesList);
}

// The message type and the return value are separate results. A recognised method marks the
// message as kAnswerSucceeded before any work is done, and the returned bool then tells whether
// the work succeeded. A message that matches no branch keeps its type and gets the empty answer
// with false.
bool Info01ServiceManager::HandleRequest(BehaviorBodyMsg& body, const QStringList& headerKeys,
                                         const QStringList& headerValues) {
    const bool request = body.GetMsgType() == BehaviorBodyMsg::kRequest;
    const int method = body.GetMethodType();
    if (request && headerKeys.isEmpty() && method == M_SETVALUE) {
        body.SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
        LogRequest(kSetValueDetails);
        // A function request travels as one string holding its code, names and values, so any
        // other parameter count cannot be parsed and is refused.
        if (body.GetParametersList()->size() == 1) {
            return RunFunction(body);
        }
        AnswerEmpty(body);
        return false;
    }
    if (request && headerKeys.isEmpty() && method == M_CHANGEPRINTER) {
        body.SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
        LogRequest(u"[Info01Behavior] [M_CHANGEPRINTER]");
        return ChangePrinter(body);
    }
    if (request && headerKeys.size() == 1 && headerKeys[0] == QLatin1String("NotificationType") &&
        method == M_CONNECTNTF) {
        body.SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
        // Type 1 is the same number that Refresh emits as kInfoRefreshed. value(0) yields an empty
        // string when the header value is absent, which ReadId turns into 0, so the connection is
        // refused. An accepted one is answered with an empty list, unlike AnswerEmpty, which
        // leaves one empty string.
        if (ReadId(headerValues.value(0)) == 1) {
            LogRequest(u"[Info01NtfBehavior] [StdServiceType2Ntf1]");
            body.GetParametersList()->clear();
            return true;
        }
        AnswerEmpty(body);
        return false;
    }
    AnswerEmpty(body);
    return false;
}

// The request is parsed into its own object before a handler runs. Handlers can therefore clear
// the message's parameter list first and still read the names and values.
bool Info01ServiceManager::RunFunction(BehaviorBodyMsg& body) {
    const FunctionRequest request = coreservices::ParseFunctionRequest(body.GetParametersList()->value(0));
    switch (request.code) {
    case 3000:
        return Refresh(body, request);
    case 3001:
        return GetReport(body, request);
    case 3002:
        return GetData(body, request);
    case 3003:
        return GetOption(body, request);
    default:
        AnswerEmpty(body);
        return false;
    }
}

// Reads one group from the printer into the member structures and rebuilds the display texts. The
// first switch marks the group valid, without which BuildDisplayTexts would skip its texts, and
// turns away any group that has no printer read. The application group is among these, since
// Refresh handles it itself.
bool Info01ServiceManager::RefreshGroup(int group, const QString& printerName) {
    switch (group) {
    case kRibbon:
        ribbonInfoValid_ = true;
        break;
    case kIdentity:
        printerInfoValid_ = true;
        break;
    case kOption:
        optionInfoValid_ = true;
        break;
    case kCleaning:
        cleaningInfoValid_ = true;
        break;
    default:
        return false;
    }
    // The refresh manager is given a place for standby information as well, which this class does
    // not keep, so a local object takes it. It is declared before the manager and so outlives the
    // pointer handed over.
    StandbyInfo scratch;
    std::unique_ptr<IInfoRefreshManager> refresh(
        CreateInfoRefreshManager(provider_ != nullptr ? provider_->GetLogger() : nullptr,
                                 isInSupervisedMode_ ? QStringLiteral("supervised") : QStringLiteral("local"),
                                 printerName, &ribbonInfo_, &optionInfo_, &printerInfo_, &cleaningInfo_, &scratch));
    bool refreshed = false;
    if (refresh != nullptr && refresh->Initialize()) {
        switch (group) {
        case kRibbon:
            refreshed = refresh->RefreshRibbonInfo();
            break;
        case kIdentity:
            refreshed = refresh->RefreshPrinterInfo();
            break;
        case kOption:
            refreshed = refresh->RefreshPrinterOptionInfo();
            break;
        // Only the cleaning group can arrive here, because the first switch has already returned
        // for everything but the four printer groups. A group added there needs its own case here
        // too.
        default:
            refreshed = refresh->RefreshPrinterCleaningInfo();
            break;
        }
    }
    refresh.reset();
    BuildDisplayTexts();
    return refreshed;
}

// The answer stays empty whether or not the refresh works; callers learn the outcome from the
// return value and fetch the content with a separate data request. One failing group does not stop
// the remaining ones, but it makes the whole result false.
bool Info01ServiceManager::Refresh(BehaviorBodyMsg& body, const FunctionRequest& request) {
    LogRequest(u"[Info01Behavior] [M_SETVALUE] [M_REFRESH]");
    AnswerEmpty(body);
    if (!request.HasExactly({kPrinterName, kGroupIdList})) {
        return false;
    }
    const QString printer = request.Value(kPrinterName);
    const QStringList parts =
        request.Value(kGroupIdList).split(QLatin1String(kListSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive);
    bool result = true;
    for (const QString& part : parts) {
        const int group = ReadId(part);
        const char16_t* tag = GroupTag(group);
        if (tag == nullptr) {
            continue;
        }
        LogRequest((std::u16string(u"[Info01Behavior] [M_SETVALUE] [M_REFRESH] ") + tag).c_str());
        // Application information comes from the local machine and its configuration, not from the
        // printer, so it is rebuilt directly and cannot make the request fail.
        if (group == kApplication) {
            BuildSystemInformation();
            BuildDisplayTexts();
        } else if (!RefreshGroup(group, printer)) {
            result = false;
        }
    }
    // Sent once after the loop, when the texts are already rebuilt, so a receiver that asks for
    // data in response gets the new state. It goes out even if a group failed, and it carries the
    // list as requested, including entries that were skipped as unknown.
    emit SignalNotification(QString::fromLatin1(kServiceType), kInfoRefreshed, parts);
    return result;
}

// Reads the options from the printer each time instead of using the last known ones. The answer
// pairs the numbers 1 to 10 with the raw flags, not with the translated texts. The empty answer
// set at the start remains if the request or the read fails.
bool Info01ServiceManager::GetOption(BehaviorBodyMsg& body, const FunctionRequest& request) {
    LogRequest(u"[Info01Behavior] [M_SETVALUE] [M_GETOPTION]");
    AnswerEmpty(body);
    if (!request.HasExactly({kPrinterName}) || !RefreshGroup(kOption, request.Value(kPrinterName)) ||
        !optionInfoValid_) {
        return false;
    }
    QStringList items;
    for (int n = 1; n <= 10; ++n) {
        items.append(QString::number(n) + QLatin1String(kNameValueSeparator) + OptionFlag(optionInfo_, n));
    }
    AnswerData(body, items.join(QLatin1String(kPairSeparator)));
    return true;
}

// Forgets the selected printer and its ribbon list. The name's display text has to be cleared by
// hand, because BuildDisplayTexts writes text 0 only for a printer name that is not empty and
// would leave the old name standing.
void Info01ServiceManager::ReleasePrinter() {
    ribbonList_.reset();
    printerName_.clear();
    modelFolder_.clear();
    modelName_.clear();
    driverTypeId_.clear();
    // The information read so far stays valid: a change that loads nothing leaves the information page as it
    // was instead of emptying it.
    displayTexts_[0].clear();
}

bool Info01ServiceManager::ChangePrinter(BehaviorBodyMsg& body) {
    // A copy, because AnswerEmpty clears the very list this pointer refers to.
    const QStringList values = *body.GetParametersList();
    AnswerEmpty(body);
    bool result = true;
    // The five values are, in order, printer name, model folder, model name, driver type and the
    // name of the ribbon list file. Any other count means that no printer is selected: the current
    // one is released and the request still counts as successful.
    if (values.size() == kChangePrinterValues) {
        ribbonList_.reset();
        // The pieces are joined without separators except before the file name, so the application
        // path and the folder must bring their own. With values A\, B and C.x for folder, model
        // and file, the path is the application path followed by A\B\C.x.
        const QString path = AppDirPath() + values[1] + values[2] + QLatin1Char('\\') + values[4];
        std::unique_ptr<RibbonItemListManager> ribbons(new (std::nothrow) RibbonItemListManager(path.toStdWString()));
        if (ribbons != nullptr && ribbons->Initialize()) {
            // The members change only after the new list has initialized, so the name, folder,
            // model and driver type belong to the same printer as the list. The failure branch
            // clears them all together.
            ribbonList_ = std::move(ribbons);
            printerName_ = values[0];
            modelFolder_ = values[1];
            modelName_ = values[2];
            driverTypeId_ = values[3];
            // In supervised mode the four groups count as valid at once, since the information
            // already published is read just below. Otherwise GetData refuses them until
            // RefreshGroup has marked each one for the new printer. Clearing a flag does not erase
            // texts that are already built.
            ribbonInfoValid_ = isInSupervisedMode_;
            printerInfoValid_ = isInSupervisedMode_;
            optionInfoValid_ = isInSupervisedMode_;
            cleaningInfoValid_ = isInSupervisedMode_;
            if (isInSupervisedMode_) {
                StandbyInfo scratch;
                std::unique_ptr<IInfoRefreshManager> published(CreateInfoRefreshManager(
                    provider_ != nullptr ? provider_->GetLogger() : nullptr, QStringLiteral("supervisedwithoutrefresh"),
                    printerName_, &ribbonInfo_, &optionInfo_, &printerInfo_, &cleaningInfo_, &scratch));
                if (published != nullptr && published->Initialize()) {
                    // The four results are not looked at: the change succeeds once the ribbon list
                    // is loaded, whatever these reads return.
                    published->RefreshPrinterInfo();
                    published->RefreshPrinterOptionInfo();
                    published->RefreshRibbonInfo();
                    published->RefreshPrinterCleaningInfo();
                }
            }
        } else {
            ReleasePrinter();
            result = false;
        }
    } else {
        ReleasePrinter();
    }
    // Needed on every path, because the driver entries depend on the selected printer. It must
    // come before BuildDisplayTexts, which copies the strings gathered here into texts 47 to 49.
    BuildSystemInformation();
    BuildDisplayTexts();
    return result;
}

QString Info01ServiceManager::Text(const QString& identifier) const {
    IResourceManager* resources = provider_ != nullptr ? provider_->GetResourceManager() : nullptr;
    return resources != nullptr ? resources->GetResource(0, identifier) : QString();
}

QString Info01ServiceManager::AppDirPath() const {
    IAppConfigManager* config = provider_ != nullptr ? provider_->GetAppConfigManager() : nullptr;
    return config != nullptr ? config->GetAppDirPath() : QString();
}

QString Info01ServiceManager::ConfigValue(const QString& key) const {
    IAppConfigManager* config = provider_ != nullptr ? provider_->GetAppConfigManager() : nullptr;
    return config != nullptr ? config->GetConfigValue(key) : QString();
}

// Collects the version list, the system description and the computer name into members; they reach
// the answers only through the next BuildDisplayTexts.
void Info01ServiceManager::BuildSystemInformation() {
    softwareVersions_.clear();
    const QString programs = AppDirPath();
    const QString setupKey = ConfigValue(QStringLiteral("SetupRegPath"));
    // A version that cannot be found is left out together with its label. Each entry begins with
    // the list separator, so the finished string starts with one; WriteReport splits at the
    // separator and skips the empty first piece.
    auto add = [this](const char* label, const QString& version) {
        if (!version.isEmpty()) {
            softwareVersions_ += QLatin1String(kListSeparator) + QLatin1String(label) + version;
        }
    };
    add("Setup ", ReadDisplayVersion(setupKey));
    if (isInSupervisedMode_) {
        add("Quillon Service version ", GetFileVersionText(programs + QStringLiteral("QuillonSvc.exe")));
        add("Tarn version ", GetFileVersionText(programs + QStringLiteral("TarnSvc.exe")));
        add("Quillon User Interface version ", GetFileVersionText(programs + QStringLiteral("QuillonUI.exe")));
        add("Printer Desk version ", GetFileVersionText(programs + QStringLiteral("PrinterDesk.exe")));
    }
    // Without a selected printer there is no driver type to look for, so the empty folder skips
    // the whole driver search.
    const QString installFolder = printerName_.isEmpty() ? QString() : ReadInstallerAppPath(setupKey);
    if (!installFolder.isEmpty()) {
        const int drivers = ReadId(ConfigValue(QStringLiteral("NbDriver")));
        // Configuration entries are numbered from 1: with NbDriver set to 2, Driver_TypeID_1 and
        // Driver_TypeID_2 are compared with the current type. The first match supplies both the
        // driver and the language monitor version and ends the search, so later entries of the
        // same type have no effect.
        for (int i = 1; i <= drivers; ++i) {
            if (ConfigValue(QStringLiteral("Driver_TypeID_%1").arg(i)) != driverTypeId_) {
                continue;
            }
            const QString folder = installFolder + ConfigValue(QStringLiteral("Driver_RelPath_%1").arg(i));
            add("Driver version ",
                GetFileVersionText(folder + ConfigValue(QStringLiteral("Driver_FileName_%1").arg(i))));
            add("Language Monitor version ",
                GetFileVersionText(folder + ConfigValue(QStringLiteral("Driver_LMFileName_%1").arg(i))));
            break;
        }
    }
    add("User Interface version ", GetFileVersionText(programs + QStringLiteral("DKyvUIP.exe")));
    add("PortMem version ", GetFileVersionText(programs + QStringLiteral("portmem.dll")));
    add("KyvBase version ", GetFileVersionText(programs + QStringLiteral("KyvBase.dll")));
    add("KyvMcl version ", GetFileVersionText(programs + QStringLiteral("KyvMcl.dll")));
    add("KyvSetting version ", GetFileVersionText(programs + QStringLiteral("KyvSetting.dll")));

    char16_t system[kSystemTextRoom];
    osDescription_ = GetWindowsVersionText(system) ? QString::fromUtf16(system) : QString();
    // The NetBIOS name: at most 15 characters.
    computerName_ = QString::fromStdString(platform::MachineName()).left(kComputerNameRoom);
}

// Reads one setting of the current model through the KyvSetting library. The value 1 selects
// ribbon text 13 and any other value text 12; an empty string results outside supervised mode or
// when the handle, the pull or the value is not available.
QString Info01ServiceManager::RibbonModeText() const {
    if (!isInSupervisedMode_) {
        return QString();
    }
    const QString base = AppDirPath() + modelFolder_;
    KyvSettingHandle handle = KyvSetting_Create(connectorsDescription_.toUtf8().constData(),
                                                reinterpret_cast<const char16_t*>(printerName_.utf16()),
                                                reinterpret_cast<const char16_t*>(modelName_.utf16()),
                                                reinterpret_cast<const char16_t*>(base.utf16()), nullptr);
    QString text;
    if (handle != nullptr) {
        KyvSetting_SelectReader(handle, selectReaderDescription_.toUtf8().constData());
        if (KyvSetting_Pull(handle) != 0) {
            // The value is compared and translated into a QString while the handle still exists;
            // the pointer is not kept beyond KyvSetting_Delete.
            const char* value = KyvSetting_GetValue(handle, uiRibbonModeSettingKey_.toUtf8().constData());
            if (value != nullptr) {
                text =
                    QString::fromUtf8(value) == QLatin1String("1") ? Text(ribbonTextID_[13]) : Text(ribbonTextID_[12]);
            }
        }
    }
    KyvSetting_Delete(handle);
    return text;
}

void Info01ServiceManager::BuildDisplayTexts() {
    // Index layout: 0 is the printer name, 1 to 36 identity, 37 to 46 ribbon, 47 to 49
    // application, 50 to 59 and 60 to 69 two wordings of the ten options, 70 to 74 cleaning. The
    // item tables and WriteReport use these numbers directly, so moving a text means changing all
    // of them. Groups that are not valid are skipped and keep their previous texts.
    auto& t = displayTexts_;
    if (!printerName_.isEmpty()) {
        t[0] = printerName_;
    }
    t[47] = softwareVersions_;
    t[48] = osDescription_;
    t[49] = computerName_;

    if (ribbonInfoValid_) {
        const RibbonInfo& r = ribbonInfo_;
        if (r.UIRibbonBrand != 0) {
            auto field = [](const QString& value) {
                // The marker <re> stands in place of a real value and becomes an empty text here,
                // while the identity group below shows a translated text for it.
                return value == QLatin1String("<re>") ? QString() : PrinterValue(value);
            };
            t[37] = field(FieldText(r.UIRibbonCap1));
            t[38] = field(FieldText(r.UIRibbonCode));
            t[43] = field(FieldText(r.UIRibbonIntCode));
            t[44] = field(FieldText(r.UIRibbonSN));
            t[45] = field(FieldText(r.UIRibbonK7));
            t[46] = field(FieldText(r.UIRibbonLabel));
            // A type of -1 means there is nothing to look up. Without a ribbon list, or when the
            // list has no such item, both names taken from it become empty rather than keeping
            // those of an earlier ribbon.
            IRibbonItemManager* item =
                r.UIRibbonType != -1 && ribbonList_ != nullptr ? ribbonList_->GetRibbonItem(r.UIRibbonType) : nullptr;
            t[39] = item != nullptr ? Text(QString::fromStdString(item->GetTranslationRange2RibbonID())) : QString();
            t[40] = item != nullptr ? Text(QString::fromStdString(item->GetTranslationRibbonID())) : QString();
            // A capacity of -1 gives an empty text; 57 gives "57 %".
            t[41] = r.UIRibbonCap != -1 ? QString::number(r.UIRibbonCap) + QStringLiteral(" %") : QString();
        } else {
            // A brand of 0 empties the ribbon texts so that those of an earlier ribbon do not
            // linger. Text 42 is absent from the list because it is set separately below, whatever
            // the brand.
            for (int i : {37, 38, 39, 40, 41, 43, 44, 45, 46}) {
                t[static_cast<size_t>(i)].clear();
            }
        }
        if (!printerName_.isEmpty()) {
            // In supervised mode this opens and pulls the settings again on each rebuild with
            // valid ribbon information, also when the rebuild was caused by another group.
            t[42] = RibbonModeText();
        }
    }

    if (printerInfoValid_) {
        const PrinterInfo& p = printerInfo_;
        // Looked up once, as the same text replaces every identity field that holds the <re>
        // marker.
        const QString unread = Text(printerIdtTextID_[30]);
        auto field = [&unread](const QString& value) {
            return value == QLatin1String("<re>") ? unread : PrinterValue(value);
        };
        // Pairs each field with its display index, so that all of them pass through the same
        // marker and separator handling. The DHCP state is a number rather than text and is
        // therefore translated separately after the loop.
        const struct {
            int index;
            QString value;
        } fields[] = {
            {1, FieldText(p.UIPrinterPort)},      {2, FieldText(p.UIPrinterModel)},
            {3, FieldText(p.UIPrinterZone)},      {4, FieldText(p.UIPrinterSN)},
            {5, FieldText(p.UIPrinterFW)},        {6, FieldText(p.UIPrinterRibbonState)},
            {7, FieldText(p.UIPrinterRPWS)},      {9, FieldText(p.UIPrinterKit1)},
            {10, FieldText(p.UIPrinterKit2)},     {11, FieldText(p.UIPrinterXYSmart)},
            {12, FieldText(p.UIPrinterPLLW)},     {13, FieldText(p.UIPrinterInsDuvo1)},
            {14, FieldText(p.UIPrinterInsDuvo2)}, {15, FieldText(p.UIPrinterClean1)},
            {16, FieldText(p.UIPrinterClean2)},   {17, FieldText(p.UIPrinterFKeySN)},
            {18, FieldText(p.UIPrinterFActSrc)},  {19, FieldText(p.UIPrinterCActSrc)},
            {20, FieldText(p.UIPrinterCpuNb)},    {21, FieldText(p.UIPrinterFAutKey)},
            {22, FieldText(p.UIPrinterHostname)}, {23, FieldText(p.UIPrinterIP)},
            {24, FieldText(p.UIPrinterMAC)},      {25, FieldText(p.UIPrinterMulticast)},
            {27, FieldText(p.UIPrinterSubMask)},  {28, FieldText(p.UIPrinterGateway)},
            {29, FieldText(p.UIPrinterWinsSrv)},  {30, FieldText(p.UIPrinterWifiAll)},
            {31, FieldText(p.UIPrinterLcdFW)},    {32, FieldText(p.UIPrinterLcdBMP)},
            {33, FieldText(p.UIPrinterLam1FW)},   {34, FieldText(p.UIPrinterLam2FW)},
            {35, FieldText(p.UIPrinterLam1SN)},   {36, FieldText(p.UIPrinterLam2SN)},
        };
        for (const auto& f : fields) {
            t[static_cast<size_t>(f.index)] = field(f.value);
        }
        t[26] = Text(p.UIPrinterDHCP != 0 ? printerIdtTextID_[28] : printerIdtTextID_[29]);
    }

    if (optionInfoValid_) {
        for (int k = 1; k <= 10; ++k) {
            const bool on = OptionFlag(optionInfo_, k) == QLatin1String("1");
            // Each option fills two texts, ten places apart. Option 3 goes to 52 with the option
            // wording and to 62 with the identity wording; a flag other than exactly 1 counts as
            // off.
            t[static_cast<size_t>(49 + k)] = Text(on ? optionTextID_[1] : optionTextID_[2]);
            t[static_cast<size_t>(59 + k)] = Text(on ? printerIdtTextID_[38] : printerIdtTextID_[39]);
        }
    }

    if (cleaningInfoValid_) {
        for (int k = 1; k <= 4; ++k) {
            t[static_cast<size_t>(69 + k)] = PrinterValue(FieldText(cleaningInfo_.UICleaningInfo[k - 1]));
        }
        // The fifth field is a state, not a text to show: 1 and 0 have their own wordings, and
        // anything else, including an empty field, gets the third.
        const QString state = FieldText(cleaningInfo_.UICleaningInfo[4]);
        t[74] = Text(state == QLatin1String("1")   ? cleaningTextID_[1]
                     : state == QLatin1String("0") ? cleaningTextID_[2]
                                                   : cleaningTextID_[3]);
    }
}

// Appends one group to the text in the form group_number, separator, value. Validity is not
// checked here; GetData does that first. The default branch writes the cleaning items, so a new
// group needs its own case or it would answer with those.
void Info01ServiceManager::AppendGroupItems(int group, QString& text) const {
    QStringList items;
    auto item = [&items, group](int number, const QString& value) {
        items.append(QString::number(group) + QLatin1Char('_') + QString::number(number) +
                     QLatin1String(kNameValueSeparator) + value);
    };
    auto list = [&](const int* begin, const int* end, int first) {
        int number = first;
        for (const int* at = begin; at != end; ++at) {
            // The sign decides the source. Zero has to count as a display index, because text 0 is
            // the printer name; options start at 1, so a negated option number cannot collide with
            // it.
            item(number++, *at >= 0 ? displayTexts_[static_cast<size_t>(*at)] : OptionFlag(optionInfo_, -*at));
        }
    };
    switch (group) {
    case kRibbon:
        // The brand is sent as a single character made from its low byte. It takes number 1, which
        // is why the table that follows starts counting at 2.
        item(1, QString(QChar(static_cast<ushort>(ribbonInfo_.UIRibbonBrand & 0xFF))));
        list(std::begin(kRibbonItems), std::end(kRibbonItems), 2);
        break;
    case kIdentity:
        list(std::begin(kIdentityItems), std::end(kIdentityItems), 1);
        break;
    case kOption:
        list(std::begin(kOptionItems), std::end(kOptionItems), 1);
        break;
    case kApplication:
        list(std::begin(kApplicationItems), std::end(kApplicationItems), 1);
        break;
    default:
        list(std::begin(kCleaningItems), std::end(kCleaningItems), 1);
        break;
    }
    // The separator goes between groups and not before the first, so groups appended one after
    // another read as one continuous list.
    if (!text.isEmpty()) {
        text += QLatin1String(kPairSeparator);
    }
    text += items.join(QLatin1String(kPairSeparator));
}

// Answers from the texts already built and does not contact the printer, so a refresh has to come
// first for current values. The answer is all or nothing: one requested group without valid
// information makes it empty and the result false, even if others were ready. Unknown group
// numbers are ignored.
bool Info01ServiceManager::GetData(BehaviorBodyMsg& body, const FunctionRequest& request) {
    LogRequest(u"[Info01Behavior] [M_SETVALUE] [M_GETDATA]");
    if (!request.HasExactly({kGroupIdList})) {
        AnswerEmpty(body);
        return false;
    }
    bool result = true;
    QString text;
    const QStringList parts =
        request.Value(kGroupIdList).split(QLatin1String(kListSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive);
    // After a failure the loop goes on, so the remaining groups are still logged although their
    // items will not be sent.
    for (const QString& part : parts) {
        const int group = ReadId(part);
        const char16_t* tag = GroupTag(group);
        if (tag == nullptr) {
            continue;
        }
        LogRequest((std::u16string(u"[Info01Behavior] [M_SETVALUE] [M_GETDATA] ") + tag).c_str());
        const bool valid = group == kRibbon     ? ribbonInfoValid_
                           : group == kIdentity ? printerInfoValid_
                           : group == kOption   ? optionInfoValid_
                           : group == kCleaning ? cleaningInfoValid_
                                                : true;
        if (!valid) {
            result = false;
            continue;
        }
        AppendGroupItems(group, text);
    }
    if (result) {
        AnswerData(body, text);
    } else {
        AnswerEmpty(body);
    }
    return result;
}

// Tells whether the host replies, by running the system's ping command and waiting for it, which
// holds up the caller meanwhile. An empty or malformed host returns false before any process is
// started.
bool Info01ServiceManager::PingPrinter(const QString& host) const {
    if (!IsHostAddress(host)) {
        return false;
    }
    // One IPv4 echo of 48 data bytes, time to live 128, half a second for the reply.
    platform::ProcessOptions options;
    options.outputFile = "/dev/null";
    // The -- ends the options, so the host that follows is taken as the destination.
    std::unique_ptr<platform::Process> ping = platform::Process::Start(
        {"ping", "-4", "-n", "-q", "-c", "1", "-s", "48", "-t", "128", "-W", "0.5", "--", host.toStdString()}, options);
    if (ping == nullptr) {
        return false;
    }
    int code = -1;
    // A ping that does not exit in time is killed, and the second Wait gives the killed process
    // the chance to be collected before the object goes away.
    if (ping->Wait(5000, &code) != platform::WaitResult::Exited) {
        ping->Kill();
        ping->Wait(1000);
        return false;
    }
    // ping exits with 0 when a reply arrived, so every other code counts as unreachable.
    return code == 0;
}

// Writes the report as plain text from the display texts, in the sections application, printer and
// ribbon. The texts are taken as they stand, without a look at the validity flags. Only the ping
// result is determined while writing.
void Info01ServiceManager::WriteReport(QTextStream& out) const {
    const auto& t = displayTexts_;
    const QString lf = QStringLiteral("\n");
    auto title = [&](const QString& id) {
        out.setFieldAlignment(QTextStream::AlignCenter);
        out << Text(id) << lf << lf;
    };
    auto label = [&](const QString& id) {
        out.setFieldWidth(30);
        out.setFieldAlignment(QTextStream::AlignRight);
        out << Text(id) + QLatin1Char(':') << lf;
    };
    // Field width stays set on a QTextStream until it is changed, so it is put back to 0 before
    // the value; otherwise the blank, the value and the line end would each be padded to 30
    // columns. A label text Model becomes "Model:" with 24 spaces before it.
    auto value = [&](const QString& id, const QString& v) {
        out.setFieldWidth(30);
        out.setFieldAlignment(QTextStream::AlignRight);
        out << Text(id) + QLatin1Char(':');
        out.setFieldWidth(0);
        out << QStringLiteral(" ") << v << lf;
    };
    auto shown = [&](const QString& id, int index) { value(id, t[static_cast<size_t>(index)]); };
    auto simplified = [&](const QString& id, int index) { value(id, Simplified(t[static_cast<size_t>(index)])); };
    auto two = [&](const QString& id, int first, int second) {
        value(id, t[static_cast<size_t>(first)] + QStringLiteral(" ") + t[static_cast<size_t>(second)]);
    };
    auto pair = [&](const QString& id, int a, int v) {
        out.setFieldWidth(30);
        out.setFieldAlignment(QTextStream::AlignRight);
        out << Text(id) + QStringLiteral(" ") + t[static_cast<size_t>(a)];
        out.setFieldWidth(0);
        out << QStringLiteral(" ") << t[static_cast<size_t>(v)] << lf;
    };
    auto software = [&](const QString& s) {
        out.setFieldWidth(30);
        out.setFieldAlignment(QTextStream::AlignRight);
        out << QStringLiteral(" ");
        out.setFieldWidth(0);
        out << QStringLiteral(" ") << s << lf;
    };
    // Tests the raw flag instead of the display text, which depends on the language in use. These
    // flags decide below which optional blocks appear.
    auto option = [&](int k) { return OptionFlag(optionInfo_, k) == QLatin1String("1"); };
    const auto& pid = printerIdtTextID_;
    const auto& rid = ribbonTextID_;

    title(appTextID_[1]);
    label(appTextID_[2]);
    for (const QString& piece : t[47].split(QLatin1String(kListSeparator))) {
        if (!piece.isEmpty()) {
            software(piece);
        }
    }
    out << lf;
    shown(appTextID_[3], 49);
    shown(appTextID_[4], 48);
    out << lf << lf;

    title(pid[2]);
    shown(pid[3], 0);
    shown(pid[4], 1);
    shown(pid[5], 2);
    shown(pid[6], 3);
    shown(pid[7], 4);
    two(pid[8], 5, 6);
    shown(pid[10], 7);
    // Texts 60 to 69 are the on or off wording of options 1 to 10, so 64 shows option 5, 63 option
    // 4 and 60 option 1.
    shown(pid[35], 64);
    shown(pid[36], 63);
    shown(pid[37], 60);
    shown(pid[46], 66);
    shown(pid[47], 67);
    shown(pid[50], 69);
    if (option(3)) {
        out << lf;
        shown(pid[13], 22);
        shown(pid[15], 23);
        shown(pid[14], 24);
        shown(pid[16], 25);
        shown(pid[17], 26);
        shown(pid[18], 27);
        shown(pid[19], 28);
        shown(pid[20], 29);
        // The label is printed either way; its value stays empty when the printer does not answer.
        // Text 23 is the IP address field, and the ping runs only when option 3 is on.
        value(pid[27], PingPrinter(t[23]) ? Text(textID1_) : QString());
    }
    if (option(5)) {
        out << lf;
        simplified(pid[34], 30);
    }
    if (option(4)) {
        out << lf;
        shown(pid[31], 17);
        shown(pid[32], 18);
        two(pid[33], 20, 21);
    }
    if (option(9)) {
        out << lf;
        shown(pid[48], 19);
    }
    if (option(6)) {
        out << lf;
        simplified(pid[40], 31);
        simplified(pid[41], 32);
    }
    if (option(7)) {
        out << lf;
        simplified(pid[42], 33);
        simplified(pid[44], 35);
        // Nested on purpose of layout: the lines for option 8 appear only if option 7 is on as
        // well.
        if (option(8)) {
            out << lf;
            simplified(pid[43], 34);
            simplified(pid[45], 36);
        }
    }
    out << lf;
    pair(pid[21], 9, 10);
    shown(pid[22], 11);
    shown(pid[23], 12);
    pair(pid[24], 13, 14);
    shown(pid[25], 15);
    shown(pid[26], 16);
    out << lf << lf;

    title(rid[1]);
    shown(rid[2], 37);
    shown(rid[3], 38);
    shown(rid[4], 39);
    shown(rid[5], 40);
    shown(rid[6], 41);
    shown(rid[8], 43);
    shown(rid[9], 44);
    shown(rid[10], 45);
    shown(rid[11], 46);
}

// Takes no parameters, so a request that carries any name is refused. The printer information is
// not refreshed here.
bool Info01ServiceManager::GetReport(BehaviorBodyMsg& body, const FunctionRequest& request) {
    LogRequest(u"[Info01Behavior] [M_SETVALUE] [M_GETREPORT]");
    if (!request.names.isEmpty()) {
        AnswerEmpty(body);
        return false;
    }
    QString report;
    {
        QTextStream out(&report);
        WriteReport(out);
        // The stream buffers its output, so it is flushed, and then destroyed at the end of the
        // block, before the string is read for the answer.
        out.flush();
    }
    AnswerData(body, report);
    return true;
}

} // namespace coreservices
