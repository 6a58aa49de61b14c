/*
 * Builds a model file as text, lays it with a services file and plug-in links in a private program
 * folder, and brings up a printer properties dialog on it. The free functions nest XML fragments
 * from single values through sheets to pages, and the rig writes the result before the dialog
 * loads it. Start must succeed before the rig is used; it goes from printer to optional centre
 * service to folder to dialog, and teardown takes the parts down in a set order. What happened is
 * then read back from the emulator's journal, the spooler's stored printer data, the recording
 * logger and the recorded boxes. Dialog and box handling share the caller's thread, so waits have
 * to keep the Qt event loop turning.
 */
#pragma once
// The properties dialog assembled in this process as the properties program assembles it (configuration,
// resources, host context, local services provider, main dialog), on build/bin's plug-ins and sample data, for
// an emulated spooler printer; optionally beside the centre service ("QuillonSvc -csl") supervising that
// printer, the dialog's services then in supervised mode. Everything lives in a machine root of its own.
// Message boxes of the host are scripted; those the sheet plug-in opens itself are answered by a timer that
// records their texts. Header only (the end-to-end tests and the benchmarks share it).
#include "TestPaths.h"
#include "../../KAS/properties/DKyvUIP/AppConfigManager.h"
#include "HostTestSupport.h"
#include "IPrinterItemHelperManager.h"
#include "LocalServicesProvider.h"
#include "../../KAS/properties/DKyvUIP/MainUIManager.h"
#include "MessageBoxes.h"
#include "../../KAS/properties/DKyvUIP/ResourceManager.h"
#include "ScopedEnv.h"
#include "../../KAS/properties/Host/TransversalServicesProvider.h"
#include "WaitUntil.h"
#include "platform/MachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/WinError.h"
#include "process_support/CentreProcess.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QElapsedTimer>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace dialogrig {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, the same as an empty file. Callers that
// search the text then find nothing: PageItems, for one, returns no pages.
inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, because an empty match is found at
// every position and the loop would not end.
inline void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
        text->replace(at, from.size(), to);
    }
}

// The page items of a model file, each as it stands in the file's page list.
inline std::vector<std::string> PageItems(const fs::path& model) {
    // Pages are found by literal text, not by an XML parser: an opening tag with other spacing or
    // attribute order is not seen. The end of the page list bounds the search, so later items of
    // the file, such as the table of contents, stay out of the last page.
    const std::string text = ReadText(model);
    const std::string open = "<item type=\"PageUIItem\" version=\"1.0\">";
    const size_t end = text.find("</PageUIItemList>");
    std::vector<std::string> pages;
    size_t at = text.find(open);
    while (at != std::string::npos && at < end) {
        // A page runs up to the next page's opening tag, so it keeps the whitespace between the
        // two. For the last page there is no next tag and the end of the list is the smaller
        // bound; the loop then stops because the position is npos.
        const size_t next = text.find(open, at + open.size());
        pages.push_back(text.substr(at, std::min(next, end) - at));
        at = next;
    }
    if (!pages.empty()) { // the last one ends with its list's closing whitespace
        std::string& last = pages.back();
        last.erase(last.find_last_not_of(" \t\r\n") + 1);
    }
    return pages;
}

// The text goes in unescaped, so it must not hold characters XML reserves, such as & or <. The
// exact spelling matters beyond writing: DeviceActionsPage and LayProgramFolder search files for
// strings made here, and a change of spacing or attribute order would make those searches miss.
inline std::string Str(const std::string& name, const std::string& text) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + text + "</" + name + ">";
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Pairs keep their order and duplicates are not removed. An empty list still gives the paramList
// element, just without items, which Page and sheets without behaviour parameters rely on.
inline std::string ParamList(const Pairs& pairs) {
    std::string text = "<paramList type=\"List\" version=\"1.0\">";
    for (const auto& pair : pairs) {
        text += "<item type=\"Pair\" version=\"1.0\">" + Str("key", pair.first) + Str("value", pair.second) + "</item>";
    }
    return text + "</paramList>";
}

