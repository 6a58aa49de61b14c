#pragma once
// The 2064-byte frame of the host's services pipe. The host's server and the behaviour plug-in's clients
// read and write it with the one frame class of the plug-in, so both sides share one copy of the layout.
#include "ServicePipeFrame.h"

using ServicesPipeFrame = ServicePipeFrame;
