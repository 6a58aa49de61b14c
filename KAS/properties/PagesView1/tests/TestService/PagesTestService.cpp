// A scripted service plug-in for the pages' end-to-end test and benchmark: it answers the sheet frames' method
// codes from a table (its services-file parameters "Answer<code>" override the defaults below, and
// "Answer<code>:<setting key>" the answer for the behaviours of that setting) and function requests
// (";#FCT#;<n>...") with "Function" + the whole request after the marker (one request, its parameters in
// order), else with "Function<n>" (every request of function n), else with an empty text, and records each
// request body: in memory
// (Records() on the root object) and, when KYV_TEST_SERVICE_RECORD names a file, one line a request there.
#include "IServiceManager.h"
#include "IServiceManagerFactory.h"
#include "serialization/BehaviorMessageText.h"

#include <QFile>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QtPlugin>

namespace {

// Stands in for a real service with answers that are fixed when it is created. The factory hands
// the parameters to a new manager, which sorts them into three tables and looks each request up
// there, from the most specific entry to the least. Requests are recorded in a list shared by all
// managers of the process. Recording, reading and clearing that list take this lock, so they may
// run on different threads.
QMutex gLock;
QStringList gRecords;

// Memory and file are written under one lock, so both keep the same order. The file is opened in
// append mode for each line and closed on return, which lets another process read the lines while
// this one runs.
void Record(const QString& line) {
    QMutexLocker hold(&gLock);
    gRecords.append(line);
    const QString file = qEnvironmentVariable("KYV_TEST_SERVICE_RECORD");
    if (!file.isEmpty()) {
        QFile out(file);
        if (out.open(QIODevice::Append)) {
            out.write((line + QLatin1Char('\n')).toUtf8());
        }
    }
}

class ScriptedServiceManager : public IServiceManager {
public:
    ScriptedServiceManager(const QString& serviceType, const QStringList& names, const QStringList& values)
        : serviceType_(serviceType) {
        // The defaults, keyed by method code. They are filled in before the parameters are read,
        // so a parameter for the same code replaces its entry.
        answers_ = {{5, QStringLiteral("ALLBLACKPOINT")},
                    {6, QStringLiteral("ALLBLACKPOINT")},
                    {8, QStringLiteral("true")},
                    {9, QStringLiteral("2")},
                    {10, QStringLiteral("LIST:NOBLACKPOINT,ALLBLACKPOINT,TEXTINBLACK")},
                    {3, QStringLiteral("OK")},
                    {7, QStringLiteral("OK")},
                    {1, QString()},
                    {2, QString()}};
        for (int i = 0; i < names.size(); ++i) {
            // The form with a colon is tested first, since it begins with "Answer" as well.
            // "Answer9:FColorBrightness" is stored under "9:FColorBrightness", while a plain
            // "Answer9" goes under the number 9.
            if (names.at(i).startsWith(QLatin1String("Answer")) && names.at(i).contains(QLatin1Char(':'))) {
                keyAnswers_[names.at(i).mid(6)] = values.value(i);
            } else if (names.at(i).startsWith(QLatin1String("Answer"))) {
                answers_[names.at(i).mid(6).toInt()] = values.value(i);
            } else if (names.at(i).startsWith(QLatin1String("Function"))) {
                // Keeps what follows the eight letters of "Function", which is either a bare
                // number or a whole request.
                functions_[names.at(i).mid(8)] = values.value(i);
            }
        }
    }
    bool Initialize() override { return true; }
    // Reads the request, records it and writes an answer of the same method code. It returns false
    // only for a body that cannot be read, and answerText is then left unchanged.
    bool ExecuteRequest(const QString& bodyText, const QStringList& headerKeys, const QStringList& headerValues,
                        QString& answerText) override {
        std::unique_ptr<BehaviorBodyMsg> body = serialization::ReadBody(bodyText);
        if (body == nullptr) {
            Record(serviceType_ + QStringLiteral(" unreadable"));
            return false;
        }
        const QStringList* parameters = body->GetParametersList();
        // Only the first parameter matters here; a missing list or an empty one counts as empty
        // text.
        const QString parameter = parameters != nullptr && !parameters->isEmpty() ? parameters->first() : QString();
        // The two header lists run in parallel. Without a SettingKey the record shows "-" in its
        // place.
        const int key = headerKeys.indexOf(QStringLiteral("SettingKey"));
        Record(QStringLiteral("%1 %2 %3 %4")
                   .arg(serviceType_, key >= 0 ? headerValues.value(key) : QStringLiteral("-"))
                   .arg(body->GetMethodType())
                   .arg(parameter));
        BehaviorBodyMsg answer;
        // The answer is a success even when no table has an entry, in which case its text is
        // empty.
        answer.SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
        answer.SetMethodType(body->GetMethodType());
        // For method 9 of FColorBrightness this is "9:FColorBrightness", the same form in which
        // the constructor stored it.
        const QString keyed = QString::number(body->GetMethodType()) + QLatin1Char(':') +
                              (key >= 0 ? headerValues.value(key) : QString());
        QString result = keyAnswers_.contains(keyed) ? keyAnswers_.value(keyed) : answers_.value(body->GetMethodType());
        if (body->GetMethodType() == 3 && parameter.startsWith(QLatin1String(";#FCT#;"))) {
            // Skips the seven characters of the marker. With the request "12;#SEP1#;a" the whole
            // text is looked up first, then "12", the part before the first separator. If both are
            // missing the result is empty and not the default of code 3.
            const QString request = parameter.mid(7);
            result = functions_.contains(request) ? functions_.value(request)
                                                  : functions_.value(request.section(QStringLiteral(";#SEP1#;"), 0, 0));
        }
        answer.AddParameter(result);
        answerText = serialization::WriteBodyText(answer).trimmed();
        return true;
    }
    // Passes a notification on unchanged as a signal, so whoever is connected gets it.
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override {
        emit SignalNotification(serviceType, notificationType, valuesList);
    }

private:
    QString serviceType_;
    QMap<int, QString> answers_;
    QMap<QString, QString> keyAnswers_;
    QMap<QString, QString> functions_;
};

} // namespace

class PagesTestServiceFactory : public QObject, public IServiceManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KYV_SERVICE_MANAGER_FACTORY_IID)
    Q_INTERFACES(IServiceManagerFactory)

public:
    // Only the service type and the parameters are used. The factory keeps no pointer to what it
    // returns.
    IServiceManager* create(ITransversalServicesProvider*, const QString& serviceType, const QString&,
                            const QStringList& names, const QStringList& values) override {
        return new ScriptedServiceManager(serviceType, names, values);
    }
    // Returns a copy taken under the lock. Being invokable, it can be called by name on the
    // plug-in's root object without this class being known.
    Q_INVOKABLE QStringList Records() const {
        QMutexLocker hold(&gLock);
        return gRecords;
    }
    Q_INVOKABLE void Clear() {
        QMutexLocker hold(&gLock);
        gRecords.clear();
    }
};

#include "PagesTestService.moc"
