/*
 * Edits the settings of a laminator: a mode, two check boxes, a card type and five coefficients,
 * shown as sliders with entry fields. The constructor copies the page's parameters, Initialize
 * checks them and builds the widgets, and a later refresh fills the widgets from the printer.
 * Requests go through protocol_, which calls SendRequest; the answer text reaches the class
 * through OnSetValue and lastReply_. The enabled state of button2_ doubles as the mark for changes
 * not yet written, so code that loads values has to disable it afterwards. Card type settings can
 * also be kept under a name in customDuvoTypes_, which is listed after the standard types.
 */
#include "Lamination01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "SheetUIUtilities.h"
#include "IAppConfigManager.h"
#include "IPrinterItemHelperManager.h"
#include "IPrinterUserRightHelperManager.h"
#include "ISettingsTranslationHelperManager.h"
#include "InputTextDialogUIManager.h"
#include "../Include/IWaitDialogHelperManager.h"
#include "SheetFunctionRequest.h"
#include "SheetUIMessageBoxes.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include "SheetUIControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <memory>

namespace {

constexpr const char16_t* kClass = u"Lamination01SheetUIManager";

// Setting names and value codes of the laminator profile editor.
const QString kLamSel = QStringLiteral("LamSel");
const QString kLamSelDefault = QStringLiteral("1");
const QString kLamSelList = QStringLiteral("1,2");
const QString kLamMode = QStringLiteral("LamMode");
const QString kLamModeDefault = QStringLiteral("R");
const QString kLamModeList = QStringLiteral("E,R,RF,V,VF,RV,VR");
// In this mode the card type controls and the slider rows are disabled, and no card type defaults
// are requested.
const QString kModeNone = QStringLiteral("E");
constexpr bool kNotificationDefault = true;
const QString kLamDuvo = QStringLiteral("LamDuvo");
const QString kLamDuvoDefault = QStringLiteral("PVC");
const QString kLamDuvoList = QStringLiteral("PVC,PC,PET,CUSTOM");
const QString kDuvoCustom = QStringLiteral("CUSTOM");
constexpr int kCoefficientMinimum = 0;
constexpr int kCoefficientMaximum = 20;
// In a Qt input mask "0" is an optional digit, so a field takes up to two digits and may also be
// left empty. The mask alone would let 21 to 99 through; SliderLineEditChanged checks the range.
const QString kCoefficientMask = QStringLiteral("00");
constexpr int kPositionDefault = 10;
constexpr bool kAlternateDefault = true;
const QString kListSeparator = QStringLiteral(",");

// Compares whole entries, with case: "V" is found in "E,R,RF,V" as its own entry, not as a part of
// "VF". Empty entries are kept, so an empty value matches a list such as "1,,2"; IsValid therefore
// tests for empty values first.
bool IsValueInList(const QString& value, const QString& list) {
    return list.split(QLatin1Char(','), Qt::KeepEmptyParts).contains(value);
}

} // namespace

// Only takes in parameters and defaults; no widget exists until Initialize. The function given to
// protocol_ captures this object and runs when a request is made, so it can use members that are
// set later in this constructor.
Lamination01SheetUIManager::Lamination01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                                       QStringList* values)
    : SheetUIManagerBase(context, kClass),
      protocol_([this](int function, const QVector<sheetfunction::Parameter>& parameters, QString* answer) {
          return SendRequest(function, parameters, answer);
      }) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadLayoutParameters(parameters);
    isMinResMode_ = parameters.Bool(sheetui::layout::kIsMinResMode);
    isFixedMinResManaged_ = parameters.Bool(sheetui::layout::kIsFixedMinResManaged);
    // Text numbers start at 1 and array positions at 0: text 26 is textIDs_[25]. Number 41 is held
    // in a member of its own, so the loop in IsValid, which insists on the ids in textIDs_, does
    // not ask for it.
    parameters.Texts(sheetui::text::kTextID, textIDs_, 40);
    refusedNameTextID_ = parameters.NumberedText(sheetui::text::kTextID, 41);
    imageID_ = parameters.Text(sheetui::image::kImageID, QStringLiteral("0"));
    dialogImageID1_ = parameters.NumberedText(sheetui::lamination01::kDialogImageID, 1, QStringLiteral("0"));
    dialogImageID2_ = parameters.NumberedText(sheetui::lamination01::kDialogImageID, 2, QStringLiteral("0"));
    dialogWidth_ = parameters.Int(sheetui::lamination01::kDialogWidth);
    dialogHeight_ = parameters.Int(sheetui::lamination01::kDialogHeight);
    dialogMinTextHeight_ = parameters.Int(sheetui::lamination01::kDialogMinTextHeight);
    dialogValidator_ = parameters.Text(sheetui::lamination01::kDialogValidator);
    parameters.Ints(sheetui::text::kTextWidth, textWidth_, 4);
    lineEditWidth_ = parameters.Int(sheetui::control::kLineEditWidth);
    parameters.Ints(sheetui::layout::kItemMinWidth, itemMinWidth_, 4);
    parameters.Ints(sheetui::text::kTextMinWidth, textMinWidth_, 3);
    buttonMinWidth_ = parameters.Int(sheetui::control::kButtonMinWidth);
    customDuvoTypeFilename_ = parameters.Text(sheetui::lamination01::kCustomDuvoTypeFilename);
    customDuvoTypes_ = LaminationProfileStore(customDuvoTypeFilename_);
    // Without the parameter the member's initial value stands. A text that is not a decimal number
    // turns into 0, because toULong returns 0 when it fails.
    if (parameters.Has(sheetui::setting::kMinUserRight)) {
        minUserRight_ = static_cast<uint32_t>(parameters.Text(sheetui::setting::kMinUserRight).toULong(nullptr, 10));
    }
    itemWidth1_ = parameters.NumberedInt(sheetui::layout::kItemWidth, 1);
    standAloneFuncMode_ = parameters.Bool(sheetui::action::kStandAloneFuncMode);

    // The fixed lists and defaults go through members because IsValid, BuildValueLists and
    // Button3Clicked work on the members and not on the constants.
    laminatorList_ = kLamSelList;
    laminatorDefault_ = kLamSelDefault;
    modeList_ = kLamModeList;
    modeDefault_ = kLamModeDefault;
    notificationDefault_ = kNotificationDefault;
    duvoTypeList_ = kLamDuvoList;
    duvoTypeDefault_ = kLamDuvoDefault;
    // The position in this array is the row number used throughout: 0 and 1 are speed and
    // temperature of the first side, 2 and 3 those of the second side, 4 is the position. All of
    // them start with the range 0 to 20.
    for (SliderModel& model : sliderModels_) {
        model = {kCoefficientMinimum, kCoefficientMaximum, kCoefficientMask};
    }
    positionDefault_ = kPositionDefault;
    alternateDefault_ = kAlternateDefault;

    if (context_ != nullptr) {
        translationHelper_ = sheetui::SettingsTranslation(context_);
        auto* item = sheetui::PrinterItem(context_);
        // A missing printer item counts the same as a device error: the sheet starts disabled, and
        // Permitted then refuses a refresh until OnChangeMainUIState enables it.
        uiEnabled_ = item != nullptr && !item->HasDeviceError();
    }
}

// Deletes the widget tree in the destructor's body, while the members and slots that the child
// widgets are connected to still exist. If Initialize failed, rootWidget_ is null and the delete
// does nothing.
Lamination01SheetUIManager::~Lamination01SheetUIManager() {
    LogDestructing();
    delete rootWidget_;
}

