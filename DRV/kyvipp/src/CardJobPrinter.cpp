#include "CardJobPrinter.h"

#include "CardMedia.h"
#include "CardOptions.h"
#include "CentreLink.h"
#include "CentreState.h"
#include "DeviceUri.h"
#include "JobDevMode.h"
#include "PrinterSettings.h"
#include "SpoolerCardJob.h"

#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace kyvipp {
namespace {

// The model's settings file is read once.
const std::map<std::string, ModelSetting>& Model() {
    static std::once_flag once;
    static std::map<std::string, ModelSetting> model;
    std::call_once(once, [] { model = ReadModelSettings(ModelSettingsPath()); });
    return model;
}

} // namespace

const EngineResolution& JobResolution(pappl_job_t* job, const pappl_pr_options_t* options) {
    int x = 0, y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    if (ipp_attribute_t* attr = papplJobGetAttribute(job, "printer-resolution")) {
        x = ippGetResolution(attr, 0, &y, &units);
        if (const EngineResolution* named = units == IPP_RES_PER_INCH ? FindResolution(x, y) : nullptr) {
            return *named;
        }
    }
    const char* format = papplJobGetFormat(job);
    if (format != nullptr && options != nullptr &&
        (std::strcmp(format, "image/pwg-raster") == 0 || std::strcmp(format, "image/urf") == 0)) {
        if (const EngineResolution* rasterised = FindResolution(static_cast<int>(options->header.HWResolution[0]),
                                                                static_cast<int>(options->header.HWResolution[1]))) {
            return *rasterised;
        }
    }
    return EngineResolutions().front();
}

bool JobWantsPage(pappl_job_t* job, int page) {
    ipp_attribute_t* attr = papplJobGetAttribute(job, "page-ranges");
    if (attr == nullptr) {
        return true;
    }
    for (int i = 0; i < ippGetCount(attr); ++i) {
        int upper = 0;
        const int lower = ippGetRange(attr, i, &upper);
        if (page >= lower && page <= upper) {
            return true;
        }
    }
    return false;
}

std::string SpoolerPrinterOf(pappl_printer_t* printer) {
    const char* uri = printer != nullptr ? papplPrinterGetDeviceURI(printer) : nullptr;
    std::string name;
    if (uri == nullptr || !PrinterOfDeviceUri(uri, &name)) {
        return "";
    }
    return name;
}

