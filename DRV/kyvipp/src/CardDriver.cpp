#include "CardDriver.h"

#include "CardJobPrinter.h"
#include "CardMedia.h"
#include "CardOptions.h"
#include "CentreState.h"
#include "DeviceUri.h"
#include "PrinterSettings.h"

#include "platform/Spooler.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kyvipp {
namespace {

// The pages of a raster job as they stream in.
struct RasterJob {
    std::vector<CardPage> pages;
    CardPage current;
    int pagesSeen = 0;
};

// Names and strings PAPPL keeps pointers to for the life of the program.
struct DriverStrings {
    std::vector<std::string> media;
    std::vector<std::string> vendor;
};

const std::map<std::string, ModelSetting>& Model() {
    static std::once_flag once;
    static std::map<std::string, ModelSetting> model;
    std::call_once(once, [] { model = ReadModelSettings(ModelSettingsPath()); });
    return model;
}

const DriverStrings& Strings() {
    static std::once_flag once;
    static DriverStrings strings;
    std::call_once(once, [] {
        for (const CardSize& size : CardSizes()) {
            strings.media.push_back(size.PwgName());
        }
        for (const VendorOption& option : PrinterVendorOptions(Model(), {})) {
            strings.vendor.push_back(option.attribute);
        }
    });
    return strings;
}

// A PNG or JPEG document as a page of its own size.
bool ReadPictureDocument(const char* path, CardPage* page, std::string* reason) {
    std::vector<uint8_t> bytes;
    FILE* file = path != nullptr ? std::fopen(path, "rbe") : nullptr;
    if (file == nullptr) {
        *reason = "the document is gone";
        return false;
    }
    uint8_t buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    std::vector<uint8_t> bitmap;
    if (!platform::spooler::ConvertPagePicture(bytes, &bitmap, reason)) {
        return false;
    }
    if (!CardPage::FromBmp(bitmap, page)) {
        *reason = "not a picture of 24-bit colour";
        return false;
    }
    return true;
}

bool StartJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
    papplJobSetData(job, new RasterJob);
    return true;
}

bool StartPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
    auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
    const unsigned width = options->header.cupsWidth;
    const unsigned height = options->header.cupsHeight;
    // A card page is a few thousand pixels a side; PAPPL has checked the document against the image limits.
    if (raster == nullptr || width == 0 || height == 0 || width > 20000 || height > 20000) {
        papplJobSetMessage(job, "A page of %ux%u pixels cannot be a card", width, height);
        return false;
    }
    // PAPPL streams every page of a raster document; the job's page-ranges are applied here.
    if (!JobWantsPage(job, ++raster->pagesSeen)) {
        raster->current = CardPage();
        return true;
    }
    raster->current = CardPage(static_cast<int>(width), static_cast<int>(height));
    return true;
}