// Each sheet gets exactly one behaviour. The sheet's own parameters and those of the behaviour are
// separate lists, so a key both need, such as SettingKey, has to be passed twice.
inline std::string Sheet(const std::string& factory, const std::string& type, const Pairs& params,
                         const std::string& behaviour, const Pairs& behaviourParams = {}) {
    return "<item type=\"SheetUIItem\" version=\"1.0\">" + Str("factoryType", factory) + Str("type", type) +
           Str("file", "CoreSheetUI.dll") + Str("containerID", "") + Str("hostContainerID", "") + ParamList(params) +
           "<behaviorItemList type=\"List\" version=\"1.0\"><item type=\"BehaviorItem\" version=\"1.0\">" +
           Str("type", behaviour) + Str("file", "CoreBehavior.dll") + ParamList(behaviourParams) +
           "</item></behaviorItemList></item>";
}

// The sheets argument is the output of one or more Sheet calls simply joined, and they stand on
// the page in that order. The sizes and image names are the same for each page built here; only
// the ID and the sheets differ.
inline std::string Page(int id, const std::string& sheets) {
    return "<item type=\"PageUIItem\" version=\"1.0\">" + Str("pageID", std::to_string(id)) +
           Str("titleBgImageID", "PageTitleBg") + Str("titleBgImageIDRtL", "PageTitleBgRtL") +
           Str("iconID", "PageIconPrinter") + Str("descriptionID", "PageTitlePrinter") + Str("minWidth", "410") +
           Str("hasFixedSize", "true") + Str("minHostHeight", "380") + Str("defaultSheetUIMinWidth", "404") +
           Str("defaultSheetUIHasFixedSize", "true") + ParamList({}) +
           "<sheetUIItemList type=\"List\" version=\"1.0\">" + sheets + "</sheetUIItemList></item>";
}

// Numbering starts at 1 on both sides: Texts("S", 16) gives textID1 = S1 up to textID16 = S16. A
// count of zero gives an empty list.
inline Pairs Texts(const std::string& prefix, int count) {
    Pairs texts;
    for (int i = 1; i <= count; ++i) {
        texts.emplace_back("textID" + std::to_string(i), prefix + std::to_string(i));
    }
    return texts;
}

