#include "streams/notify_stream.h"

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/nvram.h"
#include "platform/timed_io.h"
#include "storage/networkshare.h"
#include "storage/sd_control.h"
#include "streams/notify_threads.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace camcgi {

NotifyState vg_tNotifyState;
StreamKind notify_stream_kind;

namespace {

NotifyState &g = vg_tNotifyState;
NotifyThreads g_threads;
// Read by the sender at each collection, for its content steps.
bool g_motion_support = false;
bool g_unit_celsius = false;

const char kStreamHead[] =
    "HTTP/1.1 200 OK\r\nCache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\n"
    "Content-type: text/plain\r\n\r\n";
const char kOneShotHead[] =
    "HTTP/1.1 200 OK\r\nCache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\n"
    "Content-type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n";
static_assert(sizeof kStreamHead - 1 == 115);

enum class Shown { on_off, on_only, number, yes_no, temperature_state, temperature, camera_name };
struct ContentRow {
    const char *key;
    int state;  // the NotifyKey, or -1 for the rows kept as text or temperature
    Shown shown;
};
// The content's keys in the order they are written.
const ContentRow kContent[] = {
    {"input1", kNkInput1, Shown::on_off},
    {"storagefull", kNkStorageFull, Shown::on_only},
    {"storagefail", kNkStorageFail, Shown::on_only},
    {"recording", kNkRecording, Shown::on_off},
    {"recording_samba", kNkRecordingSamba, Shown::on_off},
    {"recording_ftp", kNkRecordingFtp, Shown::on_off},
    {"recording_smtp", kNkRecordingSmtp, Shown::on_off},
    {"recording_http", kNkRecordingHttp, Shown::on_off},
    {"snapshooting", kNkSnapshooting, Shown::on_off},
    {"snapshooting_samba", kNkSnapshootingSamba, Shown::on_off},
    {"snapshooting_smtp", kNkSnapshootingSmtp, Shown::on_off},
    {"snapshooting_ftp", kNkSnapshootingFtp, Shown::on_off},
    {"snapshooting_http", kNkSnapshootingHttp, Shown::on_off},
    {"output1", kNkOutput1, Shown::on_off},
    {"vsignal", kNkVsignal, Shown::on_off},
    {"speaker", kNkSpeaker, Shown::on_off},
    {"mic", kNkMic, Shown::on_off},
    {"irled", kNkIrled, Shown::on_off},
    {"audio_detected", kNkAudioDetected, Shown::on_off},
    {"audio_detect_val", kNkAudioDetectVal, Shown::number},
    {"speaker_occupied", kNkSpeakerOccupied, Shown::on_off},
    {"mic_muted", kNkMicMuted, Shown::on_off},
    {"td", -1, Shown::temperature_state},
    {nullptr, -1, Shown::temperature},  // "tpC" or "tpF" by the unit
    {"autofocusbusy", kNkAutofocusBusy, Shown::yes_no},
    {"cameraname", -1, Shown::camera_name},
};

// Keys collected from the store, each with its status key.
struct CollectedRow {
    int state;
    const char *store_key;
};
const CollectedRow kCollected[] = {
    {kNkStorageFull, "STORAGE_FULL"},   {kNkRecording, "RECORD_SD"},          {kNkRecordingSamba, "RECORD_NS"},
    {kNkRecordingFtp, "RECORD_FTP"},     {kNkRecordingSmtp, "RECORD_SMTP"},    {kNkRecordingHttp, "RECORD_HTTP"},
    {kNkSnapshooting, "SNAPSHOT_SD"},    {kNkSnapshootingSamba, "SNAPSHOT_NS"}, {kNkSnapshootingFtp, "SNAPSHOT_FTP"},
    {kNkSnapshootingSmtp, "SNAPSHOT_SMTP"}, {kNkSnapshootingHttp, "SNAPSHOT_HTTP"},
};

bool current(unsigned mine)
{
    return g.running.load(std::memory_order_acquire) == 1 && g.run.load(std::memory_order_acquire) == mine;
}

bool yes(const char *key)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), "yes") == 0;
}

int number(const char *key)
{
    return std::atoi(nvram_safe_get("%s", key).c_str());
}

void mark_change()
{
    g.last_change.store(get_time(nullptr), std::memory_order_release);
    g.changes.fetch_add(1, std::memory_order_acq_rel);
}

// Sets a polled field; a change (or any value before the first collection) marks the time.
void poll_set(std::atomic<int> &field, int value)
{
    int old = field.exchange(value, std::memory_order_acq_rel);
    if (old != value || g.initialised.load(std::memory_order_acquire) == 0)
        mark_change();
}

