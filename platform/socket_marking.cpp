#include "platform/socket_marking.h"

#include "platform/message.h"

#include <netinet/in.h>
#include <netinet/ip.h>
#include <string>
#include <sys/socket.h>

extern "C" int g_F_nSetQoSDSCP(int fd, int dscp)
{
    int tos = (dscp & 0x3f) << 2;  // DSCP is the upper six bits of the TOS byte
    int r = setsockopt(fd, IPPROTO_IP, IP_TOS, &tos, sizeof tos) == 0 ? 0 : -1;
    message_record("g_F_nSetQoSDSCP " + std::to_string(dscp));
    return r;
}

extern "C" int g_F_nSetCoS(int fd, int priority)
{
    int r = setsockopt(fd, SOL_SOCKET, SO_PRIORITY, &priority, sizeof priority) == 0 ? 0 : -1;
    message_record("g_F_nSetCoS " + std::to_string(priority));
    return r;
}
