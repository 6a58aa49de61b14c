/*
 * Turns what the centre service, its published groups and the spooler say of a printer into PAPPL
 * reasons, a ribbon supply, log lines, a web link and the supervision page. A detached thread asks
 * the centre about one printer after another and stores each answer in a map keyed by spooler
 * printer name. The functions that show the state copy an entry out of that map under its mutex,
 * so they do not wait for the centre's pipe. Until a printer's first reading is stored, its entry
 * has no conditions and no problem, which the field "read" tells apart from a supervised printer.
 */
#include "CentreState.h"

#include "CardJobPrinter.h"
#include "CentreLink.h"
#include "PrinterSettings.h"
#include "SuitePrinters.h"

#include "platform/MachineRoot.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>
#include <sys/stat.h>

namespace kyvipp {
namespace {

constexpr const char* kPublishedKey = "DsUser";
// Inclusive: a level of 10 counts as low, 11 does not.
constexpr int kRibbonLowPercent = 10;
// PAPPL finds a link to remove by its label, so adding and removing must use this same string.
constexpr const char* kUnsupervisedLabel = "Not supervised by the printer centre";

// Two writers share an entry: RefreshCentreReading sets the first three fields,
// UpdatePrinterFromCentre the last three. Each must leave the other's fields alone; replacing the
// whole entry on a new reading would forget that the link exists and what was logged.
struct Supervision {
    bool read = false; // read at least once
    CentreReading reading;
    PrinterStatusView view;
    bool linked = false;       // the web page's link to the supervision page is there
    bool logged = false;       // the log has said what the last reading found
    std::string loggedProblem; // ... and that was it
};

// Shared with the reading thread, which is never joined: neither is ever destroyed.
std::mutex& supervisionMutex = *new std::mutex;
std::map<std::string, Supervision>& supervision = *new std::map<std::string, Supervision>; // by spooler printer

// Returns a copy, so the caller can use it after the lock is released while the reading thread
// goes on writing. Looking up with find means that asking about an unknown printer adds no entry;
// it gets the defaults.
Supervision SupervisionOf(const std::string& printer) {
    std::lock_guard<std::mutex> lock(supervisionMutex);
    auto found = supervision.find(printer);
    return found == supervision.end() ? Supervision() : found->second;
}

// Works byte by byte, which keeps UTF-8 text whole because the four replaced characters are ASCII.
// The apostrophe passes unchanged, so the result fits element text and attributes in double quotes
// only.
std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Strips spaces only, not tabs or line ends. For "  K5 " first is 2 and last is 3, so two
// characters are kept; a text of spaces alone gives "".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// True when strtol used up the whole text: "45" passes, "45%" does not, though *value is then
// already 45, so use it only on true. A number too large for a long still passes, as the largest
// long.
bool WholeNumber(const std::string& text, long* value) {
    // Without this test an empty text would pass as 0, since strtol stops at once on its
    // terminator.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

} // namespace

std::map<std::string, std::string> ReadPublishedGroup(const std::string& printer, const std::string& valueName) {
    std::map<std::string, std::string> group;
    platform::spooler::PrinterDataValue value;
    // A failed read looks the same as a group that was never published: callers find no key and
    // take the value as unknown.
    if (platform::spooler::GetPrinterDataValue(printer, kPublishedKey, valueName, &value) != platform::kErrorSuccess) {
        return group;
    }
    for (const auto& pair : ParseSettingList(StoredMultiString(value.type, value.data))) {
        // When a key occurs twice in the list, the later value wins.
        group[pair.first] = pair.second;
    }
    return group;
}

std::string CentreModelName(const std::string& printer) {
    const auto identity = ReadPublishedGroup(printer, "UIPrinterInfo");
    auto model = identity.find("UIPrinterModel");
    if (model == identity.end() || Trimmed(model->second).empty() || model->second == "<re>") {
        return "";
    }
    // The centre publishes the model as the printer names itself, with or without the maker's name.
    const std::string named = Trimmed(model->second);
    // 7 is the length of "Kyvern " with its space. "K200" becomes "Kyvern K200", while "Kyvern
    // K200" stays as it is; a name shorter than 7 characters simply compares unequal.
    return named.compare(0, 7, "Kyvern ") == 0 ? named : "Kyvern " + named;
}

int RibbonLevel(const std::map<std::string, std::string>& ribbon) {
    // The ribbon group's items as the centre's reader publishes them: UIRibbonBrand the ribbon's presence,
    // UIRibbonCap the printer's "Rrt;progress" (the percentage left, which the centre's window shows) and
    // UIRibbonCap1 its "Rrt;qty" (the panels of a full ribbon), which the level does not need.
    auto present = ribbon.find("UIRibbonBrand");
    auto progress = ribbon.find("UIRibbonCap");
    if (present == ribbon.end()) {
        return -1;
    }
    // Tested before the progress, so that a percentage published for a ribbon since taken out is
    // not shown. This 0 also makes UpdatePrinterFromCentre report the supply as empty.
    if (present->second == "0") {
        return 0; // no ribbon in the printer
    }
    long left = 0;
    if (progress == ribbon.end() || !WholeNumber(progress->second, &left) || left < 0) {
        return -1; // not read ("<re>") or not a number
    }
    // "130" gives 100 and "45" gives 45. The cap also keeps a huge number from being cut when it
    // is narrowed to int.
    return static_cast<int>(left > 100 ? 100 : left);
}

void RefreshCentreReading(const std::string& name) {
    // Done before taking the lock, because it can block for seconds and the status callback and
    // the web page need the same mutex.
    const CentreReading reading = ReadCentreStatus(name);
    std::lock_guard<std::mutex> lock(supervisionMutex);
    Supervision& entry = supervision[name];
    entry.read = true;
    entry.reading = reading;
    // Without a status the view is emptied, so conditions from an earlier reading do not linger
    // once the centre stops answering; PrinterHoldText then returns "".
    entry.view = reading.haveStatus ? ViewOfRawStatus(reading.raw) : PrinterStatusView();
}

// Each call starts another endless thread, so call it once. The pause follows a full round: three
// printers taking 2 seconds each make a round of about 7 seconds, not 1.
void StartCentreReadings() {
    std::thread([] {
        for (;;) {
            std::vector<std::string> printers;
            // When the list cannot be read the round is skipped and the entries keep their last
            // readings.
            if (ListSuitePrinters(&printers)) {
                for (const std::string& printer : printers) {
                    RefreshCentreReading(printer);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kCentreReadingMs));
        }
    }).detach();
}

// Conditions that trouble the printer without stopping it give "" here, although the supervision
// page shows them.
std::string PrinterHoldText(const std::string& printer) {
    const Supervision entry = SupervisionOf(printer);
    return entry.view.stopped ? entry.view.text : "";
}

// "" also stands for a printer not read yet, so it does not prove that the centre answered.
std::string CentreProblem(const std::string& printer) {
    return SupervisionOf(printer).reading.problem;
}

// Collects in "add" the reasons that hold now, from the spooler record, the ribbon level and the
// centre's conditions, and then sets these and clears the rest of the managed ones in one call.
// The supply, the link and the log are touched only when something changed, since this runs again
// and again.
void UpdatePrinterFromCentre(pappl_printer_t* printer) {
    const std::string name = SpoolerPrinterOf(printer);
    if (name.empty()) {
        return;
    }
    pappl_preason_t add = PAPPL_PREASON_NONE;
    platform::spooler::PrinterRecord record;
    // If the record cannot be read, neither offline nor error is added from it, and a reason set
    // earlier is cleared below unless a condition brings it back.
    if (platform::spooler::GetPrinterRecord(name, &record) == platform::kErrorSuccess) {
        if ((record.attributes & platform::spooler::kAttributeWorkOffline) != 0 ||
            (record.status & platform::spooler::kStatusOffline) != 0) {
            add |= PAPPL_PREASON_OFFLINE;
        }
        if ((record.status & platform::spooler::kStatusError) != 0) {
            add |= PAPPL_PREASON_OTHER;
        }
    }
    int level = RibbonLevel(ReadPublishedGroup(name, "UIRibbonInfo"));
    const Supervision centre = SupervisionOf(name);
    const uint32_t conditions = centre.view.conditions;
    if ((conditions & (kConditionRibbonEmpty | kConditionRibbonMissing)) != 0) {
        level = 0; // what the centre published of the ribbon before it ended
    }
    // Empty and low exclude each other. Level 8 is low; 60 is low only if the centre's status says
    // so; -1 (unknown) must not count as low, hence the test for more than 0.
    if (level == 0) {
        add |= PAPPL_PREASON_MARKER_SUPPLY_EMPTY;
    } else if ((level > 0 && level <= kRibbonLowPercent) || (conditions & kConditionRibbonLow) != 0) {
        add |= PAPPL_PREASON_MARKER_SUPPLY_LOW;
    }
    static const struct {
        uint32_t condition;
        pappl_preason_t reason;
    } kReasons[] = {{kConditionCoverOpen, PAPPL_PREASON_COVER_OPEN},
                    {kConditionFeederEmpty, PAPPL_PREASON_MEDIA_EMPTY},
                    {kConditionCardNeeded, PAPPL_PREASON_MEDIA_NEEDED},
                    {kConditionCardJam, PAPPL_PREASON_MEDIA_JAM},
                    {kConditionOther, PAPPL_PREASON_OTHER}};
    for (const auto& row : kReasons) {
        if ((conditions & row.condition) != 0) {
            add |= row.reason;
        }
    }
    // Reasons outside this set are left as they are. A managed reason missing from "add" is
    // removed, as when the cover is closed again, so a reason added to kReasons must be listed
    // here too or it would never be cleared.
    const pappl_preason_t managed = PAPPL_PREASON_OFFLINE | PAPPL_PREASON_OTHER | PAPPL_PREASON_MARKER_SUPPLY_EMPTY |
                                    PAPPL_PREASON_MARKER_SUPPLY_LOW | PAPPL_PREASON_COVER_OPEN |
                                    PAPPL_PREASON_MEDIA_EMPTY | PAPPL_PREASON_MEDIA_NEEDED | PAPPL_PREASON_MEDIA_JAM;
    // (papplPrinterGetReasons asks the driver's status callback, which comes here: not called here.)
    papplPrinterSetReasons(printer, add, managed & ~add);

    pappl_supply_t supply{};
    supply.color = PAPPL_SUPPLY_COLOR_MULTIPLE;
    std::snprintf(supply.description, sizeof(supply.description), "Ribbon");
    supply.is_consumed = true;
    supply.level = level;
    supply.type = PAPPL_SUPPLY_TYPE_INK_RIBBON;
    pappl_supply_t current[4];
    const int count = papplPrinterGetSupplies(printer, 4, current);
    // Comparing the level is enough because the other fields are constant.
    if (count != 1 || current[0].level != supply.level) {
        papplPrinterSetSupplies(printer, 1, &supply);
    }

    // The log and the printer's web page say when its cards are not supervised, with a link to the reason.
    const bool unsupervised = centre.read && !centre.reading.problem.empty();
    bool change = false;
    bool say = false;
    {
        // The status callback and the timer can both get here. Deciding and recording under one
        // lock lets only one of them act on a change, and the PAPPL calls come after the lock is
        // released.
        std::lock_guard<std::mutex> lock(supervisionMutex);
        Supervision& entry = supervision[name];
        change = entry.linked != unsupervised;
        entry.linked = unsupervised;
        // Logs the first reading and then only a different problem text: readings of "", "no
        // pipe", "no pipe" give one information line, one error and nothing. Without centre.read
        // the log would claim supervision before anything was read.
        say = centre.read && (!entry.logged || entry.loggedProblem != centre.reading.problem);
        if (say) {
            entry.logged = true;
            entry.loggedProblem = centre.reading.problem;
        }
    }
    if (say && unsupervised) {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR,
                        "Not supervised: %s. Cards printed now reach the printer without the centre.",
                        centre.reading.problem.c_str());
    } else if (say) {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "The printer centre supervises the printer");
    }
    // The link changes only when supervision is lost or regained; a new reason for the same loss
    // is logged but leaves the link alone.
    if (change && unsupervised) {
        papplPrinterAddLink(printer, kUnsupervisedLabel, kSupervisionPath, PAPPL_LOPTIONS_STATUS);
    } else if (change) {
        papplPrinterRemoveLink(printer, kUnsupervisedLabel);
    }
}

