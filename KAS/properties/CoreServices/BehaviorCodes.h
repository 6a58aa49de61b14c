#pragma once
// The numbers every requester of the properties dialog shares with the services: the method code of a
// behaviour body ("methodtype") and the function code at the head of a function request, with the names the
// services write in their log tags, and the reading of a function request.
//
// A function request is ";#FCT#;" and the decimal code, then for each named value ";#SEP1#;", the name,
// ";#SEP2#;" and the value. It travels as the one body parameter of an M_SETVALUE request in a branch that
// takes function requests.
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace coreservices {

enum MethodCode {
    M_GETITEMVALUE = 1,
    M_GETITEMALLOWEDVALUES = 2,
    M_SETVALUE = 3,
    M_PUSHVALUE = 4,
    M_GETVALUE = 5,
    M_GETDEFVALUE = 6,
    M_SETBINDSTATE = 7,
    M_GETBINDSTATE = 8,
    M_GETUISTATE = 9,
    M_GETALLOWEDVALUES = 10,
    M_GETKEYCOLLECTION = 11,
    M_GETCMPDESCRIPTION = 12,
    M_CHANGEPRINTER = 13,
    M_APPLY = 14,
    M_RESET = 15,
    M_CONNECTNTF = 16,
    M_DISCONNECTNTF = 17,
};

// The single-setting manager branch's functions; the other services' codes are in the table below.
enum SingleSettingFunctionCode {
    FC_LOAD = 1000,
    FC_SAVE = 1001,
    FC_SYNC = 1002,
    FC_REFRESHSUPRIBBON = 1003,
    FC_REFRESH = 1004,
};

// The log name of a method code ("M_SETVALUE"), or null for a number outside 1 to 17.
const char16_t* MethodName(int code);

// One function code: its log name, the branch that answers it, how many named values it takes (-1: two or
// three, the prompting command's optional time-out) and their names in the order the senders write them.
struct FunctionCodeEntry {
    int code;
    const char16_t* name;
    const char16_t* branch;
    int count;
    std::initializer_list<const char*> names;
};

// The entry of a function code, or null for a number that is no function code (4003 and 0 included).
const FunctionCodeEntry* FindFunctionCode(int code);
// Every function code, in ascending order.
const FunctionCodeEntry* FunctionCodesBegin();
const FunctionCodeEntry* FunctionCodesEnd();

inline constexpr const char kFunctionMarker[] = ";#FCT#;";
inline constexpr const char kPairSeparator[] = ";#SEP1#;";
inline constexpr const char kNameValueSeparator[] = ";#SEP2#;";
inline constexpr const char kListSeparator[] = ";#SEP3#;";

// A function request read: code 0 when the head is not a decimal number; the named values in the order
// written, a value taken from the first pair of its name.
struct FunctionRequest {
    int code = 0;
    QStringList names;
    QStringList values;

    // True when the request holds exactly these names, in any order, and no other.
    bool HasExactly(std::initializer_list<const char*> expected) const;
    // The value of the first pair of that name; empty when there is none.
    QString Value(const char* name) const;
};

// Splits at ";#SEP1#;" keeping empty parts; the head without its ";#FCT#;" markers is the code; a later part
// counts only when it splits into exactly two pieces at ";#SEP2#;" (so a value holding ";#SEP2#;" drops its
// pair).
FunctionRequest ParseFunctionRequest(const QString& text);

} // namespace coreservices
