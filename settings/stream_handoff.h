// Requests to the streaming daemon that stop its HTTP streams (platform/avhs_handoff.h).
#pragma once
#include "platform/avhs_handoff.h"

extern "C" {
// Tells the streaming daemon to stop the HTTP streams of a kind (1: the still images); the
// attached descriptor is 1. Nothing happens when the daemon does not listen.
void g_S_StopHTTPSpook(int kind);
}
