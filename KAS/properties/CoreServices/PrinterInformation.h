#pragma once
// The printer information records of the information and standby services, one field per item of the
// printer-data group the centre service publishes, in item order. Text fields are zero-terminated wide texts
// of fixed room (terminator included). Plain data owned by the service.
#include <cstdint>

namespace coreservices {

// A value the printer did not give in an accepted answer, or that does not fit its field.
inline constexpr const char16_t kNotRead[] = u"<re>";

struct RibbonInfo {
    int32_t UIRibbonBrand = 0;
    char16_t UIRibbonCode[129] = {};
    int32_t UIRibbonType = 0;
    int32_t UIRibbonCap = 0;
    char16_t UIRibbonCap1[6] = {};
    char16_t UIRibbonIntCode[9] = {};
    char16_t UIRibbonSN[17] = {};
    char16_t UIRibbonK7[17] = {};
    char16_t UIRibbonLabel[65] = {};
};

struct OptionInfo {
    char16_t UIOptionInfo[10][5] = {}; // items 1 to 10
};

struct CleaningInfo {
    char16_t UICleaningInfo[5][33] = {}; // items 1 to 5
};

struct StandbyInfo {
    char16_t UIStandbyInfo[5][33] = {}; // items 1 to 5
};

struct PrinterInfo {
    char16_t UIPrinterZone[33] = {};
    char16_t UIPrinterSN[33] = {};
    char16_t UIPrinterFW[33] = {};
    char16_t UIPrinterRPWS[33] = {};
    char16_t UIPrinterModel[33] = {};
    char16_t UIPrinterKit2[33] = {};
    char16_t UIPrinterPort[129] = {};
    char16_t UIPrinterHostname[33] = {};
    char16_t UIPrinterIP[33] = {};
    char16_t UIPrinterMAC[33] = {};
    char16_t UIPrinterMulticast[33] = {};
    int32_t UIPrinterDHCP = 1;
    char16_t UIPrinterSubMask[33] = {};
    char16_t UIPrinterGateway[33] = {};
    char16_t UIPrinterWinsSrv[33] = {};
    char16_t UIPrinterKit1[5] = {};
    char16_t UIPrinterXYSmart[25] = {};
    char16_t UIPrinterPLLW[25] = {};
    char16_t UIPrinterInsDuvo1[13] = {};
    char16_t UIPrinterInsDuvo2[33] = {};
    char16_t UIPrinterClean1[25] = {};
    char16_t UIPrinterClean2[25] = {};
    char16_t UIPrinterFKeySN[65] = {};
    char16_t UIPrinterFActSrc[65] = {};
    char16_t UIPrinterCpuNb[65] = {};
    char16_t UIPrinterFAutKey[65] = {};
    char16_t UIPrinterWifiAll[513] = {};
    char16_t UIPrinterRibbonState[9] = {};
    char16_t UIPrinterLcdFW[33] = {};
    char16_t UIPrinterLcdBMP[17] = {};
    char16_t UIPrinterLam1FW[33] = {};
    char16_t UIPrinterLam2FW[33] = {};
    char16_t UIPrinterLam1SN[33] = {};
    char16_t UIPrinterLam2SN[33] = {};
    char16_t UIPrinterCActSrc[65] = {};
};

} // namespace coreservices
