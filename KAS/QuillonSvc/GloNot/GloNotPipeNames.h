#pragma once

namespace quillon {

constexpr const char16_t* kGloNotIntComListenerPipePrefix = u"\\\\.\\pipe\\GloNotIntComListener";
constexpr const char16_t* kGloNotIntComNotifierPipePrefix = u"\\\\.\\pipe\\GloNotIntComNotifier";

// The internal client kind every PipeClient announces; the notifier serves only it.
constexpr int32_t kInternalClientKind = 4;
// The notifier's message to the printers: a new notification client arrived.
constexpr int32_t kNewClientMessage = 1;

} // namespace quillon
