#include "tests/support/host_process.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
const char kListening[] = "camcgi-host: listening on http://127.0.0.1:";
using Clock = std::chrono::steady_clock;
}

HostProcess::HostProcess(std::vector<std::string> extra_args, int timeout_ms)
{
    start(std::move(extra_args), timeout_ms);
}

HostProcess::HostProcess(std::vector<std::string> extra_args, const std::function<void(const TempRoot &)> &prepare,
                         int timeout_ms)
{
    if (prepare)
        prepare(root_);
    start(std::move(extra_args), timeout_ms);
}

namespace {
// The host built with the tests; a benchmark may name another build to compare with.
const char *host_binary()
{
    const char *other = std::getenv("CAMCGI_HOST_BINARY");
    return other && *other ? other : CAMCGI_HOST_BINARY;
}
}  // namespace

void HostProcess::start(std::vector<std::string> extra_args, int timeout_ms)
{
    std::vector<std::string> args = {host_binary(), "--root", root_.dir(), "--listen", "127.0.0.1:0",
                                     "--simulate"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    int rc = posix_spawn(&pid_, host_binary(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    if (rc != 0) {
        ::close(pipefd[0]);
        pid_ = -1;
        error_ = std::string("cannot start ") + host_binary() + ": " + strerror(rc);
        return;
    }
    out_fd_ = pipefd[0];

    // Reads the first line; the rest of the output is drained by a thread, so that the host
    // never blocks on a full pipe.
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string first;
    while (first.find('\n') == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        struct pollfd p = {out_fd_, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            error_ = "no listening line in time; output: " + first;
            break;
        }
        char c;
        ssize_t n = read(out_fd_, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = "the host ended before listening; output: " + first;
            break;
        }
        first += c;
    }
    {
        std::lock_guard<std::mutex> lock(out_mutex_);
        out_ = first;
    }
    reader_ = std::thread([this] {
        char buf[4096];
        for (;;) {
            ssize_t n = read(out_fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            std::lock_guard<std::mutex> lock(out_mutex_);
            out_.append(buf, static_cast<size_t>(n));
        }
    });
    if (!error_.empty())
        return;
    if (first.compare(0, sizeof kListening - 1, kListening) != 0) {
        error_ = "unexpected first line: " + first;
        return;
    }
    int port = std::atoi(first.c_str() + sizeof kListening - 1);
    if (port <= 0 || port > 65535) {
        error_ = "bad port in: " + first;
        return;
    }
    port_ = static_cast<uint16_t>(port);
}

HostProcess::~HostProcess()
{
    // A host that ends badly when asked to (a sanitizer's report at its exit, a crash, a hang)
    // fails the test that ran it.
    if (pid_ > 0) {
        int status = stop();
        if (status != 0)
            ADD_FAILURE() << "camcgi-host ended with status " << status << " when stopped";
    }
    if (reader_.joinable())
        reader_.join();
    if (out_fd_ >= 0)
        ::close(out_fd_);
}

std::string HostProcess::output()
{
    std::lock_guard<std::mutex> lock(out_mutex_);
    return out_;
}

int HostProcess::wait_exit(int timeout_ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return 128 + WTERMSIG(status);
        }
        if (r < 0 && errno != EINTR) {
            pid_ = -1;
            return -1;
        }
        if (Clock::now() >= end)
            return -2;
        usleep(10000);
    }
}

int HostProcess::stop(int timeout_ms)
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGTERM);
    int status = wait_exit(timeout_ms);
    if (status == -2) {
        kill(pid_, SIGKILL);
        wait_exit(timeout_ms);
        status = -1;
    }
    finish_output();
    return status;
}

void HostProcess::finish_output()
{
    // The reader ends at the end of the pipe, once the host's last lines are in.
    if (reader_.joinable())
        reader_.join();
}

int HostProcess::kill_hard()
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGKILL);
    int status = wait_exit(10000);
    finish_output();
    return status;
}
