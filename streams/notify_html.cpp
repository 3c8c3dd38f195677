#include "streams/notify_html.h"

#include "platform/clock.h"
#include "platform/nvram.h"
#include "streams/notify_stream.h"
#include "streams/notify_threads.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace camcgi {

NotifyHtmlState vg_tNotifyHtmlState;
StreamKind notify_html_kind;

namespace {

NotifyHtmlState &g = vg_tNotifyHtmlState;
NotifyThreads g_threads;

const char kHead[] =
    "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\nContent-Type: text/html\r\n"
    "Connection: close\r\n";
static_assert(sizeof kHead - 1 == 119);
constexpr int kPageSize = 963;
constexpr int kLineSize = 2048;

// "<html><head>\r\n<!--", 845 blanks, two tabs, 74 blanks, "-->\r\n</head>\r\n<body>\r\n\r\n".
std::string page()
{
    std::string p;
    p.reserve(kPageSize);
    p += "<html><head>\r\n<!--";
    p.append(845, ' ');
    p.append(2, '\t');
    p.append(74, ' ');
    p += "-->\r\n</head>\r\n<body>\r\n\r\n";
    return p;
}

bool current(unsigned mine)
{
    return g.running.load(std::memory_order_acquire) == 1 && g.run.load(std::memory_order_acquire) == mine;
}

int number(const char *key)
{
    return std::atoi(nvram_safe_get("%s", key).c_str());
}

bool yes(const char *key)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), "yes") == 0;
}

void poll_set(std::atomic<int> &field, int value)
{
    int old = field.exchange(value, std::memory_order_acq_rel);
    if (old != value || g.initialised.load(std::memory_order_acquire) == 0) {
        g.last_change.store(get_time(nullptr), std::memory_order_release);
        g.changes.fetch_add(1, std::memory_order_acq_rel);
    }
}

