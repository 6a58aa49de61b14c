#pragma once
// What the IPP printers show of the printers as the suite knows them: make and model, firmware and serial
// from what the centre service publishes for the printer (the "UIPrinterInfo" values), the ribbon's level
// from its remaining charges ("UIRibbonInfo": progress of capacity), offline and error from the spooler's
// printer record. Values that the centre has not published leave the IPP side as it is.
#include <pappl/pappl.h>

#include <map>
#include <string>

namespace kyvipp {

// A published group under "DsUser" (a UTF-16 multi-string key, value, key, value ...); empty when absent.
std::map<std::string, std::string> ReadPublishedGroup(const std::string& printer, const std::string& valueName);

// The model the centre read from the printer ("Kyvern " + UIPrinterModel), or "" when it has published none.
std::string CentreModelName(const std::string& printer);

// Ribbon level 0-100 from the published ribbon group, -1 when unknown.
int RibbonLevel(const std::map<std::string, std::string>& ribbon);

// Updates the printer's supplies and reasons (offline, other for a printer in error, marker-supply-empty and
// -low from the ribbon). Called from the status callback and the program's timer.
void UpdatePrinterFromCentre(pappl_printer_t* printer);

// The test card the properties dialog prints, as a PNG beside the programs ("Images/TestCard.png", made from
// the dialog's Images/TestCard.bmp at build time), "" when missing.
std::string TestCardPath();

} // namespace kyvipp
