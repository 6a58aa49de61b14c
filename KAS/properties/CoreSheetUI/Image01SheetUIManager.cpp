/*
 * Shows one picture from the host's image resources in a label of fixed size. Initialize refuses
 * incomplete parameters, then has the base's BuildLabelUI make the widgets and shape the label
 * through a callback. Translating just sets the spacing again; the picture stays the one loaded at
 * the start.
 */
#include "Image01SheetUIManager.h"

#include "SheetUIParameterNames.h"
#include "SheetUIParameters.h"
#include "SheetUIControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace {
constexpr const char16_t* kClass = u"Image01SheetUIManager";
}

Image01SheetUIManager::Image01SheetUIManager(ITransversalServicesProvider* context, QStringList* names,
                                             QStringList* values)
    : EditorSheetUIBase(context, kClass) {
    const sheetui::SheetUIParameters parameters(names, values);
    ReadLayoutParameters(parameters);
    showBindState_ = parameters.Bool(sheetui::setting::kShowBindState);
    imageID_ = parameters.Text(sheetui::image::kImageID, imageID_);
    isScaled_ = parameters.Bool(sheetui::image01::kIsScaled);
    imageHeight_ = parameters.Int(sheetui::image::kImageHeight);
    imageWidth_ = parameters.Int(sheetui::image::kImageWidth);
    isCentered_ = parameters.Bool(sheetui::image01::kIsCentered);
}

Image01SheetUIManager::~Image01SheetUIManager() {
    LogDestructing();
    delete topWidget_;
}

bool Image01SheetUIManager::Initialize() {
    return InitializeOnce([this] {
        // An ID of "0" is the member's initial value and means that no picture was named.
        if (!(imageID_ != QLatin1String("0") && imageHeight_ != 0 && imageWidth_ != 0)) {
            return false;
        }
        if (topWidget_ == nullptr) {
            BuildLabelUI(
                "ImageLabel", isCentered_ ? Qt::AlignCenter : Qt::AlignLeft,
                [this](QLabel* label) {
                    label->setFixedSize(imageWidth_, imageHeight_);
                    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                    IResourceManager* resources = context_ != nullptr ? context_->GetResourceManager() : nullptr;
                    // Without a resource manager the path is empty and the pixmap null: the label
                    // stays blank but keeps its size.
                    label->setPixmap(QPixmap(
                        resources != nullptr ? resources->GetResource(IResourceManager::kImage, imageID_) : QString()));
                    // When set, the picture is stretched to the label without keeping its
                    // proportions: one of 100 x 50 fills a label of 200 x 200.
                    label->setScaledContents(isScaled_);
                },
                layout_, label_);
        }
        return true;
    });
}

void Image01SheetUIManager::OnTranslateUI() {
    LogDebug(u"OnTranslateUI");
    if (layout_ != nullptr) {
        ApplySpacing(layout_);
    }
}