// The first list is taken by value, so the caller's own list is left as it was. The second list's
// pairs follow; a key in both lists appears twice.
inline Pairs Join(Pairs first, const Pairs& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Page IDs of the dialog's model.
constexpr int kSettingsPage = 1;    // the setting editors (driver settings)
constexpr int kInformationPage = 2; // the printer's information
constexpr int kActionsPage = 20;    // the device actions
constexpr int kPrinterPage = 30;    // settings kept in the printer
constexpr int kStandbyPage = 40;    // the standby delays
constexpr int kLaminatorPage = 50;  // the laminator's status panel
// The table of contents is made from this list, while DialogModel writes the pages themselves one
// by one. A new page ID has to be added in both places, or an entry without a page or a page
// without an entry results.
constexpr int kPages[] = {kSettingsPage, kInformationPage, kActionsPage, kPrinterPage, kStandbyPage, kLaminatorPage};

// The sample model's device-action page, as page pageId.
inline std::string DeviceActionsPage(const fs::path& sampleModel, int pageId) {
    // The page is recognised by a sheet of type printheadrpl01, not by its ID or position in the
    // sample model. The loop works on a copy because the ID is rewritten in place.
    for (std::string page : PageItems(sampleModel / "Model.xml")) {
        if (page.find(Str("type", "printheadrpl01")) == std::string::npos) {
            continue;
        }
        const std::string open = "<pageID type=\"String\" version=\"1.0\">";
        const size_t at = page.find(open) + open.size();
        // Replaces just the characters between the pageID tag and the next "<", so the new ID may
        // have another length than the old one: a "7" there would become "20" for kActionsPage.
        page.replace(at, page.find('<', at) - at, std::to_string(pageId));
        return page;
    }
    // Without a matching page the result is empty, and DialogModel then writes no page for
    // kActionsPage although its table of contents still lists the ID.
    return std::string();
}

// The dialog's model: a driver setting, the printer's identity, the sample set's device actions, a printer
// setting, the standby editor and the laminator panel, all on the real services.
inline std::string DialogModel(const fs::path& sampleModel) {
    // The setting key is given to the sheet and again to its behaviour; the two must name the same
    // setting. The allowed values are the stored setting values, and the default has to be one of
    // them.
    const std::string driver = Sheet("sheetui04", "combobox01",
                                     {{"AllowedValues", "LIST:NOBLACKPOINT,ALLBLACKPOINT,TEXTINBLACK"},
                                      {"DefaultValue", "TEXTINBLACK"},
                                      {"SettingKey", "FBlackManagement"},
                                      {"hasTitle", "true"},
                                      {"titleTextID", "SampleBlack"},
                                      {"titleMinWidth", "150"}},
                                     "singlesetting", {{"SettingKey", "FBlackManagement"}});
    // The title's refresh button reads the printer's identity; the labels show what was read.
    std::string identity = Sheet("sheetui02", "title01",
                                 {{"textID", "Information"},
                                  {"hasRefreshButton", "true"},
                                  {"refreshButtonImageID", "Refresh"},
                                  {"refreshButtonTextID", "Refresh"},
                                  {"refreshButtonFunctionID", "3000"},
                                  {"groupInfoKeyIDList", "2"},
                                  {"fctTextID1", "Information"},
                                  {"fctTextID2", "Information"},
                                  {"fctTextID3", "Information"},
                                  {"fctTextID4", "Information"}},
                                 "info01");
    // Both labels use the same function and group and differ only in the key they show. Their
    // group, 2, is the one the title's refresh button lists in groupInfoKeyIDList, which ties the
    // labels to that button.
    for (const char* key : {"19", "24"}) { // the model and the serial number
        identity += Sheet("sheetui02", "label01", {{"FunctionID", "3002"}, {"groupInfoKeyID", "2"}, {"infoKeyID", key}},
                          "info01");
    }
    const std::string printer = Sheet("sheetui04", "combobox01",
                                      {{"AllowedValues", "LIST:HICO,LOCO"},
                                       {"DefaultValue", "HICO"},
                                       {"SettingKey", "GMagCoercivity"},
                                       {"hasTitle", "true"},
                                       {"titleTextID", "MagCoercivity"},
                                       {"titleMinWidth", "150"}},
                                      "singlesetting", {{"SettingKey", "GMagCoercivity"}});
    const std::string standby = Sheet("sheetui02", "standby01",
                                      Join(Texts("S", 16), {{"minWidth", "404"},
                                                            {"itemMinWidth", "390"},
                                                            {"textMinHeight", "30"},
                                                            {"minStandby", "1"},
                                                            {"maxStandby", "60"},
                                                            {"minSleepMode", "1"},
                                                            {"maxSleepMode", "120"},
                                                            {"sleepModeDefaultValue", "600"},
                                                            {"standbyDefaultValue", "300"},
                                                            {"buttonMinWidth", "90"}}),
                                      "standby01");
    const std::string editor = Sheet("sheetui02", "lamination01",
                                     Join(Texts("L", 40), {{"minWidth", "404"},
                                                           {"itemMinWidth1", "140"},
                                                           {"itemMinWidth2", "140"},
                                                           {"itemMinWidth3", "350"},
                                                           {"itemMinWidth4", "394"},
                                                           {"itemWidth1", "150"},
                                                           {"textWidth1", "110"},
                                                           {"textWidth2", "150"},
                                                           {"textWidth3", "90"},
                                                           {"textWidth4", "100"},
                                                           {"textMinWidth3", "24"},
                                                           {"lineEditWidth", "28"},
                                                           {"buttonMinWidth", "90"},
                                                           {"customDuvoTypeFilename", "DuvoTypes.txt"},
                                                           {"dialogValidator", ".+"}}),
                                     "lamination01");
    // Two sheets share this page, the editor first and the status panel below it in the text.
    // Their sheet types differ, lamination01 and lamination02, but both are given the behaviour
    // lamination01.
    const std::string laminator = editor + Sheet("sheetui02", "lamination02",
                                                 Join(Texts("T", 20), {{"minWidth", "404"},
                                                                       {"containerWidth", "394"},
                                                                       {"containerHeight", "240"},
                                                                       {"statusImageID", "0"},
                                                                       {"statusTextID", "T1"},
                                                                       {"textWidth1", "200"},
                                                                       {"textWidth2", "150"},
                                                                       {"buttonMinWidth", "120"}}),
                                                 "lamination01");
    // One entry for each ID in kPages, in that order. The description ID is derived from the page
    // ID, so page 20 is described by "Page20".
    std::string toc = "<TocItemList type=\"List\" version=\"1.0\">";
    for (const int page : kPages) {
        toc += "<item type=\"TocItem\" version=\"1.0\">" + Str("type", "0") + Str("pageID", std::to_string(page)) +
               Str("iconID", "TocIconPrinter") + Str("descriptionID", "Page" + std::to_string(page)) + "</item>";
    }
    // The pages are written in the order of kPages, so PageIds reads back 1, 2, 20, 30, 40, 50
    // when the sample model has its device-action page.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Model><PageUIItemList type=\"List\" version=\"1.0\">" +
           Page(kSettingsPage, driver) + Page(kInformationPage, identity) +
           DeviceActionsPage(sampleModel, kActionsPage) + Page(kPrinterPage, printer) + Page(kStandbyPage, standby) +
           Page(kLaminatorPage, laminator) + "</PageUIItemList>" + toc + "</TocItemList></Model>\n";
}

struct Options {
    // Start the centre service and wait for it to set the printer up, and switch the dialog's
    // services file to supervised mode. The two go together; neither can be chosen alone.
    bool supervised = false;
    bool sampleModel = false; // the sample set's own model as it stands, instead of the dialog's model above
    std::string profile;      // emulator profile over its default (empty: default)
};

// Owns everything it starts, from the printer to the dialog; the accessors hand out pointers and
// references that end with the rig. Copying is deleted because the parts hold addresses of each
// other and of the rig's members.
class PropertiesDialogRig {
public:
    // The one name that ties the parts together: the emulated printer is created under it, the
    // centre is awaited for it, the spooler is asked about it and the dialog opens it.
    static constexpr const char* kPrinter = "Duvo Emulated";

    // Only stores the options. Nothing runs until Start, whose failures come back as text.
    explicit PropertiesDialogRig(Options options) : options_(std::move(options)) {}
    // The order matters. The box timer goes first because its handler uses this object; the dialog
    // goes before the provider, context, resources and configuration, which were handed to it or
    // to each other as raw pointers. The centre is stopped before the printer it supervises
    // disappears. Parts that Start never reached are null, which reset accepts, while Stop needs
    // the check.
    ~PropertiesDialogRig() {
        boxCloser_.reset();
        dialog_.reset();
        provider_.reset();
        context_.reset();
        resources_.reset();
        config_.reset();
        programEnv_.reset();
        if (centre_ != nullptr) {
            centre_->Stop();
        }
        centre_.reset();
        printer_.reset();
        // The layout direction belongs to the whole process, so one turned right to left during a
        // run would otherwise carry over to the next dialog in the same process.
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    PropertiesDialogRig(const PropertiesDialogRig&) = delete;
    PropertiesDialogRig& operator=(const PropertiesDialogRig&) = delete;

    // Starts the printer (and the centre), lays the program folder and assembles the dialog; "" when all went
    // well, else what failed.
    std::string Start() {
        std::string reason;
        if (!platform::PrepareMachineRoot(&reason)) {
            return "machine root: " + reason;
        }
        centretest::PrinterOptions printerOptions;
        printerOptions.profile = options_.profile;
        printer_ = std::make_unique<centretest::EmulatedPrinter>(kPrinter, printerOptions);
        if (!printer_->Ok()) {
            return "printer: " + printer_->Error();
        }
        if (options_.supervised) {
            // Switched on before the service object exists, because the set-up wait below
            // recognises the end of the set-up only by lines in the debug log.
            centretest::CentreService::EnableDebugLog();
            centre_ = std::make_unique<centretest::CentreService>();
            if (!centre_->Start()) {
                return "the centre service did not start";
            }
            // An answer of any other length, an empty one included, fails the start. The debug log
            // is appended so the returned text shows how far the service got.
            if (centre_->WaitForSupervision(kPrinter, 30000).size() != 40) {
                return "the centre does not supervise the printer\n" + centre_->DebugLog();
            }
            // The centre holds the printer's session until it has set the printer up.
            const bool setUp = kyvtest::WaitUntil(
                [&] {
                    // The log is read anew at each poll. Pass and fail both end the wait, since
                    // either way the centre has finished this step; a failed set-up is therefore
                    // not reported as a failure of Start.
                    const std::string log = centre_->DebugLog();
                    return log.find("[Set PC Mode] [pass]") != std::string::npos ||
                           log.find("[Set PC Mode] [fail]") != std::string::npos;
                },
                30000);
            if (!setUp) {
                return "the centre did not set the printer up\n" + centre_->DebugLog();
            }
            // The supervised services take the printer's options (the magnetic encoder among them) from the
            // option group the centre publishes once the printer is set up; before that every option reads
            // absent and the editors of the options' settings stay hidden.
            if (!kyvtest::WaitUntil([&] { return HasPrinterData("UIOptionInfo"); }, 30000)) {
                return "the centre did not publish the printer's options\n" + centre_->DebugLog();
            }
        }
        // The centre's program folder was the program folder while it started; the dialog has its own.
        programEnv_ = std::make_unique<kyvtest::ScopedEnv>(platform::kProgramDirVariable, program_.Path());
        // The folder has to be complete before the dialog is assembled, because the configuration,
        // model and plug-ins are taken from it.
        LayProgramFolder();
        return AssembleDialog();
    }

    // The pointer accessors return null until Start has built the part concerned, and Centre stays
    // null without supervision. Printer dereferences its pointer, so it may be called only once
    // Start has created the printer.
    MainUIManager* Dialog() { return dialog_.get(); }
    IAppConfigManager* Config() { return config_.get(); }
    ITransversalServicesProvider* Context() { return context_.get(); }
    centretest::EmulatedPrinter& Printer() { return *printer_; }
    centretest::CentreService* Centre() { return centre_.get(); }
    ScriptedMessageBoxes& HostBoxes() { return boxes_; }
    const QStringList& PluginBoxes() const { return pluginBoxes_; }
    const std::string& ProgramPath() const { return program_.Path(); }
    // The host's log lines holding text, one a line.
    std::string LogLines(const std::string& text) {
        // No matching line gives an empty string, so a caller can test for absence directly.
        std::string found;
        for (const std::string& line : logger_.Lines()) {
            if (line.find(text) != std::string::npos) {
                found += line + "\n";
            }
        }
        return found;
    }
    // The helper is looked up by name and cast without a check, so the name and the interface type
    // have to stay matched. The context must exist, which means Start has to have succeeded.
    IPrinterItemHelperManager* PrinterItem() {
        return static_cast<IPrinterItemHelperManager*>(context_->GetHelper("PrinterItemHelper"));
    }

    // The page IDs of the model the dialog loaded, in the file's order.
    std::vector<int> PageIds() const {
        std::vector<int> ids;
        const std::string open = "<pageID type=\"String\" version=\"1.0\">";
        // Read from the file in the program folder, not from the dialog, so it works for the built
        // model and the sample model alike.
        for (const std::string& page : PageItems(fs::path(program_.Path()) / "Models/KyvernDuvo/Model.xml")) {
            const size_t at = page.find(open);
            if (at != std::string::npos) {
                // atoi stops at the closing tag: from "20</pageID>" it reads 20.
                ids.push_back(std::atoi(page.c_str() + at + open.size()));
            }
        }
        return ids;
    }

    // True when the printer's data under "DsUser" holds the value.
    static bool HasPrinterData(const char* value) {
        platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
        platform::PrinterHandle handle = nullptr;
        if (!platform::OpenPrinterA(kPrinter, &handle, &defaults)) {
            return false;
        }
        uint32_t type = 0;
        uint32_t needed = 0;
        // Only the size is asked for, with no buffer, so an existing value normally answers with
        // an error about the buffer. That is why the test is for "not found" and not for success;
        // a value that exists but is empty also counts as absent, because its size is 0.
        const uint32_t error = platform::GetPrinterDataExA(handle, "DsUser", value, &type, nullptr, 0, &needed);
        platform::ClosePrinter(handle);
        return error != platform::kErrorFileNotFound && needed > 0;
    }
    // The printer's "QLSettings" list: name, value, name, value ...
    QStringList DriverSettings() {
        platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
        platform::PrinterHandle handle = nullptr;
        QStringList entries;
        if (!platform::OpenPrinterA(kPrinter, &handle, &defaults)) {
            return entries;
        }
        uint32_t type = 0;
        uint32_t needed = 0;
        // The first call gets the size, the second the data. When the value is absent the size
        // stays 0, the second call is skipped and the list is empty.
        platform::GetPrinterDataExA(handle, "DsUser", "QLSettings", &type, nullptr, 0, &needed);
        std::vector<uint8_t> data(needed);
        if (needed > 0 && platform::GetPrinterDataExA(handle, "DsUser", "QLSettings", &type, data.data(), needed,
                                                      &needed) == platform::kErrorSuccess) {
            const QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<int>(needed));
            for (const QByteArray& item : bytes.split('\0')) {
                // The list ends with extra NULs, which split into empty pieces.
                // "GRibbonType\0YMCKO\0\0" gives GRibbonType, YMCKO and two empty pieces, so two
                // entries remain. DriverSetting depends on this to keep names at even positions.
                if (!item.isEmpty()) {
                    entries.append(QString::fromUtf8(item));
                }
            }
        }
        platform::ClosePrinter(handle);
        return entries;
    }
    QString DriverSetting(const QString& name) {
        const QStringList list = DriverSettings();
        const int at = list.indexOf(name);
        // Names stand at even indexes and their values right behind them: a name found at 0 has
        // its value at 1. A match at an odd index is some other setting's value and, like a name
        // not found, gives an empty string.
        return at >= 0 && at % 2 == 0 ? list.value(at + 1) : QString();
    }

    // The command texts the printer received (journal entries of kind "command"), in order.
    std::vector<std::string> Commands() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        std::vector<std::string> commands;
        // A journal that can't be fetched gives an empty list, which a caller can't tell from a
        // printer that received no command.
        if (printer_->Control().Journal(&entries)) {
            for (const auto& entry : entries) {
                if (entry.kind == "command") {
                    commands.push_back(entry.text);
                }
            }
        }
        return commands;
    }
    // Every byte the printer received, in order.
    std::string Received() {
        // Unlike Commands, this takes entries of every kind and joins their raw bytes, so data
        // that is not a command is included.
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        std::string bytes;
        if (printer_->Control().Journal(&entries)) {
            for (const auto& entry : entries) {
                bytes += entry.bytes;
            }
        }
        return bytes;
    }
    // Whether a command starting with prefix arrived.
    bool HasCommand(const std::string& prefix) {
        for (const std::string& command : Commands()) {
            // The comparison covers just the prefix's length, and a shorter command does not
            // match: "Pmt;1" is met by "Pmt;1;2" but not by "Pmt;". Commands already in the
            // journal before the call count too, so a test for a repeated command needs more than
            // this.
            if (command.compare(0, prefix.size(), prefix) == 0) {
                return true;
            }
        }
        return false;
    }
    // Waits with the event loop running until a command starting with prefix arrived (bounded).
    bool WaitForCommand(const std::string& prefix, int timeoutMs) {
        return WaitWithEvents([&] { return HasCommand(prefix); }, timeoutMs);
    }
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. The timeout is checked only between polls; a slow condition can overrun it.
    static bool WaitWithEvents(const std::function<bool()>& done, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs) {
                return false;
            }
            // The dialog and the box timer run on this thread and get their turn only here. A
            // plain sleep would leave clicks, replies and message boxes unhandled until the wait
            // timed out.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            ::usleep(10000);
        }
        return true;
    }

