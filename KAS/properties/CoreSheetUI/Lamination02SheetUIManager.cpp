/*
 * Shows the state of a laminator in a settings sheet and lets the user read it again, change the
 * unit of its measures and save its report as a text file. The constructor takes the layout and
 * text parameters, Initialize checks them and builds the widgets, and a sheet refresh then fills
 * the two selectors and queries the printer. Requests pass through Exchange, which shares
 * exchange_ with OnSetValue and decodes the answer; ReadPairs then splits the numbered answers
 * into values. The status and information answers begin with a state, and their other values are
 * displayed when that state is 2. informationValid_ remembers whether the last information reading
 * got that far, so that a later change of the main UI state enables the right controls.
 */
#include "Lamination02SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "IPrinterItemHelperManager.h"
#include "ISettingsTranslationHelperManager.h"
#include "SheetFunctionRequest.h"
#include "SheetUIMessageBoxes.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextCodec>
#include <QTextStream>

namespace {

constexpr const char16_t* kClass = u"Lamination02SheetUIManager";

// Request keys, setting names and values of the status panel.
const QString kPrinterName = QLatin1String(sheetui::request::kPrinterName);
const QString kLaminatorID = QStringLiteral("laminatorID");
const QString kUnit = QStringLiteral("unit");
const QString kStandAlone = QStringLiteral("standAlone");
const QString kStandAloneOn = QStringLiteral("1");
const QString kStandAloneOff = QStringLiteral("0");
const QString kSeparator = QStringLiteral(",");
const QString kLamSel = QStringLiteral("LamSel");
const QString kLamUnits = QStringLiteral("LamUnits");
// The function codes differ in what they answer: 5003 gives three numbered values, 5004 eight,
// 5005 three, and 5006 free text that is saved without being split.
constexpr int kRefreshStatus = 5003;
constexpr int kRefreshInfo = 5004;
constexpr int kUnitChange = 5005;
constexpr int kGetReport = 5006;
// The first value of the 5003 and 5004 answers is compared with this. Other states, and the -1
// used when no valid answer came, select a failure text in the button slots.
constexpr int kReady = 2;

} // namespace

// Copies the parameters into members and creates no widget, so an incomplete set can still be
// refused by Initialize.
Lamination02SheetUIManager::Lamination02SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                       QStringList* values)
    : SheetUIManagerBase(context, kClass) {
    // Without a context the translation helper stays null, which UpdateTexts handles by giving the
    // selector items empty texts.
    if (context_ != nullptr) {
        translationHelper_ = sheetui::SettingsTranslation(context_);
        auto* item = sheetui::PrinterItem(context_);
        uiEnabled_ = item != nullptr && !item->HasDeviceError();
    }
    const sheetui::SheetUIParameters parameters(names, values);
    ReadLayoutParameters(parameters);
    isMinResMode_ = parameters.Bool(sheetui::layout::kIsMinResMode);
    isFixedMinResManaged_ = parameters.Bool(sheetui::layout::kIsFixedMinResManaged);
    // The index fixes the use of a text: 0 title, 1 tip of both refresh buttons, 2 subtitle, 3 to
    // 11 row labels, 12 report button, 13 and 14 wait dialog, 15 to 17 and 19 failures, 18 a text
    // handed to each message box. Index 13 also ends the title of those boxes.
    parameters.Texts(sheetui::text::kTextID, textIDs_, 20);
    imageID1_ = parameters.NumberedText(sheetui::image::kImageID, 1, QStringLiteral("0"));
    imageID2_ = parameters.NumberedText(sheetui::image::kImageID, 2, QStringLiteral("0"));
    textWidth1_ = parameters.NumberedInt(sheetui::text::kTextWidth, 1);
    textWidth2_ = parameters.NumberedInt(sheetui::text::kTextWidth, 2);
    parameters.Ints(sheetui::text::kTextMinWidth, textMinWidth_, 4);
    image1Width_ = parameters.Int(sheetui::image::kImage1Width);
    image1Height_ = parameters.Int(sheetui::image::kImage1Height);
    image2Width_ = parameters.Int(sheetui::image::kImage2Width);
    image2Height_ = parameters.Int(sheetui::image::kImage2Height);
    buttonMinWidth_ = parameters.Int(sheetui::control::kButtonMinWidth);
    containerWidth_ = parameters.Int(sheetui::lamination02::kContainerWidth);
    containerHeight_ = parameters.Int(sheetui::lamination02::kContainerHeight);
    containerTopSpacing_ = parameters.Int(sheetui::lamination02::kContainerTopSpacing);
    containerBottomSpacing_ = parameters.Int(sheetui::lamination02::kContainerBottomSpacing);
    containerLeftSpacing_ = parameters.Int(sheetui::lamination02::kContainerLeftSpacing);
    containerRightSpacing_ = parameters.Int(sheetui::lamination02::kContainerRightSpacing);
    statusLeftSpacing_ = parameters.Int(sheetui::lamination02::kStatusLeftSpacing);
    isImage2Scaled_ = parameters.Bool(sheetui::image::kIsImage2Scaled);
    statusImageID_ = parameters.Text(sheetui::lamination02::kStatusImageID, QStringLiteral("0"));
    statusTextIDDefault_ = parameters.Text(sheetui::lamination02::kStatusTextID);
    standAloneFuncMode_ = parameters.Bool(sheetui::action::kStandAloneFuncMode);
    // The choices are fixed here and do not come from the parameters. FillValueMaps numbers them
    // by position, and these positions become the selector indexes.
    laminatorList_ = QStringLiteral("1") + kSeparator + QStringLiteral("2");
    laminatorDefault_ = QStringLiteral("1");
    unitList_ = QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}.join(
        kSeparator);
    unitDefault_ = QStringLiteral("1");
    // The displayed IDs are kept apart from the configured defaults, because RefreshStatus
    // overwrites them with those the printer sends and has to find the defaults again at the next
    // reading.
    statusPictureID_ = statusImageID_;
    statusTextID_ = statusTextIDDefault_;
}

