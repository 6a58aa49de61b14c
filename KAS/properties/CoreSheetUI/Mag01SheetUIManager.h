#pragma once
// "mag01": a two-character text setting edited in two labelled one-character fields whose input a regular
// expression of the sheet item limits; the value is the first field's character followed by the second's.
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRegExpValidator;

class Mag01SheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    Mag01SheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~Mag01SheetUIManager() override;
    Mag01SheetUIManager(const Mag01SheetUIManager&) = delete;
    Mag01SheetUIManager& operator=(const Mag01SheetUIManager&) = delete;

public:
    bool Initialize() override;

private slots:
    void ManageLineEditChange();

private:
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI() override;
    void RefreshUI() override;

    QString textID1_;
    QString textID2_;
    int lineEditWidth_ = 0;
    QString lineEditRegExp_;

    QGridLayout* layout_ = nullptr;
    QRegExpValidator* validator_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* field1_ = nullptr;
    QLineEdit* field2_ = nullptr;
};
