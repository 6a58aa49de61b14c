#pragma once
// What the IPP printers show of the printers as the suite knows them: make and model, firmware and serial
// from what the centre service publishes for the printer (the "UIPrinterInfo" values), the ribbon's level
// from its remaining charges ("UIRibbonInfo": progress of capacity), offline and error from the spooler's
// printer record, and the printer's state (cover, ribbon, cards, errors) from the status the centre holds,
// read on the centre's pipe (CentreLink.h). Values that the centre has not published leave the IPP side as it
// is. A printer whose centre cannot be reached says so on its web page and in the log.
#include <pappl/pappl.h>

#include <map>
#include <string>

namespace kyvipp {

// A published group under "DsUser" (a UTF-16 multi-string key, value, key, value ...); empty when absent.
std::map<std::string, std::string> ReadPublishedGroup(const std::string& printer, const std::string& valueName);

// The model the centre read from the printer ("Kyvern " + UIPrinterModel), or "" when it has published none.
std::string CentreModelName(const std::string& printer);

// Ribbon level 0-100 from the published ribbon group (its UIRibbonCap, the percentage left), -1 when unknown.
int RibbonLevel(const std::map<std::string, std::string>& ribbon);

// Reads a spooler printer's status from the centre again (blocks at most a few seconds).
void RefreshCentreReading(const std::string& printer);

// Starts the thread that reads every suite printer's status from the centre every kCentreReadingMs, apart
// from PAPPL's threads, so that a slow centre holds up no client.
void StartCentreReadings();
constexpr int kCentreReadingMs = 1000;

// Updates the printer's supplies and reasons (offline, other for a printer in error, marker-supply-empty and
// -low from the ribbon, cover-open, media-empty, -needed and -jam from the centre's status) and the web page's
// word on supervision, from what was last read. Called from the status callback and the program's timer.
void UpdatePrinterFromCentre(pappl_printer_t* printer);

// What the centre last said of a spooler printer: stopped and why ("" when it is not stopped or unknown), and
// why the centre cannot be reached ("" when it was).
std::string PrinterHoldText(const std::string& printer);
std::string CentreProblem(const std::string& printer);

// GET /kyvern/supervision: every printer's supervision by the centre, as a page of the web interface, in the
// browser's language (Arabic right to left).
bool SupervisionPage(pappl_client_t* client, void* data);
constexpr const char* kSupervisionPath = "/kyvern/supervision";

// The test card the properties dialog prints, as a PNG beside the programs ("Images/TestCard.png", made from
// the dialog's Images/TestCard.bmp at build time), "" when missing.
std::string TestCardPath();

} // namespace kyvipp
