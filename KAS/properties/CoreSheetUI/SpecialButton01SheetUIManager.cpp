/*
 * Puts a button on the sheet, with an optional text and picture, and runs the function chosen by
 * functionID_ when it is clicked. ButtonClicked raises running_ around RunFunction, and a refresh
 * arriving meanwhile is noted in refreshPending_ and made up for afterwards; refreshing_ in turn
 * blocks clicks while a refresh is asking for options. Most functions go through
 * sheetfunction::Request with value_ and a request number, while the test page is drawn directly
 * through the printer API. Functions that report failure end in Warn. The fctParam_ texts serve as
 * titles, messages, commands or sizes, depending on the function.
 */
#include "SpecialButton01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "IAppConfigManager.h"
#include "RawSpoolJob.h"
#include "SheetFunctionRequest.h"
#include "SheetUIInteraction.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIUtilities.h"

#include "platform/Gdi.h"
#include "platform/PrinterApi.h"
#include "platform/Process.h"
#include "platform/WinError.h"
#include "SheetUIControls.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kClass = u"SpecialButton01SheetUIManager";
using sheetfunction::Expect;
using sheetfunction::Parameter;

constexpr int kStartProgram = 1;
constexpr int kPrintTestPage = 2;
constexpr int kSendSettingsThenJob = 3;
constexpr int kOpenInformationLink = 4;
// From here on a number is both the button's function and the request number given to
// sheetfunction::Request; the four above only choose a case in the switches of this class.
constexpr int kLoadSettings = 1000;
constexpr int kSaveSettings = 1001;
constexpr int kSendSettings = 1002;
constexpr int kPrinterCommand = 2100;
constexpr int kSaveReport = 3001;

// Loading settings asks for this right whatever minUserRight_ says.
constexpr uint32_t kAdministerRight = 4;

// The decoded text of a Base64 answer (Latin-1 bytes, then UTF-8).
QString DecodeAnswer(const QString& answer) {
    // Qt skips characters that do not belong to Base64, so a malformed answer gives odd text here
    // and not an error.
    return QString::fromUtf8(QByteArray::fromBase64(answer.toLatin1()));
}

// The function-3 job: one card with the test-card command.
QString TestCardJob() {
    return rawjob::FramedCard(rawjob::Command(QStringLiteral("St")));
}

// A host name or an IP address, with an optional port: what may follow "http://".
bool IsHostAddress(const QString& text) {
    // Each part between dots has 1 to 63 letters, digits or hyphens, with no hyphen at either end,
    // which an IPv4 address fits as well. "printer-1:8080" matches; a text with a path, a user
    // name or a bracketed IPv6 address does not.
    static const QRegularExpression host(QStringLiteral(
        "^(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*"
        "(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch match = host.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    // The capture is empty when there is no port. The pattern lets any five digits through, so 0
    // and 99999 have to be refused by value.
    const QString port = match.captured(1);
    return port.isEmpty() || (port.toInt() >= 1 && port.toInt() <= 65535);
}

} // namespace

SpecialButton01SheetUIManager::SpecialButton01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                             QStringList* values)
    : DeviceActionSheetBase(context, kClass, sheetui::SheetUIParameters(names, values)) {
    const sheetui::SheetUIParameters parameters(names, values);
    // "0" stands for no function, and HasCompleteParameters refuses it.
    functionID_ = parameters.Text(sheetui::info::kFunctionID, QStringLiteral("0"));
    buttonTextID_ = parameters.Text(sheetui::control::kButtonTextID);
    buttonMinWidth_ = parameters.Int(sheetui::control::kButtonMinWidth);
    // Filled from element 1 on, so that the indexes used below start at 1 and element 0 stays
    // unused.
    parameters.Texts(sheetui::action::kFctParam, fctParam_ + 1, 12);
    areas_.Read(parameters);
    hasHelpLink_ = parameters.Bool(sheetui::action::kHasHelpLink);
    helpLinkID1_ = parameters.NumberedText(sheetui::action::kHelpLinkID, 1);
    helpLinkID2_ = parameters.NumberedText(sheetui::action::kHelpLinkID, 2);
    groupInfoKeyID_ = parameters.Text(sheetui::info::kGroupInfoKeyID);
    infoKeyID_ = parameters.Text(sheetui::info::kInfoKeyID);
    hasOptionChecking_ = parameters.Bool(sheetui::info::kHasOptionChecking);
    optionCheckingInfoKeyIDList_ = parameters.Text(sheetui::info::kOptionCheckingInfoKeyIDList);
}

