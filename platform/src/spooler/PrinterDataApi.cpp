// The printer-data calls on open handles.
#include "ApiSupport.h"

namespace platform {

using namespace spooler;
using api::In;

namespace {

// The three registry types whose data is text; data of other types passes between wide and narrow
// callers byte for byte.
bool IsStringType(uint32_t type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Stored UTF-16LE bytes -> the UTF-8 bytes a narrow caller sees (terminators included: every unit converts).
std::vector<uint8_t> StoredToNarrow(const std::vector<uint8_t>& stored) {
    // Each pair of bytes is joined low byte first, so 0x41 0x00 gives the unit 0x0041. The bound i
    // + 1 < size drops an odd last byte instead of reading past the end.
    std::u16string units;
    for (size_t i = 0; i + 1 < stored.size(); i += 2) {
        units.push_back(static_cast<char16_t>(stored[i] | (stored[i + 1] << 8)));
    }
    std::string narrow = Utf16ToUtf8(units);
    return std::vector<uint8_t>(narrow.begin(), narrow.end());
}

// The reverse of StoredToNarrow, used when a narrow caller sets string data. Passing the size
// explicitly keeps embedded and trailing zeros, which the separators of REG_MULTI_SZ depend on.
// The two bytes 'A', 0 become the four bytes 0x41, 0, 0, 0.
std::vector<uint8_t> NarrowToStored(const uint8_t* data, size_t size) {
    std::u16string units = Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// Only the pairing of a narrow caller with a string type converts, so the length can differ from
// value.data.size(): "Hi" with its terminator is 6 bytes stored and 3 bytes narrow. Sizes reported
// to a caller must therefore be taken from this result.
std::vector<uint8_t> AsSeen(const PrinterDataValue& value, bool wide) {
    return !wide && IsStringType(value.type) ? StoredToNarrow(value.data) : value.data;
}

// What a call needs once its handle is accepted. The shared pointer keeps the handle state alive
// until the call returns, and printer.name is what the data store functions are addressed by.
struct Resolved {
    std::shared_ptr<PrinterHandleState> state;
    PrinterRecord printer;
};

// The handle's printer, or the error code to return.
uint32_t Resolve(PrinterHandle hPrinter, Resolved* resolved) {
    resolved->state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!resolved->state) {
        return kErrorInvalidHandle;
    }
    return api::PrinterOf(*resolved->state, &resolved->printer);
}

// Resolve() for a change to the printer's data: kErrorAccessDenied unless the handle may administer it.
uint32_t ResolveForChange(PrinterHandle hPrinter, Resolved* resolved) {
    // The handle is resolved first, so a bad handle gives its own error and never
    // kErrorAccessDenied. The right is a property of the handle state, not of the printer record.
    uint32_t error = Resolve(hPrinter, resolved);
    if (error != kErrorSuccess) {
        return error;
    }
    return resolved->state->CanAdminister() ? kErrorSuccess : kErrorAccessDenied;
}

// Shared body of the four GetPrinterData calls. The handle is checked before the arguments, so a
// call that is wrong in both ways returns the handle's error.
uint32_t GetData(PrinterHandle hPrinter, const std::string& key, const std::string& name, bool wide, uint32_t* pType,
                 uint8_t* pData, uint32_t nSize, uint32_t* pcbNeeded) {
    Resolved r;
    uint32_t error = Resolve(hPrinter, &r);
    if (error != kErrorSuccess) {
        return error;
    }
    // A null pData is accepted with nSize 0, which lets a caller ask for the size alone.
    if (pcbNeeded == nullptr || (pData == nullptr && nSize != 0)) {
        return kErrorInvalidParameter;
    }
    PrinterDataValue value;
    error = GetPrinterDataValue(r.printer.name, key, name, &value);
    if (error != kErrorSuccess) {
        return error;
    }
    std::vector<uint8_t> bytes = AsSeen(value, wide);
    *pcbNeeded = static_cast<uint32_t>(bytes.size());
    if (pType != nullptr) {
        *pType = value.type;
    }
    // The size and type are already written here, so a caller can allocate and call again. No
    // partial data is copied: a narrow read of "Hi" plus terminator into 2 bytes sets *pcbNeeded
    // to 3 and leaves pData untouched.
    if (nSize < bytes.size()) {
        return kErrorMoreData;
    }
    // An empty value succeeds even with a null pData, so the copy is skipped rather than handing
    // memcpy a null pointer.
    if (!bytes.empty()) {
        std::memcpy(pData, bytes.data(), bytes.size());
    }
    return kErrorSuccess;
}

// Shared body of the four SetPrinterData calls; nothing is written unless the handle passes
// ResolveForChange().
uint32_t SetData(PrinterHandle hPrinter, const std::string& key, const std::string& name, bool wide, uint32_t type,
                 const uint8_t* pData, uint32_t cbData) {
    Resolved r;
    uint32_t error = ResolveForChange(hPrinter, &r);
    if (error != kErrorSuccess) {
        return error;
    }
    if (pData == nullptr && cbData != 0) {
        return kErrorInvalidParameter;
    }
    PrinterDataValue value;
    value.key = key;
    value.name = name;
    value.type = type;
    // Narrow text is widened before storing, so string values have one stored form and can be read
    // back through either kind of call.
    if (!wide && IsStringType(type)) {
        value.data = NarrowToStored(pData, cbData);
    } else if (cbData != 0) {
        // With cbData of 0 the data stays empty and pData, which may be null, is not used.
        value.data.assign(pData, pData + cbData);
    }
    return SetPrinterDataValue(r.printer.name, value);
}

uint32_t DeleteData(PrinterHandle hPrinter, const std::string& key, const std::string& name) {
    Resolved r;
    uint32_t error = ResolveForChange(hPrinter, &r);
    if (error != kErrorSuccess) {
        return error;
    }
    return DeletePrinterDataValue(r.printer.name, key, name);
}

// Returns all values of one key as an array of Record, with Wide choosing the record type, the
// character type and the form of string data.
template <bool Wide>
uint32_t EnumDataEx(PrinterHandle hPrinter, const std::string& key, uint8_t* pEnumValues, uint32_t cbEnumValues,
                    uint32_t* pcbEnumValues, uint32_t* pnEnumValues) {
    using C = typename std::conditional<Wide, char16_t, char>::type;
    using Record = typename std::conditional<Wide, PRINTER_ENUM_VALUESW, PRINTER_ENUM_VALUESA>::type;
    Resolved r;
    uint32_t error = Resolve(hPrinter, &r);
    if (error != kErrorSuccess) {
        return error;
    }
    if (pcbEnumValues == nullptr || pnEnumValues == nullptr) {
        return kErrorInvalidParameter;
    }
    *pnEnumValues = 0;
    // The count is zeroed before this point, so later failures, including a buffer that is too
    // small, also leave it at 0.
    if (key.empty()) {
        return kErrorInvalidParameter;
    }
    std::vector<PrinterDataValue> values;
    error = EnumPrinterDataValues(r.printer.name, key, &values);
    if (error != kErrorSuccess) {
        return error;
    }
    // Converted once up front, so that the packed bytes and cbData come from the same vector;
    // seen[i] must stay matched to values[i].
    std::vector<std::vector<uint8_t>> seen;
    for (const PrinterDataValue& value : values) {
        seen.push_back(AsSeen(value, Wide));
    }
    // The size argument reserves one Record per value, and the lambda then adds each name and data
    // block and stores the record that points to them at index i.
    bool ok =
        api::PackInto(pEnumValues, cbEnumValues, pcbEnumValues, sizeof(Record) * values.size(), [&](RecordPacker& p) {
            for (size_t i = 0; i < values.size(); ++i) {
                Record record{};
                record.pValueName = p.Str<C>(values[i].name);
                // The count is in bytes and includes the terminator: "Tray" gives 10 for a wide
                // caller and 5 for a narrow one.
                record.cbValueName = static_cast<uint32_t>(Wide ? (Utf8ToUtf16(values[i].name).size() + 1) * 2
                                                                : values[i].name.size() + 1);
                record.dwType = values[i].type;
                record.pData = p.Bytes(seen[i]);
                record.cbData = static_cast<uint32_t>(seen[i].size());
                p.PutRecord(i, record);
            }
        });
    // A short buffer is reported as kErrorMoreData, the same code GetData() uses; other packing
    // errors pass through unchanged.
    if (!ok) {
        return GetLastError() == kErrorInsufficientBuffer ? kErrorMoreData : GetLastError();
    }
    *pnEnumValues = static_cast<uint32_t>(values.size());
    return kErrorSuccess;
}

} // namespace

// The calls without a key name work on kPrinterDriverDataKey, while the Ex forms take the key from
// the caller. The W forms pass true for wide and so get string data in its stored UTF-16LE form.
uint32_t GetPrinterDataW(PrinterHandle hPrinter, const char16_t* pValueName, uint32_t* pType, uint8_t* pData,
                         uint32_t nSize, uint32_t* pcbNeeded) {
    return GetData(hPrinter, kPrinterDriverDataKey, In(pValueName), true, pType, pData, nSize, pcbNeeded);
}

// Passing false makes string data come back as UTF-8, and *pcbNeeded then counts the converted
// bytes.
uint32_t GetPrinterDataA(PrinterHandle hPrinter, const char* pValueName, uint32_t* pType, uint8_t* pData,
                         uint32_t nSize, uint32_t* pcbNeeded) {
    return GetData(hPrinter, kPrinterDriverDataKey, In(pValueName), false, pType, pData, nSize, pcbNeeded);
}

uint32_t GetPrinterDataExW(PrinterHandle hPrinter, const char16_t* pKeyName, const char16_t* pValueName,
                           uint32_t* pType, uint8_t* pData, uint32_t nSize, uint32_t* pcbNeeded) {
    return GetData(hPrinter, In(pKeyName), In(pValueName), true, pType, pData, nSize, pcbNeeded);
}

uint32_t GetPrinterDataExA(PrinterHandle hPrinter, const char* pKeyName, const char* pValueName, uint32_t* pType,
                           uint8_t* pData, uint32_t nSize, uint32_t* pcbNeeded) {
    return GetData(hPrinter, In(pKeyName), In(pValueName), false, pType, pData, nSize, pcbNeeded);
}

uint32_t SetPrinterDataW(PrinterHandle hPrinter, const char16_t* pValueName, uint32_t Type, const uint8_t* pData,
                         uint32_t cbData) {
    return SetData(hPrinter, kPrinterDriverDataKey, In(pValueName), true, Type, pData, cbData);
}

// cbData counts the narrow bytes, including any terminator to be kept; none is added here.
uint32_t SetPrinterDataA(PrinterHandle hPrinter, const char* pValueName, uint32_t Type, const uint8_t* pData,
                         uint32_t cbData) {
    return SetData(hPrinter, kPrinterDriverDataKey, In(pValueName), false, Type, pData, cbData);
}

uint32_t SetPrinterDataExW(PrinterHandle hPrinter, const char16_t* pKeyName, const char16_t* pValueName, uint32_t Type,
                           const uint8_t* pData, uint32_t cbData) {
    return SetData(hPrinter, In(pKeyName), In(pValueName), true, Type, pData, cbData);
}

uint32_t SetPrinterDataExA(PrinterHandle hPrinter, const char* pKeyName, const char* pValueName, uint32_t Type,
                           const uint8_t* pData, uint32_t cbData) {
    return SetData(hPrinter, In(pKeyName), In(pValueName), false, Type, pData, cbData);
}

// Deleting moves no data, so the W and A forms differ only in the type of their name arguments.
uint32_t DeletePrinterDataW(PrinterHandle hPrinter, const char16_t* pValueName) {
    return DeleteData(hPrinter, kPrinterDriverDataKey, In(pValueName));
}

uint32_t DeletePrinterDataA(PrinterHandle hPrinter, const char* pValueName) {
    return DeleteData(hPrinter, kPrinterDriverDataKey, In(pValueName));
}

uint32_t DeletePrinterDataExW(PrinterHandle hPrinter, const char16_t* pKeyName, const char16_t* pValueName) {
    return DeleteData(hPrinter, In(pKeyName), In(pValueName));
}

uint32_t DeletePrinterDataExA(PrinterHandle hPrinter, const char* pKeyName, const char* pValueName) {
    return DeleteData(hPrinter, In(pKeyName), In(pValueName));
}

// Acts on a whole key rather than one value, and needs the same administer right as the other
// changes.
uint32_t DeletePrinterKeyW(PrinterHandle hPrinter, const char16_t* pKeyName) {
    Resolved r;
    uint32_t error = ResolveForChange(hPrinter, &r);
    if (error != kErrorSuccess) {
        return error;
    }
    return DeletePrinterDataKey(r.printer.name, In(pKeyName));
}

// Steps through the values of kPrinterDriverDataKey by index. The list is fetched anew on each
// call, so an index refers to the list as it is at that moment.
uint32_t EnumPrinterDataW(PrinterHandle hPrinter, uint32_t dwIndex, char16_t* pValueName, uint32_t cbValueName,
                          uint32_t* pcbValueName, uint32_t* pType, uint8_t* pData, uint32_t cbData, uint32_t* pcbData) {
    Resolved r;
    uint32_t error = Resolve(hPrinter, &r);
    if (error != kErrorSuccess) {
        return error;
    }
    if (pcbValueName == nullptr || pcbData == nullptr) {
        return kErrorInvalidParameter;
    }
    std::vector<PrinterDataValue> values;
    error = EnumPrinterDataValues(r.printer.name, kPrinterDriverDataKey, &values);
    // A key that is not found counts as an empty list, so the caller sees kErrorNoMoreItems, the
    // normal end of an enumeration.
    if (error == kErrorFileNotFound) {
        values.clear();
    } else if (error != kErrorSuccess) {
        return error;
    }
    // Both sizes must be 0 to get here, and dwIndex is then ignored.
    if (cbValueName == 0 && cbData == 0) {
        // The sizing call: the largest name and data among the values.
        uint32_t largestName = 0;
        uint32_t largestData = 0;
        for (const PrinterDataValue& value : values) {
            // The two maxima are independent and may come from different values, so buffers of
            // these sizes fit every value in this list.
            largestName = std::max(largestName, static_cast<uint32_t>((Utf8ToUtf16(value.name).size() + 1) * 2));
            largestData = std::max(largestData, static_cast<uint32_t>(value.data.size()));
        }
        if (values.empty()) {
            return kErrorNoMoreItems;
        }
        *pcbValueName = largestName;
        *pcbData = largestData;
        return kErrorSuccess;
    }
    if (dwIndex >= values.size()) {
        return kErrorNoMoreItems;
    }
    const PrinterDataValue& value = values[dwIndex];
    std::u16string name = Utf8ToUtf16(value.name);
    *pcbValueName = static_cast<uint32_t>((name.size() + 1) * 2);
    *pcbData = static_cast<uint32_t>(value.data.size());
    if (pType != nullptr) {
        *pType = value.type;
    }
    // Both buffers must fit before either is filled. The sizes and type for this index are already
    // set, so the caller can retry with the same dwIndex.
    if (cbValueName < *pcbValueName || cbData < *pcbData || pValueName == nullptr ||
        (pData == nullptr && !value.data.empty())) {
        return kErrorMoreData;
    }
    // The loop runs one step past the name to write the terminator, which *pcbValueName has
    // already counted.
    for (size_t i = 0; i <= name.size(); ++i) {
        pValueName[i] = i < name.size() ? name[i] : u'\0';
    }
    if (!value.data.empty()) {
        std::memcpy(pData, value.data.data(), value.data.size());
    }
    return kErrorSuccess;
}

uint32_t EnumPrinterDataExW(PrinterHandle hPrinter, const char16_t* pKeyName, uint8_t* pEnumValues,
                            uint32_t cbEnumValues, uint32_t* pcbEnumValues, uint32_t* pnEnumValues) {
    return EnumDataEx<true>(hPrinter, In(pKeyName), pEnumValues, cbEnumValues, pcbEnumValues, pnEnumValues);
}

uint32_t EnumPrinterDataExA(PrinterHandle hPrinter, const char* pKeyName, uint8_t* pEnumValues, uint32_t cbEnumValues,
                            uint32_t* pcbEnumValues, uint32_t* pnEnumValues) {
    return EnumDataEx<false>(hPrinter, In(pKeyName), pEnumValues, cbEnumValues, pcbEnumValues, pnEnumValues);
}

// Lists the key names found for pKeyName as one double-terminated string, with sizes in bytes.
uint32_t EnumPrinterKeyW(PrinterHandle hPrinter, const char16_t* pKeyName, char16_t* pSubkey, uint32_t cbSubkey,
                         uint32_t* pcbSubkey) {
    Resolved r;
    uint32_t error = Resolve(hPrinter, &r);
    if (error != kErrorSuccess) {
        return error;
    }
    if (pcbSubkey == nullptr) {
        return kErrorInvalidParameter;
    }
    std::vector<std::string> keys;
    error = EnumPrinterDataKeys(r.printer.name, In(pKeyName), &keys);
    if (error != kErrorSuccess) {
        return error;
    }
    std::u16string multi;
    for (const std::string& key : keys) {
        multi += Utf8ToUtf16(key);
        multi.push_back(u'\0');
    }
    // The extra zero ends the list: keys "A" and "BC" take 2 + 3 + 1 = 6 units, or 12 bytes. With
    // no keys this is the only unit, so the result is 2 bytes.
    multi.push_back(u'\0');
    *pcbSubkey = static_cast<uint32_t>(multi.size() * 2);
    // A null pSubkey is answered like a short buffer, with the needed size already written.
    if (cbSubkey < *pcbSubkey || pSubkey == nullptr) {
        return kErrorMoreData;
    }
    std::memcpy(pSubkey, multi.data(), multi.size() * 2);
    return kErrorSuccess;
}

} // namespace platform
