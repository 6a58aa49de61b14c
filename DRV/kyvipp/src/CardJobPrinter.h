#pragma once
// Prints one IPP job's pages as a card job of the spooler: fits each page to the job's card, applies the job's
// colour mode and orientation, makes the job's DEVMODE from the printer's stored settings with the job's
// attributes over them, submits it and follows it to its end. The IPP job gets the spooler's message.
#include "CardPage.h"
#include "PrinterSettings.h"

#include <pappl/pappl.h>

#include <vector>

namespace kyvipp {

// True when the spooler printed the card. documentSettings (found in the document itself, such as its magnetic
// tracks) go over the stored settings, the job's own attributes over both. Blocks while the spooler's job
// runs; called on the job's thread.
bool PrintCardJob(pappl_job_t* job, pappl_pr_options_t* options, std::vector<CardPage> pages,
                  const SettingList& documentSettings = {});

struct EngineResolution;

// The resolution the job's card is rendered at: the job's printer-resolution when it names one of the
// engine's; for a raster document the resolution it was rasterised at when it is one; else 300 x 300 (the
// printer-resolution-default; PAPPL itself would choose a resolution by print-quality, the middle one for
// normal).
const EngineResolution& JobResolution(pappl_job_t* job, const pappl_pr_options_t* options);

// Whether the job's page-ranges (any of them; all pages without) hold the page, counted from 1.
bool JobWantsPage(pappl_job_t* job, int page);

// The spooler printer of a PAPPL printer (from its kyvern:// device URI); "" for another device.
std::string SpoolerPrinterOf(pappl_printer_t* printer);

} // namespace kyvipp