SpecialButton01SheetUIManager::~SpecialButton01SheetUIManager() {
    LogDestructing();
    // A label placed in the layout is a child of rootWidget_ and dies with it, so these pointers
    // can only be handed on before that delete.
    sheetui::ActionAreas::DeleteUnplaced(textArea_, imageArea_);
    delete rootWidget_;
}

// Tells whether the chosen function has every text it will use, so that RunFunction need not test
// them. A functionID_ that is no number becomes 0 and falls to the default case, which refuses it
// like any unknown function.
bool SpecialButton01SheetUIManager::HasCompleteParameters() const {
    if (functionID_ == QLatin1String("0") || buttonTextID_.isEmpty()) {
        return false;
    }
    std::vector<int> required;
    switch (functionID_.toInt(nullptr, 10)) {
    case kStartProgram:
        required = {1};
        break;
    case kPrintTestPage:
        required = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        break;
    case kSendSettingsThenJob:
        required = {1, 2, 3, 7, 8};
        break;
    case kOpenInformationLink:
        required = {1, 7, 8};
        if (groupInfoKeyID_.isEmpty() || infoKeyID_.isEmpty() ||
            (hasOptionChecking_ && optionCheckingInfoKeyIDList_.isEmpty())) {
            return false;
        }
        break;
    case kLoadSettings:
    case kSaveSettings:
    case kSendSettings:
    case kSaveReport:
        required = {1, 2, 7, 8};
        break;
    case kPrinterCommand:
        // 11 and 12 are the command and its timeout, which only this function sends.
        required = {1, 2, 7, 8, 11, 12};
        break;
    default:
        return false;
    }
    for (const int index : required) {
        if (fctParam_[index].isEmpty()) {
            return false;
        }
    }
    if (areas_.hasTextArea && areas_.textAreaID.isEmpty()) {
        return false;
    }
    if (areas_.hasImageArea && areas_.imageAreaID.isEmpty()) {
        return false;
    }
    // A help link needs both its address and the text to click on.
    return !hasHelpLink_ || (!helpLinkID1_.isEmpty() && !helpLinkID2_.isEmpty());
}

void SpecialButton01SheetUIManager::BuildWidgets() {
    button_ = new QPushButton();
    button_->setMaximumHeight(23);
    // The spacings count as part of the button's width: a buttonMinWidth_ of 120 with 5 on each
    // side leaves 110.
    button_->setMinimumWidth(buttonMinWidth_ - leftSpacing_ - rightSpacing_);
    button_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    button_->setStyleSheet(QString());
    ConnectAction(button_, &QPushButton::clicked, &SpecialButton01SheetUIManager::ButtonClicked);

    textArea_ = new QLabel();
    textArea_->setMinimumHeight(areas_.textAreaMinHeight);
    textArea_->setMinimumWidth(areas_.textAreaMinWidth);
    textArea_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    textArea_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // With a help link the label opens it in the desktop's browser by itself, so no slot is needed
    // for it.
    textArea_->setOpenExternalLinks(hasHelpLink_);
    textArea_->setWordWrap(true);
    textArea_->setStyleSheet(defaultTextColor_.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}"));

    imageArea_ = areas_.MakeImageArea(context_);

    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    layout_->setSpacing(0);
    areas_.Place(layout_, textArea_, imageArea_);
    layout_->addWidget(button_, 2, 0, 1, 3, Qt::AlignVCenter);
    rootWidget_->setLayout(layout_);
    // Set after setLayout has given the labels a parent, as a label without one would be shown as
    // a window of its own.
    textArea_->setVisible(areas_.hasTextArea);
    imageArea_->setVisible(areas_.hasImageArea);
    button_->setVisible(true);
    const int function = functionID_.toInt(nullptr, 10);
    // These are the functions for which ActsOnPrinter answers false. They count as active from the
    // start, as RefreshControls would otherwise keep the button disabled until active_ is set
    // elsewhere.
    if (function == kLoadSettings || function == kSaveSettings || function == kSaveReport) {
        active_ = true;
    }
}

