#pragma once
// The prefixes of the centre's pipe names; each pipe's full name is the prefix followed by a printer ID or
// by the service instance's own suffix.
namespace centrepipes {

// The broker pipe of one supervised printer: prefix + printer ID.
constexpr const char* kExtComPipePrefix = "\\\\.\\pipe\\ExtCom";
constexpr const char16_t* kExtComPipePrefixW = u"\\\\.\\pipe\\ExtCom";
// The notification pipe that user interfaces and the SDK service subscribe to.
constexpr const char* kNotificationPipePrefix = "\\\\.\\pipe\\QUILLON_NOTIFICATION";
constexpr const char16_t* kNotificationPipePrefixW = u"\\\\.\\pipe\\QUILLON_NOTIFICATION";
// The software-update control pipe.
constexpr const char* kSwUpdPipePrefix = "\\\\.\\pipe\\ChkSwUpdExtCom";
constexpr const char16_t* kSwUpdPipePrefixW = u"\\\\.\\pipe\\ChkSwUpdExtCom";

} // namespace centrepipes
