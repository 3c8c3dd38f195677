#include "streams/io_cgis.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "settings/pipe_commands.h"
#include "streams/event_data.h"
#include "streams/request_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace camcgi {

namespace {

constexpr int kOpenAttempts = 7;
constexpr int kTextSize = 512;
constexpr size_t kActionCopyMax = 255;
constexpr size_t kActionTextMax = 63;
constexpr size_t kActionIdMax = 15;
constexpr size_t kDelayDigitsMax = 7;

const char kStreamHead[] =
    "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nConnection: close\r\n"
    "Content-Type: multipart/x-mixed-replace; boundary=ioboundary\r\n\r\n";
static_assert(sizeof kStreamHead - 1 == 140);
const char kPartHead[] = "--ioboundary\r\nContent-Type: text/plain\r\n\r\n";

struct IoCgiChannel {
    FILE *stream = nullptr;
    int fd = -1;
    int mode = 0;
    uint32_t mask = 0;
    int head_sent = 0;
};

struct IoCgiState {
    std::mutex mutex;  // the slots, and the thread's start and end
    IoCgiChannel slots[IO_CGI_CHANNEL_NUM];
    std::atomic<int> running{0};
    std::atomic<bool> stopping{false};
    int outputs = 0, inputs = 0;
    bool pir = false;
    uint32_t all_inputs = 0;
    bool invert = false;
    bool first = true;
    EventDetectionData records[3] = {};
    int pipe_fd = -1;
    std::thread thread;
    std::mutex action_mutex;  // the action thread's handle
    std::atomic<int> action_busy{0};
    std::thread action;
} g;

bool yes(const char *key)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), "yes") == 0;
}

int number(const char *key)
{
    return to_int(nvram_safe_get("%s", key));
}

bool stream_mode(int mode)
{
    return mode == kIoInputMonitor || mode == kIoOutputMonitor || mode == kIoPortMonitor || mode == kIoPirMonitor;
}

// The line bit of number n: 0 and 1 both read the first line.
bool line_bit(uint32_t word, int n)
{
    return (word >> (n == 0 ? 0 : n - 1)) & 1u;
}

void append(std::string &out, const char *format, auto... values)
{
    char line[160];
    int n = std::snprintf(line, sizeof line, format, values...);
    if (n > 0 && out.size() + static_cast<size_t>(n) < kTextSize)
        out.append(line, static_cast<size_t>(std::min<int>(n, sizeof line - 1)));
}

void remove_slot_locked(int slot)
{
    IoCgiChannel &c = g.slots[slot];
    if (!c.stream && c.fd < 0)
        return;
    if (c.stream)
        fflush(c.stream);
    if (c.fd >= 0)
        ::shutdown(c.fd, SHUT_RDWR);
    if (c.stream)
        fclose(c.stream);
    else if (c.fd >= 0)
        ::close(c.fd);
    c = IoCgiChannel{};
}

