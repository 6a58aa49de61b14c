/*
 * Prepares a run of the wizard: it fills the shared page data and then creates the pages in step
 * order. The results of an earlier run are reset, and the addresses, drivers, hosts and last
 * folder are read again. The pages go into a list whose content is handed to the caller as an
 * array.
 */
#include "WAPIteratorBuilder.h"

#include "MainWizardFrameUI.h"
#include "PageList.h"
#include "UpdatePages.h"
#include "WizardContext.h"

#include <QSettings>

namespace wizard {

namespace {

// The page data the pages start from: the settings' addresses and drivers, the folder last chosen.
void PrepareData(MainWizardFrameUI* frame, SettingsMap* settings) {
    SoftUpdateData* data = SoftUpdateData::Current();
    // With no installed record nothing is prepared, yet Build still goes on to create the pages.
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
    QSettings store(MainWizardFrameUI::UserSettingsFile(settings->value("AppRegPath")), QSettings::IniFormat);
    store.beginGroup("User");
    // Without a stored choice the folder stays empty, as cleared above.
    if (store.contains("DownloadLocation")) {
        data->downloadFolder = store.value("DownloadLocation").toString();
    }
}

} // namespace

std::unique_ptr<WizardPageEntry[]> WAPIteratorBuilder::Build(MainWizardFrameUI* frame, QStackedWidget* stack,
                                                             ILogger* logger, ITransversalServicesProvider* services,
                                                             WizardContext* context, SettingsMap* settings,
                                                             int pageCount) {
    // Runs before the first page is created, so a page already finds this run's values in the
    // shared record.
    PrepareData(frame, settings);
    PageList list(frame, stack, logger, pageCount);
    list.Add(new Page1K(frame, services, logger, context), 1);
    // One class serves steps 2 and 5; the last argument selects the suite (true) or the firmware
    // (false).
    list.Add(new PackagePage(frame, services, logger, context, true), 2);
    list.Add(new Page3K(frame, services, logger, context), 3);
    list.Add(new Page4K(frame, services, logger, context), 4);
    list.Add(new PackagePage(frame, services, logger, context, false), 5);
    list.Add(new Page6K(frame, services, logger, context), 6);
    list.Add(new Page7K(frame, services, logger, context), 7);
    return list.Release();
}

} // namespace wizard
