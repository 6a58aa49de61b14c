#pragma once
// "slider01": an integer setting over a range, edited with a horizontal slider between range labels or two
// pictures, and an optional field for typing the number. A drag sends one value, on release, while the field
// follows the handle; a key or a click on the groove sends at once; a typed text that is no number in range
// is replaced by the default, which is sent.
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;

class Slider01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    Slider01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Slider01SheetUIManager() override;
    Slider01SheetUIManager(const Slider01SheetUIManager&) = delete;
    Slider01SheetUIManager& operator=(const Slider01SheetUIManager&) = delete;

public:
    bool Initialize() override;

private slots:
    void ManageLineEditChange();
    void ManageSliderValueChanged(int value);
    void ManageSliderReleased();

private:
    // The range of the allowed values: false when they hold none.
    bool Range(int* minimum, int* maximum) const;
    bool InRange(int number) const;
    bool CheckParameters() const;
    bool CreateUI();
    // The steps of CreateUI, in its order.
    void CreateLabels();
    void CreateLineEdit();
    void CreateSlider();
    QGridLayout* CreateLayout();
    int BindWidth() const;
    QLabel* MakeTextLabel(int minimumWidth) const;
    QLabel* MakeBitmapLabel(const QString& imageID) const;
    void TranslateUI() override;
    void RefreshUI() override;
    void SendValue(const QString& value);

    bool item1HasFixedSize_ = false;
    int item1Width_ = 0;
    bool item2HasFixedSize_ = false;
    int item2Width_ = 0;
    bool hasTitle_ = false;
    QString titleTextID_;
    int titleMinWidth_ = 0;
    bool hasSlider_ = true;
    bool hasLineEdit_ = false;
    int lineEditMinWidth_ = 0;
    QString lineEditInputMask_;
    bool hasBitmap_ = false;
    QString bitmapID1_;
    QString bitmapID2_;
    int bitmapWidth_ = 0;
    int bitmapHeight_ = 0;
    bool hasBitmapDescription_ = false;
    QString bitmapDescriptionTextID1_;
    QString bitmapDescriptionTextID2_;
    int textLabelMinWidth_ = 0;
    int imageTextLabelMinWidth_ = 0;
    bool invertedValues_ = false;

    QGridLayout* layout_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QSlider* slider_ = nullptr;
    QLineEdit* lineEdit_ = nullptr;
    QLabel* rangeLabel1_ = nullptr;
    QLabel* rangeLabel2_ = nullptr;
    QLabel* bitmapLabel1_ = nullptr;
    QLabel* bitmapLabel2_ = nullptr;
    QLabel* descriptionLabel1_ = nullptr;
    QLabel* descriptionLabel2_ = nullptr;
};