namespace {

// Each page fitted to the card at the job's resolution, in black and white for a monochrome job, turned for a
// reverse orientation.
void FitPages(pappl_job_t* job, const CardSize& card, const EngineResolution& resolution, bool monochrome, bool turned,
              std::vector<CardPage>* pages) {
    const int widthDots = DotsAt(card.widthDots, resolution.x);
    const int heightDots = DotsAt(card.heightDots, resolution.y);
    for (CardPage& page : *pages) {
        if (page.Width() != widthDots || page.Height() != heightDots) {
            papplLogJob(job, PAPPL_LOGLEVEL_INFO,
                        "A page of %dx%d pixels is fitted to the card (%s, %dx%d at %dx%d dpi)", page.Width(),
                        page.Height(), card.engineName, widthDots, heightDots, resolution.x, resolution.y);
        }
        page = page.FittedTo(widthDots, heightDots);
        if (monochrome) {
            page = page.BlackAndWhite();
        }
        if (turned) {
            page = page.Turned();
        }
    }
}

// What the job's print quality, colour mode and sides make of the driver settings.
void ApplyJobModes(const pappl_pr_options_t& options, const std::map<std::string, std::string>& jobValues,
                   const std::vector<VendorOption>& vendorOptions, CardJobSettings* settings) {
    if (options.print_quality == IPP_QUALITY_HIGH) {
        PutSetting(&settings->driverSettings, "GHighQualityMode", "ON");
    } else if (options.print_quality == IPP_QUALITY_DRAFT) {
        PutSetting(&settings->driverSettings, "GHighQualityMode", "OFF");
    }
    if (settings->monochrome) {
        // Every dot of a monochrome page is black or white: the black panel prints them all.
        PutSetting(&settings->driverSettings, "FBlackManagement", "ALLBLACKPOINT");
        PutSetting(&settings->driverSettings, "BBlackManagement", "ALLBLACKPOINT");
        if (settings->twoSided) {
            PutSetting(&settings->driverSettings, "GDuplexType", "DUPLEX_MM");
        }
    }
    if (settings->twoSided) {
        PutSetting(&settings->driverSettings, "Duplex", "HORIZONTAL");
        // Without its panels the engine prints both faces of a two-sided card in monochrome: a job that
        // names none takes the printer's default (colour on both faces unless its settings say otherwise).
        if (!settings->monochrome && jobValues.count("kyvern-two-sided-panels") == 0) {
            for (const VendorOption& option : vendorOptions) {
                if (option.settingKey == "GDuplexType") {
                    PutSetting(&settings->driverSettings, option.settingKey, option.defaultValue);
                }
            }
        }
    }
}

// The job's settings: the printer's stored settings, the document's own and the job's attributes over them.
// False, the job's message set, for a vendor value the printer does not take.
bool MakeJobSettings(pappl_job_t* job, const pappl_pr_options_t& options, const std::string& printer,
                     const SettingList& documentSettings, CardJobSettings* settings) {
    SettingList stored = ReadStoredSettings(printer);
    std::map<std::string, std::string> jobValues;
    for (int i = 0; i < options.num_vendor; ++i) {
        jobValues[options.vendor[i].name] = options.vendor[i].value;
        papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "%s=\"%s\"", options.vendor[i].name, options.vendor[i].value);
    }
    settings->copies = options.copies;
    settings->twoSided = options.sides != PAPPL_SIDES_ONE_SIDED;
    settings->landscape = options.orientation_requested != IPP_ORIENT_PORTRAIT &&
                          options.orientation_requested != IPP_ORIENT_REVERSE_PORTRAIT;
    std::vector<std::string> refused;
    const std::vector<VendorOption> vendorOptions = PrinterVendorOptions(Model(), stored);
    for (const auto& pair : documentSettings) {
        PutSetting(&stored, pair.first, pair.second);
    }
    settings->driverSettings = JobDriverSettings(stored, vendorOptions, jobValues, &refused);
    if (!refused.empty()) {
        // PAPPL accepts vendor attributes unchecked: a job with a value the printer does not take ends here
        // rather than printing with another.
        papplJobSetMessage(job, "Unsupported %s value \"%s\"", refused.front().c_str(),
                           jobValues[refused.front()].c_str());
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unsupported %s value \"%s\": the job is not printed",
                    refused.front().c_str(), jobValues[refused.front()].c_str());
        return false;
    }
    ApplyJobModes(options, jobValues, vendorOptions, settings);
    return true;
}

// The spooler's delivery runs as this program's user: where this program cannot reach the centre's pipe,
// neither can it, and the card prints unsupervised. Never silently: the log and the job say so. The problem,
// "" when the centre supervises the printer.
std::string WarnWhenUnsupervised(pappl_job_t* job, const std::string& printer) {
    const std::string unsupervised = ReadCentreStatus(printer).problem;
    if (!unsupervised.empty()) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Not supervised: %s. The card goes to the printer without the centre.",
                    unsupervised.c_str());
        papplJobSetMessage(job, "Printing without the printer centre's supervision: %s", unsupervised.c_str());
        papplJobSetReasons(job, PAPPL_JREASON_WARNINGS_DETECTED, PAPPL_JREASON_NONE);
    }
    return unsupervised;
}

// While the printer holds the job (an event a person must see to: ribbon ended, cover open ...), the job says
// so: printer-stopped and the printer's words. Follow() is called as the job waits on the printer.
class HoldFollower {
public:
    HoldFollower(pappl_job_t* job, std::string printer) : job_(job), printer_(std::move(printer)) {}
    void Follow() {
        const std::string now = PrinterHoldText(printer_);
        if (now == held_) {
            return;
        }
        held_ = now;
        if (!held_.empty()) {
            papplJobSetReasons(job_, PAPPL_JREASON_PRINTER_STOPPED, PAPPL_JREASON_NONE);
            papplJobSetMessage(job_, "The printer holds the card: %s", held_.c_str());
            papplLogJob(job_, PAPPL_LOGLEVEL_WARN, "The printer holds the card: %s", held_.c_str());
        } else {
            papplJobSetReasons(job_, PAPPL_JREASON_NONE, PAPPL_JREASON_PRINTER_STOPPED);
            papplJobSetMessage(job_, "Printing");
            papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "The printer goes on with the card");
        }
    }
    // At the job's end: no longer held.
    void End() {
        if (!held_.empty()) {
            papplJobSetReasons(job_, PAPPL_JREASON_NONE, PAPPL_JREASON_PRINTER_STOPPED);
        }
    }

