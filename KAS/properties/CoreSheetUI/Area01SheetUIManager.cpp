/*
 * Edits a property whose value is a list of areas, each made of four parts, through four input
 * fields, a list and three buttons. The constructor only reads parameters; Initialize checks them
 * and builds the widgets, TranslateUI fills in the texts and RefreshUI redraws everything from the
 * stored value and the UI state. The list widget is the working copy: a button changes its rows,
 * then SendList turns them back into the stored text and emits it. Rows and stored text use
 * different notations, so the functions that convert between them must change together.
 */
#include "Area01SheetUIManager.h"

#include "DeviceActionSupport.h"
#include "IPrinterItemHelperManager.h"
#include "SheetMessageBoxes.h"
#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {
constexpr const char16_t* kClass = u"Area01SheetUIManager";

// Builds the row shown in the list: 10, 20, 30 and 40 become "(10,20):(30,40)". BuildAreaValue
// takes this exact form apart again.
QString Entry(const QString& a, const QString& b, const QString& c, const QString& d) {
    return QLatin1Char('(') + a + QLatin1Char(',') + b + QStringLiteral("):(") + c + QLatin1Char(',') + d +
           QLatin1Char(')');
}

// Characters that the stored list and its entries use as separators: a part holding one would turn the list
// into one that the next read empties.
bool HoldsSeparator(const QString& text) {
    for (const QChar c : text) {
        // The 'x' parts the four values, ':' and ';' part the areas, and the comma and brackets
        // belong to the displayed row. The comparison is case-sensitive, as are the splits that
        // read the list.
        if (c == QLatin1Char('x') || c == QLatin1Char(':') || c == QLatin1Char(';') || c == QLatin1Char(',') ||
            c == QLatin1Char('(') || c == QLatin1Char(')')) {
            return true;
        }
    }
    return false;
}
} // namespace

Area01SheetUIManager::Area01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                           QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    isMinResMode_ = parameters.Bool(sheetui::layout::kIsMinResMode);
    isFixedMinResManaged_ = parameters.Bool(sheetui::layout::kIsFixedMinResManaged);
    ReadValueParameters(parameters);
    // By position: 0 and 1 are the row labels, 2 to 4 the buttons, and 5 to 7 the texts of the
    // warning box.
    parameters.Texts(sheetui::text::kTextID, textIDs_, 8);
    lineEditWidth_ = parameters.Int(sheetui::control::kLineEditWidth);
    lineEditInputMask_ = parameters.Text(sheetui::control::kLineEditInputMask);
    listHeight_ = parameters.Int(sheetui::layout::kListHeight);
    hasTextArea_ = parameters.Bool(sheetui::action::kHasTextArea);
    textAreaMinWidth_ = parameters.Int(sheetui::action::kTextAreaMinWidth);
    textAreaMinHeight_ = parameters.Int(sheetui::action::kTextAreaMinHeight);
    textAreaID_ = parameters.Text(sheetui::action::kTextAreaID);
}

// Widgets placed in the layout are children of the top widget and go with it. The text area has no
// parent when it was not placed, so it needs its own delete.
Area01SheetUIManager::~Area01SheetUIManager() {
    LogDestructing();
    if (!hasTextArea_) {
        delete textArea_; // never placed in the grid
    }
    delete topWidget_;
}

// A zero width or height, an empty mask or any empty text identifier refuses the whole control.
// The text area's identifier counts only when that area is in use.
bool Area01SheetUIManager::CheckParameters() const {
    for (const QString& id : textIDs_) {
        if (id.isEmpty()) {
            return false;
        }
    }
    return lineEditWidth_ != 0 && listHeight_ != 0 && !lineEditInputMask_.isEmpty() &&
           allowedValues_.startsWith(QLatin1String("TEXT")) && (!hasTextArea_ || !textAreaID_.isEmpty());
}

bool Area01SheetUIManager::Initialize() {
    // The check comes first, so refused parameters leave no widgets behind.
    return InitializeOnce([this] { return CheckParameters() && CreateUI(); });
}