namespace {

// The supervision page's own words in the suite's three languages (PAPPL 1.3 localises only its own pages, and
// its strings files cannot be used: see README). The reasons the centre gives stay in English.
struct PageWords {
    // Compared with what PageLanguage returns, and also written as the page's lang attribute.
    const char* language;
    const char* direction;
    const char* title;
    const char* intro;
    const char* notRead;
    const char* notSupervised;
    const char* withoutCentre;
    const char* supervisedShows;
    const char* supervised;
};

// The first row is the fallback of SupervisionPage. SupervisionRow writes its texts without
// escaping, unlike the title and the introduction, so those texts must be valid HTML as they
// stand.
const PageWords kPageWords[] = {
    {"en", "ltr", "Supervision by the printer centre",
     "Every card goes through the suite's spooler; the printer centre (the centre service) watches the printer "
     "while it prints. The program reaches the centre on the printer's pipe under the machine root: it must run "
     "as root or as a member of the group kyvern, with the centre service running.",
     "not read yet", "Not supervised",
     "Its cards reach the printer without the centre: nobody sees its alerts, and a card the printer holds or "
     "refuses is not followed.",
     "Supervised by the printer centre; the printer shows:", "Supervised by the printer centre."},
    {"fr", "ltr", "Supervision par le centre d'imprimantes",
     "Chaque carte passe par le spouleur de la suite ; le centre d'imprimantes (le service du centre) surveille "
     "l'imprimante pendant l'impression. Le programme joint le centre par le tube de l'imprimante sous la racine "
     "de la machine : il doit tourner en root ou en membre du groupe kyvern, le service du centre étant démarré.",
     "pas encore lue", "Non supervisée",
     "Ses cartes arrivent à l'imprimante sans le centre : personne ne voit ses alertes, et une carte que "
     "l'imprimante retient ou refuse n'est pas suivie.",
     "Supervisée par le centre d'imprimantes ; l'imprimante indique :", "Supervisée par le centre d'imprimantes."},
    {"ar", "rtl", "إشراف مركز الطابعات",
     "تمر كل بطاقة عبر مُجدوِل الطباعة في الحزمة؛ ويراقب مركز الطابعات (خدمة المركز) الطابعة أثناء الطباعة. يصل "
     "البرنامج إلى المركز عبر أنبوب الطابعة تحت جذر الجهاز: يجب أن يعمل بصلاحيات root أو بصفته عضوًا في المجموعة "
     "kyvern، مع تشغيل خدمة المركز.",
     "لم تُقرأ بعد", "غير خاضعة للإشراف",
     "تصل بطاقاتها إلى الطابعة دون المركز: لا أحد يرى تنبيهاتها، ولا تُتابَع بطاقة تحتجزها الطابعة أو ترفضها.",
     "خاضعة لإشراف مركز الطابعات؛ تعرض الطابعة:", "خاضعة لإشراف مركز الطابعات."},
};

// Carries both values through PAPPL's single data pointer; it lives on the stack of
// SupervisionPage during the iteration.
struct PageRows {
    pappl_client_t* client;
    const PageWords* words;
};

void SupervisionRow(pappl_printer_t* printer, void* data) {
    auto* rows = static_cast<PageRows*>(data);
    const PageWords& words = *rows->words;
    const std::string name = SpoolerPrinterOf(printer);
    if (name.empty()) {
        return;
    }
    const Supervision entry = SupervisionOf(name);
    std::string state;
    // The order matters: an unread entry also has an empty problem and would otherwise be shown as
    // supervised.
    if (!entry.read) {
        state = words.notRead;
    } else if (!entry.reading.problem.empty()) {
        // The reason is English even on the Arabic page, so it gets its own left-to-right span to
        // keep its punctuation in place.
        state = std::string("<strong>") + words.notSupervised + "</strong>: <span dir=\"ltr\">" +
                HtmlEscaped(entry.reading.problem) + "</span>. " + words.withoutCentre;
    } else if (!entry.view.text.empty()) {
        state = std::string(words.supervisedShows) + " <span dir=\"ltr\">" + HtmlEscaped(entry.view.text) + "</span>.";
    } else {
        state = words.supervised;
    }
    const std::string row =
        "<tr><th>" + HtmlEscaped(papplPrinterGetName(printer)) + "</th><td>" + state + "</td></tr>\n";
    papplClientHTMLPuts(rows->client, row.c_str());
}

} // namespace

