/*
 * Declares a property page that stands between the pages manager and the sheet frames: calls come
 * in through the slots and go on through the signals of IPageUIManager. The constructor only
 * stores values; the widgets exist after Initialize.
 */
#pragma once
#include "IPageUIManager.h"

#include <QList>

class IPageUIItemManager;
class ISheetUIManager;
class ITransversalServicesProvider;
class QLabel;
class QScrollArea;
class QVBoxLayout;

class PageUIManager : public IPageUIManager {
    Q_OBJECT

public:
    // Takes ownership of pageItem; reads "isMinResMode" and "isFixedMinResManaged" (true for "true").
    PageUIManager(ITransversalServicesProvider* context, const QStringList& paramNames, const QStringList& paramValues,
                  IPageUIItemManager* pageItem);
    // Deletes the sheet frames in reverse creation order (hosted sheets before their container), the page
    // record, then the page widget.
    ~PageUIManager() override;
    // A copy would delete the same frames, record and widget a second time.
    PageUIManager(const PageUIManager&) = delete;
    PageUIManager& operator=(const PageUIManager&) = delete;

public slots:
    void OnTranslateUI() override;
    void OnRefreshPage(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeMainUIState(bool state) override;

public:
    bool Initialize() override;
    int GetPageID() override;
    QWidget* GetWidget() override;

private:
    bool CreateWidgets();
    bool CreateSheets();
    void Log(const char16_t* level, const char16_t* format, const char16_t* method, bool withPageID = true);

    // 0 until Initialize succeeds, then 1 for the rest of the page's life.
    int state_ = 0;
    // Not owned, and must outlive the page: the destructor still logs through it.
    ITransversalServicesProvider* context_;
    IPageUIItemManager* pageItem_;
    QList<ISheetUIManager*> sheets_;
    // Parallel to sheets_: the container ID at an index belongs to the frame at the same index.
    QStringList containerIDs_;
    QWidget* pageWidget_ = nullptr;
    QVBoxLayout* pageLayout_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* iconLabel_ = nullptr;
    QVBoxLayout* sheetAreaLayout_ = nullptr;
    QVBoxLayout* sheetLayout_ = nullptr;
    QWidget* sheetColumn_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
};