// Deleting the panel is enough for the controls and layouts: once they are set into its layouts,
// Qt makes them its descendants and destroys them with it.
Lamination02SheetUIManager::~Lamination02SheetUIManager() {
    LogDestructing();
    delete panel_;
}

// Refuses the sheet when one of the text IDs, the default status picture or the default status
// text is empty, or when a default choice is missing from its list.
bool Lamination02SheetUIManager::CheckParameters() const {
    for (const QString& id : textIDs_) {
        if (id.isEmpty()) {
            return false;
        }
    }
    if (statusImageID_.isEmpty() || statusTextIDDefault_.isEmpty()) {
        return false;
    }
    // Compares whole entries, not substrings: with the list "1,2", the value "1" passes while "3"
    // or an empty value fails.
    auto allowed = [](const QString& list, const QString& value) {
        return !list.isEmpty() && !value.isEmpty() && list.split(kSeparator, Qt::KeepEmptyParts).contains(value);
    };
    return allowed(laminatorList_, laminatorDefault_) && allowed(unitList_, unitDefault_);
}

// Can be called again: after a success state_ is 1 and the call returns true at once. The
// parameters are checked before anything is built, so a refused set creates no panel, and the
// slots that touch the controls test panel_ for null.
bool Lamination02SheetUIManager::Initialize() {
    Log(sheetui::kLevelInfo, u"Initialize", u"Initialize");
    if (state_ == 1) {
        return true;
    }
    if (!CheckParameters()) {
        Log(sheetui::kLevelError, u"Initialize] [fail", u"Initialize");
        return false;
    }
    BuildUI();
    FillValueMaps();
    Log(sheetui::kLevelInfo, u"Initialize] [pass", u"Initialize");
    state_ = 1;
    return true;
}

