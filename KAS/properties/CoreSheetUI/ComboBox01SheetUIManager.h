#pragma once
// "combobox01": a drop-down list box editing one setting chosen from a closed list, with an optional bind
// check box, title and description. Three modes: the setting's allowed values captioned through the settings
// translation helper; a custom list of free texts behind an entry for the empty value; or the duplex presets
// of the current ribbon (asked for through SignalGetItemValue), whose value is the preset number plus 1.
// Only a choice made by the user is sent. With emptyListTextID, a list box left with nothing to offer (the
// setting not bound, or not shown by the rules) says why in its description and to a screen reader; a setting
// of the allowed-values mode that the rules hide still shows its value there, greyed (the ribbon type set
// from the ribbon in the printer shows that ribbon).
#include "EditorSheetUIBase.h"

#include <QMap>

#include <memory>

class ISettingsTranslationHelperManager;
class IRibbonItemListManager;
class ITransversalServicesProvider;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;

class ComboBox01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    ComboBox01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~ComboBox01SheetUIManager() override;
    ComboBox01SheetUIManager(const ComboBox01SheetUIManager&) = delete;
    ComboBox01SheetUIManager& operator=(const ComboBox01SheetUIManager&) = delete;

public slots:
    void SetAllowedValues(QString allowedValues);
    void SetDefaultValue(QString defaultValue);
    void OnSetAllowedValues(QString allowedValues) override;
    void OnSetDefaultValue(QString defaultValue) override;
    void OnSetItemValue(QString allowedValues, QString value) override;

public:
    bool Initialize() override;

private slots:
    void ManageComboBoxIndexChanged(int index);

private:
    bool IsAllowedValuesFormValid() const;
    bool IsValueAllowed(const QString& value) const;
    QString GetAllowedValueAt(int position) const;
    bool CheckParameters() const;
    bool CreateUI();
    void FillItemMaps();
    int SelectedPosition(const QString& value) const;
    void RefreshUI() override;
    void TranslateUI() override;
    bool IsCustomListMode() const { return hasCustomList_ && !hasDuplexPresetFct_; }
    bool IsDuplexPresetMode() const { return hasDuplexPresetFct_ && !hasCustomList_; }

    ISettingsTranslationHelperManager* translationHelper_ = nullptr;
    std::unique_ptr<IRibbonItemListManager> ribbonList_;
    QString itemValue_;
    QString itemAllowedValues_;
    QMap<int, QString> indexMap_;
    QMap<QString, int> valueMap_;

    bool itemHasFixedSize_ = false;
    int itemWidth_ = 0;
    QString settingKey_;
    bool hasTitle_ = false;
    QString titleTextID_;
    int titleMinWidth_ = 0;
    bool hasDescription_ = false;
    int descriptionMinHeight_ = 0;
    bool hasCustomList_ = false;
    QString customListItems_;
    QString customListTextID_;
    bool hasDuplexPresetFct_ = false;
    QString ribbonFile_;
    QString ribbonKey_;
    QString emptyListTextID_;
    // The setting is hidden (set elsewhere, as the ribbon type from the ribbon in the printer) and the list
    // box, greyed, shows its value alone beside the reason given by emptyListTextID.
    bool valueOnly_ = false;

    QGridLayout* layout_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QComboBox* comboBox_ = nullptr;
    QLabel* descriptionLabel_ = nullptr;
};
