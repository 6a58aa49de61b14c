#pragma once
// The keys of "QuillonSvc.dat" and the registry values under "AppRegPath" that the centre service reads.
namespace quillon {

// The settings file beside the program.
constexpr const char* kSettingsFileName = "QuillonSvc.dat";

// What the settings reader yields for an empty "Value" in the tab-indented files: taken as "not set".
constexpr const char16_t* kValueNotSet = u"\n\t";

constexpr const char16_t* kKeySvcName = u"SvcName";
constexpr const char16_t* kKeyEnMessagePath = u"EnMessagePath";
constexpr const char16_t* kKeyAppRegPath = u"AppRegPath";
constexpr const char16_t* kKeyAppUniqueID = u"AppUniqueID";
constexpr const char16_t* kKeySetupRegPath = u"SetupRegPath";
constexpr const char16_t* kKeyPrintLogFilename = u"PrintLogFilename";
constexpr const char16_t* kKeyPrintLogIsRelativeOutputdir = u"PrintLogIsRelativeOutputdir";
constexpr const char16_t* kKeyPrintLogOutputdir = u"PrintLogOutputdir";
constexpr const char16_t* kKeyPrintLogRotation = u"PrintLogRotation";
constexpr const char16_t* kKeyPrintLogCompression = u"PrintLogCompression";
constexpr const char16_t* kKeyPrintLogPurgeAge = u"PrintLogPurgeAge";
constexpr const char16_t* kKeySWCheckURL = u"SWCheckURL";
constexpr const char16_t* kKeySWTarget = u"SWTarget";
constexpr const char16_t* kKeyCheckForSWUpdateSvc = u"CheckForSWUpdateSvc";
constexpr const char16_t* kKeyCheckForSWUpdateSvcDefState = u"CheckForSWUpdateSvcDefState";
constexpr const char16_t* kKeyNbDriver = u"NbDriver";
constexpr const char16_t* kKeyDriverName = u"Driver_Name_";
constexpr const char16_t* kKeyDriverType = u"Driver_Type_";
constexpr const char16_t* kKeyDriverModelPath = u"Driver_ModelPath_";
constexpr const char16_t* kKeyDriverModelFileName = u"Driver_ModelFileName_";
constexpr const char16_t* kKeyDriverRibbonFileName = u"Driver_RibbonFileName_";
constexpr const char16_t* kKeyConnectorsDescription = u"ConnectorsDescription";
constexpr const char16_t* kKeySelectWriterDescription = u"SelectWriterDescription";
constexpr const char16_t* kKeySelectReaderDescription = u"SelectReaderDescription";

// Registry DWORD values under HKEY_LOCAL_MACHINE\<AppRegPath>, in the order they are read.
constexpr const char16_t* kRegSRMMTVP = u"SRMMTVP";
constexpr const char16_t* kRegSRMMTVFR1 = u"SRMMTVFR1";
constexpr const char16_t* kRegSRMMTVFR2 = u"SRMMTVFR2";
constexpr const char16_t* kRegSRMMTVFR1NS = u"SRMMTVFR1NS";
constexpr const char16_t* kRegSRMMTVFR2NS = u"SRMMTVFR2NS";
constexpr const char16_t* kRegSMTVP = u"SMTVP";
constexpr const char16_t* kRegSMCVSB = u"SMCVSB";
constexpr const char16_t* kRegSMTVPCPSS = u"SMTVPCPSS";
constexpr const char16_t* kRegSMTVPCPSE = u"SMTVPCPSE";
constexpr const char16_t* kRegSMCVSPRL = u"SMCVSPRL";
constexpr const char16_t* kRegSMCVSPFNE = u"SMCVSPFNE";
constexpr const char16_t* kRegSMCVSPLL = u"SMCVSPLL";
constexpr const char16_t* kRegSMCVSPPS = u"SMCVSPPS";

} // namespace quillon