// The header and container controls must exist before the layout functions run, since those add
// the member pointers to their grids. In the main grid the even rows hold content and rows 1, 3
// and 5 are gaps of 1, 14 and 6 pixels.
void Lamination02SheetUIManager::BuildUI() {
    if (panel_ != nullptr) {
        return;
    }
    panel_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    CreateHeader();
    CreateContainer();
    reportButton_ = new QPushButton();
    reportButton_->setObjectName(QStringLiteral("ReportButton"));
    reportButton_->setMaximumHeight(23);
    reportButton_->setMinimumWidth(buttonMinWidth_);
    reportButton_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    sheetui::ConnectAction(reportButton_, &QPushButton::clicked, this, &Lamination02SheetUIManager::Button3Clicked);

    const bool rightToLeft = sheetui::IsRightToLeft(context_);
    headerRow_ = CreateHeaderRow(rightToLeft);
    statusGrid_ = CreateStatusGrid();
    pictureRow_ = CreatePictureRow();
    dataGrid_ = CreateDataGrid();
    dataWidget_ = new QWidget();
    // Fixes the direction of the rows, so the labels stay to the left of their values even when
    // the rest of the sheet is mirrored.
    dataWidget_->setLayoutDirection(Qt::LeftToRight);
    dataWidget_->setLayout(dataGrid_);
    containerGrid_ = new QGridLayout();
    containerGrid_->setSpacing(0);
    containerGrid_->addLayout(pictureRow_, 0, 0);
    containerGrid_->addWidget(dataWidget_, 2, 0);
    containerGrid_->setRowMinimumHeight(1, 8);
    container_->setLayout(containerGrid_);
    mainGrid_ = new QGridLayout();
    mainGrid_->setSpacing(0);
    mainGrid_->addLayout(headerRow_, 0, 0);
    mainGrid_->addLayout(statusGrid_, 2, 0);
    mainGrid_->addWidget(container_, 4, 0);
    mainGrid_->addWidget(reportButton_, 6, 0);
    mainGrid_->setRowMinimumHeight(1, 1);
    mainGrid_->setRowMinimumHeight(3, 14);
    mainGrid_->setRowMinimumHeight(5, 6);
    panel_->setLayout(mainGrid_);
    // Contents margins are physical sides that Qt does not mirror, so left and right are swapped
    // by hand. With a left spacing of 12 and a right spacing of 4, a right-to-left sheet gets 4 on
    // the left and 12 on the right.
    if (rightToLeft) {
        mainGrid_->setContentsMargins(rightSpacing_, topSpacing_, leftSpacing_, bottomSpacing_);
        containerGrid_->setContentsMargins(containerRightSpacing_, containerTopSpacing_, containerLeftSpacing_,
                                           containerBottomSpacing_);
    } else {
        mainGrid_->setContentsMargins(leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
        containerGrid_->setContentsMargins(containerLeftSpacing_, containerTopSpacing_, containerRightSpacing_,
                                           containerBottomSpacing_);
    }
    // Stand-alone mode hides the choice of laminator, but the selector is still created and
    // filled: RefreshInformation goes on reading its current index for the request.
    rowLabels_[0]->setVisible(!standAloneFuncMode_);
    laminatorSelector_->setVisible(!standAloneFuncMode_);
}

// The style text of the panel's labels: the page's text colour, when it gives one.
QString Lamination02SheetUIManager::LabelStyle() const {
    return defaultTextColor_.isEmpty() ? QString()
                                       : QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}");
}

// Gives an empty path when there is no resource manager; a pixmap made from it is null and the
// control simply shows no picture.
QString Lamination02SheetUIManager::ImagePath(const QString& id) const {
    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
    return resources != nullptr ? resources->GetResource(IResourceManager::kImage, id) : QString();
}

QLabel* Lamination02SheetUIManager::MakeLabel(const QString& name, bool isBold) const {
    auto* label = new QLabel();
    label->setObjectName(name);
    label->setMinimumHeight(16);
    if (isBold) {
        QFont bold;
        bold.setBold(true);
        label->setFont(bold);
    }
    label->setStyleSheet(LabelStyle());
    return label;
}

QPushButton* Lamination02SheetUIManager::MakeRefreshButton(const char* name) const {
    auto* button = new QPushButton();
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(24, 24);
    button->setMaximumSize(24, 24);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // In a dialog, Qt makes push buttons auto-default, so the Enter key could press one. Both
    // settings are turned off to keep Enter from starting a request to the printer.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setIcon(QIcon(QPixmap(ImagePath(imageID1_))));
    return button;
}

