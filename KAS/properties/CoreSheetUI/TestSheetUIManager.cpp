/*
 * Builds a fixed-height row with a single label and fills it with a translated text. The
 * constructor only reads the text colour; Initialize creates the widgets, and OnTranslateUI
 * supplies the words and their alignment, so the label stays blank until the first translation
 * after Initialize.
 */
#include "TestSheetUIManager.h"

#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr const char16_t* kClass = u"TestSheetUIManager";
const QString kPlaceholderTextID = QStringLiteral("4916");
} // namespace

TestSheetUIManager::TestSheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    defaultTextColor_ = sheetui::SheetUIParameters(names, values).Text(sheetui::layout::kDefaultTextColor);
}

TestSheetUIManager::~TestSheetUIManager() {
    LogDestructing();
    // The layout and label_ are Qt children of the top widget and go with it. Without a successful
    // Initialize the pointer may still be null, which delete accepts.
    delete topWidget_;
}

bool TestSheetUIManager::Initialize() {
    return InitializeOnce([this] {
        topWidget_ = new QWidget();
        topWidget_->setMinimumSize(404, 30);
        topWidget_->setMaximumHeight(30);
        topWidget_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        topWidget_->setStyleSheet(QString());
        auto* layout = new QVBoxLayout();
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        topWidget_->setLayout(layout);
        label_ = new QLabel();
        label_->setMinimumSize(364, 16);
        label_->setMaximumHeight(16);
        label_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // A colour such as red gives " QLabel { color: red}"; without one the label keeps the
        // inherited colour.
        label_->setStyleSheet(defaultTextColor_.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" QLabel { color: ") + defaultTextColor_ + QStringLiteral("}"));
        layout->addWidget(label_);
        // The label is at most 16 of the 30 pixels high, so the stretch takes the other 14 and
        // keeps it at the top.
        layout->addStretch(0);
        return true;
    });
}

void TestSheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    // A translation may arrive before Initialize has made the label.
    if (label_ == nullptr) {
        return;
    }
    label_->setText(sheetui::Text(context_, kPlaceholderTextID));
    // QLabel mirrors its alignment by the direction of its own text. In a right-to-left language,
    // right-to-left text set to AlignLeft therefore ends at the right edge, and only left-to-right
    // text needs AlignRight to get there.
    const bool alignLeft = !sheetui::IsRightToLeft(context_) || label_->text().isRightToLeft();
    label_->setAlignment((alignLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
}

void TestSheetUIManager::OnRefreshSheet(bool, QString, int, QStringList) {
    LogDebug(u"OnRefreshSheet");
    updating_ = true;
    updating_ = false;
}