// Opened read-write, as the message pipe is: the pipe always has a writer, and the library's
// own lines never find it without a reader.
int open_httpdio()
{
    std::string path = root_path(kHttpdIoFifo);
    make_dirs("/tmp");
    ::unlink(path.c_str());
    // Only the camera's own programs (owner and group) may wake the thread.
    if (::mkfifo(path.c_str(), 0660) != 0)
        return -1;
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void start_thread_locked()
{
    g.outputs = number("Output.NbrOfOutputs");
    g.inputs = number("Input.NbrOfInputs");
    g.pir = yes("Properties.PIR.PIR");
    if (g.first) {
        g.all_inputs = g.inputs >= 32 ? 0xffffffffu : (1u << std::max(g.inputs, 0)) - 1u;
        g.invert = nvram_safe_get("Brand.Brand") == "Zelm";
        g.first = false;
    }
    for (int i = 0; i < IO_CGI_CHANNEL_NUM; ++i)
        remove_slot_locked(i);
    if (g.thread.joinable())
        g.thread.join();
    // The pipe is made before the first "IO QUERY": a client's wake-up is never lost.
    g.pipe_fd = open_httpdio();
    g.running.store(1, std::memory_order_release);
    g.stopping.store(false);
    try {
        g.thread = std::thread(io_cgi_loop, nullptr);
    } catch (...) {
        ::close(g.pipe_fd);
        g.pipe_fd = -1;
        g.running.store(0);
    }
}

std::string mode_text(int mode, uint32_t mask, uint32_t inputs, uint32_t outputs, int pir)
{
    std::string out;
    if (mode <= kIoInputMonitor && g.inputs > 0) {
        for (int n = 0; n <= 2; ++n)
            if (mask & (1u << n)) {
                bool on = line_bit(inputs, n);
                if (mode == kIoInputCheck)
                    append(out, "input%d=%d\r\n", n, on ? 1 : 0);
                else if (mode == kIoInputCheckActive)
                    append(out, "input%d=%s\r\n", n, on ? "active" : "inactive");
                else
                    append(out, "IO%d=%s\r\n", n, on ? "H" : "L");
            }
    } else if (mode >= kIoOutputCheck && mode <= kIoOutputMonitor && g.outputs > 0) {
        for (int n = 0; n <= 2; ++n)
            if (mask & (1u << n)) {
                bool on = line_bit(outputs, n);
                if (mode == kIoOutputCheck)
                    append(out, "output%d=%d\r\n", n, on ? 1 : 0);
                else if (mode == kIoOutputCheckActive)
                    append(out, "output%d=%s\r\n", n, on ? "active" : "inactive");
                else
                    append(out, "IO%d=%s\r\n", n, on ? "H" : "L");
            }
    } else if (mode >= kIoPirCheck && g.pir) {
        if (mode == kIoPirCheck)
            append(out, "PIR=%d\r\n", pir);
        else if (mode == kIoPirCheckActive)
            append(out, "PIR=%s\r\n", pir == 1 ? "active" : "inactive");
        else
            append(out, "PIR=%s\r\n", pir == 1 ? "H" : "L");
    } else if (mode >= kIoPortCheck && mode <= kIoPortCheckDirection && (g.inputs > 0 || g.outputs > 0)) {
        int listed_inputs = 0, listed_outputs = 0;  // a port's line: ports of its direction listed before it
        for (int p = 0; p < std::min(g.inputs + g.outputs, 32); ++p) {
            if (!(mask & (1u << p)))
                continue;
            bool input = nvram_safe_get("IOPort.I%d.Direction", p) == "input";
            std::string name = nvram_safe_get(input ? "IOPort.I%d.Input.Name" : "IOPort.I%d.Output.Name", p);
            bool on = input ? (inputs >> listed_inputs++) & 1u : (outputs >> listed_outputs++) & 1u;
            if (mode == kIoPortCheck)
                append(out, "%s=%d\r\n", name.c_str(), on ? 1 : 0);
            else if (mode == kIoPortCheckActive)
                append(out, "%s=%s\r\n", name.c_str(), on ? "active" : "inactive");
            else if (mode == kIoPortMonitor)
                append(out, "%s=%s\r\n", name.c_str(), on ? "H" : "L");
            else
                append(out, input ? "%s=input\r\n" : "%s=output\r\n", name.c_str());
        }
    }
    return out;
}

// The key of a CGI's output that picks its mode, first match winning.
struct ModeKey {
    const char *key;
    int mode;
};
const ModeKey kPortKeys[] = {{"monitor", kIoPortMonitor}, {"checkactive", kIoPortCheckActive},
                             {"check", kIoPortCheck}, {"checkdirection", kIoPortCheckDirection}};
const ModeKey kInputKeys[] = {{"check", kIoInputCheck}, {"checkactive", kIoInputCheckActive},
                              {"monitor", kIoInputMonitor}};
const ModeKey kOutputKeys[] = {{"check", kIoOutputCheck}, {"checkactive", kIoOutputCheckActive},
                               {"monitor", kIoOutputMonitor}};

template <size_t N>
void report(httpd_fd *conn, const ModeKey (&keys)[N], bool input)
{
    for (const ModeKey &k : keys) {
        const char *value = get_cgi(k.key);
        if (!value)
            continue;
        int mode = k.mode;
        uint32_t mask = io_mask(value);
        if (input && strcasecmp(value, "PIR") == 0) {
            // The PIR sensor: its own modes, and only on a camera that has one.
            if (!yes("Properties.PIR.PIR"))
                break;
            mode = kIoPirCheck + (k.mode - kIoInputCheck);
            mask = io_mask("0");
        }
        if (io_cgi_init(conn->stream, mode, mask) >= 0) {
            cgi_mutex_lock();
            conn->taken_over = 1;
            cgi_mutex_unlock();
        }
        break;
    }
    init_cgi(nullptr);
}

bool takes_action()
{
    const char *action = get_cgi("action");
    if (!action)
        return false;
    io_cgi_action(action);
    init_cgi(nullptr);
    return true;
}

struct Setup {
    ~Setup() { stop_io_cgis(); }
} g_setup;

}  // namespace

