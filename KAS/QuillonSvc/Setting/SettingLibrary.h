#pragma once
// The settings library the service uses for its printers' settings handles.
#include "Setting/ISettingLibrary.h"

namespace quillon {

// The process's settings library (the KyvSetting C interface). Lives for the whole process.
ISettingLibrary& DefaultSettingLibrary();

} // namespace quillon
