#pragma once
// A printer's identity and equipment, read by the command layer and kept in the queue's printer data as the
// group "PrinterInfos" (texts of decimal numbers, flags "1"/"0").
#include <cstdint>
#include <string>

struct PrinterInfos {
    std::u16string name;        // not stored: the transport's name
    int32_t connectionType = 0; // not stored
    int32_t brand = 0;          // not stored
    int32_t model = 0;
    int32_t modelId = 0;
    std::string firmwareVersion;
    std::string serialNumber;
    std::string printHeadKitNumber;
    bool hasFlip = false;
    bool hasEthernet = false;
    bool hasWifi = false;
    bool hasLaminator = false;
    bool hasLaminator2 = false;
    bool hasMagEnc = false;
    bool hasJisMagEnc = false;
    bool hasContactEnc = false;
    bool hasContactLessEnc = false;
    bool hasLcd = false;
    bool hasRotafold = false;
    bool hasLock = false;
    bool hasScanner = false;
    int32_t insertionCaps = 0;
    int32_t ejectionCaps = 0;
    int32_t rejectionCaps = 0;
    std::string lcdFwVersion;
    std::string lcdGraphVersion;
    std::string zone;
    std::string scannerFwVersion;
};

// The stored group of the queue printerName into *out; false (out untouched) when it cannot be read. A group
// never stored loads as a fresh record.
bool loadPrinterInfos(const std::u16string& printerName, PrinterInfos* out);
// Replaces the stored group by the record's stored fields.
bool storePrinterInfos(const std::u16string& printerName, const PrinterInfos& infos);
