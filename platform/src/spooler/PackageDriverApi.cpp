// Printer drivers installed from the driver packages of the driver store.
#include "ApiSupport.h"

#include "platform/DriverStore.h"
#include "platform/InfFile.h"
#include "platform/Security.h"
#include "platform/SystemFunctions.h"

namespace platform {

using spooler::api::In;

namespace {

// Packs a Win32 code into an HRESULT of the Win32 facility: 87 becomes 0x80070057. Only the low 16
// bits of the code survive.
int32_t HResultFromError(uint32_t error) {
    return error == kErrorSuccess ? 0 : static_cast<int32_t>(0x80070000u | (error & 0xFFFFu));
}

// The model line whose description is the driver name, with its manufacturer; false when none is.
bool FindModel(const InfFile& inf, const std::string& driverName, InfLine* model, std::string* manufacturer) {
    // A manufacturer line names its models section first and then target decorations. Fields
    // "Models", "NTamd64" give the sections "Models" and "Models.NTamd64". They are searched in
    // that order, so a match in the undecorated section wins.
    for (const InfLine& line : inf.Lines("Manufacturer")) {
        if (line.fields.empty()) {
            continue;
        }
        std::vector<std::string> sections = {line.fields[0]};
        for (size_t i = 1; i < line.fields.size(); ++i) {
            sections.push_back(line.fields[0] + "." + line.fields[i]);
        }
        for (const std::string& section : sections) {
            for (const InfLine& candidate : inf.Lines(section)) {
                if (EqualsNoCase(candidate.key, driverName)) {
                    *model = candidate;
                    *manufacturer = line.key;
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

int32_t InstallPrinterDriverFromPackageW(const char16_t* pszServer, const char16_t* pszInfPath,
                                         const char16_t* pszDriverName, const char16_t* pszEnvironment,
                                         uint32_t /*dwFlags*/) {
    // Only this machine is served: the server must be empty or its own name with two leading
    // backslashes, compared without regard to case.
    if (!In(pszServer).empty() && !EqualsNoCase(In(pszServer), "\\\\" + MachineName())) {
        return HResultFromError(kErrorInvalidName);
    }
    const std::string environment = In(pszEnvironment);
    if (!environment.empty() && !EqualsNoCase(environment, spooler::kDefaultEnvironment)) {
        return HResultFromError(kErrorInvalidEnvironment);
    }
    const std::string driverName = In(pszDriverName);
    if (pszInfPath == nullptr || driverName.empty()) {
        return HResultFromError(kErrorInvalidParameter);
    }
    std::string storeInf;
    uint32_t error = drivers::GetDriverPackagePath(In(pszInfPath), &storeInf);
    if (error != kErrorSuccess) {
        // The store may answer with a value that already has the top bit of an HRESULT. Such a
        // value is passed on unchanged, since wrapping it would cut it to 16 bits and replace its
        // facility.
        return error >= 0x80000000u ? static_cast<int32_t>(error) : HResultFromError(error);
    }
    InfFile inf;
    std::string reason;
    if (!inf.Load(storeInf, &reason)) {
        return HResultFromError(kErrorFileNotFound);
    }
    InfLine model;
    std::string manufacturer;
    // The driver name must be the description of a model in the INF; a package that does not list
    // it installs nothing.
    if (!FindModel(inf, driverName, &model, &manufacturer)) {
        return HResultFromError(kErrorUnknownPrinterDriver);
    }
    spooler::DriverRecord record;
    record.name = driverName;
    record.manufacturer = manufacturer;
    record.provider = inf.Value("Version", "Provider");
    // Field 0 of a model line is its install section and field 1 the first hardware id, which may
    // be missing.
    record.hardwareId = model.fields.size() > 1 ? model.fields[1] : "";
    // DriverVer holds the date and then the version. A missing part is stored as 0, and the first
    // such line decides.
    for (const InfLine& line : inf.Lines("Version")) {
        if (EqualsNoCase(line.key, "DriverVer")) {
            record.driverDate = line.fields.empty() ? 0 : InfDriverDate(line.fields[0]);
            record.driverVersion = line.fields.size() > 1 ? InfDriverVersion(line.fields[1]) : 0;
            break;
        }
    }
    return HResultFromError(spooler::AddDriverRecord(record, true));
}

namespace {
// Constructed during static initialization, so the function is registered under its library and
// export name before main runs.
const SystemFunctionRegistrar kInstallFromPackageEntry("winspool.drv", "InstallPrinterDriverFromPackageW",
                                                       &InstallPrinterDriverFromPackageW);
} // namespace

} // namespace platform
