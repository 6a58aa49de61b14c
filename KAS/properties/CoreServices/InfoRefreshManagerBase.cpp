/*
 * Keeps the caller's record pointers without owning them and holds refreshes back until
 * InitializeWhen has moved state_ from 0 to 1.
 */
#include "InfoRefreshManagerBase.h"

namespace coreservices {

InfoRefreshManagerBase::InfoRefreshManagerBase(quillonUI1::ILogger* logger, const char16_t* className,
                                               const QString& printerName, RibbonInfo* ribbon, OptionInfo* option,
                                               PrinterInfo* printer, CleaningInfo* cleaning, StandbyInfo* standby)
    : log_(logger, className), printerName_(printerName), ribbon_(ribbon), option_(option), printer_(printer),
      cleaning_(cleaning), standby_(standby) {
    log_.Creating();
}

InfoRefreshManagerBase::~InfoRefreshManagerBase() {
    log_.Destructing();
}

bool InfoRefreshManagerBase::HasRecords() const {
    return ribbon_ && option_ && printer_ && cleaning_ && standby_;
}

// Once state_ is 1 a further call succeeds whatever ready says. A false ready leaves state_ at 0,
// so the call can be repeated later.
bool InfoRefreshManagerBase::InitializeWhen(bool ready) {
    log_.Step(kLevelInfo, u"Initialize");
    if (state_ != 1 && ready) {
        state_ = 1;
    }
    bool initialized = state_ == 1;
    log_.Step(initialized ? kLevelInfo : kLevelError, u"Initialize", ComponentLog::Outcome(initialized));
    return initialized;
}

} // namespace coreservices
