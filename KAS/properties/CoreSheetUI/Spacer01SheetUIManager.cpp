#include "Spacer01SheetUIManager.h"

#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace {
constexpr const char16_t* kClass = u"Spacer01SheetUIManager";
}

Spacer01SheetUIManager::Spacer01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                               QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadLayoutParameters(parameters);
    showBindState_ = parameters.Bool("showBindState");
    spacerHeight_ = parameters.Int("spacerHeight");
}

Spacer01SheetUIManager::~Spacer01SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

bool Spacer01SheetUIManager::Initialize() {
    return InitializeOnce([this] {
        if (topWidget_ == nullptr) {
            topWidget_ = sheetui::MakeTopWidget(minWidth_, hasFixedSize_);
            layout_ = new QGridLayout();
            layout_->setSpacing(0);
            ApplySpacing(layout_);
            label_ = new QLabel();
            label_->setStyleSheet(QString());
            label_->setObjectName(QStringLiteral("SpacerLabel"));
            label_->setMinimumWidth(minWidth_ - leftSpacing_ - rightSpacing_);
            label_->setFixedHeight(spacerHeight_);
            label_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
            layout_->addWidget(label_, 0, 0);
            topWidget_->setLayout(layout_);
            label_->setVisible(true);
        }
        return true;
    });
}