// A collected field; true when it changed.
bool collect_set(std::atomic<int> &field, int value)
{
    return field.exchange(value, std::memory_order_acq_rel) != value;
}

template <size_t N>
bool collect_text(char (&field)[N], const std::string &value)
{
    if (strcasecmp(field, value.c_str()) == 0)
        return false;
    std::snprintf(field, N, "%s", value.c_str());
    return true;
}

// A text of fixed capacity; lines that would not fit are left out.
struct Text {
    char *data;
    int used = 0;
    void line(const char *key, const char *value)
    {
        int n = std::snprintf(data + used, static_cast<size_t>(kNotifyTextSize - used), "%s=%s\r\n", key, value);
        if (n > 0 && used + n < kNotifyTextSize)
            used += n;
        else
            data[used] = '\0';
    }
    void line(const char *key, int value)
    {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", value);
        line(key, digits);
    }
};

const char *on_off(int state)
{
    return state == 1 ? "on" : "off";
}

bool oneshot_pending(const NotifyStreamConn *c)
{
    return c->oneshot && c->answered.load(std::memory_order_acquire) == 0;
}

int clients_to_serve_locked()
{
    int n = 0;
    for (StreamConn *base = notify_stream_kind.head; base; base = base->next) {
        auto *c = static_cast<NotifyStreamConn *>(base);
        if (!c->oneshot || oneshot_pending(c))
            ++n;
    }
    return n;
}

void drop_announced(NotifyStreamConn *c)
{
    printf("socket %d didn't send anything and drop this!!\n", c->fd);
    stream_drop(c);
}

// The one timer a client is registered with: the one-shot's or the stream's callback.
void notify_alive(void *unused, void *conn)
{
    if (static_cast<NotifyStreamConn *>(conn)->oneshot)
        g_S_CheckNotifyAlive(unused, conn);
    else
        g_S_CheckNotifyStreamAlive(unused, conn);
}

void start_threads(unsigned run)
{
    bool sender = false;
    if (yes("Properties.Motion.Motion"))
        g_threads.start(g_S_GetMotionLoop, run);
    if (yes("Properties.Audio.Detection"))
        g_threads.start(g_S_GetAudioDetectionLoop, run);
    if (number("Input.NbrOfInputs") >= 1 || number("Output.NbrOfOutputs") >= 1)
        g_threads.start(g_S_GetIOLoop, run);
    sender = g_threads.start(g_S_NotifyStreamLoop, run);
    if (!sender) {
        std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
        if (g.run.load() == run)
            g.running.store(0, std::memory_order_release);
    }
}

struct KindSetup {
    KindSetup()
    {
        notify_stream_kind.write_cb = g_S_ConnNotifyStreamWrite;
        notify_stream_kind.alive_cb = notify_alive;
        notify_stream_kind.silence_limit_s = kNotifySilenceLimitS;
        notify_stream_kind.announce_silent_drop = true;
    }
    ~KindSetup() { stop_notify_streams(); }
} g_kind_setup;

}  // namespace

NotifyStreamConn::NotifyStreamConn()
{
    std::fill(std::begin(md), std::end(md), -1);
    std::fill(std::begin(mdv), std::end(mdv), -1);
    std::fill(std::begin(keys), std::end(keys), -1);
}

int notify_number_state(const std::string &value)
{
    if (value.empty())
        return 0;
    int n = std::atoi(value.c_str());
    return n > 0 ? 1 : n;
}

bool notify_motion_ready()
{
    if (strcasecmp(nvram_safe_get("Motion.Type").c_str(), "block") != 0)
        return false;
    int max = number("Properties.DynamicParam.MaxMotion");
    for (int i = 0; i < max; ++i)
        if (nvram_get("Motion.M%d.Name", i))
            return true;
    return false;
}

void g_S_DropNotifyStreamConn(NotifyStreamConn *conn)
{
    stream_drop(conn);
}

void g_S_ConnNotifyStreamWrite(void *unused, void *conn)
{
    auto *c = static_cast<NotifyStreamConn *>(conn);
    if (c->oneshot && stream_empty(c)) {
        stream_drop(c);
        return;
    }
    stream_write_cb(unused, conn);
}

int g_F_n_AvailNotifyStreamSendBuf(NotifyStreamConn *conn)
{
    return stream_free_space(conn);
}

int g_F_n_SendNotifyStreamData(NotifyStreamConn *conn, const void *bytes, int length)
{
    return stream_append(conn, bytes, length, true);
}

