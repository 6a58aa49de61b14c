/*
 * Holds one constant table per group, pairing each published key with its default, and selects the
 * table and its length by group bit. Position matters: the item factory and the mappings both take
 * index + 1 as the id, so a key inserted in the middle shifts the ids of those after it. The
 * tables last as long as the program, which lets the mappings keep bare pointers to the key texts.
 */
#include "PrinterDataKeys.h"

#include "PrinterDataConstants.h"

namespace printerdata {

namespace {

// Counters that could not be read show "/".
const PrinterDataKey kCleaningKeys[] = {
    {u"UICleaningInfo1", u"/"}, {u"UICleaningInfo2", u"/"}, {u"UICleaningInfo3", u"/"},
    {u"UICleaningInfo4", u"/"}, {u"UICleaningInfo5", u"/"},
};

// Each option is "1" (present) or "0".
const PrinterDataKey kOptionKeys[] = {
    {u"UIOptionInfo1", u"0"}, {u"UIOptionInfo2", u"0"},  {u"UIOptionInfo3", u"0"}, {u"UIOptionInfo4", u"0"},
    {u"UIOptionInfo5", u"0"}, {u"UIOptionInfo6", u"0"},  {u"UIOptionInfo7", u"0"}, {u"UIOptionInfo8", u"0"},
    {u"UIOptionInfo9", u"0"}, {u"UIOptionInfo10", u"0"},
};

// Numbers inside the names do not follow the ids: UIPrinterKit2 is the sixth entry and has id 6,
// UIPrinterKit1 has id 16. The default is a single space, except for UIPrinterDHCP, which starts
// at "1".
const PrinterDataKey kIdentityKeys[] = {
    {u"UIPrinterZone", u" "},        {u"UIPrinterSN", u" "},        {u"UIPrinterFW", u" "},
    {u"UIPrinterRPWS", u" "},        {u"UIPrinterModel", u" "},     {u"UIPrinterKit2", u" "},
    {u"UIPrinterPort", u" "},        {u"UIPrinterHostname", u" "},  {u"UIPrinterIP", u" "},
    {u"UIPrinterMAC", u" "},         {u"UIPrinterMulticast", u" "}, {u"UIPrinterDHCP", u"1"},
    {u"UIPrinterSubMask", u" "},     {u"UIPrinterGateway", u" "},   {u"UIPrinterWinsSrv", u" "},
    {u"UIPrinterKit1", u" "},        {u"UIPrinterXYSmart", u" "},   {u"UIPrinterPLLW", u" "},
    {u"UIPrinterInsDuvo1", u" "},    {u"UIPrinterInsDuvo2", u" "},  {u"UIPrinterClean1", u" "},
    {u"UIPrinterClean2", u" "},      {u"UIPrinterFKeySN", u" "},    {u"UIPrinterFActSrc", u" "},
    {u"UIPrinterCpuNb", u" "},       {u"UIPrinterFAutKey", u" "},   {u"UIPrinterWifiAll", u" "},
    {u"UIPrinterRibbonState", u" "}, {u"UIPrinterLcdFW", u" "},     {u"UIPrinterLcdBMP", u" "},
    {u"UIPrinterLam1FW", u" "},      {u"UIPrinterLam2FW", u" "},    {u"UIPrinterLam1SN", u" "},
    {u"UIPrinterLam2SN", u" "},      {u"UIPrinterCActSrc", u" "},
};

// Brand, type and the two capacity keys start at "0", the other five at a single space.
const PrinterDataKey kRibbonKeys[] = {
    {u"UIRibbonBrand", u"0"}, {u"UIRibbonCode", u" "}, {u"UIRibbonType", u"0"},
    {u"UIRibbonCap", u"0"},   {u"UIRibbonCap1", u"0"}, {u"UIRibbonIntCode", u" "},
    {u"UIRibbonSN", u" "},    {u"UIRibbonK7", u" "},   {u"UIRibbonLabel", u" "},
};

// Stand-by: the first and the second stand-by with their delays, and whether neither is on.
const PrinterDataKey kStandbyKeys[] = {
    {u"UIStandbyInfo1", u"0"},   {u"UIStandbyInfo2", u"1800"}, {u"UIStandbyInfo3", u"0"},
    {u"UIStandbyInfo4", u"600"}, {u"UIStandbyInfo5", u"1"},
};

// Taking the array by reference keeps its length in the type, so N is deduced: 9 for kRibbonKeys,
// 5 for kStandbyKeys. A key added to a table is counted without another change.
template <int N> const PrinterDataKey* Table(const PrinterDataKey (&table)[N], int* count) {
    *count = N;
    return table;
}

} // namespace

const PrinterDataKey* GroupKeys(int groupBit, int* count) {
    // A caller may pass null when it does not need the length; the local takes its place so that
    // the writes below need no check.
    int ignored = 0;
    if (count == nullptr) {
        count = &ignored;
    }
    switch (groupBit) {
    case kGroupCleaning:
        return Table(kCleaningKeys, count);
    case kGroupOption:
        return Table(kOptionKeys, count);
    case kGroupIdentity:
        return Table(kIdentityKeys, count);
    case kGroupRibbon:
        return Table(kRibbonKeys, count);
    case kGroupStandby:
        return Table(kStandbyKeys, count);
    default:
        *count = 0;
        return nullptr;
    }
}

} // namespace printerdata
