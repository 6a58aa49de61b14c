/*
 * Chooses, by a key compared without regard to case, the manager that fills the five information
 * structures of a printer. The structures are passed as bare pointers and stay the caller's, and
 * an unknown key gives null.
 */
#include "InfoRefreshLocalManager.h"
#include "InfoRefreshSupervisedManager.h"

namespace coreservices {

std::unique_ptr<IInfoRefreshManager> CreateInfoRefreshManager(quillonUI1::ILogger* logger, const QString& key,
                                                              const QString& printerName, RibbonInfo* ribbon,
                                                              OptionInfo* option, PrinterInfo* printer,
                                                              CleaningInfo* cleaning, StandbyInfo* standby) {
    QString lower = key.toLower();
    if (lower == QLatin1String("local")) {
        return std::make_unique<InfoRefreshLocalManager>(logger, printerName, ribbon, option, printer, cleaning,
                                                         standby);
    }
    // Both keys make the same class; only the flag differs, being true for
    // "supervisedwithoutrefresh" and false for plain "supervised".
    if (lower == QLatin1String("supervised") || lower == QLatin1String("supervisedwithoutrefresh")) {
        return std::make_unique<InfoRefreshSupervisedManager>(logger, printerName,
                                                              lower == QLatin1String("supervisedwithoutrefresh"),
                                                              ribbon, option, printer, cleaning, standby);
    }
    return nullptr;
}

} // namespace coreservices
