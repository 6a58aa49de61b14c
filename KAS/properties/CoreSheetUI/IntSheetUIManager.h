#pragma once
// "int": a check box binding the setting and, below it, a field of at most two digits for an integer setting
// over a range. An empty or out-of-range entry is replaced by the default, which is sent; an accepted entry is
// sent as typed. The editor shows no text; with titleTextID its check box and field carry that text as their
// accessible name. Its width is at least minWidth (404 by default; less inside a group box).
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QCheckBox;
class QLineEdit;
class QVBoxLayout;

class IntSheetUIManager : public sheetui::EditorSheetUIBase {
    Q_OBJECT

public:
    IntSheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~IntSheetUIManager() override;
    IntSheetUIManager(const IntSheetUIManager&) = delete;
    IntSheetUIManager& operator=(const IntSheetUIManager&) = delete;

public:
    bool Initialize() override;

private slots:
    void ManageCheckBoxToggled(bool checked);
    void ManageLineEditChange();

private:
    void Range(int* minimum, int* maximum) const;
    bool CheckParameters() const;
    bool CreateUI();
    void TranslateUI() override;
    void RefreshUI() override;

    QString titleTextID_;
    QVBoxLayout* layout_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
    QLineEdit* lineEdit_ = nullptr;
};
