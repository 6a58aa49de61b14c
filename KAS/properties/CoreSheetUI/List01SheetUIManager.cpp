/*
 * Shows one item of printer information as rows of a list box under a title. Initialize goes on to
 * build the controls only when the parameters hold a title text, both information keys and
 * function 3002; translating and refreshing do nothing before that. Each refresh empties the list,
 * requests the value again and splits it into rows, so no rows are kept from one refresh to the
 * next.
 */
#include "List01SheetUIManager.h"

#include "SheetFunctionRequest.h"
#include "SheetUIControls.h"
#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

namespace {
constexpr const char16_t* kClass = u"List01SheetUIManager";
const QString kInformationFunction = QStringLiteral("3002");
} // namespace

List01SheetUIManager::List01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                           QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadLayoutParameters(parameters);
    textID1_ = parameters.NumberedText(sheetui::text::kTextID, 1);
    // The default "0" fails CheckParameters, so a sheet item without a function ID is refused.
    functionID_ = parameters.Text(sheetui::info::kFunctionID, QStringLiteral("0"));
    groupInfoKeyID_ = parameters.Text(sheetui::info::kGroupInfoKeyID);
    infoKeyID_ = parameters.Text(sheetui::info::kInfoKeyID);
    listHeight_ = parameters.Int(sheetui::layout::kListHeight, 16);
}

List01SheetUIManager::~List01SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

bool List01SheetUIManager::CheckParameters() const {
    return !textID1_.isEmpty() && functionID_ == kInformationFunction && !groupInfoKeyID_.isEmpty() &&
           !infoKeyID_.isEmpty();
}

bool List01SheetUIManager::Initialize() {
    return InitializeOnce([this] { return CheckParameters() && CreateUI(); });
}

bool List01SheetUIManager::CreateUI() {
    if (topWidget_ != nullptr) {
        return true;
    }
    topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
    // A minimum width of 200 with spacings of 10 and 10 leaves 180; spacings wider than the
    // minimum give 0 instead of a negative width.
    const int innerWidth = qMax(0, minWidth_ - leftSpacing_ - rightSpacing_);
    titleLabel_ = new QLabel();
    titleLabel_->setMinimumWidth(innerWidth);
    titleLabel_->setMaximumHeight(16);
    titleLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    titleLabel_->setStyleSheet(sheetui::ColorStyle("QLabel", defaultTextColor_));
    list_ = new QListWidget();
    list_->setMinimumWidth(innerWidth);
    list_->setFixedHeight(qMax(0, listHeight_));
    list_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    list_->setStyleSheet(QString());
    layout_ = new QGridLayout();
    ApplySpacing(layout_);
    layout_->setSpacing(0);
    layout_->addWidget(titleLabel_, 0, 0);
    layout_->addWidget(list_, 2, 0);
    // Row 1 holds no widget and serves as the gap between title and list.
    layout_->setRowMinimumHeight(1, 4);
    topWidget_->setLayout(layout_);
    return true;
}

void List01SheetUIManager::TranslateUI() {
    if (topWidget_ == nullptr) {
        return;
    }
    titleLabel_->setText(sheetui::Text(context_, textID1_) + QStringLiteral(" :"));
    const bool mirrored = sheetui::IsRightToLeft(context_);
    sheetui::SetMargins(layout_, mirrored, leftSpacing_, topSpacing_, rightSpacing_, bottomSpacing_);
    // The text must be set first, as its direction takes part in choosing the alignment.
    titleLabel_->setAlignment(sheetui::DirectionalAlignment(mirrored, titleLabel_->text()));
}

void List01SheetUIManager::RefreshUI() {
    if (topWidget_ == nullptr || functionID_ != kInformationFunction) {
        return;
    }
    // The list is emptied before the request, so a failed request leaves it empty instead of
    // showing rows of an earlier answer.
    list_->clear();
    QString found;
    if (!sheetui::GetInformationValue(this, value_, groupInfoKeyID_, infoKeyID_, &found)) {
        return;
    }
    for (const QString& row : sheetfunction::SplitList(found, true)) {
        list_->addItem(row);
    }
}
