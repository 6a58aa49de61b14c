#pragma once
// The centre's main window: the printers the centre service supervises with their status, event and
// ribbon. Everything runs on the GUI thread.
#include "IMainUIManager.h"

class ITransversalServicesProvider;

namespace quillonUI1 {

class ILogger;

class MainUIManager : public IMainUIManager {
    Q_OBJECT

public:
    // The host context is not owned and outlives the window.
    explicit MainUIManager(ITransversalServicesProvider* servicesProvider);
    ~MainUIManager() override;

    bool Initialize(bool singleInstance) override;
    void Show() override;
    void Activate() override;

    bool IsInitialized() const { return initState_ == 1; }

private:
    ILogger* Logger() const;

    int initState_ = 0;
    ITransversalServicesProvider* servicesProvider_;
};

class FactoryMainUIManager {
public:
    // A new window owned by the caller; null when it cannot be allocated.
    static IMainUIManager* Build(ITransversalServicesProvider* servicesProvider);
};

} // namespace quillonUI1
