/*
 * Copies a printer's record to and from a group of named texts in the queue's printer data, one
 * key per field. Loading and storing use the same value name, the same keys and the helpers of
 * RecordFields.h, so a key changed on one side only would lose its field on the next load. The
 * record's name, connectionType and brand take no part in either direction.
 */
#include "PrinterInfos.h"

#include "RecordFields.h"
#include "RegKeyValueBuffer.h"

namespace {
// Shared by both functions; groups already stored are found only under this name.
const char16_t kValueName[] = u"PrinterInfos";
} // namespace

// Both failure checks come before the first assignment, which is what leaves *out untouched on
// false. On success the fields that are not stored keep the caller's values.
bool loadPrinterInfos(const std::u16string& printerName, PrinterInfos* out) {
    kyvcore::RegKeyValueBuffer buffer(printerName, kValueName);
    if (out == nullptr || !buffer.load()) {
        return false;
    }
    using kyvio::flagOf;
    using kyvio::numberOf;
    // The text is parsed as 64 bits and then narrowed. Parsing stops at the first character that
    // is no digit, so "12x" reads as 12, and a missing key gives 0.
    out->model = static_cast<int32_t>(numberOf(buffer, "model"));
    out->modelId = static_cast<int32_t>(numberOf(buffer, "modelId"));
    out->firmwareVersion = buffer.get("firmwareVersion");
    out->serialNumber = buffer.get("serialNumber");
    out->printHeadKitNumber = buffer.get("printHeadKitNumber");
    // Only the exact text "1" sets a flag; "true" or "01" reads as false.
    out->hasFlip = flagOf(buffer, "hasFlip");
    out->hasEthernet = flagOf(buffer, "hasEthernet");
    out->hasWifi = flagOf(buffer, "hasWifi");
    out->hasLaminator = flagOf(buffer, "hasLaminator");
    out->hasLaminator2 = flagOf(buffer, "hasLaminator2");
    out->hasMagEnc = flagOf(buffer, "hasMagEnc");
    out->hasJisMagEnc = flagOf(buffer, "hasJisMagEnc");
    out->hasContactEnc = flagOf(buffer, "hasContactEnc");
    out->hasContactLessEnc = flagOf(buffer, "hasContactLessEnc");
    out->hasLcd = flagOf(buffer, "hasLcd");
    out->hasRotafold = flagOf(buffer, "hasRotafold");
    out->hasLock = flagOf(buffer, "hasLock");
    out->hasScanner = flagOf(buffer, "hasScanner");
    // These come back from unsigned text: a stored "4294967295" fits the 64-bit parse and narrows
    // to -1, the value it was written from.
    out->insertionCaps = static_cast<int32_t>(numberOf(buffer, "insertionCaps"));
    out->ejectionCaps = static_cast<int32_t>(numberOf(buffer, "ejectionCaps"));
    out->rejectionCaps = static_cast<int32_t>(numberOf(buffer, "rejectionCaps"));
    out->lcdFwVersion = buffer.get("lcdFwVersion");
    out->lcdGraphVersion = buffer.get("lcdGraphVersion");
    out->zone = buffer.get("zone");
    out->scannerFwVersion = buffer.get("scannerFwVersion");
    return true;
}

// Writes every stored field without loading the old group first, so a record that is only partly
// filled replaces good values with its defaults. To change one field, load the record, alter it
// and store it.
bool storePrinterInfos(const std::u16string& printerName, const PrinterInfos& infos) {
    kyvcore::RegKeyValueBuffer buffer(printerName, kValueName);
    using kyvio::putFlag;
    using kyvio::putNumber;
    using kyvio::putText;
    putNumber(&buffer, "model", infos.model);
    // Written as unsigned, unlike model above: -1 becomes "4294967295" here but "-1" there.
    // Loading turns both back into -1.
    putNumber(&buffer, "modelId", static_cast<uint32_t>(infos.modelId));
    putText(&buffer, "firmwareVersion", infos.firmwareVersion);
    putText(&buffer, "serialNumber", infos.serialNumber);
    putText(&buffer, "printHeadKitNumber", infos.printHeadKitNumber);
    putFlag(&buffer, "hasFlip", infos.hasFlip);
    putFlag(&buffer, "hasEthernet", infos.hasEthernet);
    putFlag(&buffer, "hasWifi", infos.hasWifi);
    putFlag(&buffer, "hasLaminator", infos.hasLaminator);
    putFlag(&buffer, "hasLaminator2", infos.hasLaminator2);
    putFlag(&buffer, "hasMagEnc", infos.hasMagEnc);
    putFlag(&buffer, "hasJisMagEnc", infos.hasJisMagEnc);
    putFlag(&buffer, "hasContactEnc", infos.hasContactEnc);
    putFlag(&buffer, "hasContactLessEnc", infos.hasContactLessEnc);
    putFlag(&buffer, "hasLcd", infos.hasLcd);
    putFlag(&buffer, "hasRotafold", infos.hasRotafold);
    putFlag(&buffer, "hasLock", infos.hasLock);
    putFlag(&buffer, "hasScanner", infos.hasScanner);
    putNumber(&buffer, "insertionCaps", static_cast<uint32_t>(infos.insertionCaps));
    putNumber(&buffer, "ejectionCaps", static_cast<uint32_t>(infos.ejectionCaps));
    putNumber(&buffer, "rejectionCaps", static_cast<uint32_t>(infos.rejectionCaps));
    putText(&buffer, "lcdFwVersion", infos.lcdFwVersion);
    putText(&buffer, "lcdGraphVersion", infos.lcdGraphVersion);
    putText(&buffer, "zone", infos.zone);
    putText(&buffer, "scannerFwVersion", infos.scannerFwVersion);
    // The result is that of the save alone; the calls above report nothing.
    return buffer.save();
}