QComboBox* Lamination02SheetUIManager::MakeSelector(const char* name) const {
    auto* combo = new QComboBox();
    combo->setObjectName(QLatin1String(name));
    combo->setMaximumHeight(22);
    combo->setMinimumWidth(textMinWidth_[2]);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

// Above the white panel: the title with the status's refresh button, the status picture and text.
void Lamination02SheetUIManager::CreateHeader() {
    title_ = MakeLabel(QStringLiteral("Title"), true);
    title_->setFixedWidth(textWidth1_);
    title_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    statusButton_ = MakeRefreshButton("RefreshStatusButton");
    sheetui::ConnectAction(statusButton_, &QPushButton::clicked, this, &Lamination02SheetUIManager::Button1Clicked);
    statusPicture_ = new QLabel();
    statusPicture_->setObjectName(QStringLiteral("StatusPicture"));
    statusPicture_->setMinimumSize(image1Width_, image1Height_);
    statusPicture_->setMaximumSize(image1Width_, image1Height_);
    statusPicture_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    statusPicture_->setAlignment(Qt::AlignCenter);
    statusText_ = MakeLabel(QStringLiteral("StatusText"), false);
    statusText_->setMinimumWidth(textMinWidth_[0]);
    statusText_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
}

// The white panel and what it holds: the laminator's picture, the subtitle with the information's refresh
// button, and the nine rows (the laminator and unit selectors, then seven values).
void Lamination02SheetUIManager::CreateContainer() {
    container_ = new QLabel();
    container_->setObjectName(QStringLiteral("ContainerLam"));
    container_->setFixedWidth(containerWidth_);
    container_->setMinimumHeight(containerHeight_);
    container_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The selector names the object, so the border and white background apply to the container and
    // not to the labels inside it, which are QLabels too. It has to match the object name set
    // above.
    container_->setStyleSheet(QStringLiteral(
        "QLabel#ContainerLam {background-color: white; border-width: 1px; border-color: black; border-style: solid; "
        "border-radius: 5; padding: 3px;}"));
    picture_ = new QLabel();
    picture_->setObjectName(QStringLiteral("Picture"));
    picture_->setMinimumSize(image2Width_, image2Height_);
    picture_->setMaximumSize(image2Width_, image2Height_);
    picture_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setScaledContents(isImage2Scaled_);
    picture_->setPixmap(QPixmap(ImagePath(imageID2_)));
    subtitle_ = MakeLabel(QStringLiteral("Subtitle"), true);
    subtitle_->setMinimumWidth(textMinWidth_[1]);
    subtitle_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    subtitle_->setAlignment(Qt::AlignCenter);
    informationButton_ = MakeRefreshButton("RefreshInformationButton");
    sheetui::ConnectAction(informationButton_, &QPushButton::clicked, this,
                           &Lamination02SheetUIManager::Button2Clicked);
    // Rows 0 and 1 get a selector, the other seven a value label. This split is repeated in
    // CreateDataGrid, so the two loops must change together.
    for (int i = 0; i < 9; ++i) {
        rowLabels_[i] = MakeLabel(QStringLiteral("RowLabel%1").arg(i + 1), false);
        rowLabels_[i]->setFixedWidth(textWidth2_);
        rowLabels_[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (i == 0) {
            laminatorSelector_ = MakeSelector("LaminatorSelector");
        } else if (i == 1) {
            unitSelector_ = MakeSelector("UnitSelector");
        } else {
            // A reference to the array slot, so that the assignment below stores the label in the
            // member. Row 2 fills valueLabels_[0], named ValueLabel1, and row 8 fills
            // valueLabels_[6], named ValueLabel7.
            QLabel*& value = valueLabels_[i - 2];
            value = MakeLabel(QStringLiteral("ValueLabel%1").arg(i - 1), false);
            value->setMinimumWidth(textMinWidth_[3]);
            value->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        }
    }
    // The activated signal is emitted when the user picks an item, not when code changes the
    // selection. Refresh can therefore clear and refill the selectors without sending a request
    // for each step.
    connect(laminatorSelector_, QOverload<int>::of(&QComboBox::activated), this,
            &Lamination02SheetUIManager::ManageComboBox1IndexChanged);
    connect(unitSelector_, QOverload<int>::of(&QComboBox::activated), this,
            &Lamination02SheetUIManager::ManageComboBox2IndexChanged);
}

QHBoxLayout* Lamination02SheetUIManager::CreateHeaderRow(bool rightToLeft) const {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(title_);
    row->addStretch();
    row->addWidget(statusButton_);
    // The trailing gap follows the container's spacing on the side where the button ends up: the
    // left one in a mirrored row, otherwise the right one. A right spacing of 10 gives a gap of
    // 14.
    row->addSpacing((rightToLeft ? containerLeftSpacing_ : containerRightSpacing_) + 4);
    return row;
}

QGridLayout* Lamination02SheetUIManager::CreateStatusGrid() const {
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(statusPicture_, 0, 1);
    grid->addWidget(statusText_, 0, 4);
    grid->setColumnMinimumWidth(0, statusLeftSpacing_);
    grid->setColumnMinimumWidth(3, 10);
    return grid;
}

QGridLayout* Lamination02SheetUIManager::CreatePictureRow() const {
    auto* row = new QGridLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(picture_, 0, 0);
    row->addWidget(subtitle_, 0, 2);
    row->addWidget(informationButton_, 0, 4);
    row->setColumnMinimumWidth(1, 5);
    row->setColumnMinimumWidth(3, 5);
    return row;
}

// Lays row i in grid row 2 * i, from 0 to 16, with labels in column 0, values in column 2 and a 10
// pixel gap between them. The odd rows are the vertical gaps.
QGridLayout* Lamination02SheetUIManager::CreateDataGrid() const {
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int i = 0; i < 9; ++i) {
        grid->addWidget(rowLabels_[i], 2 * i, 0, Qt::AlignVCenter);
        QWidget* value = i == 0   ? static_cast<QWidget*>(laminatorSelector_)
                         : i == 1 ? static_cast<QWidget*>(unitSelector_)
                                  : valueLabels_[i - 2];
        grid->addWidget(value, 2 * i, 2, Qt::AlignVCenter);
    }
    for (int row : {1, 5, 7, 9, 11, 13, 15}) {
        grid->setRowMinimumHeight(row, 4);
    }
    // Grid row 3 lies between the unit selector in row 2 and the first value in row 4; its double
    // gap sets the selectors apart from the values.
    grid->setRowMinimumHeight(3, 8);
    grid->setColumnMinimumWidth(1, 10);
    // The row after the last value absorbs spare height, so a taller container does not spread the
    // rows apart.
    grid->setRowStretch(17, 1);
    return grid;
}

// Maps a selector index to the value sent to the printer: the unit list "1,2,3,4" gives 0 to "1"
// and 3 to "4". The maps are cleared first, so a second call leaves no old entry.
void Lamination02SheetUIManager::FillValueMaps() {
    laminatorValues_.clear();
    unitValues_.clear();
    const QStringList laminators = laminatorList_.split(kSeparator, Qt::KeepEmptyParts);
    for (int i = 0; i < laminators.size(); ++i) {
        laminatorValues_.insert(i, laminators.at(i));
    }
    const QStringList units = unitList_.split(kSeparator, Qt::KeepEmptyParts);
    for (int i = 0; i < units.size(); ++i) {
        unitValues_.insert(i, units.at(i));
    }
}

QWidget* Lamination02SheetUIManager::GetWidget() {
    return panel_;
}

// Sets the texts again from the stored IDs, so a change of language keeps the status last read.
// RefreshStatus also relies on it to show a new picture and text.
void Lamination02SheetUIManager::UpdateTexts() {
    if (panel_ == nullptr) {
        return;
    }
    auto text = [this](const QString& id) { return sheetui::Text(context_, id); };
    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
    title_->setText(text(textIDs_[0]));
    // The two refresh buttons show an icon alone: the tip is also what a screen reader calls them.
    statusButton_->setToolTip(text(textIDs_[1]));
    statusButton_->setAccessibleName(text(textIDs_[1]));
    const QString statusImage =
        resources != nullptr ? resources->GetResource(IResourceManager::kImage, statusPictureID_) : QString();
    statusPicture_->setPixmap(QIcon(statusImage).pixmap(image1Width_, image1Height_));
    statusText_->setText(text(statusTextID_));
    subtitle_->setText(text(textIDs_[2]));
    informationButton_->setToolTip(text(textIDs_[1]));
    informationButton_->setAccessibleName(text(textIDs_[1]));
    for (int i = 0; i < 9; ++i) {
        rowLabels_[i]->setText(text(textIDs_[3 + i]) + QStringLiteral(" :"));
    }
    reportButton_->setText(text(textIDs_[12]));
    auto itemText = [this, &text](const QString& setting, const QString& value) {
        return translationHelper_ != nullptr ? text(translationHelper_->GetTranslation(setting, value, 0)) : QString();
    };
    // Renames existing items without adding any: before the first Refresh the selectors are empty
    // and the loop does nothing. The two limits keep the value map and the selector in step if
    // their sizes differ.
    for (int i = 0; i < laminatorValues_.size() && i < laminatorSelector_->count(); ++i) {
        laminatorSelector_->setItemText(i, itemText(kLamSel, laminatorValues_.value(i)));
    }
    for (int i = 0; i < unitValues_.size() && i < unitSelector_->count(); ++i) {
        unitSelector_->setItemText(i, itemText(kLamUnits, unitValues_.value(i)));
    }
    if (sheetui::IsRightToLeft(context_)) {
        mainGrid_->setContentsMargins(rightSpacing_, topSpacing_, leftSpacing_, bottomSpacing_);
        // QLabel mirrors a left or right alignment when its own text runs right to left. Asking
        // for left with such a text, and for right with a left-to-right one, puts both against the
        // right edge.
        title_->setAlignment(title_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
        statusText_->setAlignment((statusText_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight) |
                                  Qt::AlignVCenter);
    } else {
        mainGrid_->setContentsMargins(leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
        title_->setAlignment(Qt::AlignLeft);
        statusText_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (QLabel* label : rowLabels_) {
        label->setAlignment(Qt::AlignRight);
    }
    for (QLabel* label : valueLabels_) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// Sends one request and decodes its answer from Base64 holding UTF-8. With entries set the request
// expects separated entries, otherwise it accepts free text, as the report needs. On failure it
// returns false and leaves decoded empty.
bool Lamination02SheetUIManager::Exchange(int function, const QVector<QPair<QString, QString>>& pairs, bool entries,
                                          QString* decoded) {
    QVector<sheetfunction::Parameter> parameters;
    for (const auto& pair : pairs) {
        parameters.append({pair.first, pair.second});
    }
    QString answer;
    const bool answered =
        sheetfunction::Request(this, exchange_, function, parameters,
                               entries ? sheetfunction::Expect::Entries : sheetfunction::Expect::AnyText, &answer);
    // Empties the channel that OnSetValue fills, so this answer is not still there when the next
    // request starts.
    exchange_.clear();
    *decoded = answered ? QString::fromUtf8(QByteArray::fromBase64(answer.toLatin1())) : QString();
    return answered;
}

// Collects the values named "1" to count in numeric order, whatever their order in the answer:
// names 2, 1, 3 with b, a, c give a, b, c. Parts that do not split into exactly two pieces are
// ignored. On false, values may be partly filled and must not be used.
bool Lamination02SheetUIManager::ReadPairs(const QString& decoded, int count, QStringList* values) {
    QStringList names;
    QStringList found;
    for (const QString& part : decoded.split(QLatin1String(sheetfunction::kSep1), Qt::KeepEmptyParts)) {
        const QStringList pieces = part.split(QLatin1String(sheetfunction::kSep2), Qt::KeepEmptyParts);
        if (pieces.size() == 2) {
            names << pieces.at(0);
            found << pieces.at(1);
        }
    }
    // The exact count together with the lookup below also rules out duplicates: for a count of 3,
    // the names 1, 2, 2 pass here but fail when 3 is looked up.
    if (names.size() != count) {
        return false;
    }
    values->clear();
    for (int i = 1; i <= count; ++i) {
        const int index = names.indexOf(QString::number(i));
        if (index < 0) {
            return false;
        }
        values->append(found.at(index));
    }
    return true;
}

// Returns the printer's state, or -1 when the request failed or its answer did not hold the three
// expected values: state, picture ID and text ID. A state that is not a number converts to 0.
int Lamination02SheetUIManager::RefreshStatus() {
    int result = -1;
    // Going back to the defaults first means that a failed or not ready reading replaces the
    // earlier status instead of leaving it on display.
    statusPictureID_ = statusImageID_;
    statusTextID_ = statusTextIDDefault_;
    QString decoded;
    QStringList values;
    if (Exchange(kRefreshStatus, {{kPrinterName, sheetui::PrinterName(context_)}}, true, &decoded) &&
        ReadPairs(decoded, 3, &values)) {
        result = values.at(0).toInt(nullptr, 10);
        if (result == kReady) {
            statusPictureID_ = values.at(1);
            statusTextID_ = values.at(2);
        }
    }
    // Runs after failures too, to show the defaults. During Refresh it also names the selector
    // items, which were added with blank texts.
    UpdateTexts();
    return result;
}

// Reads the values of the selected laminator and returns the state, or -1 without a valid answer.
// Of the eight values, the first is the state, the next four go straight to the labels, and the
// last three are kept in measures_ for conversion to the chosen unit.
int Lamination02SheetUIManager::RefreshInformation() {
    int result = -1;
    QString decoded;
    QStringList values;
    if (Exchange(kRefreshInfo,
                 {{kPrinterName, sheetui::PrinterName(context_)},
                  {kLaminatorID, laminatorValues_.value(laminatorSelector_->currentIndex())},
                  {kStandAlone, standAloneFuncMode_ ? kStandAloneOn : kStandAloneOff}},
                 true, &decoded) &&
        ReadPairs(decoded, 8, &values)) {
        result = values.at(0).toInt(nullptr, 10);
        if (result == kReady) {
            for (int i = 0; i < 4; ++i) {
                valueLabels_[i]->setText(values.at(i + 1));
            }
            for (int i = 0; i < 3; ++i) {
                measures_[i] = values.at(i + 5);
            }
            // Sends a second request to fill the last three labels, so measures_ must be set
            // before it. Its result does not alter the state returned here.
            ManageComboBox2IndexChanged(unitSelector_->currentIndex());
        }
    }
    const bool ready = result == kReady;
    if (!ready) {
        for (QLabel* label : valueLabels_) {
            label->clear();
        }
    }
    // The unit conversion works on measures_, which keeps older values after a failed reading;
    // disabling the selector prevents the user from converting them.
    unitSelector_->setEnabled(ready);
    reportButton_->setEnabled(ready);
    return result;
}

// Converts the three measures to the selected unit through the printer request. It sends the
// values of the last information reading, not the displayed ones, so repeated changes of unit do
// not build one conversion on another.
bool Lamination02SheetUIManager::ChangeUnit() {
    // Cleared before the request, so a failure leaves the measures blank rather than showing
    // numbers of the former unit beside the new one.
    for (int i = 4; i < 7; ++i) {
        valueLabels_[i]->clear();
    }
    QString decoded;
    QStringList values;
    if (!Exchange(kUnitChange,
                  {{kUnit, unitValues_.value(unitSelector_->currentIndex())},
                   {QStringLiteral("1"), measures_[0]},
                   {QStringLiteral("2"), measures_[1]},
                   {QStringLiteral("3"), measures_[2]}},
                  true, &decoded) ||
        !ReadPairs(decoded, 3, &values)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        valueLabels_[4 + i]->setText(values.at(i));
    }
    return true;
}

// Fetches the report before opening the file: since opening truncates, a failed request leaves an
// existing file as it was. Returns false when the request or the opening fails.
bool Lamination02SheetUIManager::SaveReport(const QString& fileName) {
    QString report;
    if (!Exchange(kGetReport, {}, false, &report)) {
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        return false;
    }
    QTextStream out(&file);
    // The codec must be set before the text is written, otherwise the stream would use the
    // locale's encoding and could lose characters.
    out.setCodec("UTF-8");
    out.setAutoDetectUnicode(true);
    out.setGenerateByteOrderMark(false);
    out << report;
    out.flush();
    file.close();
    return true;
}

// Rebuilds the selectors with their default choices, then reads the status and the information.
// While busy_ is set, the three button slots return without doing anything.
void Lamination02SheetUIManager::Refresh() {
    busy_ = true;
    laminatorSelector_->clear();
    for (int i = 0; i < laminatorValues_.size(); ++i) {
        // Blank items suffice here, as UpdateTexts names them by index during RefreshStatus below.
        // They must be added before that call.
        laminatorSelector_->addItem(QString());
    }
    // Looks up the index of the default value, falling back to 0: the default "1" is found at
    // index 0. The selection must be made before RefreshInformation, which sends the laminator
    // chosen here.
    laminatorSelector_->setCurrentIndex(laminatorValues_.key(laminatorDefault_, 0));
    unitSelector_->clear();
    for (int i = 0; i < unitValues_.size(); ++i) {
        unitSelector_->addItem(QString());
    }
    unitSelector_->setCurrentIndex(unitValues_.key(unitDefault_, 0));
    const bool enabled = GetUIState() == 2;
    for (QWidget* widget : std::initializer_list<QWidget*>{statusButton_, informationButton_, reportButton_,
                                                           laminatorSelector_, unitSelector_}) {
        widget->setEnabled(enabled);
    }
    RefreshStatus();
    informationValid_ = RefreshInformation() == kReady;
    busy_ = false;
}

// The controls count as enabled when the main UI allows it and the printer item exists without a
// device error. An unchanged result returns early, and before the panel exists the state is just
// remembered.
void Lamination02SheetUIManager::ApplyMainUIState(bool enabled) {
    bool newState = false;
    if (enabled) {
        auto* item = sheetui::PrinterItem(context_);
        newState = item != nullptr && !item->HasDeviceError();
    }
    if (newState == uiEnabled_) {
        return;
    }
    uiEnabled_ = newState;
    if (panel_ == nullptr) {
        return;
    }
    const bool usable = GetUIState() == 2;
    statusButton_->setEnabled(usable);
    informationButton_->setEnabled(usable);
    laminatorSelector_->setEnabled(usable);
    // The report and the unit need a ready laminator as well, so they stay disabled after a failed
    // information reading even when the main UI comes back.
    reportButton_->setEnabled(usable && informationValid_);
    unitSelector_->setEnabled(usable && informationValid_);
}

void Lamination02SheetUIManager::BeginWait() {
    sheetui::ShowWait(context_, sheetui::Text(context_, textIDs_[13]), sheetui::Text(context_, textIDs_[14]));
}

void Lamination02SheetUIManager::EndWait() {
    sheetui::HideWait(context_);
}

void Lamination02SheetUIManager::ShowMessage(const QString& text) {
    sheetui::ShowWarningBox(sheetui::PrinterName(context_) + QStringLiteral(" - ") +
                                sheetui::Text(context_, textIDs_[13]),
                            text, sheetui::Text(context_, textIDs_[18]), isMinResMode_ && isFixedMinResManaged_);
}

void Lamination02SheetUIManager::Button1Clicked() {
    if (busy_) {
        return;
    }
    BeginWait();
    const int result = RefreshStatus();
    EndWait();
    // State 0 has its own text at index 16; the other failures, including -1 for no valid answer,
    // share index 15. The wait is ended before the box opens, so the two are not up together.
    if (result != kReady) {
        ShowMessage(sheetui::Text(context_, textIDs_[result == 0 ? 16 : 15]));
    }
}

void Lamination02SheetUIManager::Button2Clicked() {
    if (busy_) {
        return;
    }
    BeginWait();
    const int result = RefreshInformation();
    EndWait();
    informationValid_ = result == kReady;
    if (result != kReady) {
        // These numbers are one above the array index: state 0 uses textIDs_[16], state 1 uses 17,
        // state 3 uses 19, and the rest, -1 included, use 15. Index 18 is left out because
        // ShowMessage passes it to the box itself.
        const int text = result == 0 ? 17 : result == 1 ? 18 : result == 3 ? 20 : 16;
        ShowMessage(sheetui::Text(context_, textIDs_[text - 1]));
    }
}

void Lamination02SheetUIManager::Button3Clicked() {
    if (busy_) {
        return;
    }
    // The file name is asked before the wait begins, and an empty name, as when the user cancels,
    // ends the action without a message.
    const QString fileName = sheetui::AskSaveFileName(panel_, QStringLiteral("(*.txt)"));
    if (fileName.isEmpty()) {
        return;
    }
    BeginWait();
    const bool saved = SaveReport(fileName);
    EndWait();
    if (!saved) {
        ShowMessage(sheetui::Text(context_, textIDs_[15]));
    }
}

// Reads the newly chosen laminator without a wait dialog or message; a failure shows as blank
// values with the unit selector and report button disabled.
void Lamination02SheetUIManager::ManageComboBox1IndexChanged(int) {
    informationValid_ = RefreshInformation() == kReady;
}

// The index is not used, because ChangeUnit reads the selector itself. That is why
// RefreshInformation can call this slot directly.
void Lamination02SheetUIManager::ManageComboBox2IndexChanged(int) {
    ChangeUnit();
}

void Lamination02SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    UpdateTexts();
}

void Lamination02SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (panel_ != nullptr) {
        // ShownRefresh holds the work back until the panel is on display, so a sheet that is not
        // shown does not query the printer.
        shownRefresh_.Run(panel_, [this] { Refresh(); });
    }
}

void Lamination02SheetUIManager::OnChangeMainUIState(bool state) {
    LogDebug(u"OnChangeMainUIState");
    ApplyMainUIState(state);
}

// Receives the answer from outside and keeps it in exchange_, the same member that Exchange hands
// to the request and clears afterwards.
void Lamination02SheetUIManager::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    exchange_ = value;
}