void SpecialButton01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (button_ == nullptr) {
        return;
    }
    button_->setText(Tr(buttonTextID_));
    if (!hasHelpLink_) {
        textArea_->setText(Tr(areas_.textAreaID));
    } else {
        IAppConfigManager* config = context_ != nullptr ? context_->GetAppConfigManager() : nullptr;
        // The two are joined without a separator, so the folder path has to end with its own, the
        // character that StartProgram chops off.
        const QString dataFile = config != nullptr
                                     ? config->GetAppDirPath() + config->GetConfigValue(QStringLiteral("DrvTypePath"))
                                     : QString();
        const QString fallback = config != nullptr ? config->GetConfigValue(QStringLiteral("IDDefDrvType")) : QString();
        // The driver's type number is looked up in the data file, and the value found fills the
        // placeholder in the translated link address. Without a configuration manager both the
        // file name and the fallback are empty.
        const QString driverType =
            sheetui::LookupValueForDriverType(sheetui::DriverTypeID(context_).toInt(nullptr, 10), dataFile, fallback);
        const QString address = sheetui::ExpandDriverTypePlaceholder(Tr(helpLinkID1_), driverType);
        // The tags make the label show rich text: the area's own text, an empty line, then the
        // link.
        textArea_->setText(Tr(areas_.textAreaID) + QStringLiteral("<BR><BR><a href=\"") + address +
                           QStringLiteral("\">") + Tr(helpLinkID2_) + QStringLiteral("</a>"));
    }
    ApplySpacing(layout_);
}

// Works only from stored state and asks the printer nothing, so it may run at any time. The text,
// the picture and the button are enabled or greyed together.
void SpecialButton01SheetUIManager::RefreshControls() {
    if (button_ == nullptr) {
        return;
    }
    bool enabled = true;
    switch (functionID_.toInt(nullptr, 10)) {
    case kStartProgram:
    case kPrintTestPage:
    case kSendSettingsThenJob:
    case kSaveSettings:
    case kSendSettings:
    case kSaveReport:
        enabled = active_ && sheetui::HasUserRight(context_, minUserRight_);
        break;
    case kLoadSettings:
        enabled = active_ && sheetui::HasUserRight(context_, kAdministerRight);
        break;
    case kOpenInformationLink:
        // The outcome of the option check counts only when one was asked for; otherwise
        // optionsPresent_ stays false and is ignored.
        enabled = active_ && sheetui::HasUserRight(context_, minUserRight_) && (!hasOptionChecking_ || optionsPresent_);
        break;
    default:
        break;
    }
    textArea_->setEnabled(enabled);
    imageArea_->setEnabled(enabled);
    button_->setEnabled(enabled);
}

// None of the arguments is used, as the button shows no value; that is why ButtonClicked can make
// up for a missed refresh with empty ones.
void SpecialButton01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    // A refresh that comes while the button's own request waits for its answer (a notification handed on
    // meanwhile) would take the answer channel from it: it runs once the function has ended. One that comes
    // during the option check is that check's own.
    if (running_ > 0) {
        refreshPending_ = true;
        return;
    }
    if (refreshing_) {
        return;
    }
    refreshing_ = true;
    // Only this function has options to ask for; for the others a refresh just sets the controls
    // again.
    if (functionID_.toInt(nullptr, 10) == kOpenInformationLink) {
        // Cleared first, so that an earlier good check does not outlive a failed one.
        optionsPresent_ = false;
        if (hasOptionChecking_) {
            optionsPresent_ =
                AllPresent(optionCheckingInfoKeyIDList_, [this](const QString& key) { return CheckOption(key); });
        }
    }
    RefreshControls();
    refreshing_ = false;
}