private:
    void LayProgramFolder() {
        const fs::path bin = kyvtest::BinDir();
        const fs::path program = program_.Path();
        // The common files are laid first and the writes below then replace some of them. With the
        // sample model chosen, the model laid here is kept.
        hosttest::LayProgramData(program_, false);
        std::string services = ReadText(bin / "DKyvUIPServices.xml");
        if (options_.supervised) {
            // Key and value are matched together, so that no other parameter with the value
            // "false" is switched.
            ReplaceAll(&services, Str("key", "isInSupervisedMode") + Str("value", "false"),
                       Str("key", "isInSupervisedMode") + Str("value", "true"));
        }
        program_.Write("DKyvUIPServices.xml", services);
        if (!options_.sampleModel) {
            program_.Write("Models/KyvernDuvo/Model.xml", DialogModel(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR")));
        }
        // The front side's black management shows the texts of the sample's back side.
        std::string translations = ReadText(program / "Models/KyvernDuvo/TransIDModel.xml");
        const size_t black = translations.find("<Data name=\"BBlackManagement\">");
        const size_t end = translations.find("</Config>");
        if (black != std::string::npos && end != std::string::npos) {
            // Copies the entry from its tag to the end of its line, newline included, and adds it
            // renamed before the closing Config tag. The back side's entry itself stays. If either
            // marker is missing, the file is left as laid.
            std::string line = translations.substr(black, translations.find('\n', black) + 1 - black);
            ReplaceAll(&line, "BBlackManagement", "FBlackManagement");
            translations.insert(end, line);
            program_.Write("Models/KyvernDuvo/TransIDModel.xml", translations);
        }
        for (const char* plugin : {"libCoreBehavior.so", "libCoreServices.so", "libCoreSheetUI.so", "libContentsUI1.so",
                                   "libPagesView1.so"}) {
            // create_symlink throws when the name already exists, so this can run only once for
            // each program folder, and Start therefore only once for each rig.
            fs::create_symlink(bin / plugin, program / plugin);
        }
    }

    std::string AssembleDialog() {
        // Each object built from here on receives pointers to earlier ones, and each is
        // initialised before the next is built. The first failure returns at once and leaves the
        // later members null for the destructor.
        config_ = FactoryAppConfigManager::Build(&logger_, "DKyvUIP.dat", "en");
        if (!config_->Initialize()) {
            return "the configuration did not load";
        }
        static int starts = 0;
        // The process ID and a running count keep the pipe names of parallel processes and of
        // successive dialogs apart: the second dialog of process 4321 uses "4321e2". The same ID
        // goes into the configuration and to the provider, and the two must agree.
        const QString pipeId = QStringLiteral("%1e%2").arg(::getpid()).arg(++starts);
        config_->SetConfigValue("SPID", pipeId);
        const QString dir = config_->GetAppDirPath();
        resources_ = FactoryResourceManager::Build(
            &logger_, dir, dir + config_->GetConfigValue("ImagePath"), dir + config_->GetConfigValue("MessagePath"),
            dir + config_->GetConfigValue("AppPath"), "en", config_->GetParamValue("LanguageID"), {"ar"});
        if (!resources_->Initialize()) {
            return "the resources did not load";
        }
        context_ = FactoryTransversalServicesProvider::Build(&logger_, config_.get(), resources_.get());
        if (!context_->Initialize()) {
            return "the host context did not start";
        }
        // Names and values are matched by position, so both lists must be changed together.
        QStringList names{"PipeRoot", "PipeID", "ServiceFileName"};
        QStringList values{"SP", pipeId, config_->GetConfigValue("ServiceFileName")};
        provider_ = FactoryServicesProvider::Build(context_.get(), "Local", &names, &values);
        if (provider_ == nullptr || !provider_->Initialize()) {
            return "the services provider did not start";
        }
        // Started before the dialog, because a modal box opened while the dialog initialises would
        // otherwise hold up Initialize with nobody to answer it.
        StartBoxCloser();
        dialog_ = FactoryMainUIManager::Build(context_.get(), config_->GetConfigValue("UISettingsFileName"), &boxes_);
        // A fixed geometry, set before Initialize, keeps the dialog independent of the screen of
        // the machine running it.
        dialog_->SetScreenGeometry(QRect(0, 0, 1280, 1024));
        if (!dialog_->Initialize(false, kPrinter)) {
            return "the dialog did not start: " + boxes_.shown.join('\n').toStdString();
        }
        return std::string();
    }

    // Message boxes that the sheet plug-in opens itself: each is recorded ("title|text") and accepted.
    void StartBoxCloser() {
        boxCloser_ = std::make_unique<QTimer>();
        QObject::connect(boxCloser_.get(), &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // Other top-level windows, the dialog among them, give null here. The visibility
                // check leaves out boxes that are already closed, so they are not recorded again
                // at the next tick.
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box != nullptr && box->isVisible()) {
                    // Recorded before the click, since the box may be gone once its button has
                    // been handled.
                    pluginBoxes_.append(box->windowTitle() + QLatin1Char('|') + box->text());
                    QAbstractButton* button = box->buttons().value(0);
                    if (button != nullptr) {
                        button->click();
                    } else {
                        box->reject();
                    }
                }
            }
        });
        boxCloser_->start(50);
    }

    Options options_;
    hosttest::ProgramFolder program_;
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
    std::unique_ptr<centretest::CentreService> centre_;
    std::unique_ptr<kyvtest::ScopedEnv> programEnv_;
    // Declared before the objects that are given its address, as boxes_ is before dialog_, so it
    // outlives them.
    hosttest::RecordingLogger logger_;
    std::unique_ptr<IAppConfigManager> config_;
    std::unique_ptr<IResourceManager> resources_;
    std::unique_ptr<ITransversalServicesProvider> context_;
    std::unique_ptr<IServicesProvider> provider_;
    ScriptedMessageBoxes boxes_;
    std::unique_ptr<MainUIManager> dialog_;
    std::unique_ptr<QTimer> boxCloser_;
    // Declared after the timer whose handler appends to it, so it would be destroyed before it;
    // the destructor's explicit reset of the timer is what keeps the order right.
    QStringList pluginBoxes_;
};

} // namespace dialogrig
