/*
 * Runs a panel that sends an eject request and writes and reads three tracks, each with a check
 * box, a data field and a result field. The reply box picks the way of writing: checked, function
 * request 2105 returns a result per track; unchecked, the tracks go out as a raw spool job after
 * request 2052, and reading is disabled. ApplyEnabled sets the enabled states at each refresh and
 * main state change, and the toggle handlers adjust them in between. The buttons run their work
 * inside WithWait, and refreshing_ makes the handlers return during a refresh.
 */
#include "MagPrompting01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "IPrinterItemHelperManager.h"
#include "../Include/ITransversalServicesProvider.h"
#include "RawSpoolJob.h"
#include "SheetFunctionRequest.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr const char16_t* kClass = u"MagPrompting01SheetUIManager";
using sheetfunction::Expect;
using sheetfunction::Parameter;

// The limit holds for the data and the result fields. Qt also cuts text set by the code, so a
// longer result shows only its first 1028 characters.
constexpr int kMaxTrackLength = 1028;

// The track requests carry their switches as the words true and false.
QString Flag(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Without a printer item the name is empty, and the request is still made with it.
QString ModelName(ITransversalServicesProvider* context) {
    IPrinterItemHelperManager* item = sheetui::PrinterItem(context);
    return item != nullptr ? item->GetModelFileName() : QString();
}

QString ModelPath(ITransversalServicesProvider* context) {
    IPrinterItemHelperManager* item = sheetui::PrinterItem(context);
    return item != nullptr ? item->GetModelPath() : QString();
}

// Sets present to tell a missing key from one with an empty value, as both return an empty string.
// The lists must run in parallel, which ParseAnswer ensures by appending to both together; of a
// repeated key the first value counts.
QString ValueOf(const QStringList& names, const QStringList& values, const QString& key, bool* present) {
    const int at = names.indexOf(key);
    *present = at >= 0;
    return at >= 0 ? values.at(at) : QString();
}

} // namespace

MagPrompting01SheetUIManager::MagPrompting01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                           QStringList* values)
    : DeviceActionSheetBase(context, kClass, sheetui::SheetUIParameters(names, values)) {
    const sheetui::SheetUIParameters parameters(names, values);
    hasDirectCommunication_ = parameters.Bool(sheetui::action::kHasDirectCommunication, true);
    // Storing starts at index 1 so that an index equals the number of its text; the code uses 1 to
    // 14 and leaves slot 0 alone.
    parameters.Texts(sheetui::text::kTextID, textID_ + 1, 14);
    // The members' own initial values are passed as the defaults for this and the following
    // widths.
    labelMinWidth_ = parameters.Int(sheetui::text::kLabelMinWidth, labelMinWidth_);
    lineEditMinWidth_ = parameters.Int(sheetui::control::kLineEditMinWidth, lineEditMinWidth_);
    button1MinWidth_ = parameters.Int(sheetui::control::kButton1MinWidth, button1MinWidth_);
    button2MinWidth_ = parameters.Int(sheetui::control::kButton2MinWidth, button2MinWidth_);
    button3MinWidth_ = parameters.Int(sheetui::control::kButton3MinWidth, button3MinWidth_);
    hasOptionChecking_ = parameters.Bool(sheetui::info::kHasOptionChecking);
    optionCheckingInfoKeyIDList_ = parameters.Text(sheetui::info::kOptionCheckingInfoKeyIDList);
}

MagPrompting01SheetUIManager::~MagPrompting01SheetUIManager() {
    LogDestructing();
    // The controls and layouts hang below the root widget once its layout is set, so they go with
    // it.
    delete rootWidget_;
}

bool MagPrompting01SheetUIManager::HasCompleteParameters() const {
    // The key list is needed only when option checking is on, whereas all 14 texts are required in
    // either case.
    bool complete = !hasOptionChecking_ || !optionCheckingInfoKeyIDList_.isEmpty();
    for (int i = 1; i <= 14; ++i) {
        complete = complete && !textID_[i].isEmpty();
    }
    return complete;
}

