#include "kirop/stream_handoff.h"

namespace camcgi {
extern "C" int g_S_PassHTTPSpookData(int client, int profile, int type, int kind)
{
    return send_avhs_request(client, static_cast<uint32_t>(profile), static_cast<uint32_t>(kind),
                                     static_cast<uint32_t>(type));
}

}  // namespace camcgi
