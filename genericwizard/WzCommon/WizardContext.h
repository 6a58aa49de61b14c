#pragma once
// The wizard's context record: held by the frame, read directly by pages, iterator and event dialog.
#include <QString>

#include <cstdint>

struct WizardContext {
    // The printer-selection page is the first page of the list.
    bool selectPrinter = true;
    // Driver type of the printer (0 when its driver is not listed).
    int32_t driverType = 0;
    // Cleaning type, force-entry value and command configured for that driver type.
    int32_t cleaningType = 0;
    int32_t forceEntry = 0;
    QString forceEntryCmd;
    // The printer the wizard works on (empty until named).
    QString printerName;
    // 1: the centre service serves the printer (QLSCommLayer); 0: direct access (PortmemCommLayer).
    int32_t commLayerType = 0;
    // Number of cards to laminate (the lamination wizard's card count).
    int32_t duvoCount = 1;
    // The log wizard's choice: 1 writes the configured levels, 0 writes 0 to every switch.
    int32_t logChoice = 1;
    // The smart-card test: station (0 "Sis", 1 "Sic"), test mode (0 one card, 1 the same card ten times, 2 ten
    // cards), the PC/SC reader, and the cards that answered and did not.
    int32_t stationKind = 0;
    int32_t testMode = 0;
    QString readerName;
    int32_t passCount = 0;
    int32_t failCount = 0;
};
