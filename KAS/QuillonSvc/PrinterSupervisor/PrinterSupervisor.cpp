/*
 * Builds the managers of one printer, checks that all exist, initialises them one after another
 * and, if a step fails, takes everything down again. The managers are owned here and know each
 * other through raw pointers passed at build or initialisation, so the order of construction,
 * start and teardown is part of the contract. The destructor and a failed Initialize share the
 * same path: a stop request to the status manager, then DestroyManagers.
 */
#include "PrinterSupervisor/PrinterSupervisor.h"

#include "ComSession/FactoryBidiComManager.h"
#include "ExtCom/FactoryExtComManager.h"
#include "GloNot/GloNotPipeNames.h"
#include "GloNot/LocNotSupervisor.h"
#include "Logger/LogLevel.h"
#include "Printer/PrinterInstance.h"
#include "PrinterEvent/PrinterEventManager.h"
#include "StatusManager/FactoryStatusManager.h"
#include "StatusManager/LocNotStatusNotifier.h"
#include "StatusReader/FactoryStatusReaderManager.h"

#include <new>

namespace quillon {

namespace {
constexpr const char16_t* kInitialize = u"quillon::PrinterSupervisor::Initialize";

} // namespace

PrinterSupervisor::PrinterSupervisor(ILogger* logger, IAppParamManager* params) : logger_(logger), params_(params) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PrinterSupervisor] [Creating] {%s}", kLevelInfo,
                     u"quillon::PrinterSupervisor::PrinterSupervisor");
    }
}

// The instance's name is read here, so the instance must still exist when the supervisor is
// deleted.
PrinterSupervisor::~PrinterSupervisor() {
    if (logger_ != nullptr) {
        if (instance_ != nullptr) {
            logger_->Log(u"[%s] [PrinterSupervisor] [Destructing] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                         instance_->GetName(), u"quillon::PrinterSupervisor::~PrinterSupervisor");
        } else {
            logger_->Log(u"[%s] [PrinterSupervisor] [Destructing] {%s}", kLevelInfo,
                         u"quillon::PrinterSupervisor::~PrinterSupervisor");
        }
    }
    if (statusManager_) {
        statusManager_->RequestStop();
    }
    DestroyManagers();
}

// Each manager goes before the ones whose pointers it was given: the broker before the status
// manager, that one before the event manager, communication and reader. Leaving this to the
// implicit member destruction would free statusNotifier_ and notifier_ first, as they are declared
// last. Resetting an empty pointer does nothing, so a partly built set is fine.
void PrinterSupervisor::DestroyManagers() {
    broker_.reset();
    statusManager_.reset();
    eventManager_.reset();
    communication_.reset();
    statusReader_.reset();
    statusNotifier_.reset();
    notifier_.reset();
}

bool PrinterSupervisor::Initialize(PrinterInstance* instance) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PrinterSupervisor] [Initializing] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                     instance != nullptr ? instance->GetName() : std::u16string(), kInitialize);
    }
    // initialized_ is set on success only, so a call after a failed one starts afresh.
    if (initialized_ != 0 || instance == nullptr) {
        return false;
    }
    // The two notification pipes are named after the application's unique ID, the broker's pipe
    // after the printer's ID. Without params the notification names are just their prefixes.
    const std::u16string uniqueId = params_ != nullptr ? params_->GetAppParam().AppUniqueID : std::u16string();
    const std::u16string notifierName = std::u16string(kGloNotIntComNotifierPipePrefix) + uniqueId;
    const std::u16string listenerName = std::u16string(kGloNotIntComListenerPipePrefix) + uniqueId;
    const std::u16string brokerName = std::u16string(kExtComPipePrefix) + instance->GetPrinterId();
    instance_ = instance;

    notifier_ = FactoryLocNotSupervisor::Build(logger_, listenerName, notifierName);
    statusReader_ = FactoryStatusReaderManager::Build(logger_, params_);
    // The communication sessions: type 2, sessions over their own low communication layer.
    communication_ = FactoryBidiComManager::Build(kBidiComSessionManager, instance, logger_, statusReader_.get());
    eventManager_ = FactoryPrinterEventManager::Build(logger_);
    statusManager_ = FactoryStatusManager::Build(logger_, params_);
    if (notifier_) {
        // Wraps the raw notifier pointer, so it is made only when there is one. A failed
        // allocation leaves it null, which the check below catches.
        statusNotifier_.reset(new (std::nothrow) LocNotStatusNotifier(notifier_.get()));
    }
    broker_ = FactoryExtComManager::Build(logger_, brokerName);

    // All builds are tried before this one check, and nothing is initialised unless every object
    // exists.
    bool started =
        notifier_ && statusNotifier_ && statusReader_ && communication_ && eventManager_ && statusManager_ && broker_;
    // Each step runs only if the ones before it returned exactly 1. The order puts a manager after
    // those it is handed: the status manager follows the reader and event manager, and the broker
    // comes last.
    started = started && notifier_->Initialize(instance) == 1;
    started = started && statusReader_->Initialize(instance) == 1;
    started = started && eventManager_->Initialize(instance, communication_.get()) == 1;
    started = started && statusManager_->Initialize(instance, statusNotifier_.get(), statusReader_.get(),
                                                    eventManager_.get(), communication_.get()) == 1;
    started =
        started && broker_->Initialize(instance, communication_.get(), statusManager_.get(), notifier_.get()) == 1;
    if (started) {
        initialized_ = 1;
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [PrinterSupervisor] [Initializing] [pass] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                         instance->GetName(), kInitialize);
        }
        return true;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PrinterSupervisor] [Initializing] [fail] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                     instance->GetName(), kInitialize);
    }
    // The status manager's thread may be running already: ask it to stop first, as the destructor does, so
    // that the teardown does not wait on a reading in progress.
    if (statusManager_) {
        statusManager_->RequestStop();
    }
    DestroyManagers();
    // Cleared so that the destructor does not use an instance this supervisor no longer serves.
    instance_ = nullptr;
    return false;
}

} // namespace quillon