// The three exceptions read or write a file the user picks; any other number, even an unknown one,
// counts as acting on the printer.
bool SpecialButton01SheetUIManager::ActsOnPrinter() const {
    const int function = functionID_.toInt(nullptr, 10);
    return function != kSaveReport && function != kLoadSettings && function != kSaveSettings;
}

void SpecialButton01SheetUIManager::MainUIStateChanged(bool) {
    // RefreshControls decides from active_ and the user's right, not from the argument.
    RefreshControls();
}

// Element 1 of fctParam_ is also the title of the wait message, so the warning appears under the
// same title as the function it belongs to.
void SpecialButton01SheetUIManager::Warn() {
    sheetui::ShowWarning(context_, Tr(fctParam_[1]), Tr(fctParam_[2]), Tr(fctParam_[8]), StayOnTop());
}

void SpecialButton01SheetUIManager::ButtonClicked() {
    // The option check waits for answers, and a click handled in that time would start a second
    // request in the middle of it.
    if (refreshing_) {
        return;
    }
    // A count and not a flag, because a click handled while a function waits can come in here
    // again; only the outermost call, back at 0, makes up for the refresh.
    ++running_;
    RunFunction();
    --running_;
    if (running_ == 0 && refreshPending_) {
        // Cleared before the call, so that a new refresh can be noted again. However many came in
        // meanwhile, one is run, as it reads the current state anyway.
        refreshPending_ = false;
        OnRefreshSheet(false, QString(), 0, QStringList());
    }
}

// Each case shows the wait message only around the work itself and hides it before any warning, so
// the two never overlap. Functions 1 and 4 return without a warning whatever happened; the others
// set ok and share the warning at the end.
void SpecialButton01SheetUIManager::RunFunction() {
    const auto wait = [this] { sheetui::ShowWait(context_, Tr(fctParam_[1]), Tr(fctParam_[7])); };
    const auto hide = [this] { sheetui::HideWait(context_); };
    bool ok = true;
    switch (functionID_.toInt(nullptr, 10)) {
    case kStartProgram:
        StartProgram();
        return;
    case kPrintTestPage:
        wait();
        ok = RunTestPage();
        hide();
        break;
    case kSendSettingsThenJob:
        wait();
        // The test card is sent only when the printer has accepted the settings; a failure of
        // either step leads to the same warning.
        if (SendSettingsToPrinter()) {
            // The task gets the printer and document names from the GUI thread and touches no host object.
            const QString printerName = sheetui::PrinterName(context_);
            const QString documentName = Tr(fctParam_[3]);
            ok = sheetui::RunLongOperation(
                [printerName, documentName] { return rawjob::SendRawJob(printerName, documentName, TestCardJob()); });
        } else {
            ok = false;
        }
        hide();
        break;
    case kOpenInformationLink:
        wait();
        OpenInformationLink();
        hide();
        return;
    case kLoadSettings: {
        const QString path = sheetui::Interaction()->OpenFileName(rootWidget_, QStringLiteral("(*.dat)"));
        // An empty path means that the user cancelled the dialog, which is no failure and gives no
        // warning.
        if (path.isEmpty()) {
            return;
        }
        wait();
        ok = LoadSettingsFile(path);
        hide();
        break;
    }
    case kSaveSettings: {
        const QString path = sheetui::Interaction()->SaveFileName(rootWidget_, QStringLiteral("(*.dat)"));
        if (path.isEmpty()) {
            return;
        }
        wait();
        ok = SaveSettingsFile(path);
        hide();
        break;
    }
    case kSendSettings:
        wait();
        ok = SendSettingsToPrinter();
        hide();
        break;
    case kPrinterCommand: {
        wait();
        QString answer;
        // Both are needed: the request has to succeed and the answer has to be exactly "OK". Any
        // other text counts as a failure.
        ok = SendPrinterCommand(fctParam_[11], fctParam_[12], &answer) && answer == QLatin1String("OK");
        hide();
        break;
    }
    case kSaveReport: {
        const QString path = sheetui::Interaction()->SaveFileName(rootWidget_, QStringLiteral("(*.txt)"));
        if (path.isEmpty()) {
            return;
        }
        wait();
        ok = SaveReport(path);
        hide();
        break;
    }
    default:
        return;
    }
    if (!ok) {
        Warn();
    }
}