void g_S_CheckNotifyStreamAlive(void *unused, void *conn)
{
    stream_alive_cb(unused, conn);
}

void g_S_CheckNotifyAlive(void *, void *conn)
{
    auto *c = static_cast<NotifyStreamConn *>(conn);
    time_t now = get_time(nullptr);
    time_t last = c->last_send.load(std::memory_order_acquire);
    if (last == 0) {
        c->last_send.store(now, std::memory_order_release);
        return;
    }
    if (c->answered.load(std::memory_order_acquire) || now - last > 9)
        drop_announced(c);
}

int g_F_n_GenerateNotifyStreamHDR(NotifyStreamConn *conn, int body_length, char *out, int *out_length)
{
    int n = conn && conn->oneshot ? std::snprintf(out, 256, kOneShotHead, body_length)
                                  : std::snprintf(out, 256, "%s", kStreamHead);
    n = std::clamp(n, 0, 255);
    if (out_length)
        *out_length = n;
    return n;
}

int g_F_n_SendKeepAlive(NotifyStreamConn *conn)
{
    return g_F_n_SendNotifyStreamData(conn, "keep_alive\r\n", 12);
}

int g_F_n_SendNotifyStreamContentData(NotifyStreamConn *c)
{
    char *buffer = static_cast<char *>(std::malloc(kNotifyTextSize));
    if (!buffer) {
        g.running.store(0, std::memory_order_release);
        return -1;
    }
    buffer[0] = '\0';
    Text text{buffer};
    char key[16];
    int windows = g_motion_support ? std::clamp(g.max_motion, 0, kNotifyMaxWindows) : 1;
    for (int n = 1; n <= windows; ++n) {
        int w = g_motion_support ? n - 1 : 1;
        int md = g.md[w].load(std::memory_order_acquire), mdv = g.mdv[w].load(std::memory_order_acquire);
        if (md != c->md[w]) {
            std::snprintf(key, sizeof key, "md%d", n);
            text.line(key, on_off(md));
            c->md[w] = md;
        }
        if (mdv != c->mdv[w]) {
            std::snprintf(key, sizeof key, "mdv%d", n);
            text.line(key, mdv);
            c->mdv[w] = mdv;
        }
    }
    for (const ContentRow &row : kContent) {
        switch (row.shown) {
        case Shown::temperature_state:
            if (g.temperature_sensor && strcasecmp(g.td, c->td) != 0) {
                text.line(row.key, g.td);
                std::memcpy(c->td, g.td, sizeof c->td);
            }
            continue;
        case Shown::temperature: {
            if (!g.temperature_sensor)
                continue;
            int &sent = g_unit_celsius ? c->tpC : c->tpF;
            int now = g_unit_celsius ? g.tpC : g.tpF;
            if (now != sent) {
                text.line(g_unit_celsius ? "tpC" : "tpF", now);
                sent = now;
            }
            continue;
        }
        case Shown::camera_name:
            if (strcasecmp(g.cameraname, c->cameraname) != 0) {
                text.line(row.key, g.cameraname);
                std::memcpy(c->cameraname, g.cameraname, sizeof c->cameraname);
            }
            continue;
        default:
            break;
        }
        int state = g.keys[row.state].load(std::memory_order_acquire);
        if (state == c->keys[row.state])
            continue;
        c->keys[row.state] = state;
        if (row.shown == Shown::on_only) {
            if (state == 1)
                text.line(row.key, "on");
        } else if (row.shown == Shown::number) {
            text.line(row.key, state);
        } else if (row.shown == Shown::yes_no) {
            text.line(row.key, state == 1 ? "yes" : "no");
        } else {
            text.line(row.key, on_off(state));
        }
    }
    if (text.used == 0) {
        std::free(buffer);
        return 0;
    }
    char head[256];
    int head_length = 0;
    if (!c->oneshot) {
        if (!c->head_sent.load(std::memory_order_relaxed)) {
            g_F_n_GenerateNotifyStreamHDR(c, 0, head, &head_length);
            if (g_F_n_SendNotifyStreamData(c, head, head_length) == 0)
                c->head_sent.store(true, std::memory_order_release);
        }
        if (c->head_sent.load(std::memory_order_relaxed))
            g_F_n_SendNotifyStreamData(c, text.data, text.used);
    } else {
        g_F_n_GenerateNotifyStreamHDR(c, text.used, head, &head_length);
        int second = 0;
        // One timed write: a client that does not read holds the list no longer than this.
        write_pair_with_timeout(c->fd, head, head_length, kNotifyOneShotWriteMs, text.data, text.used,
                                kNotifyOneShotWriteMs, &second);
        c->answered.store(1, std::memory_order_release);
    }
    std::free(buffer);
    return 0;
}