// Checks what the later code takes for granted: texts for the captions, a file name for the
// profiles, a validator for the name dialog, ranges that are not empty, and defaults that occur in
// their lists. For example, the position default 10 has to lie within 0 to 20, and the mode
// default "R" has to be an entry of the mode list.
bool Lamination01SheetUIManager::IsValid() const {
    for (const QString& id : textIDs_) {
        if (id.isEmpty()) {
            return false;
        }
    }
    if (customDuvoTypeFilename_.isEmpty() || dialogValidator_.isEmpty()) {
        return false;
    }
    for (const SliderModel& model : sliderModels_) {
        if (model.minimum >= model.maximum) {
            return false;
        }
    }
    // Row 4 is the position row, the one row that has a default of its own here; the other
    // coefficients come from the laminator, a card type or a stored profile.
    if (positionDefault_ < sliderModels_[4].minimum || positionDefault_ > sliderModels_[4].maximum) {
        return false;
    }
    const QString lists[][2] = {
        {laminatorList_, laminatorDefault_}, {modeList_, modeDefault_}, {duvoTypeList_, duvoTypeDefault_}};
    for (const auto& list : lists) {
        if (list[0].isEmpty() || list[1].isEmpty() || !IsValueInList(list[1], list[0])) {
            return false;
        }
    }
    return true;
}

// Validation comes first, so a bad page leaves no widgets behind and GetWidget has nothing to
// give. The printer is not contacted here: the value lists and stored profiles are made ready, and
// the combo boxes stay empty until RefreshFromPrinter.
bool Lamination01SheetUIManager::Initialize() {
    return InitializeOnce([this] {
        if (!IsValid()) {
            return false;
        }
        if (rootWidget_ == nullptr) {
            CreateUI();
        }
        BuildValueLists();
        LoadCustomDuvoTypes();
        return true;
    });
}

// Creates the widgets of one row, keeps them in rows_[row] and returns their grid without a
// parent. The widgets get their parent when the grid becomes part of a group box's layout. Even
// columns hold widgets and odd ones the gaps; column 1 stretches, which pushes the slider part
// away from the caption.
QGridLayout* Lamination01SheetUIManager::CreateSliderRow(int row) {
    const QString labelStyle = LabelStyle();
    SliderRow& r = rows_[row];
    // Object names count from 1 while rows count from 0: row 4 has "Slider5" and "LineEdit5".
    const QString n = QString::number(row + 1);
    r.rowLabel = new QLabel();
    r.rowLabel->setObjectName(QStringLiteral("RowLabel") + n);
    r.rowLabel->setFixedWidth(textWidth_[3]);
    r.rowLabel->setMinimumHeight(16);
    r.rowLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    r.minLabel = new QLabel();
    r.minLabel->setObjectName(QStringLiteral("MinLabel") + n);
    r.maxLabel = new QLabel();
    r.maxLabel->setObjectName(QStringLiteral("MaxLabel") + n);
    for (QLabel* label : {r.minLabel, r.maxLabel}) {
        label->setFixedWidth(textMinWidth_[2]);
        label->setMaximumHeight(16);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    for (QLabel* label : {r.rowLabel, r.minLabel, r.maxLabel}) {
        label->setStyleSheet(labelStyle);
    }
    r.slider = new QSlider(Qt::Horizontal);
    r.slider->setObjectName(QStringLiteral("Slider") + n);
    r.slider->setFixedWidth(itemWidth1_);
    r.slider->setMaximumHeight(20);
    r.slider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Qt's default page step is 10, half of the range 0 to 20; with 1 a click beside the handle
    // moves the value by a single unit.
    r.slider->setPageStep(1);
    r.slider->setStyleSheet(defaultTextColor_.isEmpty()
                                ? QString()
                                : QStringLiteral(" QSlider { color: ") + defaultTextColor_ + QStringLiteral("}"));
    r.lineEdit = new QLineEdit();
    r.lineEdit->setObjectName(QStringLiteral("LineEdit") + n);
    r.lineEdit->setFixedWidth(lineEditWidth_);
    r.lineEdit->setMaximumHeight(20);
    r.lineEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    r.lineEdit->setAlignment(Qt::AlignCenter);
    r.lineEdit->setInputMask(sliderModels_[row].inputMask);
    // valueChanged also fires when code moves the slider, so loading values marks the sheet as
    // changed. The row is captured by value, which lets one slot serve the five rows. Slider and
    // field cannot call each other endlessly: setText on the field does not emit editingFinished.
    connect(r.slider, &QSlider::valueChanged, this, [this, row](int value) { SliderValueChanged(row, value); });
    connect(r.lineEdit, &QLineEdit::editingFinished, this, [this, row] { SliderLineEditChanged(row); });

    auto* grid = new QGridLayout();
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(r.rowLabel, 0, 0);
    grid->addWidget(r.minLabel, 0, 2);
    grid->addWidget(r.slider, 0, 4);
    grid->addWidget(r.maxLabel, 0, 6);
    grid->addWidget(r.lineEdit, 0, 8);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(3, 5);
    grid->setColumnMinimumWidth(5, 5);
    grid->setColumnMinimumWidth(7, 3);
    return grid;
}

// The order matters. The group boxes and the title row place labels, combo boxes and buttons that
// must exist by then, SetMargins needs rootLayout_ and row5Layout_, and ConnectControls needs the
// finished controls.
void Lamination01SheetUIManager::CreateUI() {
    rootWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    CreateLabels();
    CreateCombosAndCheckBoxes();
    CreateButtons();
    CreateGroupBoxes();

    rootLayout_ = new QGridLayout();
    rootLayout_->setSpacing(0);
    rootLayout_->addWidget(titleLabel_, 0, 0);
    rootLayout_->addLayout(CreateTitleRow(), 0, 2);
    rootLayout_->addWidget(mainGroupBox_, 2, 0, 1, 3);
    rootLayout_->setColumnMinimumWidth(1, 17);
    rootLayout_->setRowMinimumHeight(1, 4);
    rootWidget_->setLayout(rootLayout_);
    SetMargins();
    ConnectControls();

    button3_->setVisible(false);
    // Visibility is set after the layouts have given these widgets a parent; showing a widget
    // without a parent would open it as a window. In stand-alone mode the hidden combo box is
    // still filled, and its current entry still names the laminator in each read and write.
    comboBox1_->setVisible(!standAloneFuncMode_);
    checkBox1_->setVisible(!standAloneFuncMode_);
}

// The style texts of the editor's labels, check boxes and group-box titles: the page's text colour, when it
// gives one (group-box titles are black without).
QString Lamination01SheetUIManager::LabelStyle() const {
    return defaultTextColor_.isEmpty() ? QString()
                                       : QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}");
}

QString Lamination01SheetUIManager::CheckStyle() const {
    return defaultTextColor_.isEmpty()
               ? QString()
               : QStringLiteral(" QCheckBox { color: ") + defaultTextColor_ + QStringLiteral("}");
}

QString Lamination01SheetUIManager::GroupStyle() const {
    return QStringLiteral(" QGroupBox::title {color: ") +
           (defaultTextColor_.isEmpty() ? QStringLiteral("black") : defaultTextColor_) + QStringLiteral("}");
}

QLabel* Lamination01SheetUIManager::MakeLabel(const char* name, bool isBold, int fixedWidth) const {
    auto* label = new QLabel();
    label->setObjectName(QLatin1String(name));
    if (isBold) {
        QFont bold;
        bold.setBold(true);
        label->setFont(bold);
    }
    label->setFixedWidth(fixedWidth);
    label->setMinimumHeight(16);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setStyleSheet(LabelStyle());
    return label;
}