OutputAction parse_output_action(const char *text)
{
    OutputAction out;
    std::string_view t(text ? text : "");
    t = t.substr(0, kActionTextMax);
    std::string field;
    for (char ch : t) {
        if (ch == ':') {
            out.id = field.substr(0, kActionIdMax);
            field.clear();
        } else if (ch == '/' || ch == '\\') {
            std::string digits = field.substr(0, kDelayDigitsMax);
            out.steps.push_back({std::atol(digits.c_str()), ch == '/'});
            field.clear();
        } else {
            field += ch;
        }
    }
    return out;
}

uint32_t io_mask(const char *list)
{
    uint32_t mask = 0;
    std::string_view text(list ? list : "");
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(',', at);
        if (end == std::string_view::npos)
            end = text.size();
        int n = to_int(text.substr(at, end - at)) % 256;
        if (n >= 0 && n < 32)
            mask |= 1u << n;
        at = end + 1;
    }
    return mask;
}

std::string io_status_lines(int mode, uint32_t mask, uint32_t inputs, uint32_t outputs, int pir)
{
    return mode_text(mode, mask, inputs, outputs, pir);
}

void stop_io_cgis()
{
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        g.stopping.store(true);
        g.running.store(0, std::memory_order_release);
        if (g.pipe_fd >= 0)
            send_pipe_msg(kHttpdIoFifo, "\n");  // wakes the thread from its wait
    }
    if (g.thread.joinable())
        g.thread.join();
    std::lock_guard<std::mutex> lock(g.action_mutex);
    if (g.action.joinable())
        g.action.join();
}

}  // namespace camcgi

using namespace camcgi;

extern "C" void send_io_status(void)
{
    g_F_n_GetEventDetectionData(2, 3, g.records);
    uint32_t inputs = static_cast<uint32_t>(g.records[0].state);
    uint32_t inverted = g.invert ? inputs ^ g.all_inputs : inputs;
    uint32_t outputs = static_cast<uint32_t>(g.records[1].state);
    int pir = g.records[2].state;
    std::lock_guard<std::mutex> lock(g.mutex);
    for (int i = 0; i < IO_CGI_CHANNEL_NUM; ++i) {
        IoCgiChannel &c = g.slots[i];
        if (!c.stream && c.fd < 0)
            continue;
        std::string text;
        if (stream_mode(c.mode)) {
            if (!c.head_sent) {
                text = kStreamHead;
                c.head_sent = 1;
            }
            text += kPartHead;
        }
        text += mode_text(c.mode, c.mask, c.mode <= kIoInputMonitor ? inverted : inputs, outputs, pir);
        text = text.substr(0, kTextSize);
        int written = write_with_timeout(c.fd, text.data(), static_cast<int>(text.size()), kIoWriteTimeoutMs);
        if (written < 1 || !stream_mode(c.mode))
            remove_slot_locked(i);
    }
}

extern "C" void *io_cgi_loop(void *)
{
    block_sigpipe_in_this_thread();
    char discard[512];
    for (int attempt = 1; attempt < kOpenAttempts && g.pipe_fd < 0 && !g.stopping.load(); ++attempt) {
        sleep_ms(1000);
        std::lock_guard<std::mutex> lock(g.mutex);
        g.pipe_fd = open_httpdio();
    }
    if (g.pipe_fd < 0) {
        // No pipe, no passes: the channels are closed rather than left open unserved.
        sys_log(LOG_ERR, "io_cgi: cannot open %s", kHttpdIoFifo);
    }
    while (g.pipe_fd >= 0 && g.running.load(std::memory_order_acquire) == 1) {
        struct pollfd p = {g.pipe_fd, POLLIN, 0};
        int ready = ::poll(&p, 1, g.stopping.load() ? 0 : kIoPassPeriodMs);
        if (g.running.load(std::memory_order_acquire) != 1)
            break;
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0)
            while (::read(g.pipe_fd, discard, sizeof discard) > 0) {
            }
        send_io_status();
    }
    printf("end_io_cgi_loop\n");
    std::lock_guard<std::mutex> lock(g.mutex);
    for (int i = 0; i < IO_CGI_CHANNEL_NUM; ++i)
        remove_slot_locked(i);
    if (g.pipe_fd >= 0)
        ::close(g.pipe_fd);
    g.pipe_fd = -1;
    g_S_CloseEventDetectionData(3, g.records);
    g.running.store(0, std::memory_order_release);
    return nullptr;
}

