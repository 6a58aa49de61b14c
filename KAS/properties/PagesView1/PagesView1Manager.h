#pragma once
// The pages manager: the right-hand part of the properties dialog, a stack of one property page per page
// of the selected printer model. Each load clears the pages, reads the model's translation file into the
// settings translation helper (registered in the host context as "SettingsTranslationHelper" while the
// model is loaded), reads the page description, completes the sheet and behaviour parameters and builds the
// pages; they are stacked in ascending page ID. Once initialised it opens the sheets' links that name a file
// (RelativeLinkOpener). GUI thread only.
#include "IPagesUIManager.h"

#include <QMap>
#include <QString>

#include <memory>

class IPageUIManager;
class ISettingsTranslationHelperManager;
class ITransversalServicesProvider;
class RelativeLinkOpener;
class QStackedWidget;
class QVBoxLayout;

class PagesView1Manager : public IPagesUIManager {
    Q_OBJECT

public:
    // Reads "isMinResMode", "isFixedMinResManaged" (true for "true") and "DefaultTextColor"; builds nothing.
    PagesView1Manager(ITransversalServicesProvider* context, const QStringList& paramNames,
                      const QStringList& paramValues);
    // Clears the pages, then deletes the widget and the link opener.
    ~PagesView1Manager() override;
    PagesView1Manager(const PagesView1Manager&) = delete;
    PagesView1Manager& operator=(const PagesView1Manager&) = delete;

signals:
    void SignalTranslateUI();
    void SignalRefreshPage(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList);
    void SignalChangeMainUIState(bool state);

public slots:
    void OnTranslateUI() override;
    void OnChangePage(int pageID) override;
    void OnRefreshPage(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList) override;
    void OnChangeMainUIState(bool state) override;

public:
    bool Initialize() override;
    // False before Initialize, without the translation file, when the description file is missing or does not
    // read (an error line names the file and the fault), or when the helper or a page fails (nothing is
    // stacked then).
    bool LoadUIForModel(QString modelFilesPath) override;
    void ResetUI() override;
    QWidget* GetWidget() override;

private:
    void Clear();
    void Log(const char16_t* level, const char16_t* format, const char16_t* method);
    // The error line of a model file that cannot be used: its path and what is wrong with it.
    void LogFileFault(const QString& path, const QString& fault);

    int state_ = 0;
    ITransversalServicesProvider* context_;
    ISettingsTranslationHelperManager* translationHelper_ = nullptr;
    QMap<int, IPageUIManager*> pages_;
    QMap<int, int> stackIndexes_;
    QWidget* mainWidget_ = nullptr;
    QVBoxLayout* mainLayout_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    bool isMinResMode_ = false;
    bool isFixedMinResManaged_ = false;
    QString defaultTextColor_;
    std::unique_ptr<RelativeLinkOpener> linkOpener_;
};