private:
    pappl_job_t* job_;
    std::string printer_;
    std::string held_;
};

// The job's end from the spooler's outcome: completed (with warnings when unsupervised), canceled or aborted.
bool EndJob(pappl_job_t* job, const SpoolerOutcome& outcome, const std::string& unsupervised) {
    if (outcome.printed && !unsupervised.empty()) {
        const std::string message = outcome.message + ", without the printer centre's supervision: " + unsupervised;
        papplJobSetMessage(job, "%s", message.c_str());
        papplJobSetReasons(job, PAPPL_JREASON_JOB_COMPLETED_WITH_WARNINGS | PAPPL_JREASON_WARNINGS_DETECTED,
                           PAPPL_JREASON_NONE);
        papplLogJob(job, PAPPL_LOGLEVEL_WARN, "%s", message.c_str());
        return true;
    }
    papplJobSetMessage(job, "%s", outcome.message.c_str());
    if (outcome.printed) {
        papplLogJob(job, PAPPL_LOGLEVEL_INFO, "%s", outcome.message.c_str());
        return true;
    }
    papplLogJob(job, outcome.canceled ? PAPPL_LOGLEVEL_INFO : PAPPL_LOGLEVEL_ERROR, "%s", outcome.message.c_str());
    return false;
}

} // namespace

bool PrintCardJob(pappl_job_t* job, pappl_pr_options_t* options, std::vector<CardPage> pages,
                  const SettingList& documentSettings) {
    pappl_printer_t* ippPrinter = papplJobGetPrinter(job);
    const std::string printer = SpoolerPrinterOf(ippPrinter);
    if (printer.empty()) {
        papplJobSetMessage(job, "The printer has no spooler printer");
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer's device is not a kyvern:// device");
        return false;
    }
    if (pages.empty()) {
        papplJobSetMessage(job, "The document has no page");
        papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
        return false;
    }
    CardJobSettings settings;
    settings.card = FindCardBySize(options->media.size_width, options->media.size_length);
    if (settings.card == nullptr) {
        settings.card = &CardSizes().front();
    }
    settings.resolution = &JobResolution(job, options);
    settings.monochrome = options->print_color_mode == PAPPL_COLOR_MODE_MONOCHROME ||
                          options->print_color_mode == PAPPL_COLOR_MODE_BI_LEVEL;
    const bool turned = options->orientation_requested == IPP_ORIENT_REVERSE_LANDSCAPE ||
                        options->orientation_requested == IPP_ORIENT_REVERSE_PORTRAIT;
    FitPages(job, *settings.card, *settings.resolution, settings.monochrome, turned, &pages);
    if (!MakeJobSettings(job, *options, printer, documentSettings, &settings)) {
        return false;
    }
    std::vector<uint8_t> base;
    if (platform::spooler::GetGlobalDevMode(printer, &base) != platform::kErrorSuccess) {
        base.clear();
    }
    const std::vector<uint8_t> devMode = BuildJobDevMode(printer, base, settings);
    const char* name = papplJobGetName(job);
    const std::string document = name != nullptr && *name != '\0' ? name : "Untitled";
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Handing %u page(s) to the spooler's printer \"%s\" (%s, %d copies, %s)",
                static_cast<unsigned>(pages.size()), printer.c_str(), settings.card->engineName, settings.copies,
                settings.twoSided ? "two-sided" : "one-sided");
    const std::string unsupervised = WarnWhenUnsupervised(job, printer);
    HoldFollower hold(job, printer);
    pappl_system_t* system = papplPrinterGetSystem(ippPrinter);
    const SpoolerOutcome outcome = RunSpoolerCardJob(
        printer, document, devMode, pages, [job] { return papplJobIsCanceled(job); },
        [system] { return papplSystemIsShutdown(system); }, [&hold] { hold.Follow(); });
    hold.End();
    return EndJob(job, outcome, unsupervised);
}

} // namespace kyvipp
