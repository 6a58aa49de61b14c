/*
 * Holds the message text for each error code and looks it up for the responses. Codes are keyed as
 * text because interpreters return them that way; the supervisor turns them into numbers only when
 * it writes the response, so a new key must be plain decimal text that fits an int.
 */
#include "ServiceErrorTable.h"

namespace Tarn {

const std::map<std::string, std::string>& ServiceErrorTable() {
    // Built once, on the first call, and safe if several threads make that call together. If a
    // code were listed twice, the map would silently keep the first entry. Different codes may
    // share a text, as 1501 and 1702 do, so a message doesn't identify its code. The (E) or (W)
    // prefix is part of what the client receives.
    static const std::map<std::string, std::string> table = {
        {"-32700", "(E) Parse error"},
        {"-32600", "(E) Invalid Request"},
        {"-32601", "(E) Method not found"},
        {"-32602", "(E) Invalid params"},
        {"-32603", "(E) Internal error"},
        {"-32000", "(E) Service not found"},
        {"1000", "(E) Device supervision/un-supervision error"},
        {"1001", "(E) Set event action error"},
        {"1100", "(W) Device not found"},
        {"1101", "(W) Device already supervised"},
        {"1102", "(W) Device already un-supervised"},
        {"1103", "(W) No event waiting for an action"},
        {"1104", "(W) Event action to set not found"},
        {"1105", "(W) Different event waiting for an action"},
        {"1200", "(E) Get status error"},
        {"1201", "(E) Send command error"},
        {"1202", "(E) Reset communication error"},
        {"1300", "(W) Communication session already reserved"},
        {"1301", "(W) Timeout"},
        {"1302", "(W) Device not supervised"},
        {"1303", "(W) No status"},
        {"1400", "(E) Get error"},
        {"1401", "(E) Set error"},
        {"1402", "(E) Import error"},
        {"1403", "(E) Export error"},
        {"1500", "(W) Invalid session"},
        {"1501", "(W) Cannot perform action: action already in progress"},
        {"1502", "(W) Cannot perform action: import not done"},
        {"1600", "(E) Print error"},
        {"1700", "(W) Printing session already in progress for the device"},
        {"1701", "(W) Invalid printing session"},
        {"1702", "(W) Cannot perform action: action already in progress"},
        {"1703", "(W) Cannot perform action: setting or bitmap missing"},
        {"1704", "(W) Cannot perform action: processing error"},
        {"1705", "(W) Cannot perform action: job canceled"},
        {"1706", "(W) No printing session in progress for the device"},
        {"1800", "(E) Launch error"},
        {"2000", "(E) Get parameter error"},
        {"2001", "(E) Set parameter error"},
        {"2100", "(W) The parameter key is invalid"},
    };
    return table;
}

std::string GetErrorMessage(const std::string& code) {
    const auto& table = ServiceErrorTable();
    auto found = table.find(code);
    // find is used because operator[] can't work on the const table. An unlisted code gives an
    // empty message, not an error, so a code added elsewhere needs its entry here.
    return found == table.end() ? std::string() : found->second;
}

} // namespace Tarn
