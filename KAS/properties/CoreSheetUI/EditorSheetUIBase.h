#pragma once
// What the sheets that show or edit one value share: the value, allowed and default values, the UI, main UI
// and bind states they are given, the guard that keeps their own updates from being sent back, the top
// widget and the bind check box whose toggles are sent as bind changes.
#include "SheetUIManagerBase.h"

#include <QString>
#include <Qt>

#include <functional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace sheetui {

class SheetUIParameters;

class EditorSheetUIBase : public SheetUIManagerBase {
public:
    ~EditorSheetUIBase() override;

    // The debug line, then TranslateUI and RefreshUI.
    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    // Each stores what it is given, shown at the next refresh.
    void OnChangeUIState(int state) override;
    void OnSetValue(QString value) override;
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;
    void OnSetBindState(bool state) override;
    QWidget* GetWidget() override;

protected:
    using SheetUIManagerBase::SheetUIManagerBase;

    // The top widget's parameters, "showBindState", "AllowedValues", "DefaultValue" and "bindTextID".
    void ReadValueParameters(const SheetUIParameters& parameters);
    // The bind check box, its toggles kept and sent.
    void CreateBindCheckBox();

    // A label of a field row: 16 high at the most, in the text colour.
    QLabel* MakeRowLabel() const;
    // A centred one-line field of fixed width, 20 high at the most, with the input mask.
    QLineEdit* MakeField(int width, const QString& inputMask) const;

    // The top widget holding one label (objectName, no style of its own) in a grid whose margins are the
    // spacing; configure shapes the label before it is placed with alignment and shown.
    void BuildLabelUI(const char* objectName, Qt::Alignment alignment, const std::function<void(QLabel*)>& configure,
                      QGridLayout*& layout, QLabel*& label);

    virtual void TranslateUI() {}
    virtual void RefreshUI() {}
    // The bind check box toggled: kept, and sent unless the sheet is updating itself.
    void ManageBindCheckBoxToggled(bool checked);

    int uiState_ = 0;
    bool bindState_ = false;
    QString value_;
    QString allowedValues_;
    QString defaultValue_;
    bool updating_ = false;
    // The top widget; the sheet deletes it in its own destructor, where the slots its widgets may still call
    // as they go are intact.
    QWidget* topWidget_ = nullptr;
    QCheckBox* bindCheckBox_ = nullptr;
    bool showBindState_ = false;
    QString bindTextID_;
};

} // namespace sheetui
