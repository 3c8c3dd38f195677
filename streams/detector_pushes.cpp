#include "streams/detector_pushes.h"

#include "core/message_pages.h"
#include "platform/clock.h"
#include "platform/nvram.h"
#include "streams/request_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {

constexpr int kMotionTextSize = 2048;
constexpr int kAudioTextSize = 2048;
constexpr int kTamperingTextSize = 128;
constexpr int kEventTextSize = 2048;
constexpr int kReaderPeriodMs = 50;
constexpr int kSenderPeriodMs = 500;

bool yes(const char *key)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), "yes") == 0;
}

int number(const char *key)
{
    return to_int(nvram_safe_get("%s", key));
}

int g_motion_windows = kPushMaxWindows;  // read at the first add
std::once_flag g_motion_once;

int motion_body(const StreamConn *base, const EventDetectionData &r, char *out, int size)
{
    auto *c = static_cast<const MotionDataConn *>(base);
    int used = 0;
    for (int w = 0; w < g_motion_windows; ++w) {
        if (!c->windows[w])
            continue;
        int n = std::snprintf(out + used, static_cast<size_t>(size - used), "group=%d;level=%d;threshold=%d;\r\n", w,
                              r.values[2 * w], r.values[2 * w + 1]);
        if (n < 0 || used + n >= size)
            break;
        used += n;
    }
    return used;
}

int audio_body(const StreamConn *, const EventDetectionData &r, char *out, int size)
{
    return std::max(0, std::min(size - 1, std::snprintf(out, static_cast<size_t>(size), "level=%d;threshold=%d;\r\n",
                                                        r.values[0], r.values[1])));
}

int tampering_body(const StreamConn *, const EventDetectionData &r, char *out, int size)
{
    return std::max(0, std::min(size - 1, std::snprintf(out, static_cast<size_t>(size), "CameraTampering=%s\r\n",
                                                        r.state > 0 ? "active" : "inactive")));
}

void answer_no_content(httpd_fd *conn)
{
    my_send_error(conn->fd, 204, "No Content", nullptr, "No Content");
}

// The query under the alternative name when the URL holds it.
void parse_as(const char *method, const char *url, httpd_fd *conn, int content_length, const char *alternative,
              const char *name)
{
    cgi_in(method, url, conn, content_length, url && std::strstr(url, alternative) ? alternative : name);
}

int taken_or_refused(httpd_fd *conn, int added)
{
    if (added < 0) {
        answer_no_content(conn);
    } else {
        cgi_mutex_lock();
        conn->taken_over = 1;
        cgi_mutex_unlock();
    }
    init_cgi(nullptr);
    return CGI_DONE;
}

// Lists a client of a single-detector push; the producer is started when none runs.
template <typename Conn>
int add_client(DetectorPush &push, int fd, FILE *stream, const char *listed_message, const int *windows)
{
    PushProducer &p = push.producer;
    {
        std::lock_guard<std::mutex> lock(p.kind.mutex);
        if (stream_listed_locked(p.kind, fd, stream)) {
            printf("%s %d\n", listed_message, fd);
            return 0;
        }
    }
    auto *conn = new (std::nothrow) Conn;
    if (!conn || !stream_alloc_ring(conn, kPushRingSize)) {
        printf("calloc conn %d fail\n", static_cast<int>(sizeof(Conn)));
        delete conn;
        return -1;
    }
    if constexpr (requires { conn->windows; })
        std::copy(windows, windows + kPushMaxWindows, conn->windows);
    unsigned run = 0;
    {
        std::lock_guard<std::mutex> lock(p.kind.mutex);
        if (stream_listed_locked(p.kind, fd, stream)) {
            delete conn;
            return 0;
        }
        // Start decided and client linked in one hold: a producer that is leaving re-checks
        // the list under the same mutex.
        run = p.claim_locked();
        stream_link_locked(p.kind, conn, fd, stream);
    }
    if (run)
        p.start(push.loop, run);
    return 0;
}

