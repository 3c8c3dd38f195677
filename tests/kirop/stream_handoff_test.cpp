// The stream hand-off: the message and descriptor the daemon receives from the library's
// sender, its failures, and the simulated streaming daemon answering on the passed socket
// (in this process, and inside camcgi-host --simulate).
#include "kirop/stream_handoff.h"
#include "platform/files.h"
#include "platform/path_root.h"
#include "sim/streaming_daemon.h"
#include "tests/settings/applier_fixture.h"
#include "tests/support/host_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {
using testing::HasSubstr;

// Everything the peer sends until it closes, or nullopt when it stays open past timeout_ms.
std::optional<std::string> read_until_closed(int fd, int timeout_ms = 5000)
{
    std::string out;
    char buf[512];
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0)
            return std::nullopt;
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return out;
        out.append(buf, static_cast<size_t>(n));
    }
}

int open_descriptors()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

struct SocketPair {
    int client = -1;  // the browser's end
    int server = -1;  // the end a CGI would hand off
    SocketPair()
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        client = fds[0];
        server = fds[1];
    }
    ~SocketPair()
    {
        for (int fd : {client, server})
            if (fd >= 0)
                ::close(fd);
    }
    void close_server()
    {
        ::close(server);
        server = -1;
    }
};

class StreamHandoff : public SimulatedCamera {
protected:
    void SetUp() override
    {
        start();
        ASSERT_TRUE(make_dirs("/tmp"));
    }
    void TearDown() override
    {
        if (listener_ >= 0)
            ::close(listener_);
        SimulatedCamera::TearDown();
    }
    // A daemon of the test's own: listens, and reads one connection only when asked.
    void listen_as_daemon()
    {
        struct sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::string path = root_path(kAvhsSocket);
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(listener_, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(listener_, 8), 0);
    }
    struct Received {
        uint32_t words[4] = {};
        ssize_t bytes = 0;
        std::vector<int> fds;
        bool closed_after = false;  // the sender closed its end after the message
    };
    Received accept_one()
    {
        Received r;
        int conn = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        EXPECT_GE(conn, 0);
        unsigned char data[32];
        struct iovec iov = {data, sizeof data};
        alignas(struct cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
        struct msghdr hdr = {};
        hdr.msg_iov = &iov;
        hdr.msg_iovlen = 1;
        hdr.msg_control = control;
        hdr.msg_controllen = sizeof control;
        r.bytes = ::recvmsg(conn, &hdr, MSG_CMSG_CLOEXEC);
        for (int i = 0; i < 4 && r.bytes >= 16; ++i)
            r.words[i] = uint32_t(data[4 * i]) | uint32_t(data[4 * i + 1]) << 8 | uint32_t(data[4 * i + 2]) << 16 |
                         uint32_t(data[4 * i + 3]) << 24;
        for (struct cmsghdr *c = CMSG_FIRSTHDR(&hdr); c; c = CMSG_NXTHDR(&hdr, c)) {
            EXPECT_EQ(c->cmsg_level, SOL_SOCKET);
            EXPECT_EQ(c->cmsg_type, SCM_RIGHTS);
            EXPECT_EQ(c->cmsg_len, CMSG_LEN(sizeof(int)));
            for (size_t i = 0; i < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                r.fds.push_back(fd);
            }
        }
        char more;
        r.closed_after = ::read(conn, &more, 1) == 0;
        ::close(conn);
        return r;
    }

    int listener_ = -1;
};

TEST_F(StreamHandoff, TheDaemonGetsReservedProfileKindTypeAndTheClientSocket)
{
    listen_as_daemon();
    struct Case {
        int profile, type, kind;
        uint32_t words[4];
    } cases[] = {
        {3, 3, 0, {0, 3, 0, 3}},                     // an MJPEG profile
        {1, 0, 0, {0, 1, 0, 0}},                     // the profile's own codec
        {0, 9, 2, {0, 0, 2, 9}},                     // AAC audio
        {0, -1, 1, {0, 0, 1, kAvhsAllProfiles}},     // every profile changed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        SocketPair pair;
        ASSERT_EQ(g_S_PassHTTPSpookData(pair.server, c.profile, c.type, c.kind), 0);
        Received r = accept_one();
        EXPECT_EQ(r.bytes, 16);
        EXPECT_THAT(r.words, testing::ElementsAreArray(c.words));
        EXPECT_TRUE(r.closed_after) << "the sender closes its connection to the daemon";
        ASSERT_EQ(r.fds.size(), 1u);
        // The passed descriptor is the client's connection: what the daemon writes, the client reads.
        ASSERT_EQ(::write(r.fds[0], "frame", 5), 5);
        ::close(r.fds[0]);
        char got[8] = {};
        ASSERT_EQ(::read(pair.client, got, sizeof got), 5);
        EXPECT_STREQ(got, "frame");
        // The sender's caller still owns its copy.
        EXPECT_NE(fcntl(pair.server, F_GETFD), -1);
    }
}

TEST_F(StreamHandoff, WithoutADaemonNothingIsSentAndNoDescriptorIsLeft)
{
    SocketPair pair;
    int before = open_descriptors();
    EXPECT_EQ(g_S_PassHTTPSpookData(pair.server, 1, 1, 0), -1);
    ASSERT_TRUE(write_file_atomic(kAvhsSocket, "not a socket"));
    EXPECT_EQ(g_S_PassHTTPSpookData(pair.server, 1, 1, 0), -1);
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_NE(fcntl(pair.server, F_GETFD), -1);
    EXPECT_EQ(camcgi::send_avhs_request(pair.server, 1, 0, 1), -1);
}

TEST_F(StreamHandoff, TheSimulatedDaemonAnswersAStreamAndRecordsEveryHandoff)
{
    SimStreamingDaemon daemon;
    std::string error;
    ASSERT_TRUE(daemon.start(&error)) << error;

    SocketPair notice, stream;
    ASSERT_EQ(g_S_PassHTTPSpookData(notice.server, 0, -1, 1), 0);
    ASSERT_EQ(g_S_PassHTTPSpookData(stream.server, 2, 1, 0), 0);
    stream.close_server();  // as a stream CGI does once the daemon has its copy
    std::optional<std::string> reply = read_until_closed(stream.client);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 17\r\n\r\nhandoff 0 2 0 1\r\n");
    // The daemon takes one hand-off after the other: the notice came first and got no answer.
    EXPECT_EQ(read_file("/.sim/handoffs.log").value_or(""), "0 0 1 4294967295\n0 2 0 1\n");
    struct pollfd p = {notice.client, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);
}

// The host runs the daemon with --simulate; the library's sender reaches it under the host's root.
TEST(StreamHandoffHost, CamcgiHostSimulatesTheStreamingDaemon)
{
    HostProcess host({"--product", "BK3110"});
    ASSERT_TRUE(host.started()) << host.error();
    std::string own_root = path_root();
    set_path_root(host.root().dir());
    SocketPair pair;
    int sent = g_S_PassHTTPSpookData(pair.server, 0, 7, 2);  // audio, G.711
    set_path_root(own_root);
    ASSERT_EQ(sent, 0);
    pair.close_server();

    std::optional<std::string> reply = read_until_closed(pair.client);
    ASSERT_TRUE(reply);
    EXPECT_THAT(*reply, HasSubstr("\r\n\r\nhandoff 0 0 2 7\r\n"));
    std::ifstream log(host.root().path("/.sim/handoffs.log"));
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_EQ(line, "0 0 2 7");
}
}  // namespace
