#pragma once
// The base library codes binary data as the rest of the suite does.
#include "digest/Base64.h"

namespace KyvBaseInternal {

using Base64 = digest::Base64;

} // namespace KyvBaseInternal
