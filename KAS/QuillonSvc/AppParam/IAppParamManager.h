#pragma once
// The application parameters of the centre service: created first at start, filled once from the settings
// map, read by every component through copies, destroyed last.
#include "AppParam/AppParam.h"
#include "Utility/DataMap.h"

namespace quillon {

class IAppParamManager {
public:
    // Fills the record from the settings map and the registry values under its "AppRegPath", the first time
    // only (later calls change nothing). True when the record is filled. Called on the service thread before
    // any other component exists.
    virtual bool Initialize(const utility::DataMapW& settings) = 0;

    // A complete copy of the record. Thread-safe once Initialize has returned (the record is not written
    // again).
    virtual AppParam GetAppParam() const = 0;

    // The polling tuning values of the record, without copying the rest of it.
    virtual AppTuning GetTuning() const { return GetAppParam(); }

    virtual ~IAppParamManager() = default;
};

} // namespace quillon
