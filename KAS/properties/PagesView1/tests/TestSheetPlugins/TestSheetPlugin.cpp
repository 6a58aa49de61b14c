// Plug-ins for the sheet frame and page tests, one source built twice (KYV_TEST_SHEET_WIDGET for the widget):
//   behaviour  answers body messages from a table of its parameters: "Answer<code>" = the first parameter of
//              a success answer (a code without one gets a failure answer), "FailPost" = codes (";"-separated)
//              whose Post fails, "ServiceType" (default "SingleSetting"), "Pump" = "true" to run the event
//              loop inside Post as the real behaviours do; "FailInit" = "true" makes Initialize fail
//   widget     records every call it gets, and emits on request; its top widget is a label
// Both record process-wide; a test reads them through the root object (Records(), Clear(), and for the
// widget Emit(name, value), EmitBind(name, state), EmitItem(name, key)).
#include "IBehaviorManagerFactory.h"
#include "ISheetUIManager.h"
#include "ISheetUIManagerFactory.h"
#include "serialization/BehaviorMessageText.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMap>
#include <QObject>
#include <QStringList>

namespace {

// Scripted partners for the sheet frame, one on each side of it. Built one way, the code gives a
// behaviour that prepares an answer in Post and hands it out in Get. Built the other way, it gives
// a sheet that notes its calls and can be told by name to emit its signals. Whichever is built
// writes to this one list, so the order of lines across several objects is the order of the calls.
// The list has no lock, so calls have to come from one thread.
QStringList gRecords;

// A name that is missing and a name without a value both give empty text, so callers cannot tell
// the two apart.
QString Param(const QStringList& names, const QStringList& values, const QString& name) {
    const int index = names.indexOf(name);
    return index >= 0 ? values.value(index) : QString();
}

// Joins the parameters in their given order, for example "PipeRoot=SP;PipeID=77". Tests compare
// the end of such a line, so the order matters.
QString Pairs(const QStringList& names, const QStringList& values) {
    QStringList pairs;
    for (int i = 0; i < names.size(); ++i) {
        pairs.append(names.at(i) + QLatin1Char('=') + values.value(i));
    }
    return pairs.join(QLatin1Char(';'));
}

#ifndef KYV_TEST_SHEET_WIDGET
class ScriptedBehavior : public IBehaviorManager {
public:
    // The parameters are recorded as they came in. The default service type is not among them.
    ScriptedBehavior(const QStringList& names, const QStringList& values)
        : names_(names), values_(values), serviceType_(Param(names, values, QStringLiteral("ServiceType"))) {
        if (serviceType_.isEmpty()) {
            serviceType_ = QStringLiteral("SingleSetting");
        }
        gRecords.append(QStringLiteral("behaviour ") + Pairs(names, values));
    }
    void OnNotification(QString, int, QStringList) override {}
    bool Initialize() override { return Param(names_, values_, QStringLiteral("FailInit")) != QLatin1String("true"); }
    QString GetServiceType() override { return serviceType_; }
    // Records the request, optionally runs the event loop, and stores an answer for Get. True
    // means that an answer is ready, even if it is a failure answer; false stands for a post that
    // did not go through.
    bool Post(QString& message) override {
        std::unique_ptr<BehaviorBodyMsg> body = serialization::ReadBody(message);
        // An unreadable message gets the code -1 and still runs through the steps below.
        const int code = body != nullptr ? body->GetMethodType() : -1;
        const QStringList* parameters = body != nullptr ? body->GetParametersList() : nullptr;
        gRecords.append(QStringLiteral("post %1%2")
                            .arg(code)
                            .arg(parameters != nullptr && !parameters->isEmpty()
                                     ? QLatin1Char(' ') + parameters->first()
                                     : QString()));
        gRecords.append(QStringLiteral("body ") + message);
        // Runs after the request is recorded and before its answer is stored. If a second Post
        // arrives during the pump, its answer is stored first and then replaced by this one.
        if (Param(names_, values_, QStringLiteral("Pump")) == QLatin1String("true")) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // Without the parameter the split gives a single empty text, which equals no code. On this
        // way out the answer of an earlier Post stays in place.
        if (Param(names_, values_, QStringLiteral("FailPost")).split(';').contains(QString::number(code))) {
            return false;
        }
        // Looks for the position and not the value, so an "Answer9" with empty text is still a
        // success with an empty parameter.
        const int index = names_.indexOf(QStringLiteral("Answer%1").arg(code));
        BehaviorBodyMsg answer;
        answer.SetMethodType(code);
        if (index >= 0) {
            answer.SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
            answer.AddParameter(values_.value(index));
        } else {
            answer.SetMsgType(BehaviorBodyMsg::kAnswerFailed);
        }
        answer_ = serialization::WriteBodyText(answer).trimmed();
        answerCode_ = code;
        return true;
    }
    // The answer is not used up, so a second call returns the same text. Before the first stored
    // answer the text is empty and the result is false.
    bool Get(QString& message) override {
        gRecords.append(QStringLiteral("get %1").arg(answerCode_));
        message = answer_;
        return !answer_.isEmpty();
    }

private:
    QStringList names_;
    QStringList values_;
    QString serviceType_;
    QString answer_;
    int answerCode_ = 0;
};

class ScriptedBehaviorFactory : public QObject, public IBehaviorManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kyvern.BehaviorManagerFactory/1.0")
    Q_INTERFACES(IBehaviorManagerFactory)

public:
    // The provider and the type text are ignored; the parameters alone decide how the behaviour
    // acts.
    IBehaviorManager* create(ITransversalServicesProvider*, QString, QStringList& keys, QStringList& values) override {
        return new ScriptedBehavior(keys, values);
    }
    Q_INVOKABLE QStringList Records() const { return gRecords; }
    Q_INVOKABLE void Clear() { gRecords.clear(); }
};
#else
// Finds a living sheet by name for the emit functions. It does not own the sheets: they enter in
// their constructor and leave in their destructor, so no entry points to a deleted one.
QMap<QString, class RecordingSheet*> gLive;

