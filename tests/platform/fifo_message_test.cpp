#include "platform/fifo.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/message.h"
#include "tests/platform/scoped_path_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGenerous = std::chrono::seconds(5);

class FifoMessage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(make_dirs("/tmp"));
        message_clear_recorded();
    }
    void TearDown() override
    {
        for (int fd : fds_)
            ::close(fd);
        message_clear_recorded();
    }
    // Makes a FIFO at a system path, as a daemon would.
    void make_fifo(const std::string &system_path)
    {
        ASSERT_EQ(::mkfifo(root.path(system_path).c_str(), 0600), 0);
    }
    // Opens the daemon's end; O_NONBLOCK so that the open does not wait for a writer.
    int open_reader(const std::string &system_path)
    {
        int fd = ::open(root.path(system_path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            fds_.push_back(fd);
        return fd;
    }
    std::string drain(int fd)
    {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }

    ScopedPathRoot root;
    std::vector<int> fds_;
};

TEST_F(FifoMessage, NoReaderOrNoPipeFailsAtOnce)
{
    make_fifo("/tmp/stream");
    auto start = Clock::now();
    EXPECT_EQ(fifo_write("/tmp/stream", "reconfig\n"), -1);
    EXPECT_EQ(fifo_write("/tmp/no_such_pipe", "reconfig\n"), -1);
    EXPECT_EQ(send_pipe_msg("/tmp/stream", "reconfig\n"), -1);
    EXPECT_LT(Clock::now() - start, kGenerous);
}

TEST_F(FifoMessage, ReaderGetsTheLineExactly)
{
    make_fifo("/tmp/stream");
    make_fifo("/tmp/timelpasepipe");
    int stream = open_reader("/tmp/stream");
    int timelapse = open_reader("/tmp/timelpasepipe");
    ASSERT_GE(stream, 0);
    ASSERT_GE(timelapse, 0);
    EXPECT_EQ(fifo_write("/tmp/stream", "reconfig\n"), 0);
    EXPECT_EQ(send_pipe_msg("/tmp/stream", "reconfig_osd\n"), 0);
    EXPECT_EQ(send_pipe_msg("/tmp/timelpasepipe", "changed"), 0);
    EXPECT_EQ(drain(stream), "reconfig\nreconfig_osd\n");
    EXPECT_EQ(drain(timelapse), "changed");
}

TEST_F(FifoMessage, FullPipeFailsInsteadOfWaiting)
{
    make_fifo("/tmp/event");
    int reader = open_reader("/tmp/event");
    ASSERT_GE(reader, 0);
    const std::string line(PIPE_BUF, 'x');
    auto start = Clock::now();
    int failures = 0;
    for (int i = 0; i < 1024 && failures == 0; ++i)
        failures += fifo_write("/tmp/event", line) != 0;
    EXPECT_EQ(failures, 1) << "a pipe nobody empties fills up";
    EXPECT_LT(Clock::now() - start, kGenerous);
    std::string got = drain(reader);
    EXPECT_EQ(got.size() % PIPE_BUF, 0u) << "no line was written in part";
}

TEST_F(FifoMessage, PlainFileInPlaceOfThePipeIsLeftAlone)
{
    ASSERT_TRUE(write_file_atomic("/tmp/stream", "keep this"));
    EXPECT_EQ(fifo_write("/tmp/stream", "reconfig\n"), -1);
    EXPECT_EQ(read_file("/tmp/stream").value_or(""), "keep this");
}

TEST_F(FifoMessage, SendFileMsgWritesTheWholeContent)
{
    ASSERT_TRUE(write_file_atomic("/tmp/hostname", "an-older-and-longer-name"));
    EXPECT_EQ(send_file_msg("/tmp/hostname", "Cam-1"), 0);
    EXPECT_EQ(read_file("/tmp/hostname").value_or("<missing>"), "Cam-1");
    EXPECT_EQ(send_file_msg("/tmp/firmware_upgrade", ""), 0);
    EXPECT_TRUE(file_exists("/tmp/firmware_upgrade"));
    EXPECT_EQ(send_file_msg("/tmp/rtsp_clt/live", ""), -1) << "its folder does not exist";
    EXPECT_EQ(send_file_msg(nullptr, "x"), -1);
}

TEST_F(FifoMessage, CallsAreRecordedInOrder)
{
    set_command_backend(CommandBackend::simulated);  // only the simulated camera keeps them
    EXPECT_EQ(CameraSendMsg(33, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(g_F_n_CameraSendMsg("1", 33, 1, 2, 3, 4, 5, -6), 0);
    EXPECT_EQ(g_F_n_SendMessageCommand(3), 0);
    EXPECT_EQ(g_F_n_SendEventMsg(6, "FirmwareUpgrade"), 0);
    g_S_VARestart();
    g_S_SendPropertyChangePipe("Fast.Cloud", -1, 2);
    g_S_SendUserChangePipe("admin");
    EXPECT_EQ(g_F_n_SendKvdNotify(4, 0), 0);
    trigger_ir("auto");
    trigger_icr("night");
    trigger_imgctrl("bw");
    change_PhotoSensorMode("on");

    const std::vector<std::string> expected = {
        "CameraSendMsg 33 0 0 0 0 0 0",
        "g_F_n_CameraSendMsg 1 33 1 2 3 4 5 -6",
        "g_F_n_SendMessageCommand 3",
        "g_F_n_SendEventMsg 6 FirmwareUpgrade",
        "g_S_VARestart",
        "g_S_SendPropertyChangePipe Fast.Cloud -1 2",
        "g_S_SendUserChangePipe admin",
        "g_F_n_SendKvdNotify 4 0",
        "trigger_ir auto",
        "trigger_icr night",
        "trigger_imgctrl bw",
        "change_PhotoSensorMode on",
    };
    EXPECT_EQ(message_recorded_calls(), expected);
    std::string log;
    for (const auto &e : expected)
        log += e + "\n";
    EXPECT_EQ(read_file("/.sim/messages.log").value_or(""), log);

    message_clear_recorded();
    EXPECT_TRUE(message_recorded_calls().empty());
    set_command_backend(CommandBackend::real);
}

TEST_F(FifoMessage, UnixSocketClient)
{
    EXPECT_EQ(create_client_unix_domain_socket("/tmp/avhs_domain.sock"), -1) << "nobody listens";

    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    fds_.push_back(listener);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::string path = root.path("/tmp/avhs_domain.sock");
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);

    int fd = create_client_unix_domain_socket("/tmp/avhs_domain.sock");
    ASSERT_GE(fd, 0);
    fds_.push_back(fd);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    int served = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(served, 0);
    fds_.push_back(served);
    ASSERT_EQ(::write(fd, "ping", 4), 4);
    char buf[8] = {};
    EXPECT_EQ(::read(served, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "ping");

    std::string too_long = "/tmp/" + std::string(200, 's');
    EXPECT_EQ(create_client_unix_domain_socket(too_long.c_str()), -1);
    EXPECT_EQ(create_client_unix_domain_socket(nullptr), -1);
}

}  // namespace