void SpecialButton01SheetUIManager::StartProgram() {
    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
    IAppConfigManager* config = context_ != nullptr ? context_->GetAppConfigManager() : nullptr;
    if (resources == nullptr) {
        return;
    }
    QString appFolder = config != nullptr ? config->GetAppDirPath() : QString();
    // Drops the separator at the end of the folder path; on an empty path chop does nothing.
    appFolder.chop(1);
    const QString language = resources->GetLanguage();
    const QString printerName = sheetui::PrinterName(context_);
    // The template is split into program and arguments first, so that a folder or printer name with blanks
    // or quotes stays one argument.
    const QString commandLine = resources->GetResource(IResourceManager::kApplication, fctParam_[1]);
    const std::vector<std::string> pieces = platform::SplitWindowsCommandLine(commandLine.toStdString());
    // An empty template gives no pieces, and pieces.front() below would then be invalid.
    if (pieces.empty()) {
        return;
    }
    // Placeholders are filled in one piece at a time: a printer called "Front Desk" ends up inside
    // a single argument, where expanding before the split would have made two.
    const auto expand = [&](const std::string& piece) {
        return sheetui::ExpandCommandPlaceholders(QString::fromStdString(piece), appFolder, language, printerName);
    };
    QStringList arguments;
    for (size_t i = 1; i < pieces.size(); ++i) {
        arguments.append(expand(pieces[i]));
    }
    sheetui::Interaction()->StartProgram(expand(pieces.front()), arguments);
}

// Reads the whole file, cuts it at its end mark and sends the text in one request.
bool SpecialButton01SheetUIManager::LoadSettingsFile(const QString& path) {
    char* data = nullptr;
    int32_t size = 0;
    if (!sheetui::ReadBinaryFile(path, &data, &size)) {
        return false;
    }
    // This constructor copies the bytes, so the buffer, which has to be released with free, can go
    // at once and no later return can leak it.
    const QByteArray bytes(data, size);
    std::free(data);
    // Only the text before the first zero byte counts, which takes off the one SaveSettingsFile
    // appends: the four bytes of "abc" and a zero give "abc". A file without a zero is taken
    // whole.
    const int zero = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(zero >= 0 ? bytes.left(zero) : bytes);
    QString answer;
    // An empty answer means success; any text in it makes the load fail.
    return sheetfunction::Request(this, value_, kLoadSettings, {Parameter(QStringLiteral("inbuffer"), text)},
                                  Expect::AnyText, &answer) &&
           answer.isEmpty();
}

bool SpecialButton01SheetUIManager::SaveSettingsFile(const QString& path) {
    QString answer;
    // Asked for before the file is opened, so a failed request leaves an existing file as it was;
    // opening it truncates it.
    if (!sheetfunction::Request(this, value_, kSaveSettings, {}, Expect::Entries, &answer)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return false;
    }
    // The profile text is kept as UTF-8 so that it loads back unchanged whatever the local encoding.
    QByteArray bytes = answer.toUtf8();
    bytes.append('\0');
    // A short write or a failed flush, as on a full disk, is reported as a failure and not as a
    // saved file.
    return file.write(bytes) == bytes.size() && file.flush();
}

bool SpecialButton01SheetUIManager::SendSettingsToPrinter() {
    QString answer;
    // As with loading, success is an answered request with nothing in the answer.
    return sheetfunction::Request(this, value_, kSendSettings, {}, Expect::AnyText, &answer) && answer.isEmpty();
}

