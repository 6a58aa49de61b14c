/*
 * Holds the fixed tables that turn method and function codes into log names, branches and
 * parameter names, and parses the text of a function request. The lookups return pointers into
 * static data, or null for an unknown code. ParseFunctionRequest fills two parallel lists, on
 * which HasExactly and Value then work. Parsing does not consult the table, so a caller that needs
 * a known code or the right names has to check for them separately.
 */
#include "BehaviorCodes.h"

#include <algorithm>
#include <iterator>

namespace coreservices {

namespace {

// Indexed by code minus 1, so the order must follow MethodCode without gaps: M_APPLY is 14 and
// sits at index 13.
const char16_t* const kMethodNames[] = {
    u"M_GETITEMVALUE",     u"M_GETITEMALLOWEDVALUES", u"M_SETVALUE",      u"M_PUSHVALUE",  u"M_GETVALUE",
    u"M_GETDEFVALUE",      u"M_SETBINDSTATE",         u"M_GETBINDSTATE",  u"M_GETUISTATE", u"M_GETALLOWEDVALUES",
    u"M_GETKEYCOLLECTION", u"M_GETCMPDESCRIPTION",    u"M_CHANGEPRINTER", u"M_APPLY",      u"M_RESET",
    u"M_CONNECTNTF",       u"M_DISCONNECTNTF",
};

constexpr const char16_t kSingleSettingMgr[] = u"SingleSettingMgrBehavior";
constexpr const char16_t kDeviceCom[] = u"DeviceCom01Behavior";
constexpr const char16_t kInfo[] = u"Info01Behavior";
constexpr const char16_t kStandby[] = u"Standby01Behavior";
constexpr const char16_t kLamination[] = u"Lamination01Behavior";

// The count equals the number of names except for 2100, where -1 marks a variable number. Log
// names repeat between branches (M_REFRESH is 1004, 3000, 4000 and 5000), so a name identifies a
// function only together with its branch. Names such as "1" are literal parameter names, not
// positions. Keep the codes ascending, as the header promises to those who walk the table.
const FunctionCodeEntry kFunctionCodes[] = {
    {1000, u"M_LOAD", kSingleSettingMgr, 1, {"inbuffer"}},
    {1001, u"M_SAVE", kSingleSettingMgr, 0, {}},
    {1002, u"M_SYNC", kSingleSettingMgr, 0, {}},
    {1003, u"M_REFRESHSUPRIBBON", kSingleSettingMgr, 2, {"printerName", "isAtStart"}},
    {1004, u"M_REFRESH", kSingleSettingMgr, 2, {"forceUIRibbonMode", "uiRibbonModeValue"}},
    {2000, u"M_DC_OPEN", kDeviceCom, 2, {"printerName", "stopEventName"}},
    {2001, u"M_DC_CLOSE", kDeviceCom, 0, {}},
    {2002, u"M_DC_SENDCOMMAND", kDeviceCom, 3, {"cmd", "bytesCmd", "bytesAnswer"}},
    {2003, u"M_DC_GETRAWSTATUS", kDeviceCom, 2, {"printerName", "bufferSize"}},
    {2004, u"M_DC_GETRAWBUFFERSIZE", kDeviceCom, 0, {}},
    {2005, u"M_DC_SETCMDTIMEOUT", kDeviceCom, 1, {"timeout"}},
    {2006, u"M_DC_GETCMDTIMEOUT", kDeviceCom, 0, {}},
    {2050, u"M_SYNCSETTING", kDeviceCom, 4, {"printerName", "modelName", "modelPath", "settingKey"}},
    {2051, u"M_SYNCSETTINGS", kDeviceCom, 3, {"printerName", "modelName", "modelPath"}},
    {2052, u"M_SYNCMAGSETTINGS", kDeviceCom, 3, {"printerName", "modelName", "modelPath"}},
    {2100, u"M_SENDPROMPTINGCOMMAND", kDeviceCom, -1, {"printerName", "cmd"}},
    {2101, u"M_EJECTCLEAR", kDeviceCom, 1, {"printerName"}},
    {2102, u"M_CHANGEPKN", kDeviceCom, 2, {"printerName", "pkn"}},
    {2103, u"M_UPLOADFW", kDeviceCom, 3, {"printerName", "buffer", "bufferSize"}},
    {2104, u"M_READMAG", kDeviceCom, 4, {"printerName", "isReadT1", "isReadT2", "isReadT3"}},
    {2105,
     u"M_WRITEMAG",
     kDeviceCom,
     9,
     {"printerName", "isWriteT1", "isWriteT2", "isWriteT3", "T1", "T2", "T3", "modelName", "modelPath"}},
    {2150, u"M_GETOPTION", kDeviceCom, 1, {"printerName"}},
    {3000, u"M_REFRESH", kInfo, 2, {"printerName", "groupIDList"}},
    {3001, u"M_GETREPORT", kInfo, 0, {}},
    {3002, u"M_GETDATA", kInfo, 1, {"groupIDList"}},
    {3003, u"M_GETOPTION", kInfo, 1, {"printerName"}},
    {4000,
     u"M_REFRESH",
     kStandby,
     6,
     {"printerName", "isAtStart", "sleepModeDefaultState", "sleepModeDefaultValue", "standbyDefaultState",
      "standbyDefaultValue"}},
    {4001, u"M_APPLY", kStandby, 6, {"printerName", "1", "2", "3", "4", "5"}},
    {4002,
     u"M_REFRESHSTDBY",
     kStandby,
     6,
     {"printerName", "isAtStart", "sleepModeDefaultState", "sleepModeDefaultValue", "standbyDefaultState",
      "standbyDefaultValue"}},
    {4004, u"M_APPLYSTDBY", kStandby, 3, {"printerName", "1", "2"}},
    {5000, u"M_REFRESH", kLamination, 3, {"printerName", "laminatorID", "standAlone"}},
    {5001,
     u"M_APPLY",
     kLamination,
     11,
     {"printerName", "laminatorID", "1", "2", "3", "4", "5", "6", "7", "8", "standAlone"}},
    {5002, u"M_EXECUTEMATRIX", kLamination, 1, {"1"}},
    {5003, u"M_REFRESHSTATUS", kLamination, 1, {"printerName"}},
    {5004, u"M_REFRESHINFO", kLamination, 3, {"printerName", "laminatorID", "standAlone"}},
    {5005, u"M_UNITCHANGE", kLamination, 4, {"unit", "1", "2", "3"}},
    {5006, u"M_GETREPORT", kLamination, 0, {}},
};

} // namespace

// The range test guards the array index, so a new method code needs both a new name and a new
// upper bound here.
const char16_t* MethodName(int code) {
    return code >= M_GETITEMVALUE && code <= M_DISCONNECTNTF ? kMethodNames[code - 1] : nullptr;
}

// Searches linearly and so does not depend on the order of the table. The entry belongs to the
// table and must not be freed.
const FunctionCodeEntry* FindFunctionCode(int code) {
    const FunctionCodeEntry* end = std::end(kFunctionCodes);
    const FunctionCodeEntry* found = std::find_if(
        std::begin(kFunctionCodes), end, [code](const FunctionCodeEntry& entry) { return entry.code == code; });
    return found != end ? found : nullptr;
}

const FunctionCodeEntry* FunctionCodesBegin() {
    return std::begin(kFunctionCodes);
}
// One past the last entry, for use as a loop bound and not to be dereferenced.
const FunctionCodeEntry* FunctionCodesEnd() {
    return std::end(kFunctionCodes);
}

// Compares the sizes, then looks for each expected name, with case mattering. A repeated name
// cannot stand in for a missing one: "a", "a" against "a", "b" has the right size but lacks "b".
// This holds as long as expected itself has no duplicates.
bool FunctionRequest::HasExactly(std::initializer_list<const char*> expected) const {
    if (names.size() != static_cast<int>(expected.size())) {
        return false;
    }
    return std::all_of(expected.begin(), expected.end(),
                       [this](const char* name) { return names.contains(QLatin1String(name)); });
}

// Relies on names and values having the same length and order. A missing name and a pair with an
// empty value both give an empty string; look in names to tell them apart.
QString FunctionRequest::Value(const char* name) const {
    int index = names.indexOf(QLatin1String(name));
    return index >= 0 ? values.value(index) : QString();
}

// For example, ";#FCT#;1000;#SEP1#;inbuffer;#SEP2#;abc" splits into a head and one pair, giving
// code 1000, the name "inbuffer" and the value "abc".
FunctionRequest ParseFunctionRequest(const QString& text) {
    FunctionRequest request;
    const QStringList parts = text.split(QLatin1String(kPairSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive);
    // Splitting an empty text still gives one empty part, so the head is then empty and the code
    // ends up 0.
    QString head = parts.value(0);
    head.remove(QLatin1String(kFunctionMarker), Qt::CaseSensitive);
    bool number = false;
    int code = head.toInt(&number, 10);
    request.code = number ? code : 0;
    for (int index = 1; index < parts.size(); ++index) {
        const QStringList pair =
            parts[index].split(QLatin1String(kNameValueSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive);
        // An empty value still makes two pieces and is kept, while a part without the separator
        // makes one and is skipped. Both lists grow together, which keeps their indexes aligned.
        if (pair.size() == 2) {
            request.names.append(pair[0]);
            request.values.append(pair[1]);
        }
    }
    return request;
}

} // namespace coreservices
