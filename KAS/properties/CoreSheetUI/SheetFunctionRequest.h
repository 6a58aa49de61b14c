#pragma once
// Sheet function requests: the texts by which a sheet widget asks the host's services for printer work or
// printer information through its value channel, and the reading of their answers.
//
// A request is ";#FCT#;" and the function number, then for each parameter ";#SEP1#;", its name, ";#SEP2#;"
// and its value (list elements joined by ";#SEP3#;"). Names and values travel unescaped, so a request whose
// name, value or list element holds a marker, or forms one with the separators joined around it, is never
// built: the widget takes it as unanswered.
// GUI thread only; a widget has at most one request outstanding.
#include <QString>
#include <QStringList>
#include <QVector>

class ISheetUIManager;

namespace sheetfunction {

extern const char kFunction[]; // ";#FCT#;"
extern const char kSep1[];     // ";#SEP1#;"
extern const char kSep2[];     // ";#SEP2#;"
extern const char kSep3[];     // ";#SEP3#;"
extern const char kError[];    // ";#ERROR#;"

// One parameter: a name and its value, or its list elements (one element for a plain value).
struct Parameter {
    QString name;
    QStringList elements;

    Parameter(const QString& parameterName, const QString& value) : name(parameterName), elements{value} {}
    Parameter(const QString& parameterName, const QStringList& list) : name(parameterName), elements(list) {}
};

// True when text holds one of the five markers.
bool HoldsMarker(const QString& text);

// The request text of the function with the parameters in order; false (request empty) when a name, a value
// or a list element holds a marker or forms one with the separators around it (";#SEP1#" ending a value that
// another parameter follows, "#SEP2#;" beginning a value), so that the text read back would not give the very
// same names and elements.
bool BuildRequest(int function, const QVector<Parameter>& parameters, QString* request);

// What counts as an answer: any handed-back text (an action's success), or a non-empty one (entry readers).
enum class Expect { AnyText, Entries };

// Sends request through the widget's value channel: value takes the request, the widget emits
// SignalSetValue with it (the frame hands an answer back into value through OnSetValue before the emit
// returns), the answer is read and value is emptied again. True with *answer when an answer came.
bool Send(ISheetUIManager* widget, QString& value, const QString& request, Expect expect, QString* answer);

// BuildRequest then Send; false without sending when the request cannot be built.
bool Request(ISheetUIManager* widget, QString& value, int function, const QVector<Parameter>& parameters, Expect expect,
             QString* answer);

// An entry-list answer: names and values in their order.
struct EntryList {
    QStringList names;
    QStringList values;

    // The value of the first entry named name; false when there is none.
    bool Find(const QString& name, QString* value) const;
};

// Decodes an entry-list answer (Base64 of UTF-8 "name;#SEP2#;value" parts joined by ";#SEP1#;"). Parts that do
// not split into exactly two pieces are skipped; a text that does not decode gives an empty list.
EntryList ReadEntryList(const QString& answer);

// The elements of a list value (split at ";#SEP3#;", empty parts kept unless dropEmpty).
QStringList SplitList(const QString& value, bool dropEmpty);

// The entry name of item of group in a 3002 answer: "group_item".
QString ItemName(int group, int item);

} // namespace sheetfunction