// Tells only whether the request was answered; what the answer says is for the caller to judge, as
// RunFunction does with its "OK".
bool SpecialButton01SheetUIManager::SendPrinterCommand(const QString& command, const QString& timeout,
                                                       QString* answer) {
    return sheetfunction::Request(this, value_, kPrinterCommand,
                                  {sheetui::PrinterNameParameter(context_), Parameter(QStringLiteral("cmd"), command),
                                   Parameter(QStringLiteral("timeout"), timeout)},
                                  Expect::AnyText, answer);
}

bool SpecialButton01SheetUIManager::SendRawSpoolJob() {
    return rawjob::SendRawSpoolJob(context_, TestCardJob(), fctParam_[3]);
}

// Fills two lists that stay in step, so that the index of a key is the index of its value. With
// ";" and "=" written for the two separators, "a=1;b;d=" gives the keys a and d with the values
// "1" and an empty text: b has no value part and is left out.
void SpecialButton01SheetUIManager::ParseAnswer(const QString& text, QStringList& keys, QStringList& values) {
    keys.clear();
    values.clear();
    for (const QString& part : text.split(QLatin1String(sheetfunction::kSep1), Qt::KeepEmptyParts)) {
        const QStringList pieces = part.split(QLatin1String(sheetfunction::kSep2), Qt::KeepEmptyParts);
        if (pieces.size() == 2) {
            keys.append(pieces.at(0));
            values.append(pieces.at(1));
        }
    }
}

// Asks for the groups to be brought up to date before they are read. The result is not looked at,
// because the read that follows reports its own failure.
void SpecialButton01SheetUIManager::RefreshGroups(const QStringList& groups) {
    sheetfunction::Request(this, value_, 3000,
                           {sheetui::PrinterNameParameter(context_), Parameter(QStringLiteral("groupIDList"), groups)},
                           Expect::AnyText, nullptr);
}

// Writes to value only when it returns true, so the caller's text is untouched after a failed
// request or an unknown key.
bool SpecialButton01SheetUIManager::ReadInformationValue(const QString& group, const QString& key, QString* value) {
    QString answer;
    if (!sheetfunction::Request(this, value_, 3002, {Parameter(QStringLiteral("groupIDList"), group)}, Expect::Entries,
                                &answer)) {
        return false;
    }
    QStringList keys;
    QStringList values;
    ParseAnswer(DecodeAnswer(answer), keys, values);
    // Entries are named by group and key together: group "2" and key "7" are found as "2_7". If a
    // name occurs twice, the first one counts.
    const int at = keys.indexOf(group + QLatin1Char('_') + key);
    if (at < 0) {
        return false;
    }
    *value = values.at(at);
    return true;
}

// An option is present only when its entry is "1". A failed request or a missing entry counts as
// absent, which in RefreshControls disables the button.
bool SpecialButton01SheetUIManager::CheckOption(const QString& key) {
    QString answer;
    if (!sheetfunction::Request(this, value_, 3003, {sheetui::PrinterNameParameter(context_)}, Expect::Entries,
                                &answer)) {
        return false;
    }
    QStringList keys;
    QStringList values;
    ParseAnswer(DecodeAnswer(answer), keys, values);
    const int at = keys.indexOf(key);
    return at >= 0 && values.at(at) == QLatin1String("1");
}

bool SpecialButton01SheetUIManager::OpenInformationLink() {
    // The group is refreshed first, so that the address read next is the printer's current one.
    RefreshGroups({groupInfoKeyID_});
    QString address;
    if (!ReadInformationValue(groupInfoKeyID_, infoKeyID_, &address)) {
        return false;
    }
    // Only a host name or an IP address (with a port) is opened: the printer's report decides nothing else
    // of what the desktop starts.
    if (!IsHostAddress(address)) {
        return false;
    }
    // The scheme is fixed here, so the printer's text can supply only the host and the port.
    sheetui::Interaction()->OpenAddress(QStringLiteral("http://") + address);
    return true;
}