void notify_stream_pass_locked(int changed)
{
    time_t now = get_time(nullptr);
    for (StreamConn *base = notify_stream_kind.head; base; base = base->next) {
        auto *c = static_cast<NotifyStreamConn *>(base);
        if (!c->oneshot && c->head_sent.load(std::memory_order_acquire) && !changed) {
            if (now - c->last_send.load(std::memory_order_acquire) < kNotifyKeepAliveS)
                continue;
            g_F_n_SendKeepAlive(c);  // a refused one skips this client only
            continue;
        }
        if (c->oneshot && c->answered.load(std::memory_order_acquire))
            continue;
        if (g_F_n_SendNotifyStreamContentData(c) == -1)
            break;
    }
}

void stop_notify_streams()
{
    {
        std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
        g.running.store(0, std::memory_order_release);
        g.run.fetch_add(1, std::memory_order_acq_rel);
    }
    g_threads.join_all();
    stream_drop_all(notify_stream_kind);
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_CheckNotifyStreamExistConn(int fd, FILE *stream)
{
    std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
    return stream_listed_locked(notify_stream_kind, fd, stream) ? 1 : 0;
}

extern "C" int g_F_n_CheckNotifystreamClientNum(void)
{
    std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
    return clients_to_serve_locked();
}

extern "C" int g_F_n_AddNotifyStreamCGI(int fd, FILE *stream, int oneshot)
{
    auto *conn = new (std::nothrow) NotifyStreamConn;
    if (!conn || !stream_alloc_ring(conn, kNotifyRingSize)) {
        printf("calloc conn %d fail\n", static_cast<int>(sizeof(NotifyStreamConn)));
        delete conn;
        return -1;
    }
    conn->oneshot = oneshot ? 1 : 0;
    unsigned run = 0;
    {
        std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
        if (!g.started.load(std::memory_order_acquire)) {
            g.initialised.store(0, std::memory_order_release);
            g.max_motion = std::clamp(number("Properties.DynamicParam.MaxMotion"), 0, kNotifyMaxWindows);
            g.temperature_sensor = yes("Properties.TemperatureSensor.TemperatureSensor") ? 1 : 0;
            g.started.store(1, std::memory_order_release);
        }
        if (stream_listed_locked(notify_stream_kind, fd, stream)) {
            printf("check_eventhtml_exist_conn %d\n", fd);
            delete conn;
            return 0;
        }
        // The start is decided, and the client listed, in one hold: a sender that is leaving
        // re-checks the list under the same mutex.
        if (g.running.load(std::memory_order_acquire) == 0) {
            g.running.store(1, std::memory_order_release);
            run = g.run.fetch_add(1, std::memory_order_acq_rel) + 1;
        }
        stream_link_locked(notify_stream_kind, conn, fd, stream);
    }
    if (run)
        start_threads(run);
    return 0;
}

extern "C" bool g_F_b_CheckMotionIsReady(void)
{
    return notify_motion_ready();
}

extern "C" void *g_S_GetMotionLoop(void *arg)
{
    unsigned mine = run_of(arg);
    EventDetectionData record = {};
    record.type = kEventMotion;
    record.sequence = -1;
    while (current(mine)) {
        if (!g_F_b_CheckMotionIsReady()) {
            sleep_ms(1000);
            continue;
        }
        if (g_F_n_GetEventDetectionData(1, 1, &record) < 0)
            continue;
        if (!current(mine))
            break;
        for (int w = 0; w < g.max_motion; ++w) {
            int level = record.values[2 * w], threshold = record.values[2 * w + 1];
            poll_set(g.md[w], level > 0 && level >= threshold ? 1 : 0);
            poll_set(g.mdv[w], level);
        }
    }
    g_S_CloseEventDetectionData(1, &record);
    return nullptr;
}

extern "C" void *g_S_GetAudioDetectionLoop(void *arg)
{
    unsigned mine = run_of(arg);
    EventDetectionData record = {};
    record.type = kEventAudio;
    record.sequence = -1;
    while (current(mine)) {
        if (!yes("EventDetection.AudioDetection")) {
            sleep_ms(1000);
            continue;
        }
        if (g_F_n_GetEventDetectionData(1, 1, &record) < 0)
            continue;
        if (!current(mine))
            break;
        int level = record.values[0], threshold = record.values[1];
        poll_set(g.keys[kNkAudioDetected], level >= threshold ? 1 : 0);
        poll_set(g.keys[kNkAudioDetectVal], level);
    }
    g_S_CloseEventDetectionData(1, &record);
    return nullptr;
}

extern "C" void *g_S_GetIOLoop(void *arg)
{
    unsigned mine = run_of(arg);
    EventDetectionData inputs = {}, outputs = {};
    inputs.type = kEventInputs;
    outputs.type = kEventOutputs;
    inputs.sequence = outputs.sequence = -1;
    bool have_inputs = number("Input.NbrOfInputs") >= 1, have_outputs = number("Output.NbrOfOutputs") >= 1;
    while (current(mine)) {
        if (have_inputs && g_F_n_GetEventDetectionData(1, 1, &inputs) != -1 && current(mine))
            poll_set(g.keys[kNkInput1], inputs.state);
        if (have_outputs && g_F_n_GetEventDetectionData(1, 1, &outputs) != -1 && current(mine))
            poll_set(g.keys[kNkOutput1], outputs.state);
        sleep_ms(500);
    }
    if (have_inputs)
        g_S_CloseEventDetectionData(1, &inputs);
    if (have_outputs)
        g_S_CloseEventDetectionData(1, &outputs);
    return nullptr;
}

extern "C" void *g_S_GeTemperatureLoop(void *)
{
    return nullptr;
}

extern "C" int g_F_n_GetNotifyData(void)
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
    changed |= collect_set(g.keys[kNkVsignal], 1);
    changed |= collect_set(g.keys[kNkSpeaker], yes("AudioSource.A0.OutputEnable") ? 1 : 0);
    changed |= collect_set(g.keys[kNkMic], yes("AudioSource.A0.InputEnable") ? 1 : 0);
    changed |= collect_set(g.keys[kNkSpeakerOccupied], 0);
    changed |= collect_set(g.keys[kNkMicMuted], 0);
    changed |= collect_set(g.keys[kNkAutofocusBusy], 0);
    // The name ends at a line break, so a product name adds no lines of its own.
    std::string name = nvram_safe_get("Brand.ProdShortName");
    name = name.substr(0, name.find_first_of("\r\n"));
    changed |= collect_text(g.cameraname, name);

    bool share = !nvram_safe_get("Storage.S1.Name").empty();
    if (share)
        networkshare_control("status");
    sd_control("info", nullptr);
    int fail = 0;
    if (nvram_safe_get("SD_STATUS") != "OK")
        fail = 1;
    else if (share && nvram_safe_get("Storage.S1.Status") != "Online")
        fail = 1;
    changed |= collect_set(g.keys[kNkStorageFail], fail);
    for (const CollectedRow &row : kCollected)
        changed |= collect_set(g.keys[row.state], notify_number_state(nvram_safe_get("%s", row.store_key)));
    changed |= collect_set(g.keys[kNkIrled], yes("Image.NightMode") ? 1 : 0);

    if (g.temperature_sensor) {
        run_command("gpio Temp -q");
        int t = number("TemperatureSensor.Temperature");
        std::string td = "disable";
        if (yes("Temperature.Detection.Enable")) {
            td = "normal";
            if (yes("Temperature.Detection.HighDetect") && t >= number("Temperature.Detection.HighThreshold"))
                td = "hot";
            if (yes("Temperature.Detection.LowDetect") && t <= number("Temperature.Detection.LowThreshold"))
                td = "cold";
        }
        changed |= collect_text(g.td, td);
        if (t != g.tpC || g.initialised.load() == 0) {
            changed |= t != g.tpC;
            g.tpC = t;
            g.tpF = t * 9 / 5 + 32;
        }
    }
    g_motion_support = yes("Properties.Motion.Motion");
    g_unit_celsius = nvram_safe_get("Temperature.Detection.Unit") == "0";
    g.initialised.store(1, std::memory_order_release);
    return changed ? 1 : 0;
}

extern "C" void *g_S_NotifyStreamLoop(void *arg)
{
    unsigned mine = run_of(arg);
    int empty_checks = 0;
    while (current(mine)) {
        if (g_F_n_CheckNotifystreamClientNum() == 0) {
            sleep_ms(1000);
            if (++empty_checks < kNotifyEmptyChecks)
                continue;
            std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
            if (clients_to_serve_locked() == 0) {
                if (g.run.load(std::memory_order_acquire) == mine)
                    g.running.store(0, std::memory_order_release);
                return nullptr;
            }
            empty_checks = 0;
            continue;
        }
        empty_checks = 0;
        int changed = g_F_n_GetNotifyData();
        {
            std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
            notify_stream_pass_locked(changed);
        }
        sleep_ms(1000);
    }
    return nullptr;
}
