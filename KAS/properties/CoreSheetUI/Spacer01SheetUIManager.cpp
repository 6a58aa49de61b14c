/*
 * Turns the parameter lists into one label of fixed height: the constructor reads them, Initialize
 * has BuildLabelUI make the label, and the destructor deletes topWidget_.
 */
#include "Spacer01SheetUIManager.h"

#include "SheetUIParameterNames.h"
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
    showBindState_ = parameters.Bool(sheetui::setting::kShowBindState);
    spacerHeight_ = parameters.Int(sheetui::spacer01::kSpacerHeight);
}

Spacer01SheetUIManager::~Spacer01SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

bool Spacer01SheetUIManager::Initialize() {
    return InitializeOnce([this] {
        // A widget that is already there is kept, and the call still succeeds.
        if (topWidget_ == nullptr) {
            BuildLabelUI(
                "SpacerLabel", Qt::Alignment(),
                [this](QLabel* label) {
                    // The side spacings count as part of the band's width: a minWidth_ of 200 with
                    // 10 on each side leaves the label at least 180.
                    label->setMinimumWidth(minWidth_ - leftSpacing_ - rightSpacing_);
                    label->setFixedHeight(spacerHeight_);
                    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
                },
                layout_, label_);
        }
        return true;
    });
}