bool WriteLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned y, const unsigned char* line) {
    auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
    if (raster == nullptr || y >= static_cast<unsigned>(raster->current.Height())) {
        return true;
    }
    uint8_t* row = raster->current.Row(static_cast<int>(y));
    const int width = raster->current.Width();
    const cups_page_header2_t& header = options->header;
    for (int x = 0; x < width; ++x) {
        uint8_t r = 255, g = 255, b = 255;
        if (header.cupsBitsPerPixel == 24) {
            r = line[x * 3];
            g = line[x * 3 + 1];
            b = line[x * 3 + 2];
        } else if (header.cupsBitsPerPixel == 8) {
            const bool black = header.cupsColorSpace == CUPS_CSPACE_K;
            r = g = b = black ? static_cast<uint8_t>(255 - line[x]) : line[x];
        } else if (header.cupsBitsPerPixel == 1) {
            const bool set = (line[x / 8] & (0x80 >> (x % 8))) != 0;
            const bool black = header.cupsColorSpace == CUPS_CSPACE_K ? set : !set;
            r = g = b = black ? 0 : 255;
        }
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    return true;
}

bool EndPage(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
    auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
    if (raster != nullptr && !raster->current.Empty()) {
        raster->pages.push_back(std::move(raster->current));
        raster->current = CardPage();
    }
    return true;
}

bool EndJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*) {
    std::unique_ptr<RasterJob> raster(static_cast<RasterJob*>(papplJobGetData(job)));
    papplJobSetData(job, nullptr);
    if (!raster) {
        return false;
    }
    if (papplJobIsCanceled(job)) {
        return false;
    }
    if (raster->pages.empty() && raster->pagesSeen > 0) {
        papplJobSetMessage(job, "The document has no page in the job's page ranges");
        papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
        return false;
    }
    // PAPPL 1.3 rasterises a picture at the resolution it chose by print-quality (not the job's, see
    // JobResolution) and keeps its pixels square, which at a resolution of other dots across than down
    // squeezes it into the middle of the card: such a picture is read again here, from the document, and
    // stretched over the card at the job's resolution as the engine stretches a picture.
    const char* format = papplJobGetFormat(job);
    const EngineResolution& resolution = JobResolution(job, options);
    const bool rasterisedAsWanted = options->printer_resolution[0] == resolution.x &&
                                    options->printer_resolution[1] == resolution.y && resolution.x == resolution.y;
    if (!rasterisedAsWanted && format != nullptr &&
        (std::strcmp(format, "image/png") == 0 || std::strcmp(format, "image/jpeg") == 0)) {
        CardPage picture;
        std::string reason;
        if (!ReadPictureDocument(papplJobGetFilename(job), &picture, &reason)) {
            papplJobSetMessage(job, "The picture cannot be read: %s", reason.c_str());
            papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
            return false;
        }
        raster->pages.assign(1, std::move(picture));
    }
    return PrintCardJob(job, options, std::move(raster->pages));
}

// Identify-Printer. PAPPL passes on actions the printer does not list: they are logged and not done.
void Identify(pappl_printer_t* printer, pappl_identify_actions_t actions, const char* message) {
    if ((actions & ~PAPPL_IDENTIFY_ACTIONS_DISPLAY) != 0) {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO,
                        "Identify-Printer asked for actions %#x; the printer has only \"display\"", actions);
    }
    if ((actions & PAPPL_IDENTIFY_ACTIONS_DISPLAY) != 0) {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify-Printer: %s",
                        message != nullptr && *message != '\0' ? message : "(no message)");
    }
}

bool Status(pappl_printer_t* printer) {
    UpdatePrinterFromCentre(printer);
    return true;
}

const char* TestPage(pappl_printer_t*, char* buffer, size_t size) {
    const std::string path = TestCardPath();
    if (path.empty() || path.size() >= size) {
        return nullptr;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return buffer;
}

void AddVendorAttributes(ipp_t* attrs, const std::vector<VendorOption>& options) {
    for (const VendorOption& option : options) {
        const std::string supported = option.attribute + "-supported";
        const std::string defaults = option.attribute + "-default";
        if (option.text) {
            ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, supported.c_str(), kMaxTrackText);
            ippAddOutOfBand(attrs, IPP_TAG_PRINTER, IPP_TAG_NOVALUE, defaults.c_str());
            continue;
        }
        std::vector<std::string> keywords;
        for (const std::string& value : option.values) {
            keywords.push_back(IppKeyword(value));
        }
        std::vector<const char*> pointers;
        for (const std::string& keyword : keywords) {
            pointers.push_back(keyword.c_str());
        }
        ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, supported.c_str(), static_cast<int>(pointers.size()),
                      nullptr, pointers.data());
        ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, defaults.c_str(), nullptr,
                     IppKeyword(option.defaultValue).c_str());
    }
}

