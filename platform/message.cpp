#include "platform/message.h"

#include "platform/command_runner.h"
#include "platform/fifo.h"
#include "platform/files.h"
#include "platform/path_root.h"
#include "platform/sim_log.h"
#include "platform/simulated_motor.h"
#include "platform/syslog.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::mutex g_mutex;
std::deque<std::string> g_calls;  // simulation only

// Builds "name arg1 arg2 ..." from the call's name and arguments.
void add_word(std::string &entry, std::string_view word)
{
    entry += ' ';
    entry += word;
}
void add_word(std::string &entry, const char *word)
{
    add_word(entry, std::string_view(word ? word : ""));
}
void add_word(std::string &entry, int number)
{
    add_word(entry, std::string_view(std::to_string(number)));
}

template <typename... Args>
void record(const char *name, Args... args)
{
    std::string entry(name);
    (add_word(entry, args), ...);
    message_record(std::move(entry));
}

}  // namespace

void message_record(std::string entry)
{
    // The real camera's daemons get these calls themselves; only the simulation keeps a trace.
    if (command_backend() != CommandBackend::simulated)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    sim_log("messages.log", entry);
    sim_record(g_calls, std::move(entry));
}

extern "C" void write_connection_log(const char *action, const char *peer, const char *service)
{
    record("write_connection_log", action, peer, service);
}

int send_pipe_msg(const char *path, const char *text)
{
    if (!path || !text)
        return -1;
    if (fifo_write(path, text) == 0)
        return 0;
    // The daemon is gone or not started: the line is lost, and the log says which.
    std::string line(text, std::strcspn(text, "\n"));
    sys_log(LOG_ERR, "send_pipe_msg: no reader took '%s' on %s", line.c_str(), path);
    return -1;
}

int send_file_msg(const char *path, const char *text)
{
    if (!path || !text)
        return -1;
    return write_file_atomic(path, text) ? 0 : -1;
}

int CameraSendMsg(int code, int a1, int a2, int a3, int a4, int a5, int a6)
{
    record("CameraSendMsg", code, a1, a2, a3, a4, a5, a6);
    if (command_backend() == CommandBackend::simulated)
        simulated_motor_command(code, a1);
    return 0;
}

int g_F_n_CameraSendMsg(const char *channel, int code, int a1, int a2, int a3, int a4, int a5, int a6)
{
    record("g_F_n_CameraSendMsg", channel, code, a1, a2, a3, a4, a5, a6);
    if (command_backend() == CommandBackend::simulated)
        simulated_motor_command(code, a1);
    return 0;
}

int g_F_n_SendMessageCommand(int code)
{
    record("g_F_n_SendMessageCommand", code);
    return 0;
}

int g_F_n_SendEventMsg(int kind, const char *text)
{
    record("g_F_n_SendEventMsg", kind, text);
    return 0;
}

void g_S_VARestart()
{
    record("g_S_VARestart");
}

void g_S_SendPropertyChangePipe(const char *property, int a, int b)
{
    record("g_S_SendPropertyChangePipe", property, a, b);
}

void g_S_SendUserChangePipe(const char *user)
{
    record("g_S_SendUserChangePipe", user);
}

// Every notice the system sends is (kind, code); nothing further is read from the list.
int g_F_n_SendKvdNotify(int kind, int code, ...)
{
    record("g_F_n_SendKvdNotify", kind, code);
    return 0;
}

int trigger_ir(const char *mode)
{
    record("trigger_ir", mode);
    return 0;
}

int trigger_icr(const char *mode)
{
    record("trigger_icr", mode);
    return 0;
}

int trigger_imgctrl(const char *mode)
{
    record("trigger_imgctrl", mode);
    return 0;
}

int change_PhotoSensorMode(const char *mode)
{
    record("change_PhotoSensorMode", mode);
    return 0;
}

int create_client_unix_domain_socket(const char *path)
{
    if (!path)
        return -1;
    std::string full = root_path(path);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (full.empty() || full.size() >= sizeof addr.sun_path)
        return -1;  // would not fit: connecting to a cut-short path would reach the wrong socket
    std::memcpy(addr.sun_path, full.c_str(), full.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::vector<std::string> message_recorded_calls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return {g_calls.begin(), g_calls.end()};
}

void message_clear_recorded()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
}