// The single-detector producer: mode-2 reads, a part to every client per sample.
void *push_loop(DetectorPush &push, unsigned mine)
{
    PushProducer &p = push.producer;
    char *text = static_cast<char *>(std::malloc(static_cast<size_t>(push.text_size)));
    EventDetectionData record = {};
    record.type = push.record_type;
    record.sequence = -1;
    int retries = 0, idle = 0;
    if (!text) {
        std::lock_guard<std::mutex> lock(p.kind.mutex);
        if (p.run.load() == mine)
            p.running.store(0, std::memory_order_release);
    }
    while (text && p.current(mine)) {
        int result = g_F_n_GetEventDetectionData(2, 1, &record);
        {
            std::unique_lock<std::mutex> lock(p.kind.mutex);
            if (!p.kind.head) {
                if (p.empty_check_locked(mine, idle))
                    break;
                lock.unlock();
                sleep_ms(kPushEmptySleepMs);
                continue;
            }
        }
        const PushRetry *retry = nullptr;
        for (const PushRetry &r : push.retries)
            if (r.result != 0 && r.result == result)
                retry = &r;
        if (retry && retries < kPushMaxRetries) {
            sleep_ms(retry->sleep_ms);
            ++retries;
            idle = 0;
            continue;
        }
        detector_push_pass(push, record, text);
        retries = 0;
        idle = 0;
    }
    std::free(text);
    g_S_CloseEventDetectionData(1, &record);
    return nullptr;
}

struct KindSetup {
    KindSetup()
    {
        motion_push.producer.kind.write_cb = md_conn_write;
        motion_push.producer.kind.alive_cb = md_check_alive;
    }
    ~KindSetup() { stop_detector_pushes(); }
};

}  // namespace

DetectorPush motion_push{{}, "ipcammdb", kEventMotion, kMotionTextSize, {{-12, 5}, {-13, 500}}, motion_body,
                         motiondata_loop};
DetectorPush audio_detection_push{{}, "ipcamaddb", kEventAudio, kAudioTextSize, {{-16, 5}, {-13, 500}}, audio_body,
                                  audiodetectiondata_loop};
DetectorPush tampering_push{{}, "ipcammdb", kEventTampering, kTamperingTextSize, {{-13, 500}, {0, 0}},
                            tampering_body, cameratamperingdata_loop};
PushProducer event_detection_push;
EventDetectionSummary vg_tEventDetectionState;

namespace {
KindSetup g_kind_setup;
}

unsigned PushProducer::claim_locked()
{
    if (running.load(std::memory_order_acquire) != 0)
        return 0;
    running.store(1, std::memory_order_release);
    return run.fetch_add(1, std::memory_order_acq_rel) + 1;
}

bool PushProducer::empty_check_locked(unsigned mine, int &idle)
{
    if (++idle < kPushEmptyChecks)
        return false;
    if (run.load(std::memory_order_acquire) == mine)
        running.store(0, std::memory_order_release);
    return true;
}

void PushProducer::start(void *(*fn)(void *), unsigned mine)
{
    if (threads.start(fn, mine))
        return;
    std::lock_guard<std::mutex> lock(kind.mutex);
    if (run.load() == mine)
        running.store(0, std::memory_order_release);
}

void PushProducer::stop()
{
    {
        std::lock_guard<std::mutex> lock(kind.mutex);
        running.store(0, std::memory_order_release);
        run.fetch_add(1, std::memory_order_acq_rel);
    }
    threads.join_all();
    stream_drop_all(kind);
}

int push_part_head(const char *boundary, bool full, char *out, int size)
{
    int n = full ? std::snprintf(out, static_cast<size_t>(size),
                                 "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                                 "Connection: close\r\nContent-Type: multipart/x-mixed-replace;boundary=%s\r\n\r\n"
                                 "--%s\r\nContent-Type: text/plain\r\n\r\n",
                                 boundary, boundary)
                 : std::snprintf(out, static_cast<size_t>(size), "--%s\r\nContent-Type: text/plain\r\n\r\n", boundary);
    return std::clamp(n, 0, size - 1);
}

void push_queue_part(StreamConn *conn, const char *boundary, const char *body, int length)
{
    char head[320];
    // The response head goes with the first part actually queued, whatever the alive timer did.
    bool full = !conn->head_sent.load(std::memory_order_relaxed);
    int n = push_part_head(boundary, full, head, sizeof head);
    if (stream_append(conn, head, n, true) == 0 && full)
        conn->head_sent.store(true, std::memory_order_release);
    if (conn->head_sent.load(std::memory_order_relaxed))
        stream_append(conn, body, length, true);
}