bool Area01SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    const QString labelStyle = sheetui::ColorStyle("QLabel", defaultTextColor_);
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    CreateBindCheckBox();
    label1_ = MakeRowLabel();
    label2_ = MakeRowLabel();
    // The loop variable is a reference to the pointer; without it the new fields would be assigned
    // to a copy and the array would stay unset.
    for (QLineEdit*& field : fields_) {
        field = MakeField(lineEditWidth_, lineEditInputMask_);
    }
    list_ = new QListWidget();
    list_->setMaximumHeight(listHeight_);
    list_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setStyleSheet(QString());
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new QPushButton();
        buttons_[i]->setMinimumSize(i < 2 ? 100 : 150, 23);
        buttons_[i]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        buttons_[i]->setStyleSheet(QString());
    }
    // The first button adds an area, the second removes the selected one and the third empties the
    // list.
    connect(buttons_[0], &QPushButton::clicked, this, &Area01SheetUIManager::ManagePushButton1Clicked);
    connect(buttons_[1], &QPushButton::clicked, this, &Area01SheetUIManager::ManagePushButton2Clicked);
    connect(buttons_[2], &QPushButton::clicked, this, &Area01SheetUIManager::ManagePushButton3Clicked);
    // Created even when it is not wanted, so that TranslateUI and RefreshUI can use it without a
    // test.
    textArea_ = new QLabel();
    textArea_->setMinimumHeight(textAreaMinHeight_);
    textArea_->setMinimumWidth(textAreaMinWidth_);
    textArea_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    textArea_->setAlignment(Qt::AlignCenter);
    textArea_->setWordWrap(true);
    textArea_->setStyleSheet(labelStyle);
    buttonRow_ = new QHBoxLayout();
    buttonRow_->setContentsMargins(0, 0, 0, 0);
    buttonRow_->setSpacing(0);
    buttonRow_->addWidget(buttons_[0]);
    buttonRow_->addStretch(0);
    buttonRow_->addWidget(buttons_[1]);
    buttonRow_->addSpacing(4);
    buttonRow_->addWidget(buttons_[2]);
    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    // Gaps come from the empty odd rows and from columns 1 and 3, whose minimum sizes are set
    // below, so the grid's own spacing is zero.
    layout_->setSpacing(0);
    layout_->addWidget(bindCheckBox_, 0, 0, Qt::AlignVCenter);
    layout_->addWidget(label1_, 0, 2, Qt::AlignVCenter);
    layout_->addWidget(fields_[0], 0, 4, Qt::AlignVCenter);
    layout_->addWidget(fields_[1], 0, 5, Qt::AlignVCenter);
    layout_->addWidget(label2_, 2, 2, Qt::AlignVCenter);
    layout_->addWidget(fields_[2], 2, 4, Qt::AlignVCenter);
    layout_->addWidget(fields_[3], 2, 5, Qt::AlignVCenter);
    layout_->addWidget(list_, 4, 0, 1, 6, Qt::AlignVCenter);
    layout_->addLayout(buttonRow_, 6, 0, 1, 6, Qt::AlignVCenter);
    // Column 1 only separates the check box from the labels, so it takes no width when the box is
    // hidden.
    if (showBindState_) {
        layout_->setColumnMinimumWidth(1, 4);
    }
    layout_->setColumnMinimumWidth(3, 2);
    layout_->setRowMinimumHeight(1, 4);
    layout_->setRowMinimumHeight(3, 4);
    layout_->setRowMinimumHeight(5, 2);
    if (hasTextArea_) {
        layout_->setRowMinimumHeight(7, 8);
        layout_->addWidget(textArea_, 8, 0, 1, 6, Qt::AlignVCenter);
    }
    topWidget_->setLayout(layout_);
    // Visibility is set after the layout has given the widgets their parent. Showing a widget that
    // has no parent would open it as a window of its own.
    bindCheckBox_->setVisible(showBindState_);
    textArea_->setVisible(hasTextArea_);
    return true;
}

void Area01SheetUIManager::TranslateUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    bindCheckBox_->setToolTip(sheetui::Text(context_, bindTextID_));
    label1_->setText(sheetui::Text(context_, textIDs_[0]));
    label2_->setText(sheetui::Text(context_, textIDs_[1]));
    for (int i = 0; i < 3; ++i) {
        buttons_[i]->setText(sheetui::Text(context_, textIDs_[2 + i]));
    }
    textArea_->setText(sheetui::Text(context_, textAreaID_));
    const bool mirrored = sheetui::IsRightToLeft(context_);
    sheetui::SetMargins(layout_, mirrored, leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    // Both labels take their direction from the first label's text, which is why the texts are set
    // before the alignment.
    const Qt::Alignment labels = sheetui::DirectionalAlignment(mirrored, label1_->text());
    label1_->setAlignment(labels);
    label2_->setAlignment(labels);
    textArea_->setAlignment(sheetui::DirectionalAlignment(mirrored, textArea_->text()) | Qt::AlignTop);
}

// Accepts ';' or ':' between areas, trying ';' first. "10x20x30x40:50x60x70x80" holds no ';', so
// it is split at ':' and gives two rows. An empty value yields one empty part, which fails the
// check below and leaves the list empty.
void Area01SheetUIManager::FillAreaList() {
    list_->clear();
    QStringList parts = value_.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.size() == 1) {
        parts = value_.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    }
    for (const QString& part : parts) {
        const QStringList pieces = part.split(QLatin1Char('x'), Qt::KeepEmptyParts);
        // One malformed area empties the whole list instead of being skipped. The stored value
        // itself is not changed here.
        if (pieces.size() != 4 || pieces.at(3).contains(QLatin1Char('('))) {
            list_->clear();
            return;
        }
        list_->addItem(Entry(pieces.at(0), pieces.at(1), pieces.at(2), pieces.at(3)));
    }
}