// The printer's firmware and serial number as the centre read them from the printer ("" when not published).
std::pair<std::string, std::string> CentreFirmwareAndSerial(const std::string& printer) {
    if (printer.empty()) {
        return {};
    }
    const auto identity = ReadPublishedGroup(printer, "UIPrinterInfo");
    auto value = [&](const char* key) {
        auto found = identity.find(key);
        return found == identity.end() || found->second == "<re>" ? std::string() : found->second;
    };
    return {value("UIPrinterFW"), value("UIPrinterSN")};
}

ipp_t* DriverAttributes(const std::vector<VendorOption>& options, const std::string& printer) {
    ipp_t* attrs = ippNew();
    AddVendorAttributes(attrs, options);
    const auto identity = CentreFirmwareAndSerial(printer);
    // PAPPL fills printer-firmware-name/-string-version with the program's and its libraries' versions (the
    // system's), so the printer's own firmware goes in an attribute of the suite's.
    if (!identity.first.empty()) {
        ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_TEXT, "kyvern-printer-firmware-version", nullptr,
                     identity.first.c_str());
    }
    if (!identity.second.empty()) {
        ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-serial-number", nullptr, identity.second.c_str());
    }
    // What IPP Everywhere asks of every printer and PAPPL leaves to the driver: the job is rendered as the
    // document gives its colours, and Get-Printer-Attributes takes no preferred attributes.
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr, "auto");
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported", nullptr, "auto");
    ippAddBoolean(attrs, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
    return attrs;
}

} // namespace

const char* CardAutoAddCallback(const char*, const char* deviceUri, const char*, void*) {
    std::string printer;
    return deviceUri != nullptr && PrinterOfDeviceUri(deviceUri, &printer) ? kDriverName : nullptr;
}

bool CardDriverCallback(pappl_system_t*, const char* driverName, const char* deviceUri, const char*,
                        pappl_pr_driver_data_t* data, ipp_t** attrs, void*) {
    if (driverName == nullptr || std::strcmp(driverName, kDriverName) != 0) {
        return false;
    }
    const DriverStrings& strings = Strings();
    data->rstartjob_cb = StartJob;
    data->rstartpage_cb = StartPage;
    data->rwriteline_cb = WriteLine;
    data->rendpage_cb = EndPage;
    data->rendjob_cb = EndJob;
    data->identify_cb = Identify;
    data->status_cb = Status;
    data->testpage_cb = TestPage;
    data->format = nullptr;
    std::string printer;
    const std::string model =
        deviceUri != nullptr && PrinterOfDeviceUri(deviceUri, &printer) ? CentreModelName(printer) : "";
    std::snprintf(data->make_and_model, sizeof(data->make_and_model), "%s",
                  model.empty() ? "Kyvern Card Printer" : model.c_str());
    data->ppm = 2;
    data->ppm_color = 2;
    data->kind = PAPPL_KIND_DOCUMENT | PAPPL_KIND_PHOTO;
    data->has_supplies = true;
    data->orient_default = IPP_ORIENT_NONE;
    data->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME;
    data->color_default = PAPPL_COLOR_MODE_COLOR;
    data->content_default = PAPPL_CONTENT_AUTO;
    data->quality_default = IPP_QUALITY_NORMAL;
    data->scaling_default = PAPPL_SCALING_AUTO;
    data->raster_types = PAPPL_PWG_RASTER_TYPE_BLACK_8 | PAPPL_PWG_RASTER_TYPE_SGRAY_8 | PAPPL_PWG_RASTER_TYPE_SRGB_8;
    data->duplex = PAPPL_DUPLEX_NORMAL;
    data->sides_supported = PAPPL_SIDES_ONE_SIDED | PAPPL_SIDES_TWO_SIDED_LONG_EDGE | PAPPL_SIDES_TWO_SIDED_SHORT_EDGE;
    data->sides_default = PAPPL_SIDES_ONE_SIDED;
    // Every resolution the engine renders at; a page arrives at the card's size in dots of the job's.
    data->num_resolution = static_cast<int>(std::min<size_t>(EngineResolutions().size(), PAPPL_MAX_RESOLUTION));
    for (int i = 0; i < data->num_resolution; ++i) {
        data->x_resolution[i] = EngineResolutions()[static_cast<size_t>(i)].x;
        data->y_resolution[i] = EngineResolutions()[static_cast<size_t>(i)].y;
    }
    data->x_default = kCardDpi;
    data->y_default = kCardDpi;
    data->borderless = false;
    data->left_right = kCardMarginHundredths;
    data->bottom_top = kCardMarginHundredths;
    data->num_media = static_cast<int>(std::min<size_t>(strings.media.size(), PAPPL_MAX_MEDIA));
    for (int i = 0; i < data->num_media; ++i) {
        data->media[i] = strings.media[static_cast<size_t>(i)].c_str();
    }
    data->num_source = 1;
    data->source[0] = "main";
    const CardSize& card = CardSizes().front();
    pappl_media_col_t& media = data->media_default;
    std::snprintf(media.size_name, sizeof(media.size_name), "%s", strings.media.front().c_str());
    std::snprintf(media.source, sizeof(media.source), "main");
    std::snprintf(media.type, sizeof(media.type), "cardstock");
    media.size_width = card.WidthHundredths();
    media.size_length = card.HeightHundredths();
    media.left_margin = media.right_margin = media.top_margin = media.bottom_margin = kCardMarginHundredths;
    data->media_ready[0] = media;
    data->num_type = 1;
    data->type[0] = "cardstock";
    // The card printers have no light or sound the suite can drive: "display" shows the request where the
    // printer is shown, in its state reasons (identify-printer-requested) and the program's log.
    data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
    data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;

    const SettingList stored = printer.empty() ? SettingList() : ReadStoredSettings(printer);
    const std::vector<VendorOption> options = PrinterVendorOptions(Model(), stored);
    data->num_vendor = static_cast<int>(std::min<size_t>(strings.vendor.size(), PAPPL_MAX_VENDOR));
    for (int i = 0; i < data->num_vendor; ++i) {
        data->vendor[i] = strings.vendor[static_cast<size_t>(i)].c_str();
    }
    *attrs = DriverAttributes(options, printer);
    return true;
}