void parse_groups(const char *groups, int max_windows, int *windows)
{
    max_windows = std::clamp(max_windows, 0, kPushMaxWindows);
    std::fill(windows, windows + kPushMaxWindows, 0);
    if (!groups || !*groups) {
        std::fill(windows, windows + max_windows, 1);
        return;
    }
    std::string text = groups;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        int w = to_int(std::string_view(text).substr(at, end - at));
        if (w >= 0 && w < max_windows)
            windows[w] = 1;
        at = end + 1;
    }
}

void detector_push_pass(DetectorPush &push, const EventDetectionData &record, char *text)
{
    std::lock_guard<std::mutex> lock(push.producer.kind.mutex);
    for (StreamConn *c = push.producer.kind.head; c; c = c->next) {
        int length = push.body(c, record, text, push.text_size);
        if (length > 0)
            push_queue_part(c, push.boundary, text, length);
    }
}

void md_drop_conn(MotionDataConn *conn)
{
    stream_drop(conn);
}

void md_conn_write(void *unused, void *conn)
{
    stream_write_cb(unused, conn);
}

void md_check_alive(void *unused, void *conn)
{
    stream_alive_cb(unused, conn);
}

int avail_md_send_buf(MotionDataConn *conn)
{
    return stream_free_space(conn);
}

int send_md_data(MotionDataConn *conn, const void *bytes, int length)
{
    return stream_append(conn, bytes, length, true);
}

int avail_ad_send_buf(EventDataConn *conn)
{
    return stream_free_space(conn);
}

int send_ad_data(EventDataConn *conn, const void *bytes, int length)
{
    return stream_append(conn, bytes, length, true);
}

int avail_send_ctd_buf(EventDataConn *conn)
{
    return stream_free_space(conn);
}

int send_ctd_data(EventDataConn *conn, const void *bytes, int length)
{
    return stream_append(conn, bytes, length, true);
}

int avail_evendetectiondata_send_buf(EventDetectionConn *conn)
{
    return stream_free_space(conn);
}

int send_eventdetection_data(EventDetectionConn *conn, const void *bytes, int length)
{
    return stream_append(conn, bytes, length, true);
}

// ---- every detector at once ----

void merge_event_reading(EventDetectionData &s, const EventDetectionData &r, int max_windows)
{
    auto merge_pair = [&](int i) {
        if (!s.fresh || r.values[i] > s.values[i]) {
            s.values[i] = r.values[i];
            s.values[i + 1] = r.values[i + 1];
        }
    };
    switch (s.type) {
    case kEventMotion:
        for (int w = 0; w < std::min(max_windows, kPushMaxWindows); ++w)
            merge_pair(2 * w);
        break;
    case kEventAudio:
        // A negative threshold is no measure: the slot is sampled, its pair kept.
        if (r.values[1] >= 0)
            merge_pair(0);
        break;
    default:
        if (!s.fresh || r.state > s.state)
            s.state = r.state;
        break;
    }
    s.fresh = 1;
}

int event_detection_text(const EventDetectionData *summary, int slots, int max_windows, int inputs, int outputs,
                         char *out, int size)
{
    int used = 0;
    auto line = [&](const char *format, auto... values) {
        int n = std::snprintf(out + used, static_cast<size_t>(size - used), format, values...);
        if (n > 0 && used + n < size)
            used += n;
        else
            out[used] = '\0';
    };
    out[0] = '\0';
    for (int i = 0; i < slots; ++i) {
        const EventDetectionData &s = summary[i];
        if (!s.fresh)
            continue;
        switch (s.type) {
        case kEventMotion:
            for (int w = 0; w < std::min(max_windows, kPushMaxWindows); ++w)
                line("Motion:group=%d;level=%d;threshold=%d;\r\n", w, s.values[2 * w], s.values[2 * w + 1]);
            break;
        case kEventAudio:
            if (s.values[1] >= 0)
                line("ADetection:level=%d;threshold=%d;\r\n", s.values[0], s.values[1]);
            break;
        case kEventTampering:
            line("CTampering:status=%d\r\n", s.state);
            break;
        case kEventInputs:
            for (int d = 0; d < std::min(inputs, 32); ++d)
                line("Input:input%d=%d\r\n", d, (static_cast<uint32_t>(s.state) >> d) & 1u);
            break;
        case kEventOutputs:
            for (int d = 0; d < std::min(outputs, 32); ++d)
                line("Output:output%d=%d\r\n", d, (static_cast<uint32_t>(s.state) >> d) & 1u);
            break;
        case kEventPir:
            line("PIR:status=%d\r\n", s.state);
            break;
        default:
            break;
        }
    }
    return used;
}

