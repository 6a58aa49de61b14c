/*
 * Turns the two pipe parameters into a checked pipe name and tracks whether the transport is
 * ready. The constructor only reads the parameters. Initialize builds the name and then asks the
 * derived class's PrepareClient, which can therefore already use PipeName. An answer stored
 * through SetAnswer leaves through Get.
 */
#include "GenericPipeTransport.h"

#include "BehaviorParameters.h"

using behaviorlog::kLevelDebug;

GenericPipeTransport::GenericPipeTransport(ITransversalServicesProvider* host, const char16_t* className,
                                           const QStringList& keys, const QStringList& values)
    : log_(host, className), pipeRoot_(behaviorparameters::ValueOf(keys, values, QStringLiteral("PipeRoot"))),
      pipeId_(behaviorparameters::ValueOf(keys, values, QStringLiteral("PipeID"))) {
    log_.Creating();
}

GenericPipeTransport::~GenericPipeTransport() {
    log_.Destructing();
}

void GenericPipeTransport::OnNotification(QString, int, QStringList) {
    log_.Action(kLevelDebug, u"OnNotification", u"OnNotification");
}

bool GenericPipeTransport::Initialize() {
    log_.Action(kLevelDebug, u"Initialize", u"Initialize");
    if (IsInitialized()) {
        return true;
    }
    const std::u16string name = u"\\\\.\\pipe\\" + (pipeRoot_ + pipeId_).toStdU16String();
    // The 9-unit prefix counts toward the limit of 511, so PipeRoot and PipeID may have 502 units
    // together.
    bool pass = !pipeRoot_.isEmpty() && !pipeId_.isEmpty() && name.size() <= kMaxPipeNameUnits;
    if (pass) {
        pipeName_ = name;
        pass = PrepareClient();
    }
    // A refusal by PrepareClient leaves the state at 0, so a later call runs all the checks again,
    // although pipeName_ is already set.
    if (pass) {
        state_ = 1;
    }
    log_.Outcome(pass, u"Initialize", u"Initialize");
    return pass;
}

QString GenericPipeTransport::GetServiceType() {
    return QString();
}

bool GenericPipeTransport::Get(QString& message) {
    log_.Action(kLevelDebug, u"Get", u"Get");
    message = answer_;
    answer_.clear();
    log_.Outcome(true, u"Get", u"Get");
    return true;
}
