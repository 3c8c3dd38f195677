// Hands a client's stream to the camera's streaming daemon (platform/avhs_handoff.h).
#pragma once
#include "platform/avhs_handoff.h"

extern "C" {
// Hands the client's socket to the daemon: the message is {0, profile, kind, type}.
int g_S_PassHTTPSpookData(int client, int profile, int type, int kind);
}