namespace {
EventDetectionData g_pass_summary[kEventDataTypes];  // the sender's snapshot, under the list's mutex
}

int send_eventdetection_content_data(EventDetectionConn *conn)
{
    EventDetectionSummary &g = vg_tEventDetectionState;
    char *text = static_cast<char *>(std::malloc(kEventTextSize));
    if (!text) {
        event_detection_push.running.store(0, std::memory_order_release);
        return -1;
    }
    int length = event_detection_text(g_pass_summary, g.slots, g.max_windows, g.inputs, g.outputs, text, kEventTextSize);
    if (length > 0)
        push_queue_part(conn, "ipcameddb", text, length);
    std::free(text);
    return 0;
}

void event_detection_pass()
{
    EventDetectionSummary &g = vg_tEventDetectionState;
    {
        // One half second's summary, taken and restarted at once: reader and sender never tear a pair.
        std::lock_guard<std::mutex> lock(g.mutex);
        std::copy(g.summary, g.summary + g.slots, g_pass_summary);
        for (int i = 0; i < g.slots; ++i)
            g.summary[i].fresh = 0;
    }
    for (StreamConn *c = event_detection_push.kind.head; c; c = c->next)
        if (send_eventdetection_content_data(static_cast<EventDetectionConn *>(c)) == -1)
            break;
}

void stop_detector_pushes()
{
    motion_push.producer.stop();
    audio_detection_push.producer.stop();
    tampering_push.producer.stop();
    event_detection_push.stop();
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int parse_md_group(char *groups, int *windows)
{
    parse_groups(groups, g_motion_windows, windows);
    return 0;
}

extern "C" int add_motiondata_cgi(int fd, FILE *stream, char *groups)
{
    std::call_once(g_motion_once, [] {
        int max = number("Properties.DynamicParam.MaxMotion");
        g_motion_windows = max >= 1 && max <= kPushMaxWindows ? max : kPushMaxWindows;
    });
    int windows[kPushMaxWindows];
    parse_md_group(groups, windows);
    return add_client<MotionDataConn>(motion_push, fd, stream, "check_md_exist_conn", windows);
}

extern "C" int add_audiodetectiondata_cgi(int fd, FILE *stream)
{
    return add_client<EventDataConn>(audio_detection_push, fd, stream, "check_ad_client_num", nullptr);
}

extern "C" int add_cameratamperingdata_cgi(int fd, FILE *stream)
{
    return add_client<EventDataConn>(tampering_push, fd, stream, "check_exist_conn", nullptr);
}

extern "C" void *motiondata_loop(void *run)
{
    return push_loop(motion_push, run_of(run));
}

extern "C" void *audiodetectiondata_loop(void *run)
{
    return push_loop(audio_detection_push, run_of(run));
}

extern "C" void *cameratamperingdata_loop(void *run)
{
    return push_loop(tampering_push, run_of(run));
}

extern "C" int motiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (!yes("Properties.Motion.Motion")) {
        answer_no_content(conn);
        return CGI_INVALID;
    }
    parse_as(method, url, conn, content_length, "motiondata.cgi", "motion.cgi");
    const char *group = get_cgi("group");
    std::string groups = group ? group : "";
    return taken_or_refused(conn, add_motiondata_cgi(conn->fd, conn->stream, groups.data()));
}

extern "C" int audiodetectiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                         int content_length)
{
    if (!yes("Properties.Audio.Audio")) {
        answer_no_content(conn);
        return CGI_INVALID;
    }
    parse_as(method, url, conn, content_length, "audiodetectiondata.cgi", "audiodetection.cgi");
    if (!yes("Properties.Audio.Detection")) {
        // Answered here: the dispatcher must not write a second reply after the 204.
        answer_no_content(conn);
        init_cgi(nullptr);
        return CGI_INVALID;
    }
    return taken_or_refused(conn, add_audiodetectiondata_cgi(conn->fd, conn->stream));
}

extern "C" int cameratamperingdata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                          int content_length)
{
    if (!yes("Properties.Tampering.CameraTampering")) {
        answer_no_content(conn);
        return CGI_INVALID;
    }
    parse_as(method, url, conn, content_length, "cameratamperingdata.cgi", "cameratampering.cgi");
    return taken_or_refused(conn, add_cameratamperingdata_cgi(conn->fd, conn->stream));
}

