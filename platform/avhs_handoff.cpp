#include "platform/avhs_handoff.h"

#include "platform/message.h"
#include "platform/syslog.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace camcgi {

namespace {
// The client socket goes only to a daemon of the camera itself, never to whoever bound the path.
bool trusted_peer(int sock)
{
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return peer.uid == 0 || peer.uid == geteuid();
}

bool send_with_descriptor(int sock, const AvhsHandoffMsg &msg, int descriptor)
{
    AvhsHandoffMsg data = msg;
    struct iovec iov = {&data, sizeof data};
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
    return n == static_cast<ssize_t>(sizeof data);
}
}  // namespace

int send_avhs_request(int descriptor, uint32_t profile, uint32_t kind, uint32_t type)
{
    int sock = create_client_unix_domain_socket(kAvhsSocket);
    if (sock < 0)
        return -1;
    if (!trusted_peer(sock)) {
        sys_log(LOG_ERR, "stream hand-off: %s is not served by the camera's streaming daemon", kAvhsSocket);
        ::close(sock);
        return -1;
    }
    bool sent = send_with_descriptor(sock, AvhsHandoffMsg{0, profile, kind, type}, descriptor);
    if (!sent)
        sys_log(LOG_ERR, "stream hand-off: sending to %s failed: %s", kAvhsSocket, std::strerror(errno));
    int closed = ::close(sock);
    return sent ? closed : -1;
}
}  // namespace camcgi
