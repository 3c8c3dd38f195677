#include "settings/stream_handoff.h"

extern "C" void g_S_StopHTTPSpook(int kind)
{
    camcgi::send_avhs_request(1, 0, static_cast<uint32_t>(kind), 0);
}
