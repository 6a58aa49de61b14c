#pragma once
// The pages manager of the pages plug-in, as the host drives it: one widget holding every page of the
// selected printer model. Created by the plug-in's factory, used and deleted on the GUI thread. The slots
// are virtual operations declared first, so that connections made by signature reach the plug-in's
// overrides; the operations keep this order.
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

class IPagesUIManager : public QObject {
    Q_OBJECT

public:
    IPagesUIManager() : QObject(nullptr) {}
    ~IPagesUIManager() override = default;

public slots:
    // Each slot logs and passes the call on, with the same arguments, to the pages.
    virtual void OnTranslateUI() = 0;
    virtual void OnChangePage(int pageID) = 0;
    virtual void OnRefreshPage(bool isRefreshAll, QString serviceType, int notificationType,
                               QStringList valuesList) = 0;
    // false: a change of a setting is pending; true: applying started.
    virtual void OnChangeMainUIState(bool state) = 0;

public:
    // True when ready (at once when ready already).
    virtual bool Initialize() = 0;
    // Builds the pages of the printer model whose description folder is given; true on success.
    virtual bool LoadUIForModel(QString modelFilesPath) = 0;
    // Removes the pages.
    virtual void ResetUI() = 0;
    // The one (stacked) widget holding every page, which the host puts into its pages area.
    virtual QWidget* GetWidget() = 0;
};
