#pragma once
// What the read-only labels share: FunctionID "1" shows the translated value of one setting, "3002" one item
// of printer information fetched at every refresh; an optional title before the value; the value, allowed
// and default values they keep; the UI state they follow in setting mode only.
#include "SheetUIManagerBase.h"

#include <QString>

class ISettingsTranslationHelperManager;
class QGridLayout;
class QLabel;

namespace sheetui {

class SheetUIParameters;

class LabelSheetUIBase : public SheetUIManagerBase {
public:
    ~LabelSheetUIBase() override;

    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeUIState(int state) override;
    void OnSetValue(QString value) override;
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;
    QWidget* GetWidget() override;

protected:
    LabelSheetUIBase(ITransversalServicesProvider* context, const char16_t* className,
                     const SheetUIParameters& parameters);

    // What the slots call after their debug line.
    virtual void TranslateUI() = 0;
    virtual void RefreshUI() = 0;

    bool IsSettingMode() const;
    // A setting with its key and a listed default, or an information item with its group and key; a title id
    // when there is a title.
    bool CheckParameters() const;
    // The title label: minimum width "titleMinWidth", 16 high, in the text colour.
    QLabel* MakeTitleLabel() const;
    // The translated text of the setting's value.
    QString SettingText() const;

    ISettingsTranslationHelperManager* translationHelper_ = nullptr;
    int uiState_ = 0;
    QString value_;

    QString allowedValues_;
    QString defaultValue_;
    QString settingKey_;
    bool hasTitle_ = false;
    bool isTitleRightAligned_ = false;
    QString titleTextID_;
    int titleMinWidth_ = 0;
    QString functionID_;
    QString groupInfoKeyID_;
    QString infoKeyID_;

    // The top widget; the sheet deletes it in its own destructor, where the slots its widgets may still call
    // as they go are intact.
    QWidget* topWidget_ = nullptr;
    QGridLayout* layout_ = nullptr;
    QLabel* titleLabel_ = nullptr;
};

} // namespace sheetui