// Refreshes the three groups, requests the report and writes its decoded text. The file is opened
// only once there is an answer, so a failed request does not empty an existing one.
bool SpecialButton01SheetUIManager::SaveReport(const QString& path) {
    RefreshGroups({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    QString answer;
    if (!sheetfunction::Request(this, value_, kSaveReport, {}, Expect::AnyText, &answer)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return false;
    }
    QTextStream stream(&file);
    // Set before anything is written, as the stream would otherwise encode the text with the local
    // codec.
    stream.setCodec(QTextCodec::codecForName("UTF-8"));
    stream.setGenerateByteOrderMark(false);
    stream << DecodeAnswer(answer);
    // The stream buffers its output; without the flush a write error would not yet show in
    // status().
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

bool SpecialButton01SheetUIManager::PrintTestPage() {
    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
    if (resources == nullptr) {
        return false;
    }
    return PrintTestPage(sheetui::PrinterName(context_), Tr(fctParam_[3]),
                         resources->GetResource(IResourceManager::kImage, fctParam_[4]), fctParam_[5], fctParam_[6],
                         fctParam_[9], fctParam_[10]);
}

// Runs the test page as a long operation. Without a resource manager there is no bitmap path, so
// it returns false and the click ends in a warning.
bool SpecialButton01SheetUIManager::RunTestPage() {
    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
    if (resources == nullptr) {
        return false;
    }
    // The task gets every name and path from the GUI thread and touches no host object.
    const QString printerName = sheetui::PrinterName(context_);
    const QString documentName = Tr(fctParam_[3]);
    const QString bitmapPath = resources->GetResource(IResourceManager::kImage, fctParam_[4]);
    const QString width = fctParam_[5];
    const QString height = fctParam_[6];
    const QString paperWidth = fctParam_[9];
    const QString paperLength = fctParam_[10];
    return sheetui::RunLongOperation(
        [=] { return PrintTestPage(printerName, documentName, bitmapPath, width, height, paperWidth, paperLength); });
}

// Opens the printer, adapts its own settings to the card size, has the driver check them and draws
// the bitmap on one page. Every failure after the opening leaves through a break, so the clean-up
// below the loop handles all ways out, and the handles start as null to show what was really
// created.
bool SpecialButton01SheetUIManager::PrintTestPage(const QString& printerNameText, const QString& documentNameText,
                                                  const QString& bitmapPathText, const QString& width300,
                                                  const QString& height300, const QString& paperWidth,
                                                  const QString& paperLength) {
    const std::u16string printerName = printerNameText.toStdU16String();
    const std::u16string raw = u"RAW";
    // The right to use the printer is enough for printing, so this also works for users who may
    // not administer it.
    platform::PRINTER_DEFAULTSW defaults{raw.c_str(), nullptr, platform::PRINTER_ACCESS_USE};
    platform::PrinterHandle printer = nullptr;
    if (printerName.empty() || !platform::OpenPrinterW(printerName.c_str(), &printer, &defaults)) {
        return false;
    }
    bool result = false;
    std::vector<uint8_t> info;
    platform::HDC dc = nullptr;
    platform::HBITMAP bitmap = nullptr;
    do {
        uint32_t needed = 0;
        platform::SetLastError(0);
        // This first call only asks for the buffer size, so it is expected to fail with the
        // insufficient-buffer error. Success, another error or a size of 0 means that there is
        // nothing to go on with. The last error is cleared before it, so that an old code is not
        // taken for this one.
        if (platform::GetPrinterW(printer, 2, nullptr, 0, &needed) ||
            platform::GetLastError() != platform::kErrorInsufficientBuffer || needed == 0) {
            break;
        }
        info.assign(needed, 0);
        if (!platform::GetPrinterW(printer, 2, info.data(), needed, &needed)) {
            break;
        }
        // devMode points into the info buffer, so info must be neither resized nor released until
        // the device context has been created and both resolutions have been read.
        platform::DEVMODEW* devMode = reinterpret_cast<platform::PRINTER_INFO_2W*>(info.data())->pDevMode;
        constexpr uint32_t kPaperFields =
            platform::DM_ORIENTATION | platform::DM_PAPERSIZE | platform::DM_PAPERLENGTH | platform::DM_PAPERWIDTH;
        // One of the four fields is enough to go on; only a driver that reports none of them is
        // refused.
        if (devMode == nullptr || (devMode->dmFields & kPaperFields) == 0) {
            break;
        }
        // A driver heeds only the members whose bit is set in dmFields, so the bits have to go in
        // along with the values.
        devMode->dmFields |= kPaperFields;
        devMode->dmOrientation = platform::DMORIENT_LANDSCAPE;
        devMode->dmPaperSize = platform::DMPAPER_USER;
        // Paper sizes in this structure are in tenths of a millimetre, so "540" stands for 54 mm.
        devMode->dmPaperWidth = static_cast<int16_t>(paperWidth.toInt(nullptr, 10));
        devMode->dmPaperLength = static_cast<int16_t>(paperLength.toInt(nullptr, 10));
        // The driver merges the changes into its settings and writes the result back to the same
        // buffer; 1 is IDOK. The resolutions used below are therefore the ones the driver settled
        // on.
        if (platform::DocumentPropertiesW(nullptr, printer, printerName.c_str(), devMode, devMode,
                                          platform::DM_IN_BUFFER | platform::DM_OUT_BUFFER) != 1) {
            break;
        }
        // The bitmap is loaded before the document starts: without it nothing is printed (no blank card
        // reported as a test page).
        const std::u16string bitmapPath = bitmapPathText.toStdU16String();
        bitmap = platform::LoadImageW(nullptr, bitmapPath.c_str(), platform::IMAGE_BITMAP, 0, 0,
                                      platform::LR_LOADFROMFILE | platform::LR_DEFAULTSIZE);
        if (bitmap == nullptr) {
            break;
        }
        dc = platform::CreateDCW(u"WINSPOOL", printerName.c_str(), nullptr, devMode);
        if (dc == nullptr) {
            break;
        }
        const std::u16string documentName = documentNameText.toStdU16String();
        platform::DOCINFOW document{20, documentName.c_str(), nullptr, raw.c_str(), 0};
        if (platform::StartDocW(dc, &document) <= 0) {
            break;
        }
        if (platform::StartPage(dc) <= 0) {
            // The document has already started, so it has to be ended even though no page came of
            // it.
            platform::EndDoc(dc);
            break;
        }
        // In this mode one logical unit is one device dot, so the sizes worked out below can be
        // used for drawing as they are.
        platform::SetMapMode(dc, platform::MM_TEXT);
        // The size is given in 300-dpi dots: each side follows the printer's resolution along it, the print
        // quality being the resolution across the page and the Y resolution the one down it.
        const uint32_t width =
            sheetui::MulDivCeil(width300.toUInt(nullptr, 10), static_cast<uint32_t>(devMode->dmPrintQuality), 300);
        // With a height of 500 and a Y resolution of 600 this gives 500 * 600 / 300 = 1000 dots,
        // the same length on the card.
        const uint32_t height =
            sheetui::MulDivCeil(height300.toUInt(nullptr, 10), static_cast<uint32_t>(devMode->dmYResolution), 300);
        result = sheetui::StretchDrawBitmap(dc, bitmap, 0, 0, static_cast<int>(width), static_cast<int>(height));
        // A drawn picture counts as printed only when the page and the document both end without
        // an error.
        if (platform::EndPage(dc) <= 0 || platform::EndDoc(dc) <= 0) {
            result = false;
        }
    } while (false);
    if (bitmap != nullptr) {
        platform::DeleteObject(bitmap);
    }
    if (dc != nullptr) {
        platform::DeleteDC(dc);
    }
    // Needs no test, unlike the two above: a printer that could not be opened has already led to
    // the early return.
    platform::ClosePrinter(printer);
    return result;
}