class RecordingSheet : public ISheetUIManager {
public:
    // The name is settled before anything is recorded, because it starts each line. Without a Name
    // parameter the sheet type serves as the name.
    RecordingSheet(const QString& type, const QStringList& names, const QStringList& values) {
        name_ = Param(names, values, QStringLiteral("Name"));
        if (name_.isEmpty()) {
            name_ = type;
        }
        Record(QStringLiteral("params ") + Pairs(names, values));
        // A later sheet of the same name takes over the entry, so an emit by that name reaches the
        // newer one.
        gLive.insert(name_, this);
    }
    // The sheet deletes its own label, which also takes the label out of its parent. The sheet
    // must therefore go before the widget that holds the label, as a Qt parent deletes its
    // children too.
    ~RecordingSheet() override {
        Record(QStringLiteral("deleted"));
        gLive.remove(name_);
        delete label_;
    }
    void OnTranslateUI() override { Record(QStringLiteral("OnTranslateUI")); }
    // Gives lines such as "r: OnRefreshSheet true|Info01|1|1", where several values in the last
    // field are joined by commas.
    void OnRefreshSheet(bool all, QString serviceType, int type, QStringList values) override {
        Record(QStringLiteral("OnRefreshSheet %1|%2|%3|%4")
                   .arg(all ? "true" : "false", serviceType)
                   .arg(type)
                   .arg(values.join(',')));
    }
    void OnChangeUIState(int state) override { Record(QStringLiteral("OnChangeUIState %1").arg(state)); }
    void OnChangeMainUIState(bool state) override {
        Record(QStringLiteral("OnChangeMainUIState ") + (state ? "true" : "false"));
    }
    void OnSetValue(QString value) override { Record(QStringLiteral("OnSetValue ") + value); }
    void OnSetAllowedValues(QString value) override { Record(QStringLiteral("OnSetAllowedValues ") + value); }
    void OnSetDefaultValue(QString value) override { Record(QStringLiteral("OnSetDefaultValue ") + value); }
    void OnSetItemValue(QString allowed, QString value) override {
        Record(QStringLiteral("OnSetItemValue ") + allowed + QLatin1Char('|') + value);
    }
    void OnSetBindState(bool state) override { Record(QStringLiteral("OnSetBindState ") + (state ? "true" : "false")); }
    // A second call keeps the first label, so a pointer from GetWidget stays valid.
    bool Initialize() override {
        if (label_ == nullptr) {
            label_ = new QLabel(name_);
        }
        return true;
    }
    // Refuses children, so this sheet cannot serve as a container, and the widget stays with the
    // caller.
    bool AddChildWidget(QWidget*) override { return false; }
    QWidget* GetWidget() override { return label_; }

    // The two lines bracket the signal. Calls that come back into the sheet through direct
    // connections are recorded between them, which shows whether the sheet was called again during
    // its own emit.
    void EmitValue(const QString& value) {
        Record(QStringLiteral("emit ") + value);
        emit SignalSetValue(value);
        Record(QStringLiteral("emit returned"));
    }
    void EmitBind(bool state) { emit SignalBindChange(state); }
    void EmitItem(const QString& key) { emit SignalGetItemValue(key); }

private:
    void Record(const QString& what) { gRecords.append(name_ + QStringLiteral(": ") + what); }

    QString name_;
    QLabel* label_ = nullptr;
};

class RecordingSheetFactory : public QObject, public ISheetUIManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kyvern.SheetUIManagerFactory/1.0")
    Q_INTERFACES(ISheetUIManagerFactory)

public:
    // The type "none" gives a null pointer, so a test can see how a frame copes with a sheet that
    // is not created. Both list pointers are dereferenced and must not be null.
    ISheetUIManager* Create(ITransversalServicesProvider*, QString type, QStringList* names,
                            QStringList* values) override {
        if (type == QLatin1String("none")) {
            return nullptr;
        }
        return new RecordingSheet(type, *names, *values);
    }
    Q_INVOKABLE QStringList Records() const { return gRecords; }
    Q_INVOKABLE void Clear() { gRecords.clear(); }
    // A name with no living sheet is ignored without a record, so a test sees a mistyped name only
    // by the missing lines.
    Q_INVOKABLE void Emit(const QString& name, const QString& value) {
        if (RecordingSheet* sheet = gLive.value(name, nullptr)) {
            sheet->EmitValue(value);
        }
    }
    // Unlike a value, a bind change leaves no line of its own; only the calls it causes show up in
    // the records.
    Q_INVOKABLE void EmitBind(const QString& name, bool state) {
        if (RecordingSheet* sheet = gLive.value(name, nullptr)) {
            sheet->EmitBind(state);
        }
    }
    // Asks for the value of one item. What comes back through OnSetItemValue is recorded as
    // allowed and value with a bar between them.
    Q_INVOKABLE void EmitItem(const QString& name, const QString& key) {
        if (RecordingSheet* sheet = gLive.value(name, nullptr)) {
            sheet->EmitItem(key);
        }
    }
};
#endif

} // namespace

#include "TestSheetPlugin.moc"