void MagPrompting01SheetUIManager::BuildWidgets() {
    using Slot = void (MagPrompting01SheetUIManager::*)(bool);
    // The toggled signal carries only the new state and not the track, so each box gets a slot of
    // its own; the order here must match the track index.
    const Slot trackSlots[] = {&MagPrompting01SheetUIManager::ManageCheckBoxT1Toggled,
                               &MagPrompting01SheetUIManager::ManageCheckBoxT2Toggled,
                               &MagPrompting01SheetUIManager::ManageCheckBoxT3Toggled};
    for (int n = 0; n < 3; ++n) {
        trackLabels_[n] = new QLabel();
        trackLabels_[n]->setMinimumHeight(16);
        trackLabels_[n]->setMinimumWidth(labelMinWidth_);
        trackLabels_[n]->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        if (!defaultTextColor_.isEmpty()) {
            trackLabels_[n]->setStyleSheet(QStringLiteral(" QLabel { color: ") + defaultTextColor_ +
                                           QStringLiteral("}"));
        }
        // The loop works on the addresses of the array slots, so both fields of a track are
        // created and stored with the same settings.
        for (QLineEdit** field : {&dataFields_[n], &resultFields_[n]}) {
            *field = new QLineEdit();
            (*field)->setMaximumHeight(20);
            (*field)->setMinimumWidth(lineEditMinWidth_);
            (*field)->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
            (*field)->setMaxLength(kMaxTrackLength);
        }
        // Result fields are filled by the code alone: they take no focus and no typing.
        resultFields_[n]->setFocusPolicy(Qt::NoFocus);
        resultFields_[n]->setReadOnly(true);
        trackBoxes_[n] = new QCheckBox();
        trackBoxes_[n]->setMaximumHeight(17);
        trackBoxes_[n]->setMaximumWidth(16);
        trackBoxes_[n]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(trackBoxes_[n], &QCheckBox::toggled, this, trackSlots[n]);
    }
    ejectButton_ = MakeButton(button1MinWidth_, &MagPrompting01SheetUIManager::Button1Clicked);
    writeButton_ = MakeButton(button2MinWidth_, &MagPrompting01SheetUIManager::Button2Clicked);
    readButton_ = MakeButton(button3MinWidth_, &MagPrompting01SheetUIManager::Button3Clicked);
    replyBox_ = new QCheckBox();
    replyBox_->setMaximumHeight(17);
    replyBox_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // The box is checked before its signal is connected, so the handler does not run while the
    // panel is being built.
    replyBox_->setChecked(true);
    if (!defaultTextColor_.isEmpty()) {
        replyBox_->setStyleSheet(QStringLiteral(" QCheckBox { color: ") + defaultTextColor_ + QStringLiteral("}"));
    }
    connect(replyBox_, &QCheckBox::toggled, this, &MagPrompting01SheetUIManager::ManageCheckBoxToggled);

    buttonRow_ = new QHBoxLayout();
    buttonRow_->setContentsMargins(0, 0, 0, 0);
    buttonRow_->setSpacing(0);
    // The equal stretches at both ends centre the buttons, which stay 8 pixels apart.
    buttonRow_->addStretch(1);
    buttonRow_->addWidget(ejectButton_);
    buttonRow_->addStretch(0);
    buttonRow_->addSpacing(8);
    buttonRow_->addStretch(0);
    buttonRow_->addWidget(writeButton_);
    buttonRow_->addStretch(0);
    buttonRow_->addSpacing(8);
    buttonRow_->addStretch(0);
    buttonRow_->addWidget(readButton_);
    buttonRow_->addStretch(1);

    layout_ = new QGridLayout();
    layout_->setSpacing(0);
    ApplySpacing(layout_);
    layout_->addWidget(replyBox_, 0, 0, 1, 5, Qt::AlignLeft | Qt::AlignVCenter);
    for (int n = 0; n < 3; ++n) {
        // Each track takes four rows: data in rows 2, 6 and 10, results in 4, 8 and 12. The odd
        // rows between them are gaps, and the buttons follow in row 14.
        const int row = 2 + 4 * n;
        layout_->addWidget(trackLabels_[n], row, 0);
        layout_->addWidget(trackBoxes_[n], row, 2);
        layout_->addWidget(dataFields_[n], row, 4);
        layout_->addWidget(resultFields_[n], row + 2, 4);
    }
    layout_->addLayout(buttonRow_, 14, 0, 1, 5);
    layout_->setColumnMinimumWidth(1, 3);
    layout_->setColumnMinimumWidth(3, 5);
    layout_->setRowMinimumHeight(1, 6);
    layout_->setRowMinimumHeight(13, 6);
    for (int row : {3, 5, 7, 9, 11}) {
        layout_->setRowMinimumHeight(row, 4);
    }
    layout_->setColumnStretch(2, 1);
    layout_->setColumnStretch(4, 1);
    rootWidget_->setLayout(layout_);
    replyBox_->setVisible(hasDirectCommunication_);
}

