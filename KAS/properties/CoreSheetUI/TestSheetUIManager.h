/*
 * Adds one label to the shared editor base, which supplies the top widget, and overrides only how
 * the sheet is built, translated and refreshed.
 */
#pragma once
// "test": a one-line placeholder showing the text 4916 of the host's language files.
#include "EditorSheetUIBase.h"

class ITransversalServicesProvider;
class QLabel;

class TestSheetUIManager : public sheetui::EditorSheetUIBase {
public:
    TestSheetUIManager(ITransversalServicesProvider* context, QStringList* names, QStringList* values);
    ~TestSheetUIManager() override;
    TestSheetUIManager(const TestSheetUIManager&) = delete;
    TestSheetUIManager& operator=(const TestSheetUIManager&) = delete;

    void OnTranslateUI() override;
    void OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;

    bool Initialize() override;

private:
    // Null until Initialize; afterwards a Qt child of the top widget, so it is not deleted
    // separately.
    QLabel* label_ = nullptr;
};