// The captions have fixed widths from the page, while infoValueLabel_ may grow, since its text
// comes from the laminator's answer.
void Lamination01SheetUIManager::CreateLabels() {
    titleLabel_ = MakeLabel("TitleLabel", true, textWidth_[0]);
    modeLabel_ = MakeLabel("ModeLabel", true, textWidth_[0]);
    sectionLabel_ = MakeLabel("SectionLabel", true, textWidth_[1]);
    infoLabel_ = MakeLabel("InfoLabel", false, textWidth_[2]);
    duvoTypeLabel_ = MakeLabel("DuvoTypeLabel", false, textWidth_[2]);
    infoValueLabel_ = new QLabel();
    infoValueLabel_->setObjectName(QStringLiteral("InfoValueLabel"));
    infoValueLabel_->setMinimumWidth(textMinWidth_[1]);
    infoValueLabel_->setMinimumHeight(16);
    infoValueLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    infoValueLabel_->setStyleSheet(LabelStyle());
    helpLinkLabel_ = new QLabel();
    helpLinkLabel_->setObjectName(QStringLiteral("HelpLinkLabel"));
    helpLinkLabel_->setFixedHeight(16);
    helpLinkLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    QFont small;
    small.setPointSize(7);
    helpLinkLabel_->setFont(small);
    helpLinkLabel_->setAlignment(Qt::AlignCenter);
    // Qt opens the link by itself when it is clicked, so no slot is connected for it. The link
    // text is built in HelpLink.
    helpLinkLabel_->setOpenExternalLinks(true);
}

// The combo boxes are created without entries. comboBox1_ is filled in RefreshFromPrinter, the
// other two in ReadLaminatorSettings, and the visible texts of standard entries are set in
// OnTranslateUI.
void Lamination01SheetUIManager::CreateCombosAndCheckBoxes() {
    auto makeCombo = [](const char* name, int minWidth, QSizePolicy::Policy horizontal) {
        auto* combo = new QComboBox();
        combo->setObjectName(QLatin1String(name));
        combo->setMaximumHeight(22);
        combo->setMinimumWidth(minWidth);
        combo->setSizePolicy(horizontal, QSizePolicy::Fixed);
        return combo;
    };
    comboBox1_ = makeCombo("ComboBox1", itemMinWidth_[0], QSizePolicy::Expanding);
    comboBox2_ = makeCombo("ComboBox2", itemMinWidth_[0], QSizePolicy::Expanding);
    comboBox3_ = makeCombo("ComboBox3", itemMinWidth_[1], QSizePolicy::MinimumExpanding);

    auto makeCheck = [this](const char* name) {
        auto* box = new QCheckBox();
        box->setObjectName(QLatin1String(name));
        box->setMaximumHeight(17);
        box->setMinimumWidth(textMinWidth_[0]);
        box->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        box->setStyleSheet(CheckStyle());
        return box;
    };
    checkBox1_ = makeCheck("CheckBox1");
    checkBox2_ = makeCheck("CheckBox2");
}

