/*
 * Turns a function number and named parameters into one text divided by markers, passes it through
 * a widget's value string and signal, and takes the answer apart again. Request chains
 * BuildRequest and Send, so a text that fails the marker count is never emitted. Send depends on
 * the receiver writing its answer into that same value string before the emit returns.
 * ReadEntryList and SplitList read answers with the separators that also build requests.
 */
#include "SheetFunctionRequest.h"

#include "ISheetUIManager.h"

#include <QByteArray>

namespace sheetfunction {

const char kFunction[] = ";#FCT#;";
const char kSep1[] = ";#SEP1#;";
const char kSep2[] = ";#SEP2#;";
const char kSep3[] = ";#SEP3#;";
const char kError[] = ";#ERROR#;";

bool HoldsMarker(const QString& text) {
    for (const char* marker : {kFunction, kSep1, kSep2, kSep3, kError}) {
        if (text.contains(QLatin1String(marker))) {
            return true;
        }
    }
    return false;
}

namespace {

// How often marker stands in text, occurrences that overlap included.
int CountMarker(const QString& text, const char* marker) {
    int count = 0;
    // Searching on from at + 1 instead of past the match finds markers that share a character:
    // ";#SEP1#;#SEP1#;" counts as two, the middle semicolon ending one and beginning the other.
    for (int at = text.indexOf(QLatin1String(marker)); at >= 0; at = text.indexOf(QLatin1String(marker), at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

bool BuildRequest(int function, const QVector<Parameter>& parameters, QString* request) {
    request->clear();
    // Function 7 with a parameter "a" holding x and y becomes
    // ";#FCT#;7;#SEP1#;a;#SEP2#;x;#SEP3#;y". The text stays local until the check below has
    // passed, so a caller never gets a half-valid request.
    QString text = QLatin1String(kFunction) + QString::number(function);
    int listSeparators = 0;
    for (const Parameter& parameter : parameters) {
        text += QLatin1String(kSep1) + parameter.name + QLatin1String(kSep2) +
                parameter.elements.join(QLatin1String(kSep3));
        // Joining n elements inserts n - 1 separators; an empty list inserts none and must not
        // count as -1.
        listSeparators += parameter.elements.isEmpty() ? 0 : parameter.elements.size() - 1;
    }
    // Every marker of the text must be one the joins put there. A field holding a marker, or one that
    // completes a marker with the separator beside it (a value ending in ";#SEP1#" before the next ";#SEP1#;",
    // an element beginning with "#SEP3#;" after a ";#SEP3#;"), adds an occurrence and would change what the
    // service reads.
    const bool sound = CountMarker(text, kFunction) == 1 && CountMarker(text, kSep1) == parameters.size() &&
                       CountMarker(text, kSep2) == parameters.size() && CountMarker(text, kSep3) == listSeparators &&
                       CountMarker(text, kError) == 0;
    if (!sound) {
        return false;
    }
    *request = text;
    return true;
}

// request must not be the same string object as value: value is overwritten and cleared here,
// while the comparison still needs the original request.
bool Send(ISheetUIManager* widget, QString& value, const QString& request, Expect expect, QString* answer) {
    value = request;
    emit widget->SignalSetValue(QString(request));
    const QString handedBack = value;
    value.clear();
    // An untouched value still equals the request, which is how silence is recognised. An emptied
    // value is an answer for AnyText but none for Entries.
    const bool answered = handedBack != request && (expect == Expect::AnyText || !handedBack.isEmpty());
    if (answer != nullptr) {
        *answer = answered ? handedBack : QString();
    }
    return answered;
}

bool Request(ISheetUIManager* widget, QString& value, int function, const QVector<Parameter>& parameters, Expect expect,
             QString* answer) {
    QString request;
    if (!BuildRequest(function, parameters, &request)) {
        if (answer != nullptr) {
            answer->clear();
        }
        return false;
    }
    return Send(widget, value, request, expect, answer);
}

// ReadEntryList appends to both lists together, so an index into names is valid in values. *value
// keeps its old content when the name is missing.
bool EntryList::Find(const QString& name, QString* value) const {
    const int at = names.indexOf(name);
    if (at < 0) {
        return false;
    }
    *value = values.at(at);
    return true;
}

EntryList ReadEntryList(const QString& answer) {
    EntryList list;
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(answer.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // One character outside the Base64 alphabet rejects the whole answer, not just the entry it
    // falls in.
    if (!decoded) {
        return list;
    }
    const QString text = QString::fromUtf8(*decoded);
    for (const QString& part : text.split(QLatin1String(kSep1), Qt::KeepEmptyParts)) {
        const QStringList pieces = part.split(QLatin1String(kSep2), Qt::KeepEmptyParts);
        // "a;#SEP2#;" gives two pieces and is kept with an empty value; an empty text gives a
        // single piece and is skipped.
        if (pieces.size() != 2) {
            continue;
        }
        list.names.append(pieces.at(0));
        list.values.append(pieces.at(1));
    }
    return list;
}

QStringList SplitList(const QString& value, bool dropEmpty) {
    // An empty value gives one empty element when empty parts are kept, and no element when they
    // are dropped.
    return value.split(QLatin1String(kSep3), dropEmpty ? Qt::SkipEmptyParts : Qt::KeepEmptyParts);
}

QString ItemName(int group, int item) {
    return QString::number(group) + QLatin1Char('_') + QString::number(item);
}

} // namespace sheetfunction
