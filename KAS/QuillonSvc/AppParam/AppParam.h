#pragma once
// The application parameters of the centre service: one record filled once at start from "QuillonSvc.dat"
// and the DWORD values under HKEY_LOCAL_MACHINE\<AppRegPath>. Fields are named after their keys and hold
// their defaults until AppParamManager::Initialize fills them. Wide texts are UTF-16, narrow texts UTF-8.
#include "Logger/PrintLog.h"

#include <cstdint>
#include <map>
#include <string>

namespace quillon {

// The numeric tuning values of the record (registry DWORDs), apart so that the polling loops can take them
// without copying the rest of the record.
struct AppTuning {
    // Status reader tuning (seconds for the FR values, milliseconds for SRMMTVP).
    int32_t SRMMTVFR1 = 5;
    int32_t SRMMTVFR2 = 1;
    int32_t SRMMTVFR1NS = 24;
    int32_t SRMMTVFR2NS = 32;
    int32_t SRMMTVP = 100;
    // Status manager tuning (milliseconds for SMTVP, SMTVPCPSS, SMTVPCPSE; counts for the others).
    int32_t SMTVP = 500;
    int32_t SMCVSB = 6;
    int32_t SMTVPCPSS = 100;
    int32_t SMTVPCPSE = 500;
    int32_t SMCVSPRL = 20;
    int32_t SMCVSPFNE = 20;
    int32_t SMCVSPLL = 20;
    int32_t SMCVSPPS = 20;
};

struct AppParam : AppTuning {
    // Settings-file texts. The three wide fields hold at most 259, 259 and 255 units (their fixed buffers
    // with the terminator).
    std::u16string EnMessagePath = u"\\Ressource\\Message\\ui_en.xml"; // relative to the program folder
    std::u16string AppRegPath = u"Software\\Kyvern Duvo Printer\\KyvQLS";
    std::u16string AppUniqueID; // suffix of pipe and event names
    std::string SetupRegPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kyvern Ardent Suite_is1";
    std::string SWCheckURL = "http://update.kyvern.example/KAS";
    std::string SWTarget = "KAS";
    int32_t CheckForSWUpdateSvc = 0;         // 0 or 1
    int32_t CheckForSWUpdateSvcDefState = 0; // 0 or 1
    int32_t NbDriver = 0;

    // Print log ("true"/"false" texts as the file channel takes them).
    std::string PrintLogFilename = "Prnlog.log";
    std::string PrintLogIsRelativeOutputdir = "true";
    std::string PrintLogOutputdir = "Log";
    std::string PrintLogRotation = "weekly";
    std::string PrintLogCompression = "true";
    std::string PrintLogPurgeAge = "1 months";

    // Settings handle of each printer.
    std::string ConnectorsDescription;
    std::string SelectWriterDescription;
    std::string SelectReaderDescription;

    // Drivers: name -> driver type; by driver type the ribbon list file, the models folder and the model
    // name. Paths are absolute, joined with "/".
    std::map<std::u16string, int32_t> DriverTypes;
    std::map<int32_t, std::u16string> RibbonFilePaths;
    std::map<int32_t, std::u16string> ModelPaths;
    std::map<int32_t, std::u16string> ModelFileNames;
};

// The print log's options of these parameters.
inline utility::PrintLogOptions PrintLogOptionsOf(const AppParam& param) {
    return {param.PrintLogFilename, param.PrintLogIsRelativeOutputdir, param.PrintLogOutputdir,
            param.PrintLogRotation, param.PrintLogCompression,         param.PrintLogPurgeAge};
}

} // namespace quillon