void RefreshVendorDefaults(pappl_printer_t* printer) {
    const std::string spoolerPrinter = SpoolerPrinterOf(printer);
    if (spoolerPrinter.empty()) {
        return;
    }
    const std::vector<VendorOption> options = PrinterVendorOptions(Model(), ReadStoredSettings(spoolerPrinter));
    // The stored settings set the defaults when the program first sees the printer and whenever they change;
    // a default changed on the web page in between stays until then.
    // The centre's identity of the printer (model, firmware, serial) is taken on at the same time.
    const std::string model = CentreModelName(spoolerPrinter);
    const auto identity = CentreFirmwareAndSerial(spoolerPrinter);
    std::string summary = model + ";" + identity.first + ";" + identity.second + ";";
    for (const VendorOption& option : options) {
        summary += option.attribute + "=" + option.defaultValue + ";";
    }
    static std::mutex mutex;
    static std::map<std::string, std::string> applied;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = applied.find(spoolerPrinter);
        if (found != applied.end() && found->second == summary) {
            return;
        }
        applied[spoolerPrinter] = summary;
    }
    // The "-default" values are the driver's attributes: PAPPL 1.3 keeps them as given when the driver is set.
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    if (!model.empty()) {
        std::snprintf(data.make_and_model, sizeof(data.make_and_model), "%s", model.c_str());
    }
    ipp_t* attrs = DriverAttributes(options, spoolerPrinter);
    papplPrinterSetDriverData(printer, &data, attrs);
    ippDelete(attrs);
    papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO,
                    "The vendor defaults and the printer's identity follow its settings and the centre");
}

} // namespace kyvipp