void Lamination01SheetUIManager::CreateButtons() {
    auto makeButton = [](const char* name) {
        auto* button = new QPushButton();
        button->setObjectName(QLatin1String(name));
        // In a dialog an auto-default button can be pressed by the Enter key; turned off, Enter in
        // a coefficient field just ends the edit.
        button->setAutoDefault(false);
        return button;
    };
    button6_ = makeButton("Button6");
    button6_->setMinimumSize(24, 24);
    button6_->setMaximumSize(24, 24);
    button6_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button6_->setDefault(false);
    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
    // Without a resource manager the button stays without an icon; its tooltip and accessible name
    // are set in OnTranslateUI all the same.
    if (resources != nullptr) {
        button6_->setIcon(QIcon(resources->GetResource(IResourceManager::kImage, imageID_)));
    }
    button4_ = makeButton("Button4");
    button5_ = makeButton("Button5");
    for (QPushButton* button : {button4_, button5_}) {
        button->setMinimumSize(22, 22);
        button->setMaximumSize(22, 22);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setDefault(false);
    }
    button1_ = makeButton("Button1");
    button2_ = makeButton("Button2");
    button3_ = makeButton("Button3");
    for (QPushButton* button : {button1_, button2_, button3_}) {
        button->setMaximumHeight(23);
        button->setMinimumWidth(buttonMinWidth_);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
}

// The main group box, with the two sides' group boxes of two slider rows each inside it, and the position row.
void Lamination01SheetUIManager::CreateGroupBoxes() {
    mainGroupBox_ = new QGroupBox();
    mainGroupBox_->setObjectName(QStringLiteral("MainGroupBox"));
    mainGroupBox_->setFixedWidth(itemMinWidth_[3]);
    firstSideGroupBox_ = new QGroupBox();
    firstSideGroupBox_->setObjectName(QStringLiteral("FirstSideGroupBox"));
    secondSideGroupBox_ = new QGroupBox();
    secondSideGroupBox_->setObjectName(QStringLiteral("SecondSideGroupBox"));
    firstSideGroupBox_->setFixedWidth(itemMinWidth_[2]);
    secondSideGroupBox_->setFixedWidth(itemMinWidth_[2]);
    for (QGroupBox* box : {mainGroupBox_, firstSideGroupBox_, secondSideGroupBox_}) {
        box->setMinimumHeight(0);
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
        box->setStyleSheet(GroupStyle());
    }

    // The slider rows have to be created before the group boxes can take them. The first two go to
    // the first side, the next two to the second side, and the last one directly into the main
    // group box.
    QGridLayout* sliderRows[5];
    for (int row = 0; row < 5; ++row) {
        sliderRows[row] = CreateSliderRow(row);
    }
    // Kept because SetMargins adjusts the last column of this row whenever the language direction
    // may have changed.
    row5Layout_ = sliderRows[4];
    firstSideGroupBox_->setLayout(CreateSideGrid(sliderRows[0], sliderRows[1]));
    secondSideGroupBox_->setLayout(CreateSideGrid(sliderRows[2], sliderRows[3]));
    mainGroupBox_->setLayout(CreateMainGrid(sliderRows[4]));
}

// A side's group box: its speed and temperature rows.
QGridLayout* Lamination01SheetUIManager::CreateSideGrid(QGridLayout* speedRow, QGridLayout* temperatureRow) const {
    auto* grid = new QGridLayout();
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(speedRow, 1, 1);
    grid->addLayout(temperatureRow, 3, 1);
    grid->setColumnMinimumWidth(0, 5);
    grid->setColumnMinimumWidth(2, 5);
    grid->setRowMinimumHeight(0, 3);
    grid->setRowMinimumHeight(2, 3);
    grid->setRowMinimumHeight(4, 4);
    return grid;
}

// Needs comboBox1_ and button6_. The returned layout has no parent until CreateUI adds it to the
// root layout.
QHBoxLayout* Lamination01SheetUIManager::CreateTitleRow() const {
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(comboBox1_);
    titleRow->addSpacing(4);
    // The combo box is hidden in this mode and takes no room, so a stretch fills its place and
    // holds the button at the far end of the row.
    if (standAloneFuncMode_) {
        titleRow->addStretch();
    }
    titleRow->addWidget(button6_);
    return titleRow;
}

// The main group box's grid: mode, film-end warning, card-type section, the sides' group boxes, the position
// row and the buttons.
QGridLayout* Lamination01SheetUIManager::CreateMainGrid(QGridLayout* positionRow) const {
    auto* sectionRow = new QHBoxLayout();
    sectionRow->setSpacing(0);
    sectionRow->setContentsMargins(0, 0, 0, 0);
    sectionRow->addWidget(sectionLabel_);
    sectionRow->addStretch();
    sectionRow->addWidget(helpLinkLabel_);
    auto* duvoRow = new QHBoxLayout();
    duvoRow->setSpacing(0);
    duvoRow->setContentsMargins(0, 0, 0, 0);
    duvoRow->addWidget(comboBox3_);
    duvoRow->addSpacing(4);
    duvoRow->addWidget(button4_);
    duvoRow->addWidget(button5_);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->setSpacing(0);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch(1);
    buttonRow->addWidget(button2_);
    buttonRow->addStretch();
    buttonRow->addSpacing(8);
    buttonRow->addStretch();
    buttonRow->addWidget(button3_);
    buttonRow->addWidget(button1_);
    buttonRow->addStretch(1);

    // Even rows hold the controls and odd rows the gaps set below. Column 2 carries captions and
    // column 4 the controls, with column 3 as the gap between them; a new line of controls should
    // keep to this pattern or the gaps will fall in the wrong place.
    auto* main = new QGridLayout();
    main->setSpacing(0);
    main->setContentsMargins(10, 6, 10, 6);
    main->addWidget(modeLabel_, 0, 0, 1, 3);
    main->addWidget(comboBox2_, 0, 4);
    main->addWidget(checkBox1_, 2, 4);
    main->addLayout(sectionRow, 4, 0, 1, 5);
    main->addWidget(infoLabel_, 6, 2);
    main->addWidget(infoValueLabel_, 6, 4);
    main->addWidget(checkBox2_, 8, 4);
    main->addWidget(duvoTypeLabel_, 10, 2);
    main->addLayout(duvoRow, 10, 4);
    main->addWidget(firstSideGroupBox_, 12, 2, 1, 3);
    main->addWidget(secondSideGroupBox_, 14, 2, 1, 3);
    main->addLayout(positionRow, 16, 2, 1, 3);
    main->addLayout(buttonRow, 18, 0, 1, 5);
    main->setColumnMinimumWidth(3, 5);
    for (int row : {1, 3, 7}) {
        main->setRowMinimumHeight(row, 4);
    }
    for (int row : {5, 9}) {
        main->setRowMinimumHeight(row, 5);
    }
    for (int row : {11, 13, 15}) {
        main->setRowMinimumHeight(row, 6);
    }
    main->setRowMinimumHeight(17, 12);
    return main;
}

// QComboBox::activated reports a choice by the user and not setCurrentIndex, so code that selects
// an entry must call the matching slot itself when it wants the effects. QCheckBox::toggled is
// different: setChecked triggers it too, which enables button2_ during loading.
void Lamination01SheetUIManager::ConnectControls() {
    connect(comboBox1_, QOverload<int>::of(&QComboBox::activated), this,
            &Lamination01SheetUIManager::ManageComboBox1IndexChanged);
    connect(comboBox2_, QOverload<int>::of(&QComboBox::activated), this,
            &Lamination01SheetUIManager::ManageComboBox2IndexChanged);
    connect(comboBox3_, QOverload<int>::of(&QComboBox::activated), this,
            &Lamination01SheetUIManager::ManageComboBox3IndexChanged);
    connect(checkBox1_, &QCheckBox::toggled, this, &Lamination01SheetUIManager::ManageCheckBoxToggled);
    connect(checkBox2_, &QCheckBox::toggled, this, &Lamination01SheetUIManager::ManageCheckBoxToggled);
    sheetui::ConnectAction(button1_, &QPushButton::clicked, this, &Lamination01SheetUIManager::Button1Clicked);
    sheetui::ConnectAction(button2_, &QPushButton::clicked, this, &Lamination01SheetUIManager::Button2Clicked);
    sheetui::ConnectAction(button3_, &QPushButton::clicked, this, &Lamination01SheetUIManager::Button3Clicked);
    sheetui::ConnectAction(button4_, &QPushButton::clicked, this, &Lamination01SheetUIManager::Button4Clicked);
    sheetui::ConnectAction(button5_, &QPushButton::clicked, this, &Lamination01SheetUIManager::Button5Clicked);
    sheetui::ConnectAction(button6_, &QPushButton::clicked, this, &Lamination01SheetUIManager::Button6Clicked);
}

// Called when the widgets are built and again from OnTranslateUI, so a change of language
// direction is followed. Right to left, the left and right spacing change places: 10 and 4 become
// 4 and 10.
void Lamination01SheetUIManager::SetMargins() {
    const bool rightToLeft = sheetui::IsRightToLeft(context_);
    if (rightToLeft) {
        rootLayout_->setContentsMargins(rightSpacing_, topSpacing_, leftSpacing_, bottomSpacing_);
    } else {
        rootLayout_->setContentsMargins(leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    }
    // Column 9 lies behind the entry field in column 8; it is the space at the end of the position
    // row.
    row5Layout_->setColumnMinimumWidth(9, rightToLeft ? 6 : 4);
}

QWidget* Lamination01SheetUIManager::GetWidget() {
    return rootWidget_;
}

// Maps each position in a list to its code, and the combo boxes are filled in the same order, so a
// combo box index is also a key here. "1,2" gives 0 for "1" and 1 for "2"; in the mode list "R"
// has index 1. Empty entries are kept so that positions do not shift. QMap::key does the way back
// from code to index.
void Lamination01SheetUIManager::BuildValueLists() {
    auto build = [](const QString& list, QMap<int, QString>& values) {
        values.clear();
        const QStringList parts = list.split(kListSeparator, Qt::KeepEmptyParts);
        for (int i = 0; i < parts.size(); ++i) {
            values.insert(i, parts.at(i));
        }
    };
    build(laminatorList_, laminatorValues_);
    build(modeList_, modeValues_);
    build(duvoTypeList_, duvoTypeValues_);
}

// Asked again at each read instead of being remembered, so changed rights count at the next
// refresh. Without a context or a rights helper the answer is no.
bool Lamination01SheetUIManager::Permitted() {
    if (!uiEnabled_ || context_ == nullptr) {
        return false;
    }
    auto* rights = static_cast<IPrinterUserRightHelperManager*>(
        context_->GetHelper(QLatin1String(sheetui::helper::kPrinterUserRight)));
    return rights != nullptr && rights->HasUserRight(minUserRight_);
}

// Builds the link as rich text: text 6 is the address, in which a placeholder is replaced by a
// value looked up for the printer's driver type, and text 7 is what the user sees. Without a
// printer item the type is 0; without a configuration manager the replacement value stays empty.
QString Lamination01SheetUIManager::HelpLink() {
    auto* item = sheetui::PrinterItem(context_);
    IAppConfigManager* config = context_ != nullptr ? context_->GetAppConfigManager() : nullptr;
    QString value;
    if (config != nullptr) {
        const int driverType = item != nullptr ? item->GetDriverTypeID().toInt(nullptr, 10) : 0;
        value = sheetui::LookupValueForDriverType(
            driverType, config->GetAppDirPath() + config->GetConfigValue(QStringLiteral("DrvTypePath")),
            config->GetConfigValue(QStringLiteral("IDDefDrvType")));
    }
    const QString url = sheetui::ExpandDriverTypePlaceholder(sheetui::Text(context_, textIDs_[5]), value);
    return QStringLiteral("<p align=\"center\" style=\"margin-top:0px; margin-bottom:0px; margin-left:0px; "
                          "margin-right:0px; -qt-block-indent:0; text-indent:0px;\"><a href=\"") +
           url + QStringLiteral("\"><span style=\" font-size:8pt; text-decoration: underline; color:#0000ff;\">") +
           sheetui::Text(context_, textIDs_[6]) + QStringLiteral("</span></a></p>");
}

// Sets the texts and then the alignments. Besides a language change, ReadLaminatorSettings calls
// it at its end, because that method fills the combo boxes with empty entries that get their text
// here.
void Lamination01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (rootWidget_ == nullptr) {
        return;
    }
    // Takes the text number and not the array position: text(1) reads textIDs_[0].
    auto text = [this](int number) { return sheetui::Text(context_, textIDs_[number - 1]); };
    const QString colon = QStringLiteral(" :");
    titleLabel_->setText(standAloneFuncMode_ ? text(1) : text(1) + colon);
    modeLabel_->setText(text(2) + colon);
    checkBox1_->setText(text(3));
    checkBox1_->setToolTip(text(4));
    sectionLabel_->setText(text(5));
    helpLinkLabel_->setText(HelpLink());
    infoLabel_->setText(text(8) + colon);
    duvoTypeLabel_->setText(text(9) + colon);
    button4_->setText(QStringLiteral("+"));
    button4_->setToolTip(text(10));
    button4_->setAccessibleName(text(10)); // "+" and "-" say less than their tips
    button5_->setText(QStringLiteral("-"));
    button5_->setToolTip(text(11));
    button5_->setAccessibleName(text(11));
    firstSideGroupBox_->setTitle(QLatin1Char(' ') + text(12) + QLatin1Char(' '));
    secondSideGroupBox_->setTitle(QLatin1Char(' ') + text(17) + QLatin1Char(' '));
    // Both sides share their captions: rows 0 and 2 get the speed text, rows 1 and 3 the
    // temperature text.
    for (int row : {0, 2}) {
        rows_[row].rowLabel->setText(text(13) + colon);
        rows_[row + 1].rowLabel->setText(text(16) + colon);
    }
    for (int row = 0; row < 4; ++row) {
        rows_[row].minLabel->setText(text(14));
        rows_[row].maxLabel->setText(text(15));
    }
    rows_[4].rowLabel->setText(text(18) + colon);
    rows_[4].minLabel->setText(text(19));
    rows_[4].maxLabel->setText(text(20));
    button1_->setText(text(21));
    button2_->setText(text(22));
    button3_->setText(text(23));
    button6_->setToolTip(text(24));
    button6_->setAccessibleName(text(24)); // an icon alone
    checkBox2_->setText(text(39));
    checkBox2_->setToolTip(text(40));

    // A value without a translation id gives an empty entry instead of showing the code.
    auto translated = [this](const QString& setting, const QString& value) {
        const QString id =
            translationHelper_ != nullptr ? translationHelper_->GetTranslation(setting, value, 0) : QString();
        return id.isEmpty() ? QString() : sheetui::Text(context_, id);
    };
    // Both limits are needed: after a failed read the mode and card type boxes are empty, and this
    // method still runs.
    for (int i = 0; i < comboBox1_->count() && i < laminatorValues_.size(); ++i) {
        comboBox1_->setItemText(i, translated(kLamSel, laminatorValues_.value(i)));
    }
    for (int i = 0; i < comboBox2_->count() && i < modeValues_.size(); ++i) {
        comboBox2_->setItemText(i, translated(kLamMode, modeValues_.value(i)));
    }
    // Stops before the stored profiles. Their entries carry the name under which the profile is
    // looked up, so replacing that text would break ManageComboBox3IndexChanged and
    // Button5Clicked.
    for (int i = 0; i < comboBox3_->count() && i < StandardDuvoTypeCount(); ++i) {
        comboBox3_->setItemText(i, translated(kLamDuvo, duvoTypeValues_.value(i)));
    }

    // Comes after the texts are set, because right to left the alignment depends on the direction
    // of each label's own text.
    SetMargins();
    const bool rightToLeft = sheetui::IsRightToLeft(context_);
    // Left to right: captions and upper ends left, lower ends right. Right to left: from each label's text.
    auto captionAlign = [rightToLeft](QLabel* label, Qt::Alignment extra) {
        const bool left = !rightToLeft || label->text().isRightToLeft();
        label->setAlignment((left ? Qt::AlignLeft : Qt::AlignRight) | extra);
    };
    for (QLabel* label : {titleLabel_, modeLabel_, sectionLabel_, infoLabel_, duvoTypeLabel_}) {
        captionAlign(label, Qt::AlignVCenter);
    }
    // This text is the film label from the last read, so its alignment is right only because the
    // read ends with a call of this method.
    captionAlign(infoValueLabel_, Qt::AlignTop);
    for (SliderRow& row : rows_) {
        captionAlign(row.rowLabel, Qt::AlignVCenter);
        captionAlign(row.maxLabel, Qt::AlignVCenter);
        // The reverse of the caption rule: left to right, the lower end is aligned right and the
        // upper end left, so both stand close to the slider between them.
        const bool right = !rightToLeft || row.minLabel->text().isRightToLeft();
        row.minLabel->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
}

void Lamination01SheetUIManager::SetSliderRowEnabled(int row, bool enabled) {
    const SliderRow& r = rows_[row];
    for (QWidget* widget : std::initializer_list<QWidget*>{r.rowLabel, r.minLabel, r.slider, r.maxLabel, r.lineEdit}) {
        widget->setEnabled(enabled);
    }
}

// Runs for moves by the user and by code alike, but not when the slider is set to the value it
// already has. Code that must be certain of the field's content therefore writes the field as
// well.
void Lamination01SheetUIManager::SliderValueChanged(int row, int value) {
    button2_->setEnabled(true);
    rows_[row].lineEdit->setText(QString::number(value));
}

// Accepts a typed number or puts the slider's value back. With the slider at 10, typing 25
// restores 10, as 25 is above 20, while 7 moves the slider to 7. The test for an empty text is
// needed because toInt turns it into 0, which would be in range.
void Lamination01SheetUIManager::SliderLineEditChanged(int row) {
    const SliderRow& r = rows_[row];
    const QString text = r.lineEdit->text();
    const int number = text.toInt(nullptr, 10);
    if (text.isEmpty() || number < sliderModels_[row].minimum || number > sliderModels_[row].maximum) {
        r.lineEdit->setText(QString::number(r.slider->value()));
        return;
    }
    button2_->setEnabled(true);
    r.slider->setValue(number);
}

void Lamination01SheetUIManager::ManageCheckBoxToggled(bool) {
    button2_->setEnabled(true);
}

// The arguments are not looked at: whatever the notification, the sheet is read anew as a whole.
// The work is handed to shownRefresh_ together with the root widget, so this needs a built sheet.
void Lamination01SheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    if (rootWidget_ == nullptr) {
        return;
    }
    shownRefresh_.Run(rootWidget_, [this] { RefreshFromPrinter(); });
}

// Resets the laminator choice to its default and reads that laminator. While refreshInProgress_ is
// set, the slots of the six buttons return at once, so a click cannot start a second exchange in
// the middle of this one.
void Lamination01SheetUIManager::RefreshFromPrinter() {
    refreshInProgress_ = true;
    comboBox1_->clear();
    comboBox1_->setEnabled(true);
    for (int i = 0; i < laminatorValues_.size(); ++i) {
        // The entries are added empty to fix their number and order; ReadLaminatorSettings ends
        // with OnTranslateUI, which gives them their text.
        comboBox1_->addItem(QString());
    }
    const int index = laminatorValues_.key(laminatorDefault_, 0);
    comboBox1_->setCurrentIndex(index);
    currentLaminatorIndex_ = index;
    for (int row = 0; row < 5; ++row) {
        // Must come before the read, since a QSlider clamps the values it is given to its current
        // range.
        rows_[row].slider->setRange(sliderModels_[row].minimum, sliderModels_[row].maximum);
    }
    // Remembered so that OnChangeMainUIState can later enable the right controls without asking
    // the laminator again.
    laminatorReady_ = ReadLaminatorSettings(true) == lamination::kStatusReady;
    refreshInProgress_ = false;
}

// If there are changes not yet written, the user is asked before they are dropped. On refusal the
// box goes back to the laminator it showed before; setCurrentIndex does not emit activated, so
// this does not come back here.
void Lamination01SheetUIManager::ManageComboBox1IndexChanged(int index) {
    if (button2_->isEnabled() &&
        !sheetui::AskQuestion(sheetui::PrinterName(context_) + QStringLiteral(" - ") +
                                  sheetui::Text(context_, textIDs_[25]),
                              sheetui::Text(context_, textIDs_[24]), sheetui::Text(context_, textIDs_[31]),
                              sheetui::Text(context_, textIDs_[32]), isMinResMode_ && isFixedMinResManaged_)) {
        comboBox1_->setCurrentIndex(currentLaminatorIndex_);
        return;
    }
    // Has to follow each accepted choice, as it is the index to return to when the next question
    // is refused.
    currentLaminatorIndex_ = index;
    laminatorReady_ = ReadLaminatorSettings(true) == lamination::kStatusReady;
}

// Enables the controls that the mode uses. It is also called by code after a load, and it always
// enables button2_, so such callers set that button again afterwards. A mode that matches neither
// branch leaves the enabled states of the rows as they are.
void Lamination01SheetUIManager::ManageComboBox2IndexChanged(int index) {
    button2_->setEnabled(true);
    const QString mode = ModeValue(index);
    const bool custom = comboBox3_->currentIndex() >= StandardDuvoTypeCount();
    if (mode == kModeNone) {
        for (QWidget* widget : std::initializer_list<QWidget*>{infoLabel_, infoValueLabel_, duvoTypeLabel_, comboBox3_,
                                                               button4_, button5_}) {
            widget->setEnabled(false);
        }
        for (int row = 0; row < 5; ++row) {
            SetSliderRowEnabled(row, false);
        }
    } else if (mode == QLatin1String("R") || mode == QLatin1String("RF") || mode == QLatin1String("V") ||
               mode == QLatin1String("VF") || mode == QLatin1String("RV") || mode == QLatin1String("VR")) {
        for (QWidget* widget :
             std::initializer_list<QWidget*>{infoLabel_, infoValueLabel_, duvoTypeLabel_, comboBox3_, button4_}) {
            widget->setEnabled(true);
        }
        button5_->setEnabled(custom);
        const bool bothSides = mode == QLatin1String("RV") || mode == QLatin1String("VR");
        // One-sided modes use the first side's two rows and the position: "R" enables rows 0, 1
        // and 4, while "RV" enables all five.
        for (int row = 0; row < 5; ++row) {
            SetSliderRowEnabled(row, row == 0 || row == 1 || row == 4 || bothSides);
        }
    }
    // Defaults are requested for a standard card type only. For CUSTOM or a stored profile the
    // sliders hold values that were read, typed or saved, and a request would overwrite them.
    if (!custom && duvoTypeValues_.value(comboBox3_->currentIndex()) != kDuvoCustom && mode != kModeNone) {
        RequestDuvoTypeDefaults();
    }
}

// A stored profile brings its own mode, check boxes and coefficients; a standard type asks for its
// defaults. Entries from StandardDuvoTypeCount() on are stored profiles, which are the ones
// button5_ can remove.
void Lamination01SheetUIManager::ManageComboBox3IndexChanged(int index) {
    button2_->setEnabled(true);
    const bool custom = index >= StandardDuvoTypeCount();
    button5_->setEnabled(custom);
    if (custom) {
        const CustomDuvoType profile = customDuvoTypes_.Value(comboBox3_->currentText());
        // Finds the combo box index for the profile's mode code. If the code is not in the list,
        // the mode on screen stays.
        for (auto it = modeValues_.cbegin(); it != modeValues_.cend(); ++it) {
            if (it.value() == profile.mode) {
                comboBox2_->setCurrentIndex(it.key());
                break;
            }
        }
        checkBox1_->setChecked(profile.notification == QLatin1String(lamination::kNotificationOn));
        checkBox2_->setChecked(profile.alternate == QLatin1String(lamination::kAlternateOn));
        const QString* fields[5] = {&profile.firstSideSpeed, &profile.firstSideTemperature, &profile.secondSideSpeed,
                                    &profile.secondSideTemperature, &profile.position};
        for (int row = 0; row < 5; ++row) {
            rows_[row].slider->setValue(fields[row]->toInt(nullptr, 10));
            rows_[row].lineEdit->setText(*fields[row]);
        }
        // Selecting the mode by code emits no activated signal, so the rows are enabled for it
        // here. The current card type is a stored one, so this call requests no defaults over the
        // values just set.
        ManageComboBox2IndexChanged(comboBox2_->currentIndex());
        return;
    }
    if (duvoTypeValues_.value(index) != kDuvoCustom && ModeValue(comboBox2_->currentIndex()) != kModeNone) {
        RequestDuvoTypeDefaults();
    }
}

// The function that protocol_ uses for its requests. OnSetValue stores the incoming answer in
// lastReply_, which is handed to the request; it is cleared afterwards so that the next request
// cannot take an old answer for its own.
bool Lamination01SheetUIManager::SendRequest(int function, const QVector<sheetfunction::Parameter>& parameters,
                                             QString* answer) {
    const bool answered =
        sheetfunction::Request(this, lastReply_, function, parameters, sheetfunction::Expect::Entries, answer);
    lastReply_.clear();
    return answered;
}

// With atRefresh it needs the user's permission and rebuilds the mode and card type lists;
// without, it reads the values again into the lists already there. Returns the laminator's status,
// or -1 if nothing was asked because permission is missing. In both cases it decides which
// controls are usable and ends with the texts.
int Lamination01SheetUIManager::ReadLaminatorSettings(bool atRefresh) {
    const bool permitted = Permitted();
    int status = -1;
    bool ok = false;
    if (atRefresh && permitted) {
        comboBox2_->clear();
        for (int i = 0; i < modeValues_.size(); ++i) {
            comboBox2_->addItem(QString());
        }
        comboBox3_->clear();
        for (int i = 0; i < StandardDuvoTypeCount(); ++i) {
            comboBox3_->addItem(QString());
        }
        // Stored profiles go after the standard types; the test for an index of at least
        // StandardDuvoTypeCount() depends on this order.
        for (auto it = customDuvoTypes_.All().cbegin(); it != customDuvoTypes_.All().cend(); ++it) {
            comboBox3_->addItem(it.key());
        }
        comboBox3_->setCurrentIndex(duvoTypeValues_.key(duvoTypeDefault_, 0));
    }
    if (!atRefresh || permitted) {
        const lamination::LaminatorReading reading = protocol_.Read(
            sheetui::PrinterName(context_), laminatorValues_.value(comboBox1_->currentIndex()), standAloneFuncMode_);
        status = reading.status;
        ok = reading.ready;
        if (ok) {
            for (auto it = modeValues_.cbegin(); it != modeValues_.cend(); ++it) {
                if (it.value() == reading.mode) {
                    comboBox2_->setCurrentIndex(it.key());
                    break;
                }
            }
            checkBox1_->setChecked(reading.notification);
            checkBox2_->setChecked(reading.alternate);
            filmType_ = reading.filmType;
            infoValueLabel_->setText(reading.filmLabel);
            // The values read belong to no particular card type, so CUSTOM, the fourth entry at
            // index 3, is selected. This also keeps the call of ManageComboBox2IndexChanged below
            // from requesting defaults that would replace what was just read.
            comboBox3_->setCurrentIndex(duvoTypeValues_.key(kDuvoCustom, 0));
            for (int row = 0; row < 5; ++row) {
                // The field is written as well as the slider. After a failed read the slider
                // stands at 0 and the field is empty; reading "0" would not change the slider, so
                // no signal would fill the field.
                rows_[row].slider->setValue(reading.coefficients[row].toInt(nullptr, 10));
                rows_[row].lineEdit->setText(reading.coefficients[row]);
            }
        }
    }
    // A repeated read through button1_ takes this branch even if it fails: the earlier values stay
    // on screen and usable, and Button1Clicked reports the failure. At a refresh, permission and a
    // ready laminator are both needed.
    if (!atRefresh || (permitted && ok)) {
        button6_->setEnabled(false);
        comboBox2_->setEnabled(true);
        // This check box can be changed for the first laminator in the list only; for the other
        // one its value is shown but locked.
        checkBox1_->setEnabled(comboBox1_->currentIndex() == 0);
        checkBox2_->setEnabled(true);
        ManageComboBox2IndexChanged(comboBox2_->currentIndex());
        button1_->setEnabled(true);
        // Must stay after the call above. Setting sliders, check boxes and the mode has enabled
        // the button, although nothing on screen differs from the laminator.
        button2_->setEnabled(false);
        button3_->setEnabled(true);
    } else {
        // Offers the retry only where it can help: the user was allowed to read, but the laminator
        // did not give a ready answer. Without permission the button stays off.
        button6_->setEnabled(atRefresh && permitted && !ok);
        comboBox2_->clear();
        comboBox2_->setEnabled(false);
        comboBox3_->clear();
        comboBox3_->setEnabled(false);
        checkBox1_->setChecked(true);
        checkBox1_->setEnabled(false);
        checkBox2_->setChecked(true);
        checkBox2_->setEnabled(false);
        infoLabel_->setEnabled(false);
        duvoTypeLabel_->setEnabled(false);
        infoValueLabel_->clear();
        infoValueLabel_->setEnabled(false);
        button4_->setEnabled(false);
        button5_->setEnabled(false);
        for (int row = 0; row < 5; ++row) {
            rows_[row].rowLabel->setEnabled(false);
            rows_[row].minLabel->setEnabled(false);
            rows_[row].maxLabel->setEnabled(false);
            // Moving the slider to its minimum can write "0" into the field through
            // SliderValueChanged, so the field is cleared after it and not before. The same signal
            // may enable button2_, which is disabled again below.
            rows_[row].slider->setValue(rows_[row].slider->minimum());
            rows_[row].slider->setEnabled(false);
            rows_[row].lineEdit->clear();
            rows_[row].lineEdit->setEnabled(false);
        }
        button1_->setEnabled(false);
        button2_->setEnabled(false);
        button3_->setEnabled(false);
    }
    OnTranslateUI();
    return status;
}

// Takes the coefficients from the sliders, whose range keeps them within limits, and not from the
// fields. The five rows are sent in every mode, including rows that the mode has disabled.
int Lamination01SheetUIManager::WriteLaminatorSettings() {
    lamination::LaminatorSettings settings;
    settings.mode = ModeValue(comboBox2_->currentIndex());
    settings.notification = checkBox1_->isChecked();
    for (int row = 0; row < 5; ++row) {
        settings.coefficients[row] = rows_[row].slider->value();
    }
    settings.alternate = checkBox2_->isChecked();
    return protocol_.Write(sheetui::PrinterName(context_), laminatorValues_.value(comboBox1_->currentIndex()), settings,
                           standAloneFuncMode_);
}

// Asks for the coefficients that belong to the current mode, film type and card type. The film
// type is the one from the last successful read. If the request fails, the array is not read and
// the sliders keep their values; otherwise the fields follow through SliderValueChanged.
void Lamination01SheetUIManager::RequestDuvoTypeDefaults() {
    int coefficients[lamination::kCardTypeCoefficientCount];
    if (protocol_.CardTypeDefaults(ModeValue(comboBox2_->currentIndex()), filmType_,
                                   duvoTypeValues_.value(comboBox3_->currentIndex()), coefficients)) {
        for (int row = 0; row < lamination::kCardTypeCoefficientCount; ++row) {
            rows_[row].slider->setValue(coefficients[row]);
        }
    }
}

// Shows the wait dialog around a request and passes the operation's status on unchanged. Without
// the helper the operation still runs, just without a dialog. The dialog is hidden before
// returning, so a warning shown by the caller does not appear together with it.
int Lamination01SheetUIManager::RunFramed(const std::function<int()>& operation) {
    auto* wait =
        context_ != nullptr
            ? static_cast<IWaitDialogHelperManager*>(context_->GetHelper(QLatin1String(sheetui::helper::kWaitDialog)))
            : nullptr;
    if (wait != nullptr) {
        wait->ResetShowDelay();
        wait->SetTitle(sheetui::PrinterName(context_) + QStringLiteral(" - ") + sheetui::Text(context_, textIDs_[25]));
        wait->SetText(sheetui::Text(context_, textIDs_[29]));
        wait->Show();
    }
    const int status = operation();
    if (wait != nullptr) {
        wait->Hide();
    }
    return status;
}

void Lamination01SheetUIManager::ShowFailure(const QString& text) {
    sheetui::ShowWarningBox(sheetui::PrinterName(context_) + QStringLiteral(" - ") +
                                sheetui::Text(context_, textIDs_[25]),
                            text, sheetui::Text(context_, textIDs_[30]), isMinResMode_ && isFixedMinResManaged_);
}

// Discards edits by reading the laminator again, with the lists left as they are.
void Lamination01SheetUIManager::Button1Clicked() {
    if (refreshInProgress_) {
        return;
    }
    const int status = RunFramed([this] { return ReadLaminatorSettings(false); });
    laminatorReady_ = status == lamination::kStatusReady;
    if (laminatorReady_) {
        button2_->setEnabled(false);
        return;
    }
    // Chooses the message by status: 0 gives text 28, 1 gives 29, 3 gives 38 and anything else 27.
    // These are text numbers, hence the minus one below: status 3 ends up at textIDs_[37].
    const int text = status == 0 ? 28 : status == 1 ? 29 : status == 3 ? 38 : 27;
    ShowFailure(sheetui::Text(context_, textIDs_[text - 1]));
}

// The retry after a failed refresh. It reads as a refresh does, so the emptied lists are filled
// again; status -1, when permission is missing, falls under text 27.
void Lamination01SheetUIManager::Button6Clicked() {
    if (refreshInProgress_) {
        return;
    }
    const int status = RunFramed([this] { return ReadLaminatorSettings(true); });
    laminatorReady_ = status == lamination::kStatusReady;
    if (!laminatorReady_) {
        const int text = status == 0 ? 28 : status == 1 ? 29 : status == 3 ? 38 : 27;
        ShowFailure(sheetui::Text(context_, textIDs_[text - 1]));
    }
}

// Writes what is on screen. After a failure button2_ stays enabled, so the edits still count as
// not written and the user can try again.
void Lamination01SheetUIManager::Button2Clicked() {
    if (refreshInProgress_) {
        return;
    }
    const int status = RunFramed([this] { return WriteLaminatorSettings(); });
    if (status == lamination::kStatusReady) {
        button2_->setEnabled(false);
        return;
    }
    // These are array positions and not text numbers: 27 is text 28 and 26 is text 27, the same
    // messages that a failed read uses for these cases.
    ShowFailure(sheetui::Text(context_, textIDs_[status == 0 ? 27 : 26]));
}

// Puts defaults on screen without writing them; Button2Clicked does that. With mode "R" and card
// type "PVC" the final call also requests the coefficients of that type, which is why both must be
// selected before it. The position is set to 10 here.
void Lamination01SheetUIManager::Button3Clicked() {
    if (refreshInProgress_) {
        return;
    }
    comboBox2_->setCurrentIndex(modeValues_.key(modeDefault_, 0));
    checkBox1_->setChecked(notificationDefault_);
    checkBox2_->setChecked(alternateDefault_);
    comboBox3_->setCurrentIndex(duvoTypeValues_.key(duvoTypeDefault_, 0));
    rows_[4].slider->setValue(positionDefault_);
    rows_[4].lineEdit->setText(QString::number(positionDefault_));
    ManageComboBox2IndexChanged(comboBox2_->currentIndex());
}

// Loading is given two folders, taken from AppDataPath and AppRegPath, while SaveCustomDuvoTypes
// uses AppDataPath alone.
void Lamination01SheetUIManager::LoadCustomDuvoTypes() {
    IAppConfigManager* config = context_ != nullptr ? context_->GetAppConfigManager() : nullptr;
    customDuvoTypes_.Load(LaminationProfileStore::Folder(config, QStringLiteral("AppDataPath")),
                          LaminationProfileStore::Folder(config, QStringLiteral("AppRegPath")));
}

void Lamination01SheetUIManager::SaveCustomDuvoTypes() {
    IAppConfigManager* config = context_ != nullptr ? context_->GetAppConfigManager() : nullptr;
    customDuvoTypes_.Save(LaminationProfileStore::Folder(config, QStringLiteral("AppDataPath")));
}

// Stores the values on screen as a profile under a name the user enters. Nothing changes if the
// dialog is cancelled, the name is refused or replacing an existing profile is declined.
void Lamination01SheetUIManager::Button4Clicked() {
    if (refreshInProgress_) {
        return;
    }
    auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    const QString title =
        sheetui::PrinterName(context_) + QStringLiteral(" - ") + sheetui::Text(context_, textIDs_[25]);
    // The two lists belong together by position, thirteen entries each, so an added or moved key
    // needs the same change among the values. The title is passed as finished text, while prompt
    // and buttons are passed as text ids.
    const QStringList keys = {QLatin1String(sheetui::inputTextDialog::kBackgroundImageID),
                              QLatin1String(sheetui::inputTextDialog::kBackgroundImageIDRtL),
                              QLatin1String(sheetui::inputTextDialog::kTitle),
                              QLatin1String(sheetui::inputTextDialog::kPromptTextID),
                              QLatin1String(sheetui::inputTextDialog::kOkTextID),
                              QLatin1String(sheetui::inputTextDialog::kCancelTextID),
                              QLatin1String(sheetui::inputTextDialog::kTextColor),
                              QLatin1String(sheetui::inputTextDialog::kWidth),
                              QLatin1String(sheetui::inputTextDialog::kValidator),
                              QLatin1String(sheetui::inputTextDialog::kHeight),
                              QLatin1String(sheetui::inputTextDialog::kPromptMinHeight),
                              QLatin1String(sheetui::layout::kIsFixedMinResManaged),
                              QLatin1String(sheetui::layout::kIsMinResMode)};
    const QStringList values = {dialogImageID1_,
                                dialogImageID2_,
                                title,
                                textIDs_[35],
                                textIDs_[30],
                                textIDs_[36],
                                defaultTextColor_,
                                QString::number(dialogWidth_),
                                dialogValidator_,
                                QString::number(dialogHeight_),
                                QString::number(dialogMinTextHeight_),
                                flag(isFixedMinResManaged_),
                                flag(isMinResMode_)};
    std::unique_ptr<IInputTextDialogUIManager> dialog = CreateInputTextDialogUIManager(context_, keys, values);
    if (dialog == nullptr || !dialog->Initialize() || dialog->Show() != 1) {
        return;
    }
    const QString name = dialog->GetInputValue();
    if (!LaminationProfileStore::IsStorableName(name)) {
        // The line of such a profile would not read back: it is refused, not silently lost.
        sheetui::ShowWarningBox(title, sheetui::Text(context_, refusedNameTextID_),
                                sheetui::Text(context_, textIDs_[30]), isMinResMode_ && isFixedMinResManaged_);
        return;
    }
    // The key and not the raw input is used for the store and for the combo box entry, because the
    // profile is later looked up by the text of the selected entry.
    const QString key = LaminationProfileStore::KeyOf(name);
    if (customDuvoTypes_.Contains(key) &&
        !sheetui::AskQuestion(title, sheetui::Text(context_, textIDs_[34]), sheetui::Text(context_, textIDs_[31]),
                              sheetui::Text(context_, textIDs_[32]), isMinResMode_ && isFixedMinResManaged_)) {
        return;
    }
    CustomDuvoType profile;
    profile.mode = ModeValue(comboBox2_->currentIndex());
    profile.notification = lamination::NotificationCode(checkBox1_->isChecked());
    // The same order as the slider rows and as the fields in ManageComboBox3IndexChanged; if they
    // differed, a profile would come back with its values exchanged.
    QString* fields[5] = {&profile.firstSideSpeed, &profile.firstSideTemperature, &profile.secondSideSpeed,
                          &profile.secondSideTemperature, &profile.position};
    for (int row = 0; row < 5; ++row) {
        *fields[row] = QString::number(rows_[row].slider->value());
    }
    profile.alternate = lamination::AlternateCode(checkBox2_->isChecked());
    customDuvoTypes_.Put(key, profile);
    SaveCustomDuvoTypes();
    // A replaced profile already has an entry, which is used again; a new one goes to the end,
    // behind the standard types, where it counts as a stored profile.
    int index = comboBox3_->findText(key, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        comboBox3_->addItem(key);
        index = comboBox3_->count() - 1;
    }
    // This selection runs no slot, so the sliders keep the values just stored and button5_ has to
    // be enabled by hand.
    comboBox3_->setCurrentIndex(index);
    button5_->setEnabled(true);
}

void Lamination01SheetUIManager::Button5Clicked() {
    if (refreshInProgress_) {
        return;
    }
    if (!sheetui::AskQuestion(sheetui::PrinterName(context_) + QStringLiteral(" - ") +
                                  sheetui::Text(context_, textIDs_[25]),
                              sheetui::Text(context_, textIDs_[33]), sheetui::Text(context_, textIDs_[31]),
                              sheetui::Text(context_, textIDs_[32]), isMinResMode_ && isFixedMinResManaged_)) {
        return;
    }
    // Index and name are taken before the selection moves. CUSTOM stands before the stored
    // profiles, so selecting it first does not shift the index, and removing an entry that is no
    // longer current leaves the selection on CUSTOM. The sliders keep the removed profile's
    // values.
    const int index = comboBox3_->currentIndex();
    customDuvoTypes_.Remove(comboBox3_->currentText());
    SaveCustomDuvoTypes();
    comboBox3_->setCurrentIndex(duvoTypeValues_.key(kDuvoCustom, 0));
    comboBox3_->removeItem(index);
    button5_->setEnabled(false);
}

// Follows the main window's state; a device error or a missing printer item counts as disabled
// even if the state given is true. When enabled again, the controls return according to the last
// read, without a new one.
void Lamination01SheetUIManager::OnChangeMainUIState(bool state) {
    LogDebug(u"OnChangeMainUIState");
    auto* item = sheetui::PrinterItem(context_);
    if (!sheetui::TakeEnabledState(state && item != nullptr && !item->HasDeviceError(), uiEnabled_, button2_,
                                   applyWasEnabled_)) {
        return;
    }
    if (uiEnabled_) {
        comboBox1_->setEnabled(true);
        button6_->setEnabled(!laminatorReady_);
        comboBox2_->setEnabled(laminatorReady_);
        checkBox2_->setEnabled(laminatorReady_);
        checkBox1_->setEnabled(laminatorReady_ && comboBox1_->currentIndex() == 0);
        if (laminatorReady_) {
            ManageComboBox2IndexChanged(comboBox2_->currentIndex());
        }
        button1_->setEnabled(laminatorReady_);
        button3_->setEnabled(laminatorReady_);
        // Comes after ManageComboBox2IndexChanged, which enables this button regardless. The
        // remembered state is put back, so changes that were pending before the sheet was disabled
        // are still marked as such.
        button2_->setEnabled(applyWasEnabled_);
        return;
    }
    // Values and selections are kept while disabled, which lets the branch above restore the sheet
    // without reading the laminator.
    for (QWidget* widget : std::initializer_list<QWidget*>{comboBox1_, button6_, comboBox2_, checkBox1_, infoLabel_,
                                                           infoValueLabel_, checkBox2_, duvoTypeLabel_, comboBox3_,
                                                           button4_, button5_, button1_, button2_, button3_}) {
        widget->setEnabled(false);
    }
    for (int row = 0; row < 5; ++row) {
        SetSliderRowEnabled(row, false);
    }
}

// Holds the answer for SendRequest, which clears it after use; the value is not shown directly.
void Lamination01SheetUIManager::OnSetValue(QString value) {
    LogDebug(u"OnSetValue");
    lastReply_ = value;
}
