/*
 * Declares a sheet that adds a picture and its measures to the shared base and overrides just the
 * building and translating steps.
 */
#pragma once
// "image01": one picture of the host's image resources; shows nothing of what the sheet sends.
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QGridLayout;
class QLabel;

class Image01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    Image01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Image01SheetUIManager() override;
    Image01SheetUIManager(const Image01SheetUIManager&) = delete;
    Image01SheetUIManager& operator=(const Image01SheetUIManager&) = delete;

public slots:
    void OnTranslateUI() override;

public:
    bool Initialize() override;

private:
    // Both pointers are set by BuildLabelUI; the objects belong to topWidget_ and are not deleted
    // separately.
    QGridLayout* layout_ = nullptr;
    QLabel* label_ = nullptr;
    QString imageID_ = QStringLiteral("0");
    bool isScaled_ = false;
    // Both measures are in pixels, and a 0 in either makes Initialize fail.
    int imageHeight_ = 0;
    int imageWidth_ = 0;
    bool isCentered_ = false;
};
