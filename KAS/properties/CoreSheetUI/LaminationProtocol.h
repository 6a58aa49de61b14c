#pragma once
// The laminator requests of the profile editor and the reading of their answers: 5000 reads a laminator's
// settings, 5001 writes them, 5002 asks for the coefficients of a standard card type. The requests are sheet
// function requests (SheetFunctionRequest.h) that the laminator service serves; this class builds their
// parameters, hands them to a transport and reads the entry-list answers. No widget: it is used on the GUI
// thread by the editor and can run in a test with a transport of its own.
#include "SheetFunctionRequest.h"

#include <QString>

#include <functional>

namespace lamination {

// Codes of the settings on the wire and in the profile file.
extern const char kNotificationOn[];  // "A"
extern const char kNotificationOff[]; // "S"
extern const char kAlternateOn[];     // "D"
extern const char kAlternateOff[];    // "I"

constexpr int kStatusReady = 2;              // the laminator did what was asked
constexpr int kStatusNoAnswer = -1;          // no answer, or one without exactly the expected keys
constexpr int kCoefficientCount = 5;         // first-side speed and temperature, second-side ones, position
constexpr int kCardTypeCoefficientCount = 4; // the position is not a card-type default

inline QString NotificationCode(bool on) {
    return QLatin1String(on ? kNotificationOn : kNotificationOff);
}
inline QString AlternateCode(bool on) {
    return QLatin1String(on ? kAlternateOn : kAlternateOff);
}

// The settings the editor writes.
struct LaminatorSettings {
    QString mode;
    bool notification = false;
    int coefficients[kCoefficientCount] = {};
    bool alternate = false;
};

// The reading of an answer to 5000. status is -1 without a valid answer, else value "1" in decimal (0 when it
// is not a number); the settings are there only when ready, that is when value "1" is exactly "2".
struct LaminatorReading {
    int status = kStatusNoAnswer;
    bool ready = false;
    QString mode;
    bool notification = false;
    QString filmType;
    QString filmLabel;
    QString coefficients[kCoefficientCount]; // as received
    bool alternate = false;
};

class LaminationProtocol {
public:
    // Sends one function request and gives its answer text; false when no answer came (or when the request
    // could not be built).
    using Transport =
        std::function<bool(int function, const QVector<sheetfunction::Parameter>& parameters, QString* answer)>;

    explicit LaminationProtocol(Transport transport);

    // Request 5000 for the laminator of the printer; standAlone as the page's stand-alone mode.
    LaminatorReading Read(const QString& printerName, const QString& laminatorID, bool standAlone) const;
    // Request 5001 with settings; the status in the answer, or -1.
    int Write(const QString& printerName, const QString& laminatorID, const LaminatorSettings& settings,
              bool standAlone) const;
    // Request 5002 for mode, film type and card type (their codes joined); true with the four coefficients
    // (speeds and temperatures of both sides) when a valid answer came, else coefficients are untouched.
    bool CardTypeDefaults(const QString& mode, const QString& filmType, const QString& cardType,
                          int (&coefficients)[kCardTypeCoefficientCount]) const;

    // The readings of the decoded answers, as Read, Write and CardTypeDefaults use them.
    static LaminatorReading ReadingOf(const sheetfunction::EntryList& answer);
    static int WriteStatusOf(const sheetfunction::EntryList& answer);
    static bool CardTypeDefaultsOf(const sheetfunction::EntryList& answer,
                                   int (&coefficients)[kCardTypeCoefficientCount]);

private:
    // True with the decoded entries when an answer came.
    bool RoundTrip(int function, const QVector<sheetfunction::Parameter>& parameters,
                   sheetfunction::EntryList* answer) const;

    Transport transport_;
};

} // namespace lamination