// Aligns each result by the direction of its present text, so it has to run again whenever the
// results change.
void MagPrompting01SheetUIManager::AlignResults() {
    for (QLineEdit* field : resultFields_) {
        field->setAlignment(Qt::AlignVCenter | (field->text().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    }
}

void MagPrompting01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (rootWidget_ == nullptr) {
        return;
    }
    for (int n = 0; n < 3; ++n) {
        // Texts 1 to 3 label the tracks, 4 to 6 the buttons and 7 the reply box. Texts 8 to 11 are
        // translated when a result is written, so a message already shown keeps its language until
        // the next action.
        trackLabels_[n]->setText(Tr(textID_[n + 1]));
        dataFields_[n]->setAlignment(Qt::AlignVCenter |
                                     (dataFields_[n]->text().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    }
    AlignResults();
    ejectButton_->setText(Tr(textID_[4]));
    writeButton_->setText(Tr(textID_[5]));
    readButton_->setText(Tr(textID_[6]));
    replyBox_->setText(Tr(textID_[7]));
    ApplySpacing(layout_);
    const bool rightToLeft = sheetui::IsRightToLeft(context_);
    for (QLabel* label : trackLabels_) {
        label->setAlignment(
            Qt::AlignVCenter |
            (rightToLeft ? (label->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight) : Qt::AlignLeft));
    }
}

// Works out each enabled state afresh from the shared conditions and the check boxes, without
// relying on the state before. With the panel usable, track 2 checked and the reply box unchecked,
// data field 2 is enabled while result field 2 and the read button are not.
void MagPrompting01SheetUIManager::ApplyEnabled() {
    const bool usable =
        active_ && sheetui::HasUserRight(context_, minUserRight_) && (!hasOptionChecking_ || optionsConfirmed_);
    for (int n = 0; n < 3; ++n) {
        trackLabels_[n]->setEnabled(usable);
        trackBoxes_[n]->setEnabled(usable);
        dataFields_[n]->setEnabled(usable && trackBoxes_[n]->isChecked());
        resultFields_[n]->setEnabled(usable && trackBoxes_[n]->isChecked() && replyBox_->isChecked());
    }
    ejectButton_->setEnabled(usable);
    writeButton_->setEnabled(usable);
    replyBox_->setEnabled(usable);
    readButton_->setEnabled(usable && replyBox_->isChecked());
}

void MagPrompting01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (rootWidget_ == nullptr) {
        return;
    }
    // While this is set, the toggle and button handlers return at once, so they start no action
    // during the option requests.
    refreshing_ = true;
    // The earlier confirmation is dropped first, so it cannot outlast a check that now fails.
    optionsConfirmed_ = false;
    if (hasOptionChecking_) {
        // CheckOption sends a request of its own for each key it is called with.
        optionsConfirmed_ =
            AllPresent(optionCheckingInfoKeyIDList_, [this](const QString& key) { return CheckOption(key); });
    }
    ApplyEnabled();
    refreshing_ = false;
}

// Uses the option result of the last refresh and sends no request; only OnRefreshSheet checks the
// options again.
void MagPrompting01SheetUIManager::MainUIStateChanged(bool) {
    if (rootWidget_ != nullptr) {
        ApplyEnabled();
    }
}

// Clears the results, as they belong to the mode just left. The user rights are not tested again,
// because ApplyEnabled leaves this box enabled only while the panel is usable.
void MagPrompting01SheetUIManager::ManageCheckBoxToggled(bool on) {
    if (refreshing_) {
        return;
    }
    for (int n = 0; n < 3; ++n) {
        resultFields_[n]->clear();
        resultFields_[n]->setEnabled(on && trackBoxes_[n]->isChecked());
    }
    readButton_->setEnabled(on);
}

// The result field needs both the track box and the reply box. Unchecking a track only disables
// its fields: their texts stay, and Button2Clicked still passes the data on, with a false write
// flag.
void MagPrompting01SheetUIManager::ManageCheckBoxT1Toggled(bool on) {
    if (refreshing_) {
        return;
    }
    dataFields_[0]->setEnabled(on);
    resultFields_[0]->setEnabled(on && replyBox_->isChecked());
}

void MagPrompting01SheetUIManager::ManageCheckBoxT2Toggled(bool on) {
    if (refreshing_) {
        return;
    }
    dataFields_[1]->setEnabled(on);
    resultFields_[1]->setEnabled(on && replyBox_->isChecked());
}

void MagPrompting01SheetUIManager::ManageCheckBoxT3Toggled(bool on) {
    if (refreshing_) {
        return;
    }
    dataFields_[2]->setEnabled(on);
    resultFields_[2]->setEnabled(on && replyBox_->isChecked());
}

// Runs the action to its end before returning, so callers may pass lambdas that capture their
// local variables by reference. A return inside the action still leads to HideWait.
void MagPrompting01SheetUIManager::WithWait(const std::function<void()>& action) {
    sheetui::ShowWait(context_, Tr(textID_[13]), Tr(textID_[14]));
    action();
    sheetui::HideWait(context_);
}

void MagPrompting01SheetUIManager::Button1Clicked() {
    if (refreshing_) {
        return;
    }
    WithWait([this] { EjectClear(); });
}

void MagPrompting01SheetUIManager::Button2Clicked() {
    if (refreshing_) {
        return;
    }
    // Boxes and texts are copied before the wait display appears, so the action works with what
    // was set at the click.
    bool checked[3];
    QString data[3];
    for (int n = 0; n < 3; ++n) {
        checked[n] = trackBoxes_[n]->isChecked();
        data[n] = dataFields_[n]->text();
        if (checked[n]) {
            // An old result is removed first so that it cannot be taken for the outcome of this
            // write.
            resultFields_[n]->clear();
        }
    }
    bool ok = false;
    QString results[3];
    // The choice is read once, so the way of writing and the later display of results agree.
    const bool replyPath = replyBox_->isChecked();
    WithWait([&] {
        ok = replyPath ? WriteTracks(checked[0], checked[1], checked[2], data[0], data[1], data[2], results)
                       : SendRawSpoolJob(checked[0], checked[1], checked[2], data[0], data[1], data[2]);
    });
    for (int n = 0; n < 3; ++n) {
        if (!checked[n]) {
            continue;
        }
        // On failure each checked track shows text 8. After a successful raw job the result fields
        // stay empty, since that way returns no text per track.
        if (!ok) {
            resultFields_[n]->setText(Tr(textID_[8]));
        } else if (replyPath) {
            resultFields_[n]->setText(results[n]);
        }
    }
    AlignResults();
}

void MagPrompting01SheetUIManager::Button3Clicked() {
    if (refreshing_) {
        return;
    }
    bool checked[3];
    for (int n = 0; n < 3; ++n) {
        checked[n] = trackBoxes_[n]->isChecked();
        if (checked[n]) {
            // The data field is emptied too, so after a read only the result field holds text for
            // the track.
            dataFields_[n]->clear();
            resultFields_[n]->clear();
        }
    }
    bool ok = false;
    QString results[3];
    WithWait([&] { ok = ReadTracks(checked[0], checked[1], checked[2], results); });
    for (int n = 0; n < 3; ++n) {
        if (checked[n]) {
            // ReadTracks fills the results only on success, so a failure shows text 8 instead.
            resultFields_[n]->setText(ok ? results[n] : Tr(textID_[8]));
        }
    }
    AlignResults();
}

// Succeeds only if the request does and its answer is empty; any text in the answer counts as a
// failure.
bool MagPrompting01SheetUIManager::EjectClear() {
    QString answer;
    return sheetfunction::Request(this, value_, 2101, {sheetui::PrinterNameParameter(context_)}, Expect::AnyText,
                                  &answer) &&
           answer.isEmpty();
}

// Sends the printer, model name and model path and, like EjectClear, takes only an empty answer as
// success. The raw way of writing depends on it.
bool MagPrompting01SheetUIManager::SyncMagneticSettings() {
    QString answer;
    return sheetfunction::Request(this, value_, 2052,
                                  {sheetui::PrinterNameParameter(context_),
                                   Parameter(QStringLiteral("modelName"), ModelName(context_)),
                                   Parameter(QStringLiteral("modelPath"), ModelPath(context_))},
                                  Expect::AnyText, &answer) &&
           answer.isEmpty();
}

// Splits the text into parts at kSep1 and each part at kSep2 into a name and a value. Parts
// without exactly two pieces are dropped, so the callers' count of entries also catches malformed
// ones. Writing the separators as ; and =, "T1=abc;T2=;x" gives T1 with abc and T2 with an empty
// value, while x is left out.
void MagPrompting01SheetUIManager::ParseAnswer(const QString& text, QStringList& names, QStringList& values) {
    names.clear();
    values.clear();
    for (const QString& part : text.split(QLatin1String(sheetfunction::kSep1), Qt::KeepEmptyParts)) {
        const QStringList pieces = part.split(QLatin1String(sheetfunction::kSep2), Qt::KeepEmptyParts);
        if (pieces.size() == 2) {
            names.append(pieces.at(0));
            values.append(pieces.at(1));
        }
    }
}

// Requests all three tracks at once, with a flag for each, and turns the answer into one display
// text per track. On false, results is unchanged.
bool MagPrompting01SheetUIManager::ReadTracks(bool read1, bool read2, bool read3, QString results[3]) {
    QString answer;
    if (!sheetfunction::Request(
            this, value_, 2104,
            {sheetui::PrinterNameParameter(context_), Parameter(QStringLiteral("isReadT1"), Flag(read1)),
             Parameter(QStringLiteral("isReadT2"), Flag(read2)), Parameter(QStringLiteral("isReadT3"), Flag(read3))},
            Expect::AnyText, &answer)) {
        return false;
    }
    QStringList names;
    QStringList values;
    ParseAnswer(answer, names, values);
    // Three entries are expected even when fewer tracks were asked for, one per track: T1, T2E and
    // T3 pass, but T1, T1E and T2 fail below because track 3 has none.
    if (names.size() != 3) {
        return false;
    }
    QString out[3];
    for (int n = 0; n < 3; ++n) {
        const QString track = QStringLiteral("T%1").arg(n + 1);
        bool hasError = false;
        bool hasData = false;
        const QString error = ValueOf(names, values, track + QLatin1Char('E'), &hasError);
        const QString data = ValueOf(names, values, track, &hasData);
        if (!hasError && !hasData) {
            return false;
        }
        // An error entry wins over data: T2E with the value 5 shows text 11 followed by " (5)".
        if (hasError) {
            out[n] = Tr(textID_[11]) + QStringLiteral(" (") + error + QLatin1Char(')');
        } else {
            // Data equal to kError is a failure mark and not track content, so the general failure
            // text replaces it.
            out[n] = data == QLatin1String(sheetfunction::kError) ? Tr(textID_[8]) : data;
        }
    }
    // Copying only after all tracks were understood keeps the caller from getting a partly filled
    // set.
    for (int n = 0; n < 3; ++n) {
        results[n] = out[n];
    }
    return true;
}

// Sends the data of all three tracks, unchecked ones too, with flags that tell which to write, and
// reads the answer much as ReadTracks does. On false, results is unchanged.
bool MagPrompting01SheetUIManager::WriteTracks(bool write1, bool write2, bool write3, const QString& data1,
                                               const QString& data2, const QString& data3, QString results[3]) {
    QString answer;
    if (!sheetfunction::Request(
            this, value_, 2105,
            {sheetui::PrinterNameParameter(context_), Parameter(QStringLiteral("isWriteT1"), Flag(write1)),
             Parameter(QStringLiteral("isWriteT2"), Flag(write2)), Parameter(QStringLiteral("isWriteT3"), Flag(write3)),
             Parameter(QStringLiteral("T1"), data1), Parameter(QStringLiteral("T2"), data2),
             Parameter(QStringLiteral("T3"), data3), Parameter(QStringLiteral("modelName"), ModelName(context_)),
             Parameter(QStringLiteral("modelPath"), ModelPath(context_))},
            Expect::AnyText, &answer)) {
        return false;
    }
    QStringList names;
    QStringList values;
    ParseAnswer(answer, names, values);
    if (names.size() != 3) {
        return false;
    }
    QString out[3];
    for (int n = 0; n < 3; ++n) {
        const QString track = QStringLiteral("T%1").arg(n + 1);
        bool hasError = false;
        bool hasDataError = false;
        bool hasData = false;
        const QString error = ValueOf(names, values, track + QLatin1Char('E'), &hasError);
        const QString dataError = ValueOf(names, values, track + QStringLiteral("E1"), &hasDataError);
        const QString data = ValueOf(names, values, track, &hasData);
        // The entries are tried in a fixed order: TnE gives text 10 with its value, TnE1 gives
        // text 9 with its value, and only then is Tn taken as data. A track with none of them
        // makes the whole answer invalid.
        if (hasError) {
            out[n] = Tr(textID_[10]) + QStringLiteral(" (") + error + QLatin1Char(')');
        } else if (hasDataError) {
            out[n] = Tr(textID_[9]) + QStringLiteral(" (") + dataError + QLatin1Char(')');
        } else if (hasData) {
            out[n] = data == QLatin1String(sheetfunction::kError) ? Tr(textID_[8]) : data;
        } else {
            return false;
        }
    }
    for (int n = 0; n < 3; ++n) {
        results[n] = out[n];
    }
    return true;
}

// Writes the checked tracks as a raw job, without results per track; true tells only that the
// settings request and the sending succeeded.
bool MagPrompting01SheetUIManager::SendRawSpoolJob(bool write1, bool write2, bool write3, const QString& data1,
                                                   const QString& data2, const QString& data3) {
    // The settings go first, and if that fails no job is sent.
    if (!SyncMagneticSettings()) {
        return false;
    }
    QString card = rawjob::Command(QStringLiteral("Ss"));
    const bool flags[] = {write1, write2, write3};
    const QString* data[] = {&data1, &data2, &data3};
    for (int n = 0; n < 3; ++n) {
        if (flags[n]) {
            // Track 2 with the data ABC adds an escape character, "Dm;2;ABC" and a carriage
            // return. The number is filled in before the data, so a "%1" within the data is not
            // taken for a place marker.
            card += QStringLiteral("\033Dm;%1;%2\r").arg(n + 1).arg(*data[n]);
        }
    }
    card += rawjob::Command(QStringLiteral("Se")) + rawjob::Command(QStringLiteral("Sce"));
    // Text 12 is handed over as an ID, unlike the texts that are translated here before they are
    // shown.
    return rawjob::SendRawSpoolJob(context_, rawjob::FramedCard(card), textID_[12]);
}

// True only if the printer's answer lists the key with exactly the value "1"; a failed request, a
// missing key or another value gives false.
bool MagPrompting01SheetUIManager::CheckOption(const QString& key) {
    QString answer;
    if (!sheetfunction::Request(this, value_, 2150, {sheetui::PrinterNameParameter(context_)}, Expect::Entries,
                                &answer)) {
        return false;
    }
    QStringList names;
    QStringList values;
    // The answer is Base64 around UTF-8 text, which must be decoded before ParseAnswer can find
    // the separators.
    ParseAnswer(QString::fromUtf8(QByteArray::fromBase64(answer.toLatin1())), names, values);
    const int at = names.indexOf(key);
    return at >= 0 && values.at(at) == QLatin1String("1");
}