extern "C" int eventdetectiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                         int content_length)
{
    cgi_in(method, url, conn, content_length, "eventdetectiondata.cgi");
    if (add_eventdetectiondata_cgi(conn->fd, conn->stream) != 0) {
        send_cgi_error(conn, "[MSG_SYSBUSY]", "English", nullptr, nullptr, 1);
    } else {
        cgi_mutex_lock();
        conn->taken_over = 1;
        cgi_mutex_unlock();
    }
    init_cgi(nullptr);
    return CGI_DONE;
}

extern "C" int add_eventdetectiondata_cgi(int fd, FILE *stream)
{
    EventDetectionSummary &g = vg_tEventDetectionState;
    PushProducer &p = event_detection_push;
    {
        std::lock_guard<std::mutex> lock(p.kind.mutex);
        if (!g.initialised.load(std::memory_order_acquire)) {
            const bool present[kEventDataTypes] = {
                yes("Properties.Motion.Motion"), yes("Properties.Audio.Detection"),
                yes("Properties.Tampering.CameraTampering"), number("Input.NbrOfInputs") > 0,
                number("Output.NbrOfOutputs") > 0, yes("Properties.PIR.PIR")};
            std::lock_guard<std::mutex> summary(g.mutex);
            g.slots = 0;
            for (int type = 0; type < kEventDataTypes; ++type) {
                if (!present[type])
                    continue;
                g.readings[g.slots] = EventDetectionData{};
                g.readings[g.slots].type = type;
                g.readings[g.slots].sequence = -1;
                g.summary[g.slots] = EventDetectionData{};
                g.summary[g.slots].type = type;
                ++g.slots;
            }
            g.max_windows = std::min(number("Properties.DynamicParam.MaxMotion"), kPushMaxWindows);
            g.inputs = number("Input.NbrOfInputs");
            g.outputs = number("Output.NbrOfOutputs");
            g.initialised.store(1, std::memory_order_release);
        }
        if (stream_listed_locked(p.kind, fd, stream)) {
            printf("check_eventhtml_exist_conn %d\n", fd);
            return 0;
        }
    }
    auto *conn = new (std::nothrow) EventDetectionConn;
    if (!conn || !stream_alloc_ring(conn, kEventDetectionRingSize)) {
        printf("calloc conn %d fail\n", static_cast<int>(sizeof(EventDetectionConn)));
        delete conn;
        return -1;
    }
    unsigned run = 0;
    {
        std::lock_guard<std::mutex> lock(p.kind.mutex);
        if (stream_listed_locked(p.kind, fd, stream)) {
            delete conn;
            return 0;
        }
        run = p.claim_locked();
        stream_link_locked(p.kind, conn, fd, stream);
    }
    if (run) {
        p.start(eventdetectiondata_loop, run);
        p.start(senddata_loop, run);
    }
    return 0;
}

extern "C" void *eventdetectiondata_loop(void *arg)
{
    unsigned mine = run_of(arg);
    EventDetectionSummary &g = vg_tEventDetectionState;
    EventDetectionData readings[kEventDataTypes];
    int slots = 0;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        slots = g.slots;
        std::copy(g.readings, g.readings + slots, readings);
    }
    while (g.initialised.load(std::memory_order_acquire) && event_detection_push.current(mine)) {
        if (slots > 0)
            g_F_n_GetEventDetectionData(0, slots, readings);
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            for (int i = 0; i < slots; ++i)
                if (readings[i].fresh)
                    merge_event_reading(g.summary[i], readings[i], g.max_windows);
        }
        sleep_ms(kReaderPeriodMs);
    }
    g_S_CloseEventDetectionData(slots, readings);
    return nullptr;
}

extern "C" void *senddata_loop(void *arg)
{
    unsigned mine = run_of(arg);
    PushProducer &p = event_detection_push;
    int idle = 0;
    while (vg_tEventDetectionState.initialised.load(std::memory_order_acquire) && p.current(mine)) {
        {
            std::lock_guard<std::mutex> lock(p.kind.mutex);
            if (!p.kind.head) {
                if (p.empty_check_locked(mine, idle))
                    break;
            } else {
                idle = 0;
                event_detection_pass();
            }
        }
        sleep_ms(idle ? kPushEmptySleepMs : kSenderPeriodMs);
    }
    return nullptr;
}
