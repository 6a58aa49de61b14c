#pragma once
// The host's printer selector: it lists the printers of the configured drivers and announces the chosen
// one. Its slots are virtual, so connections by signature reach the implementation's overrides.
#include <QObject>

class IPrinterItemManager;

class IPrinterSelectorUIManager : public QObject {
    Q_OBJECT

public:
    IPrinterSelectorUIManager() : QObject(nullptr) {}
    ~IPrinterSelectorUIManager() override = default;

signals:
    void SignalChangePrinter(IPrinterItemManager* pPrinterItemManager);

public slots:
    virtual void OnTranslateUI() = 0;
    virtual void OnChangeMainUIState(bool state) = 0;
};