// The reverse of Entry: "(10,20):(30,40)" is split at ':' and ',', loses its brackets and becomes
// "10x20x30x40". Areas are joined with ':', so a value that was read with ';' is written back with
// ':'. An empty list gives an empty text.
QString Area01SheetUIManager::BuildAreaValue() const {
    QStringList areas;
    for (int i = 0; i < list_->count(); ++i) {
        const QStringList halves = list_->item(i)->text().split(QLatin1Char(':'));
        const QStringList first = halves.value(0).split(QLatin1Char(','));
        const QStringList second = halves.value(1).split(QLatin1Char(','));
        areas << QString(first.value(0)).remove(QLatin1Char('(')) + QLatin1Char('x') +
                     QString(first.value(1)).remove(QLatin1Char(')')) + QLatin1Char('x') +
                     QString(second.value(0)).remove(QLatin1Char('(')) + QLatin1Char('x') +
                     QString(second.value(1)).remove(QLatin1Char(')'));
    }
    return areas.join(QLatin1Char(':'));
}

void Area01SheetUIManager::SendList() {
    // Stored before the signal goes out, so a receiver that leads back to RefreshUI finds the new
    // list.
    value_ = BuildAreaValue();
    emit SignalSetValue(value_);
}

void Area01SheetUIManager::ShowWarning() {
    auto* printer = sheetui::PrinterItem(context_);
    // Without a printer item the name is empty and the title starts with the dash.
    const QString name = printer != nullptr ? printer->GetPrinterName() : QString();
    sheetui::MessageBoxes().Warning(name + QStringLiteral(" - ") + sheetui::Text(context_, textIDs_[6]),
                                    sheetui::Text(context_, textIDs_[5]), sheetui::Text(context_, textIDs_[7]),
                                    isMinResMode_ && isFixedMinResManaged_);
}

// Appends the four fields as a new last row, with no check for duplicates. The fields keep their
// text, and the remove buttons are not enabled here; RefreshUI does both resets.
void Area01SheetUIManager::ManagePushButton1Clicked() {
    bool complete = true;
    for (QLineEdit* field : fields_) {
        // A separator in a field would make the stored list unreadable: refused like a missing number.
        complete = complete && !field->text().isEmpty() && !HoldsSeparator(field->text());
    }
    if (!complete) {
        ShowWarning();
        return;
    }
    if (updating_) {
        return;
    }
    list_->addItem(Entry(fields_[0]->text(), fields_[1]->text(), fields_[2]->text(), fields_[3]->text()));
    SendList();
}

void Area01SheetUIManager::ManagePushButton2Clicked() {
    if (updating_ || list_->currentItem() == nullptr) {
        return;
    }
    // takeItem hands the row over to the caller, so it must be deleted here. The test above makes
    // sure that a current row exists.
    delete list_->takeItem(list_->currentRow());
    SendList();
}

// Needs a selected row although it removes them all; RefreshUI selects the first row of a filled
// list. What is sent is an empty text.
void Area01SheetUIManager::ManagePushButton3Clicked() {
    if (updating_ || list_->currentItem() == nullptr) {
        return;
    }
    list_->clear();
    SendList();
}

void Area01SheetUIManager::RefreshUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    // While this is set the button slots return without touching the list or sending a value.
    updating_ = true;
    for (QLineEdit* field : fields_) {
        field->clear();
    }
    list_->clear();
    auto enableControls = [&](bool fields, bool add, bool remove) {
        for (QLineEdit* field : fields_) {
            field->setEnabled(fields);
        }
        list_->setEnabled(fields);
        buttons_[0]->setEnabled(add);
        buttons_[1]->setEnabled(remove);
        buttons_[2]->setEnabled(remove);
    };
    // States 1 to 3 show the value and only 2 allows editing; any other state blanks and disables
    // the control. An unbound property shows an empty list even in state 2, with fields and
    // buttons disabled.
    if (uiState_ >= 1 && uiState_ <= 3) {
        const bool editable = uiState_ == 2;
        label1_->setEnabled(editable);
        label2_->setEnabled(editable);
        textArea_->setEnabled(true);
        bindCheckBox_->setEnabled(editable);
        bindCheckBox_->setChecked(bindState_);
        if (bindState_) {
            FillAreaList();
            if (list_->count() > 0) {
                list_->setCurrentRow(0);
            }
            // Removal needs at least one row: in state 2 an empty list leaves adding enabled and
            // both remove buttons disabled.
            enableControls(editable, editable, editable && list_->count() > 0);
        } else {
            enableControls(false, false, false);
        }
    } else {
        label1_->setEnabled(false);
        label2_->setEnabled(false);
        bindCheckBox_->setChecked(false);
        bindCheckBox_->setEnabled(false);
        enableControls(false, false, false);
        textArea_->setEnabled(false);
    }
    updating_ = false;
}
