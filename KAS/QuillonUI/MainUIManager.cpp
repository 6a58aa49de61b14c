#include "MainUIManager.h"

#include "ILogger.h"
#include "ITransversalServicesProvider.h"
#include "LogLevel.h"

#include <new>

namespace quillonUI1 {

IMainUIManager* FactoryMainUIManager::Build(ITransversalServicesProvider* servicesProvider) {
    return new (std::nothrow) MainUIManager(servicesProvider);
}

MainUIManager::MainUIManager(ITransversalServicesProvider* servicesProvider) : servicesProvider_(servicesProvider) {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [Creating] {%s}", kLevelInfo, u"quillonUI1::MainUIManager::MainUIManager");
    }
}

MainUIManager::~MainUIManager() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [Destructing] {%s}", kLevelInfo,
                    u"quillonUI1::MainUIManager::~MainUIManager");
    }
}

ILogger* MainUIManager::Logger() const {
    return servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr;
}

bool MainUIManager::Initialize(bool) {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [Initialize] {%s}", kLevelInfo, u"quillonUI1::MainUIManager::Initialize");
    }
    if (IsInitialized()) {
        return true;
    }
    if (servicesProvider_ == nullptr || servicesProvider_->GetAppConfigManager() == nullptr ||
        servicesProvider_->GetResourceManager() == nullptr) {
        return false;
    }
    setObjectName(QStringLiteral("QuillonUIMainWindow"));
    resize(800, 480);
    initState_ = 1;
    return true;
}

void MainUIManager::Show() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [Show] {%s}", kLevelInfo, u"quillonUI1::MainUIManager::Show");
    }
    if (IsInitialized()) {
        show();
    }
}

void MainUIManager::Activate() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [Activate] {%s}", kLevelInfo, u"quillonUI1::MainUIManager::Activate");
    }
    if (IsInitialized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    }
}

} // namespace quillonUI1