bool letters_and_digits(const char *text)
{
    for (const char *p = text; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

void start_threads(unsigned run)
{
    if (yes("Properties.Motion.Motion"))
        g_threads.start(g_S_GetNSHMotionLoop, run);
    if (number("Input.NbrOfInputs") >= 1 || number("Output.NbrOfOutputs") >= 1)
        g_threads.start(g_S_NSHGetIOLoop, run);
    if (!g_threads.start(g_S_NotifyStreamHTMLLoop, run)) {
        std::lock_guard<std::mutex> lock(notify_html_kind.mutex);
        if (g.run.load() == run)
            g.running.store(0, std::memory_order_release);
    }
}

// Read by the sender at each collection, for its content steps.
bool g_motion_support = false;

struct KindSetup {
    KindSetup()
    {
        notify_html_kind.write_cb = g_S_ConnNotifyStreamHTMLWrite;
        notify_html_kind.alive_cb = g_S_CheckNotifyStreamHTMLAlive;
        notify_html_kind.silence_limit_s = kNotifySilenceLimitS;
        notify_html_kind.announce_silent_drop = true;
    }
    ~KindSetup() { stop_notify_html_streams(); }
} g_kind_setup;

}  // namespace

void g_S_DropNotifyStreamHTMLConn(NotifyHtmlConn *conn)
{
    stream_drop(conn);
}

void g_S_ConnNotifyStreamHTMLWrite(void *unused, void *conn)
{
    stream_write_cb(unused, conn);
}

int g_F_n_AvailNotifyStreamHTMLSendBuf(NotifyHtmlConn *conn)
{
    return stream_free_space(conn);
}

int g_F_n_SendNotifyStreamHTMLData(NotifyHtmlConn *conn, const void *bytes, int length)
{
    return stream_append(conn, bytes, length, true);
}

void g_S_CheckNotifyStreamHTMLAlive(void *unused, void *conn)
{
    stream_alive_cb(unused, conn);
}

int g_F_n_GenerateNotifyStreamHTMLHDR(NotifyHtmlConn *conn, int, char *out, int *out_length)
{
    std::string head = kHead;
    if (conn && conn->uid[0])
        head += std::string("Set-Cookie: uid=") + conn->uid + (conn->secure ? "; secure" : "") + "; path=/; HttpOnly\r\n";
    head += "\r\n";
    head += page();
    std::memcpy(out, head.data(), head.size());
    if (out_length)
        *out_length = static_cast<int>(head.size());
    return static_cast<int>(head.size());
}

int g_F_n_SendNotifyStreamHTMLContentData(NotifyHtmlConn *c)
{
    char *line = static_cast<char *>(std::malloc(kLineSize));
    if (!line) {
        g.running.store(0, std::memory_order_release);
        return -1;
    }
    auto word = [](int state) { return state == 1 ? "on" : "off"; };
    int n = std::snprintf(line, kLineSize,
                          "<script type='text/javascript'>var off='off';var on='on';window.parent.update(%s",
                          word(g.input1.load(std::memory_order_acquire)));
    int windows = g_motion_support ? std::clamp(g.max_motion, 0, kNotifyHtmlWindows) : 0;
    for (int w = 0; w < kNotifyHtmlWindows; ++w) {
        int state = 0;
        if (w < windows)
            state = g.md[w].load(std::memory_order_acquire);
        else if (!g_motion_support && w == 0)
            state = g.md[1].load(std::memory_order_acquire);
        n += std::snprintf(line + n, static_cast<size_t>(kLineSize - n), ",%s", word(state));
    }
    n += std::snprintf(line + n, static_cast<size_t>(kLineSize - n), ",%s);</script>\r\n",
                       word(g.recording.load(std::memory_order_acquire)));
    if (!c->head_sent.load(std::memory_order_relaxed)) {
        char head[1536];
        int head_length = 0;
        g_F_n_GenerateNotifyStreamHTMLHDR(c, 0, head, &head_length);
        if (g_F_n_SendNotifyStreamHTMLData(c, head, head_length) == 0)
            c->head_sent.store(true, std::memory_order_release);
    }
    if (c->head_sent.load(std::memory_order_relaxed))
        g_F_n_SendNotifyStreamHTMLData(c, line, n);
    std::free(line);
    return 0;
}

void stop_notify_html_streams()
{
    {
        std::lock_guard<std::mutex> lock(notify_html_kind.mutex);
        g.running.store(0, std::memory_order_release);
        g.run.fetch_add(1, std::memory_order_acq_rel);
    }
    g_threads.join_all();
    stream_drop_all(notify_html_kind);
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_CheckNotifyStreamHTMLExistConn(int fd, FILE *stream)
{
    std::lock_guard<std::mutex> lock(notify_html_kind.mutex);
    return stream_listed_locked(notify_html_kind, fd, stream) ? 1 : 0;
}

extern "C" int g_F_n_CheckNotifystreamHTMLClientNum(void)
{
    return stream_count(notify_html_kind);
}

extern "C" int g_F_n_AddNotifyStreamHTMLCGI(int fd, FILE *stream, const char *uid, int secure)
{
    auto *conn = new (std::nothrow) NotifyHtmlConn;
    if (!conn || !stream_alloc_ring(conn, kNotifyRingSize)) {
        printf("calloc conn %d fail\n", static_cast<int>(sizeof(NotifyHtmlConn)));
        delete conn;
        return -1;
    }
    // A uid goes into a head line only as the dispatcher writes its own: letters and digits.
    if (uid && letters_and_digits(uid))
        std::snprintf(conn->uid, sizeof conn->uid, "%s", uid);
    conn->secure = secure ? 1 : 0;
    unsigned run = 0;
    {
        std::lock_guard<std::mutex> lock(notify_html_kind.mutex);
        if (!g.started.load(std::memory_order_acquire)) {
            g.initialised.store(0, std::memory_order_release);
            g.max_motion = std::clamp(number("Properties.DynamicParam.MaxMotion"), 0, kNotifyHtmlWindows);
            g.started.store(1, std::memory_order_release);
        }
        if (stream_listed_locked(notify_html_kind, fd, stream)) {
            printf("check_eventhtml_exist_conn %d\n", fd);
            delete conn;
            return 0;
        }
        if (g.running.load(std::memory_order_acquire) == 0) {
            g.running.store(1, std::memory_order_release);
            run = g.run.fetch_add(1, std::memory_order_acq_rel) + 1;
        }
        stream_link_locked(notify_html_kind, conn, fd, stream);
    }
    if (run)
        start_threads(run);
    return 0;
}

extern "C" bool g_F_b_CheckNSHMotionIsReady(void)
{
    return notify_motion_ready();
}

extern "C" void *g_S_GetNSHMotionLoop(void *arg)
{
    unsigned mine = run_of(arg);
    EventDetectionData record = {};
    record.type = kEventMotion;
    record.sequence = -1;
    while (current(mine)) {
        if (!g_F_b_CheckNSHMotionIsReady()) {
            sleep_ms(1000);
            continue;
        }
        if (g_F_n_GetEventDetectionData(1, 1, &record) < 0 || !current(mine))
            continue;
        for (int w = 0; w < g.max_motion; ++w) {
            int level = record.values[2 * w], threshold = record.values[2 * w + 1];
            poll_set(g.md[w], level > 0 && level >= threshold ? 1 : 0);
        }
    }
    g_S_CloseEventDetectionData(1, &record);
    return nullptr;
}

extern "C" void *g_S_NSHGetIOLoop(void *arg)
{
    unsigned mine = run_of(arg);
    EventDetectionData inputs = {};
    inputs.type = kEventInputs;
    inputs.sequence = -1;
    bool have_inputs = number("Input.NbrOfInputs") >= 1;
    while (current(mine)) {
        if (have_inputs && g_F_n_GetEventDetectionData(1, 1, &inputs) != -1 && current(mine))
            poll_set(g.input1, inputs.state);
        sleep_ms(500);
    }
    if (have_inputs)
        g_S_CloseEventDetectionData(1, &inputs);
    return nullptr;
}

extern "C" int g_F_n_GetNSHNotifyData(void)
{
    bool changed = g.initialised.load(std::memory_order_acquire) == 0;
    time_t last_change = g.last_change.load(std::memory_order_acquire);
    if (g.last_seen_change == 0) {
        g.last_seen_change = last_change;
    } else if (last_change != g.last_seen_change) {
        changed = true;
        g.last_seen_change = last_change;
    }
    unsigned changes = g.changes.load(std::memory_order_acquire);
    changed |= changes != g.seen_changes;
    g.seen_changes = changes;
    int recording = notify_number_state(nvram_safe_get("RECORD_SD"));
    changed |= g.recording.exchange(recording, std::memory_order_acq_rel) != recording;
    g_motion_support = yes("Properties.Motion.Motion");
    g.initialised.store(1, std::memory_order_release);
    return changed ? 1 : 0;
}

extern "C" void *g_S_NotifyStreamHTMLLoop(void *arg)
{
    unsigned mine = run_of(arg);
    int empty_checks = 0;
    while (current(mine)) {
        if (g_F_n_CheckNotifystreamHTMLClientNum() == 0) {
            sleep_ms(1000);
            if (++empty_checks < kNotifyEmptyChecks)
                continue;
            std::lock_guard<std::mutex> lock(notify_html_kind.mutex);
            if (!notify_html_kind.head) {
                if (g.run.load(std::memory_order_acquire) == mine)
                    g.running.store(0, std::memory_order_release);
                return nullptr;
            }
            empty_checks = 0;
            continue;
        }
        empty_checks = 0;
        g_F_n_GetNSHNotifyData();
        {
            std::lock_guard<std::mutex> lock(notify_html_kind.mutex);
            for (StreamConn *c = notify_html_kind.head; c; c = c->next)
                if (g_F_n_SendNotifyStreamHTMLContentData(static_cast<NotifyHtmlConn *>(c)) == -1)
                    break;
        }
        sleep_ms(1000);
    }
    return nullptr;
}
