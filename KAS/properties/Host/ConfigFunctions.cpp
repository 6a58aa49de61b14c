/*
 * Small stateless helpers that turn platform and file reads into Qt values for the host. The two
 * system readers turn a failed call into a plain result, 0 or false, so callers need no error
 * codes.
 */
#include "ConfigFunctions.h"

#include "platform/PrinterApi.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <cstring>
#include <vector>

namespace {
const char16_t kTcpMonitor[] = u"TCPMON.DLL";
} // namespace

bool ReadXmlDataFile(const QString& path, QMap<QString, QString>& map) {
    return qtkit::ReadDataFile(path, map, qtkit::DataFileRules::Host);
}

QString ToForwardSlashes(const QString& text) {
    QString result = text;
    return result.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// A stored 0 and a missing value look the same to the caller.
uint32_t ReadRegistryDword(const std::u16string& subKey, const std::u16string& valueName) {
    using namespace platform::registry;
    ValueType type = ValueType::None;
    std::vector<uint8_t> data;
    if (GetValue(Root::LocalMachine, platform::Utf16ToUtf8(subKey), platform::Utf16ToUtf8(valueName), &type, &data,
                 View::Default) != platform::kErrorSuccess ||
        data.size() > 4) {
        return 0;
    }
    // The bytes are joined lowest first, whatever the processor's own order; missing high bytes
    // stay zero, so the data 01 02 gives 0x0201, which is 513.
    uint8_t bytes[4] = {0, 0, 0, 0};
    std::memcpy(bytes, data.data(), data.size());
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool ListTcpMonitorPorts(QStringList& ports) {
    // Cleared first so that an error left by an earlier call can't be taken for this one's.
    platform::SetLastError(0);
    uint32_t needed = 0;
    uint32_t returned = 0;
    // The first call has no buffer and only asks for the size, so failing with "insufficient
    // buffer" is the expected outcome. Success here means there was nothing to return.
    if (!platform::EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned) &&
        (platform::GetLastError() != platform::kErrorInsufficientBuffer || needed == 0)) {
        return false;
    }
    std::vector<uint8_t> buffer(needed, 0);
    if (!platform::EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &returned)) {
        return false;
    }
    // The names in the records point into the same buffer, so it must stay alive until the loop
    // has copied them into QStrings.
    const auto* records = reinterpret_cast<const platform::PORT_INFO_2W*>(buffer.data());
    for (uint32_t i = 0; i < returned; ++i) {
        const char16_t* monitor = records[i].pMonitorName;
        if (monitor != nullptr && std::u16string(monitor) == kTcpMonitor && records[i].pPortName != nullptr) {
            ports.append(QString::fromUtf16(records[i].pPortName));
        }
    }
    return true;
}
