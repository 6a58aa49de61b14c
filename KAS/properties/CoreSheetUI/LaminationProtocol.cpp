/*
 * Turns laminator operations into numbered requests and their answers back into settings, a status
 * or coefficients. Read, Write and CardTypeDefaults each build their parameters and pass them to
 * RoundTrip, which calls the transport given at construction and splits the answer text into named
 * entries. ReadingOf, WriteStatusOf and CardTypeDefaultsOf then check the shape of those entries
 * before taking values from them, so a malformed answer ends like a request that failed.
 */
#include "LaminationProtocol.h"

#include "SheetUIParameterNames.h"

#include <utility>

namespace lamination {

const char kNotificationOn[] = "A";
const char kNotificationOff[] = "S";
const char kAlternateOn[] = "D";
const char kAlternateOff[] = "I";

namespace {

constexpr int kRead = 5000;
constexpr int kWrite = 5001;
constexpr int kCardTypeDefaults = 5002;
constexpr int kReadAnswerSize = 12;

const QString kPrinterName = QLatin1String(sheetui::request::kPrinterName);
const QString kLaminatorID = QStringLiteral("laminatorID");
const QString kStandAlone = QStringLiteral("standAlone");

QString StandAloneCode(bool standAlone) {
    return standAlone ? QStringLiteral("1") : QStringLiteral("0");
}

// The value of the first entry named by the number; empty when there is none.
QString Value(const sheetfunction::EntryList& answer, int number) {
    QString value;
    answer.Find(QString::number(number), &value);
    return value;
}

// True when the answer has exactly count entries and every name "1" to count among them.
bool HasNumberedEntries(const sheetfunction::EntryList& answer, int count) {
    // With the size equal to count and each expected name present, no name can be double or
    // foreign. For count 2, the names "2", "1" pass in either order, while "1", "1" and "1", "2",
    // "3" fail.
    if (answer.names.size() != count) {
        return false;
    }
    for (int i = 1; i <= count; ++i) {
        if (!answer.names.contains(QString::number(i))) {
            return false;
        }
    }
    return true;
}

} // namespace

LaminationProtocol::LaminationProtocol(Transport transport) : transport_(std::move(transport)) {}

bool LaminationProtocol::RoundTrip(int function, const QVector<sheetfunction::Parameter>& parameters,
                                   sheetfunction::EntryList* answer) const {
    *answer = {};
    QString text;
    // An unset transport counts as a failed request. On failure the answer stays empty, as it was
    // cleared above.
    if (!transport_ || !transport_(function, parameters, &text)) {
        return false;
    }
    *answer = sheetfunction::ReadEntryList(text);
    return true;
}

LaminatorReading LaminationProtocol::Read(const QString& printerName, const QString& laminatorID,
                                          bool standAlone) const {
    sheetfunction::EntryList answer;
    if (!RoundTrip(
            kRead,
            {{kPrinterName, printerName}, {kLaminatorID, laminatorID}, {kStandAlone, StandAloneCode(standAlone)}},
            &answer)) {
        return {};
    }
    return ReadingOf(answer);
}

int LaminationProtocol::Write(const QString& printerName, const QString& laminatorID, const LaminatorSettings& settings,
                              bool standAlone) const {
    QVector<sheetfunction::Parameter> parameters = {{kPrinterName, printerName},
                                                    {kLaminatorID, laminatorID},
                                                    {QStringLiteral("1"), settings.mode},
                                                    {QStringLiteral("2"), NotificationCode(settings.notification)}};
    for (int i = 0; i < kCoefficientCount; ++i) {
        // Coefficients are numbered from "3" here but from "7" in a read answer, so the first one
        // is "3" when written and "7" when read. The last must stay below "8", the name of the
        // alternate setting.
        parameters.append({QString::number(i + 3), QString::number(settings.coefficients[i])});
    }
    parameters.append({QStringLiteral("8"), AlternateCode(settings.alternate)});
    parameters.append({kStandAlone, StandAloneCode(standAlone)});
    sheetfunction::EntryList answer;
    return RoundTrip(kWrite, parameters, &answer) ? WriteStatusOf(answer) : kStatusNoAnswer;
}

bool LaminationProtocol::CardTypeDefaults(const QString& mode, const QString& filmType, const QString& cardType,
                                          int (&coefficients)[kCardTypeCoefficientCount]) const {
    sheetfunction::EntryList answer;
    // The three codes are joined without a separator into one value, so their order matters. When
    // the request fails, the decoder is not run and coefficients keeps what the caller had in it.
    return RoundTrip(kCardTypeDefaults, {{QStringLiteral("1"), mode + filmType + cardType}}, &answer) &&
           CardTypeDefaultsOf(answer, coefficients);
}

LaminatorReading LaminationProtocol::ReadingOf(const sheetfunction::EntryList& answer) {
    LaminatorReading reading;
    if (!HasNumberedEntries(answer, kReadAnswerSize)) {
        return reading;
    }
    const QString status = Value(answer, 1);
    reading.status = status.toInt(nullptr, 10);
    // Readiness compares the text while status holds the number, so "02" would give status 2
    // without being ready. Text that is no number gives status 0. The status is set before the
    // return below, so a caller still gets it from a laminator that is not ready.
    reading.ready = status == QLatin1String("2");
    if (!reading.ready) {
        return reading;
    }
    // "4" is a marker the editor does not use.
    reading.mode = Value(answer, 2);
    // Any code other than kNotificationOn, an empty one included, reads as off.
    reading.notification = Value(answer, 3) == QLatin1String(kNotificationOn);
    reading.filmType = Value(answer, 5);
    reading.filmLabel = Value(answer, 6);
    for (int i = 0; i < kCoefficientCount; ++i) {
        reading.coefficients[i] = Value(answer, i + 7);
    }
    reading.alternate = Value(answer, 12) == QLatin1String(kAlternateOn);
    return reading;
}

int LaminationProtocol::WriteStatusOf(const sheetfunction::EntryList& answer) {
    // The answer must be the single entry "1"; this also guards the access to the first value
    // below. A value that is no number becomes 0, not kStatusNoAnswer.
    if (answer.names != QStringList{QStringLiteral("1")}) {
        return kStatusNoAnswer;
    }
    return answer.values.at(0).toInt(nullptr, 10);
}

bool LaminationProtocol::CardTypeDefaultsOf(const sheetfunction::EntryList& answer,
                                            int (&coefficients)[kCardTypeCoefficientCount]) {
    // Checked before the first assignment, so coefficients is either filled completely or left
    // untouched.
    if (!HasNumberedEntries(answer, kCardTypeCoefficientCount)) {
        return false;
    }
    for (int i = 0; i < kCardTypeCoefficientCount; ++i) {
        coefficients[i] = Value(answer, i + 1).toInt(nullptr, 10);
    }
    return true;
}

} // namespace lamination
