#pragma once
// The maker's name, put in place of "%1" in the texts the user sees and in the tool's log file name.
namespace updatestation {

constexpr const char kMakerName[] = "Kyvern";

} // namespace updatestation