extern "C" int io_cgi_init(FILE *stream, int mode, uint32_t mask)
{
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        if (g.running.load(std::memory_order_acquire) == 0) {
            g.records[0] = g.records[1] = g.records[2] = EventDetectionData{};
            g.records[0].type = kEventInputs;
            g.records[1].type = kEventOutputs;
            g.records[2].type = kEventPir;
            for (EventDetectionData &r : g.records)
                r.sequence = -1;
            start_thread_locked();
        }
        if (g.running.load(std::memory_order_acquire) == 0)
            return -1;
    }
    return add_io_cgi_channel(stream, mode, mask);
}

extern "C" int add_io_cgi_channel(FILE *stream, int mode, uint32_t mask)
{
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        int slot = -1;
        for (int i = 0; i < IO_CGI_CHANNEL_NUM && slot < 0; ++i)
            if (stream && g.slots[i].stream == stream)
                slot = i;
        for (int i = 0; i < IO_CGI_CHANNEL_NUM && slot < 0; ++i)
            if (!g.slots[i].stream && g.slots[i].fd < 0)
                slot = i;
        if (slot < 0) {
            sys_log(LOG_ERR, "exceed IO_CGI_CHANNEL_NUM %d", IO_CGI_CHANNEL_NUM);
            return -1;
        }
        g.slots[slot] = IoCgiChannel{stream, stream ? fileno(stream) : -1, mode, mask, 0};
    }
    send_pipe_msg(kHttpdIoFifo, "IO QUERY\n");
    return 1;
}

extern "C" void remove_io_cgi_channel(int slot)
{
    if (slot < 0 || slot >= IO_CGI_CHANNEL_NUM)
        return;
    std::lock_guard<std::mutex> lock(g.mutex);
    remove_slot_locked(slot);
}

extern "C" int io_cgi_action(const char *action)
{
    std::string text(action ? action : "");
    char *copy = strndup(text.c_str(), kActionCopyMax);
    if (!copy)
        return -1;
    int idle = 0;
    if (!g.action_busy.compare_exchange_strong(idle, 1)) {
        std::free(copy);
        return -1;
    }
    std::lock_guard<std::mutex> lock(g.action_mutex);
    if (g.action.joinable())
        g.action.join();
    try {
        g.action = std::thread(handle_output_action, copy);
    } catch (...) {
        std::free(copy);
        g.action_busy.store(0);
        return -1;
    }
    return 0;
}

extern "C" void handle_output_action(char *action)
{
    std::string text(action, strnlen(action, kActionTextMax));
    std::free(action);
    OutputAction parsed = parse_output_action(text.c_str());
    printf("id: %s\n", parsed.id.c_str());
    for (const OutputStep &step : parsed.steps) {
        printf(step.on ? "/ wait: %ld\n" : "\\ wait: %ld\n", step.delay_ms);
        sleep_ms(step.delay_ms);
        switch_digital_output(step.on);
    }
    g.action_busy.store(0, std::memory_order_release);
}

extern "C" int input_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (nvram_safe_get("Input.NbrOfInputs") == "0" && !yes("Properties.PIR.PIR")) {
        my_send_error(conn->fd, 204, "No Content", nullptr, "No Content");
        return CGI_INVALID;
    }
    cgi_in(method, url, conn, content_length, "input.cgi");
    return CGI_DONE;
}

extern "C" int output_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (nvram_safe_get("Output.NbrOfOutputs") == "0") {
        my_send_error(conn->fd, 204, "No Content", nullptr, "No Content");
        return CGI_INVALID;
    }
    cgi_in(method, url, conn, content_length, "output.cgi");
    return CGI_DONE;
}

extern "C" int port_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    cgi_in(method, url, conn, content_length, "port.cgi");
    return CGI_DONE;
}

extern "C" void input_cgi_out(const char *, httpd_fd *conn)
{
    report(conn, kInputKeys, true);
}

extern "C" void output_cgi_out(const char *, httpd_fd *conn)
{
    if (takes_action())
        return;
    report(conn, kOutputKeys, false);
}

extern "C" void port_cgi_out(const char *, httpd_fd *conn)
{
    if (takes_action())
        return;
    report(conn, kPortKeys, false);
}
