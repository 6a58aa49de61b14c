#pragma once
// A property page of the pages plug-in: a title bar above a scrolling column of sheets, built from one page
// record. The pages manager creates it, calls Initialize, stacks GetWidget and deletes it. GUI thread only.
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

class IPageUIManager : public QObject {
    Q_OBJECT

public:
    IPageUIManager() : QObject(nullptr) {}
    ~IPageUIManager() override = default;

signals:
    void SignalTranslateUI();
    void SignalRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList);
    void SignalChangeMainUIState(bool state);

public slots:
    // Sets the title for the current language, then has every sheet translate itself.
    virtual void OnTranslateUI() = 0;
    // Passes the notification on to every sheet of the page.
    virtual void OnRefreshPage(bool isRefreshAll, QString serviceType, int notificationType,
                               QStringList valuesList) = 0;
    virtual void OnChangeMainUIState(bool state) = 0;

public:
    // Builds the widgets and the sheets once; false when a sheet cannot be made (sheets after it are not).
    virtual bool Initialize() = 0;
    virtual int GetPageID() = 0;
    // The page widget (null before Initialize); the page keeps ownership.
    virtual QWidget* GetWidget() = 0;
};
