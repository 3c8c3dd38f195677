#include "settings/stream_handoff.h"

#include "platform/message.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

int camcgi::send_avhs_message(int descriptor, int profile, int kind, int type)
{
    int sock = create_client_unix_domain_socket(kAvhsSocket);
    if (sock < 0)
        return -1;  // no daemon listening: nothing to tell
    AvhsHandoffMsg msg{0, profile, kind, type};
    struct iovec iov = {&msg, sizeof msg};
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    struct msghdr hdr = {};
    hdr.msg_iov = &iov;
    hdr.msg_iovlen = 1;
    hdr.msg_control = control;
    hdr.msg_controllen = sizeof control;
    struct cmsghdr *c = CMSG_FIRSTHDR(&hdr);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &descriptor, sizeof(int));
    ssize_t n;
    do {
        n = ::sendmsg(sock, &hdr, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    ::close(sock);
    return n == static_cast<ssize_t>(sizeof msg) ? 0 : -1;
}

extern "C" void g_S_StopHTTPSpook(int kind)
{
    camcgi::send_avhs_message(1, 0, kind, 0);
}
