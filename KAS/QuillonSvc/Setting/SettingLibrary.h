#pragma once
// The settings library the service uses for its printers' settings handles.
#include "Setting/ISettingLibrary.h"

namespace quillon {

// The process's settings library. Lives for the whole process. Until the KyvSetting C interface is linked
// into the service this is UnavailableSettingLibrary, which makes no handle.
ISettingLibrary& DefaultSettingLibrary();

} // namespace quillon
