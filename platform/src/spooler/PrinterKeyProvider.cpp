/*
 * Translates registry calls into spooler calls by splitting each path at its first separator into
 * a printer and a data key. An empty path stands for the list of printers, a path without a data
 * key for the printer's record, and anything longer for printer data. Changes pass through
 * SplitPathForChange() before they reach the store, and a missing printer is reported as a missing
 * key by PrinterMissingAs(). The provider keeps no state, so answers follow the spooler's tables
 * from call to call.
 */
#include "PrinterKeyProvider.h"

#include "RegistryValueBytes.h"

#include "platform/Security.h"
#include "platform/Spooler.h"

namespace platform {
namespace spooler {

namespace {

using registry::ValueType;

// "Printer\Key\Sub" -> printer "Printer", data key "Key\Sub".
void SplitPath(const std::string& path, std::string* printer, std::string* key) {
    // Without a separator, substr(0, npos) takes the whole path as the printer. The key needs its
    // own test, because npos + 1 wraps to 0 and would return the whole path again.
    size_t separator = path.find('\\');
    *printer = path.substr(0, separator);
    *key = separator == std::string::npos ? std::string() : path.substr(separator + 1);
}

// SplitPath() for a change below a printer's key: kErrorAccessDenied for the printer's own key (printers and
// their records change through the spooler, not the registry) and for a caller who is not an administrator.
uint32_t SplitPathForChange(const std::string& path, std::string* printer, std::string* key) {
    // Both outputs are filled even when the change is then refused.
    SplitPath(path, printer, key);
    if (key->empty() || !IsAdministrator()) {
        return kErrorAccessDenied;
    }
    return kErrorSuccess;
}

struct RecordValue {
    const char* name;
    ValueType type;
};

// The names EnumValues() reports for a printer's own key, in this order. They have to match the
// names RecordValueBytes() answers: an entry added only here would be listed but could not be
// read.
const RecordValue kRecordValues[] = {
    {"Name", ValueType::String},
    {"Share Name", ValueType::String},
    {"Port", ValueType::String},
    {"Printer Driver", ValueType::String},
    {"Description", ValueType::String},
    {"Location", ValueType::String},
    {"Separator File", ValueType::String},
    {"Print Processor", ValueType::String},
    {"Datatype", ValueType::String},
    {"Parameters", ValueType::String},
    {"Attributes", ValueType::Dword},
    {"Priority", ValueType::Dword},
    {"Default Priority", ValueType::Dword},
    {"StartTime", ValueType::Dword},
    {"UntilTime", ValueType::Dword},
    {"Status", ValueType::Dword},
    {"Default DevMode", ValueType::Binary},
};

// Encodes one field of a record as registry bytes. The name is compared without regard to case,
// first with the text fields, then with the numbers, then with the DEVMODE; an unknown name gives
// kErrorFileNotFound.
uint32_t RecordValueBytes(const PrinterRecord& r, const std::string& name, ValueType* type,
                          std::vector<uint8_t>* data) {
    // Pointers into r, so only the matching string is converted and none is copied to build the
    // table.
    const std::pair<const char*, const std::string*> texts[] = {{"Name", &r.name},
                                                                {"Share Name", &r.shareName},
                                                                {"Port", &r.port},
                                                                {"Printer Driver", &r.driver},
                                                                {"Description", &r.comment},
                                                                {"Location", &r.location},
                                                                {"Separator File", &r.separatorFile},
                                                                {"Print Processor", &r.printProcessor},
                                                                {"Datatype", &r.datatype},
                                                                {"Parameters", &r.parameters}};
    for (const auto& text : texts) {
        if (EqualsNoCase(name, text.first)) {
            *type = ValueType::String;
            *data = StringValueBytes(*text.second);
            return kErrorSuccess;
        }
    }
    const std::pair<const char*, uint32_t> numbers[] = {
        {"Attributes", r.attributes}, {"Priority", r.priority},   {"Default Priority", r.defaultPriority},
        {"StartTime", r.startTime},   {"UntilTime", r.untilTime}, {"Status", r.status}};
    for (const auto& number : numbers) {
        if (EqualsNoCase(name, number.first)) {
            *type = ValueType::Dword;
            *data = DwordValueBytes(number.second);
            return kErrorSuccess;
        }
    }
    if (EqualsNoCase(name, "Default DevMode")) {
        *type = ValueType::Binary;
        // The DEVMODE is fetched from the store by the record's name, so this value can fail
        // although the record itself was read.
        return GetGlobalDevMode(r.name, data);
    }
    return kErrorFileNotFound;
}

// Printers appear as keys here, so an unknown printer name becomes "not found" for registry
// callers. Other codes, success included, pass unchanged.
uint32_t PrinterMissingAs(uint32_t error) {
    return error == kErrorInvalidPrinterName ? kErrorFileNotFound : error;
}

} // namespace

// The root always exists, a printer's key exists if its record can be read, and a deeper key if
// the store finds it.
uint32_t PrinterKeyProvider::KeyExists(const std::string& path) {
    if (path.empty()) {
        return kErrorSuccess;
    }
    std::string printer;
    std::string key;
    SplitPath(path, &printer, &key);
    PrinterRecord record;
    uint32_t error = GetPrinterRecord(printer, &record);
    if (error != kErrorSuccess || key.empty()) {
        return PrinterMissingAs(error);
    }
    // The list itself is discarded; only the result counts. Asking for sub-keys rather than values
    // also finds a key that merely leads to others: "P\A" exists when the only value is stored
    // under "A\B".
    std::vector<std::string> keys;
    return PrinterMissingAs(EnumPrinterDataKeys(record.name, key, &keys));
}

// Lists the printers for the empty path. For a printer's own key the data key is empty, which
// EnumPrinterDataKeys() takes as the root, so the top-level data keys come back.
uint32_t PrinterKeyProvider::EnumSubKeys(const std::string& path, std::vector<std::string>* names) {
    names->clear();
    if (path.empty()) {
        std::vector<PrinterRecord> printers;
        uint32_t error = EnumPrinterRecords(&printers);
        for (const PrinterRecord& printer : printers) {
            names->push_back(printer.name);
        }
        return error;
    }
    std::string printer;
    std::string key;
    SplitPath(path, &printer, &key);
    return PrinterMissingAs(EnumPrinterDataKeys(printer, key, names));
}

uint32_t PrinterKeyProvider::EnumValues(const std::string& path, std::vector<std::string>* names) {
    names->clear();
    if (path.empty()) {
        return kErrorSuccess;
    }
    std::string printer;
    std::string key;
    SplitPath(path, &printer, &key);
    // This case must be handled before EnumPrinterDataValues() is reached, because that would take
    // the empty key as a request for the values of all keys.
    if (key.empty()) {
        PrinterRecord record;
        // The record is read only to make sure that the printer exists; the names are the same for
        // every printer.
        uint32_t error = GetPrinterRecord(printer, &record);
        if (error != kErrorSuccess) {
            return PrinterMissingAs(error);
        }
        for (const RecordValue& value : kRecordValues) {
            names->push_back(value.name);
        }
        return kErrorSuccess;
    }
    std::vector<PrinterDataValue> values;
    uint32_t error = EnumPrinterDataValues(printer, key, &values);
    if (error == kErrorFileNotFound) {
        // A key that holds only sub-keys has no values of its own.
        std::vector<std::string> keys;
        // Success here leaves names empty, which tells an existing key without values from one
        // that does not exist.
        return PrinterMissingAs(EnumPrinterDataKeys(printer, key, &keys));
    }
    for (const PrinterDataValue& value : values) {
        names->push_back(value.name);
    }
    return PrinterMissingAs(error);
}

// Reads a record field when the path names just a printer, and printer data otherwise. For printer
// data, type and data are set only on success.
uint32_t PrinterKeyProvider::GetValue(const std::string& path, const std::string& name, ValueType* type,
                                      std::vector<uint8_t>* data) {
    std::string printer;
    std::string key;
    SplitPath(path, &printer, &key);
    // The key above the printers has no values, so nothing is looked up.
    if (printer.empty()) {
        return kErrorFileNotFound;
    }
    if (key.empty()) {
        PrinterRecord record;
        uint32_t error = GetPrinterRecord(printer, &record);
        if (error != kErrorSuccess) {
            return PrinterMissingAs(error);
        }
        return RecordValueBytes(record, name, type, data);
    }
    PrinterDataValue value;
    uint32_t error = GetPrinterDataValue(printer, key, name, &value);
    if (error != kErrorSuccess) {
        return PrinterMissingAs(error);
    }
    *type = static_cast<ValueType>(value.type);
    *data = value.data;
    return kErrorSuccess;
}

// Creates or replaces a printer-data value; record fields cannot be set this way, since a path
// without a data key is refused.
uint32_t PrinterKeyProvider::SetValue(const std::string& path, const std::string& name, ValueType type,
                                      const std::vector<uint8_t>& data) {
    std::string printer;
    std::string key;
    uint32_t error = SplitPathForChange(path, &printer, &key);
    if (error != kErrorSuccess) {
        return error;
    }
    PrinterDataValue value;
    value.key = key;
    value.name = name;
    // Stored as a plain number, which GetValue() casts back.
    value.type = static_cast<uint32_t>(type);
    value.data = data;
    return PrinterMissingAs(SetPrinterDataValue(printer, value));
}

// Deleting the last value of a key without sub-keys makes the key vanish too, since keys exist
// only through their values.
uint32_t PrinterKeyProvider::DeleteValue(const std::string& path, const std::string& name) {
    std::string printer;
    std::string key;
    uint32_t error = SplitPathForChange(path, &printer, &key);
    if (error != kErrorSuccess) {
        return error;
    }
    return PrinterMissingAs(DeletePrinterDataValue(printer, key, name));
}

// Nothing is stored, so KeyExists() does not find a new key until SetValue() has put a value in it
// or below it.
uint32_t PrinterKeyProvider::CreateKey(const std::string& path) {
    std::string printer;
    std::string key;
    uint32_t error = SplitPathForChange(path, &printer, &key);
    if (error != kErrorSuccess) {
        return error;
    }
    // A printer-data key exists once it holds a value; creating it is accepted for a printer that exists.
    PrinterRecord record;
    return PrinterMissingAs(GetPrinterRecord(printer, &record));
}

// Takes the whole subtree: deleting "P\A" also removes the values under "A\B". A key that holds
// nothing gives kErrorFileNotFound, even right after CreateKey().
uint32_t PrinterKeyProvider::DeleteKey(const std::string& path) {
    std::string printer;
    std::string key;
    uint32_t error = SplitPathForChange(path, &printer, &key);
    if (error != kErrorSuccess) {
        return error;
    }
    return PrinterMissingAs(DeletePrinterDataKey(printer, key));
}

} // namespace spooler
} // namespace platform
