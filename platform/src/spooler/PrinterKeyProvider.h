#pragma once
// HKLM "SYSTEM\CurrentControlSet\Control\Print\Printers": one key per printer, answered from the spooler's
// tables. A printer's key holds its record as values ("Name", "Port", "Printer Driver", "Attributes", ...,
// read-only) and one sub-key per printer-data key ("PrinterDriverData", "DsUser", "Sync", ...) whose values
// are the printer data, read and written through.
#include "platform/IRegistryKeyProvider.h"

namespace platform {
namespace spooler {

constexpr const char* kPrintersRegistryPath = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";

class PrinterKeyProvider : public registry::IRegistryKeyProvider {
public:
    uint32_t KeyExists(const std::string& path) override;
    uint32_t EnumSubKeys(const std::string& path, std::vector<std::string>* names) override;
    uint32_t EnumValues(const std::string& path, std::vector<std::string>* names) override;
    uint32_t GetValue(const std::string& path, const std::string& name, registry::ValueType* type,
                      std::vector<uint8_t>* data) override;
    uint32_t SetValue(const std::string& path, const std::string& name, registry::ValueType type,
                      const std::vector<uint8_t>& data) override;
    uint32_t DeleteValue(const std::string& path, const std::string& name) override;
    uint32_t CreateKey(const std::string& path) override;
    uint32_t DeleteKey(const std::string& path) override;
};

} // namespace spooler
} // namespace platform
