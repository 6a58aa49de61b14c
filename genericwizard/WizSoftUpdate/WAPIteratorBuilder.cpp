#include "WAPIteratorBuilder.h"

#include "ILogger.h"
#include "MainWizardFrameUI.h"
#include "UpdatePages.h"
#include "WizardContext.h"

#include <platform/MachineRoot.h>

#include <QSettings>
#include <QStackedWidget>

#include <new>

namespace wizard {

namespace {

// The page data the pages start from: the settings' addresses and drivers, the folder last chosen.
void PrepareData(MainWizardFrameUI* frame, SettingsMap* settings) {
    SoftUpdateData* data = SoftUpdateData::Current();
    if (!data) {
        return;
    }
    data->updateCase = -1;
    data->checkUrl = settings->value("CheckURL");
    data->softwareTarget = settings->value("SWTarget");
    data->softwareUpToDate = false;
    data->downloadedFile.clear();
    data->printerFirmwareVersion.clear();
    data->downloadFolder.clear();
    data->driverTypes = frame->GetDriverTypes();
    data->pingHosts = PingHostsFromSettings(*settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(platform::UserHomeFolder()));
    QSettings store(QSettings::IniFormat, QSettings::UserScope, settings->value("AppRegPath"), "KAS");
    store.beginGroup("User");
    if (store.contains("DownloadLocation")) {
        data->downloadFolder = store.value("DownloadLocation").toString();
    }
}

} // namespace

std::unique_ptr<WizardPageEntry[]> WAPIteratorBuilder::Build(MainWizardFrameUI* frame, QStackedWidget* stack,
                                                             ILogger* logger, ITransversalServicesProvider* services,
                                                             WizardContext* context, SettingsMap* settings,
                                                             int pageCount) {
    PrepareData(frame, settings);
    auto* pages = new (std::nothrow) WizardPageEntry[pageCount];
    if (!pages) {
        return nullptr;
    }
    if (logger) {
        logger->Log(u"[WIZARD MEM] ALLOCATOR MEM - NEW IWizardActionPage[]\tPTR: %lx", static_cast<const void*>(pages));
    }
    int index = 0;
    auto add = [&](WizardActionPage* page) {
        if (index >= pageCount) {
            delete page;
            return;
        }
        pages[index].page = page;
        pages[index].view = page;
        QObject::connect(page, &WizardActionPage::stateChanged, frame, &MainWizardFrameUI::refresh);
        QObject::connect(page, &WizardActionPage::exitWizard, frame, &MainWizardFrameUI::quit);
        ++index;
        if (logger) {
            logger->Log(u"[WIZARD MEM] ALLOCATOR MEM - NEW Page%d\tPTR: %lx", index, static_cast<const void*>(page));
        }
        stack->addWidget(page->getWidget());
    };
    add(new Page1K(frame, services, logger, context));
    add(new PackagePage(frame, services, logger, context, true));
    add(new Page3K(frame, services, logger, context));
    add(new Page4K(frame, services, logger, context));
    add(new PackagePage(frame, services, logger, context, false));
    add(new Page6K(frame, services, logger, context));
    add(new Page7K(frame, services, logger, context));
    return std::unique_ptr<WizardPageEntry[]>(pages);
}

} // namespace wizard