bool SupervisionPage(pappl_client_t* client, void*) {
    // Read before responding, which clears the request's fields.
    const std::string language = PageLanguage(httpGetField(papplClientGetHTTP(client), HTTP_FIELD_ACCEPT_LANGUAGE));
    if (!papplClientRespond(client, HTTP_STATUS_OK, nullptr, "text/html", 0, 0)) {
        return false;
    }
    const PageWords* words = &kPageWords[0];
    for (const PageWords& candidate : kPageWords) {
        if (language == candidate.language) {
            words = &candidate;
        }
    }
    // The 10 makes the browser reload the page every ten seconds, so it follows new readings.
    papplClientHTMLHeader(client, words->title, 10);
    const std::string head = std::string("<div class=\"content\" lang=\"") + words->language + "\" dir=\"" +
                             words->direction + "\"><div class=\"row\"><div class=\"col-12\"><h1 class=\"title\">" +
                             HtmlEscaped(words->title) + "</h1>\n<p>" + HtmlEscaped(words->intro) +
                             "</p>\n<table class=\"form\">\n";
    papplClientHTMLPuts(client, head.c_str());
    PageRows rows{client, words};
    papplSystemIteratePrinters(papplClientGetSystem(client), SupervisionRow, &rows);
    // Closes the table and the three div elements opened in "head"; change them together.
    papplClientHTMLPuts(client, "</table></div></div></div>\n");
    papplClientHTMLFooter(client);
    return true;
}

// Looks on disk at each call, so a file added or removed while the program runs is noticed.
std::string TestCardPath() {
    const std::string path = platform::ProgramFile("Images/TestCard.png");
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? path : "";
}

} // namespace kyvipp
