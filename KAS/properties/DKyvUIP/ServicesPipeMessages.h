#pragma once
// Whole messages over one services-pipe instance, frame by frame with an echo after each frame.
//
// A received message is checked frame by frame against its first frame: a total above 64 MiB, a frame
// count other than ceil(total / 2048), or a frame whose count, total or data length does not fit its place
// fails the message; nothing is copied outside the message buffer.
#include "ServicesPipeFrame.h"

#include <QByteArray>

class IServicesProviderListener;

namespace servicespipe {

// Receives one message (the server's side of a request). Every frame but the last is echoed with ok 1; the
// last frame read stays in `last` for the echo that carries the outcome. False when no frame arrived
// (`received` false) or the message failed (`received` true: `last` is the frame to echo with ok 0).
bool ReceiveMessage(IServicesProviderListener* listener, ServicesPipeFrame& last, bool& received, QByteArray& message);

// Sends an answer: each frame followed by the client's echo, then the final frame, whose ok is 0 when the
// answer could not be sent whole. True when the final frame was written in full with ok 1.
bool SendAnswer(IServicesProviderListener* listener, const QByteArray& message);

// Pushes a message to a subscribed client: each frame (ok 0) followed by its echo; stops at the first failed
// transfer or at an echo whose ok is 0. No final frame. An empty message sends nothing. True when every
// frame was acknowledged.
bool Push(IServicesProviderListener* listener, const QByteArray& message);

} // namespace servicespipe
