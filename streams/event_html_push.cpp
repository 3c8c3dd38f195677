#include "streams/event_html_push.h"

#include "core/dispatch_second.h"
#include "core/message_pages.h"
#include "platform/clock.h"
#include "platform/nvram.h"
#include "streams/request_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <strings.h>

namespace camcgi {

PushProducer html_motion_push, html_audio_push, html_tampering_push, html_port_push;

namespace {

const char kHead[] =
    "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\nContent-Type: text/html\r\n"
    "Connection: close\r\n";
static_assert(sizeof kHead - 1 == 119);

const char *const kTypes[kEventHtmlKinds] = {"motion", "motioninfo", "audio", "facedetection", "crossline",
                                             "objdetection", "cameratampering", "portstatus", "pemuriod"};

struct Shared {
    std::once_flag once;
    int max_windows = kPushMaxWindows;
    int mirror_enable = 0, mirror_disable = 0, flip_enable = 0, flip_disable = 0;
} g;

bool yes(const char *key)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), "yes") == 0;
}

bool no(const char *key)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), "no") == 0;
}

int number(const char *key)
{
    return to_int(nvram_safe_get("%s", key));
}

PushProducer *producer_of(int kind)
{
    switch (kind) {
    case kHtmlMotion:
    case kHtmlMotionInfo:
        return &html_motion_push;
    case kHtmlAudio:
        return &html_audio_push;
    case kHtmlTampering:
        return &html_tampering_push;
    case kHtmlPortStatus:
        return &html_port_push;
    default:
        return nullptr;  // no reader serves these types: never listed
    }
}

void *(*reader_of(int kind))(void *)
{
    switch (kind) {
    case kHtmlMotion:
    case kHtmlMotionInfo:
        return eventhtmldata_motion_loop;
    case kHtmlAudio:
        return eventhtmldata_audio_loop;
    case kHtmlTampering:
        return eventhtmldata_cameratampering_loop;
    default:
        return eventhtmldata_portstatus_loop;
    }
}

bool audio_on()
{
    return yes("Audio.A0.Enabled") && yes("EventDetection.AudioDetection");
}

bool tampering_on()
{
    return yes("Properties.Tampering.CameraTampering") && yes("EventDetection.CameraTampering");
}

bool io_on()
{
    return yes("Properties.PIR.PIR") || number("Input.NbrOfInputs") > 0 || number("Output.NbrOfOutputs") > 0;
}

// The type's detector as the add sees it.
bool kind_available(int kind)
{
    switch (kind) {
    case kHtmlMotion:
    case kHtmlMotionInfo:
        return yes("Properties.Motion.Motion");
    case kHtmlAudio:
        return audio_on();
    case kHtmlTampering:
        return tampering_on();
    case kHtmlPortStatus:
        return io_on();
    case kHtmlCrossLine:
    case kHtmlObject:
    case kHtmlAnalytics:
    case kHtmlFace:
    default:
        // No reader would serve these: refused, so none is left open unserved.
        return false;
    }
}

// The input function's busy gate of a type.
bool busy_gate(int kind)
{
    switch (kind) {
    case kHtmlAudio:
        return no("Audio.A0.Enabled") || no("EventDetection.AudioDetection");
    case kHtmlFace:
        return !yes("Properties.FaceDetection.Detection") || no("EventDetection.FaceDetection");
    case kHtmlMotion:
    case kHtmlMotionInfo:
        return !yes("Properties.Motion.Motion");
    case kHtmlTampering:
        return !yes("Properties.Tampering.CameraTampering") || no("EventDetection.CameraTampering");
    case kHtmlCrossLine:
        return !yes("Properties.CrossLine.CrossLine") || no("EventDetection.PemuriOD");
    case kHtmlObject:
        return !yes("Properties.ObjectDetection.ObjectDetection") || no("EventDetection.PemuriOD");
    case kHtmlAnalytics:
        return no("EventDetection.PemuriOD");
    default:
        return false;
    }
}

std::string script(const char *format, auto... values)
{
    char text[1024];
    int n = std::snprintf(text, sizeof text, format, values...);
    return std::string(text, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
}

// The window's interval as the page's script may take it: a decimal number, else 0.
std::string interval_of(int window)
{
    std::string v = nvram_safe_get("Motion.M%d.Interval", window);
    bool decimal = !v.empty() && v.size() <= 9 &&
                   std::all_of(v.begin(), v.end(), [](unsigned char ch) { return std::isdigit(ch) != 0; });
    return decimal ? v : "0";
}

void queue_update(EventHtmlConn *conn, const std::string &chunk)
{
    if (!conn->head_sent.load(std::memory_order_relaxed)) {
        std::string page = event_html_page(conn);
        stream_append(conn, page.data(), static_cast<int>(page.size()), true);
        conn->head_sent.store(true, std::memory_order_release);  // set even when the page did not fit
    }
    stream_append(conn, chunk.data(), static_cast<int>(chunk.size()), true);
}

void busy_answer(httpd_fd *conn, const std::string &extra)
{
    my_send_headers(conn->fd, 200, "Ok", extra.c_str(), "text/html", 0);
    send_cgi_error(conn, "[MSG_SYSBUSY]", "English", nullptr, nullptr, 0);
}

// A reader's mode-2 loop over its list: result says what to do with each read.
enum class Read { use, skip, switch_off };
template <typename Classify, typename Give>
void *reader_loop(PushProducer &p, unsigned mine, EventDetectionData *records, int count, Classify classify, Give give)
{
    int idle = 0;
    while (p.current(mine)) {
        int result = g_F_n_GetEventDetectionData(2, count, records);
        std::unique_lock<std::mutex> lock(p.kind.mutex);
        if (!p.kind.head) {
            if (p.empty_check_locked(mine, idle))
                break;
            lock.unlock();
            sleep_ms(kPushEmptySleepMs);
            continue;
        }
        idle = 0;
        Read what = classify(result);
        if (what == Read::skip)
            continue;
        if (what == Read::switch_off) {
            if (p.run.load() == mine)
                p.running.store(0, std::memory_order_release);
            lock.unlock();
            stream_drop_all(p.kind);
            break;
        }
        for (StreamConn *c = p.kind.head; c; c = c->next)
            give(static_cast<EventHtmlConn *>(c), records);
    }
    g_S_CloseEventDetectionData(count, records);
    return nullptr;
}

struct Setup {
    ~Setup() { stop_event_html_pushes(); }
} g_setup;

}  // namespace

int event_html_kind(const char *type)
{
    if (!type)
        return -1;
    for (int k = 0; k < kEventHtmlKinds; ++k)
        if (strcasecmp(type, kTypes[k]) == 0)
            return k;
    return -1;
}

std::string event_html_page(const EventHtmlConn *conn)
{
    std::string out = kHead;
    if (conn->uid[0]) {
        out += "Set-Cookie: uid=";
        out += conn->uid;
        out += conn->secure ? "; secure" : "";
        out += "; path=/; HttpOnly\r\n";
    }
    out += "\r\n<html><head>\r\n<!--";
    out.append(845, ' ');
    out.append(2, '\t');
    out.append(74, ' ');
    out += "-->\r\n</head>\r\n<body>\r\n\r\n";
    return out;
}

std::string event_html_chunk(const std::string &text)
{
    char size[16];
    std::snprintf(size, sizeof size, "%X\r\n", static_cast<unsigned>(text.size()));
    return size + text + "\r\n";
}

std::string motion_html_update(const EventHtmlConn *conn, const EventDetectionData &r)
{
    std::string text;
    for (int w = 0; w < g.max_windows; ++w) {
        if (!conn->windows[w])
            continue;
        std::string line =
            conn->kind == kHtmlMotionInfo
                ? script("<script type='text/javascript'>window.parent.update(%d, %d, %d, %s);</script>\r\n", w,
                         r.values[2 * w], r.values[2 * w + 1], interval_of(w).c_str())
                : script("<script type='text/javascript'>window.parent.update(%d, %d, %d);</script>\r\n", w,
                         r.values[2 * w], r.values[2 * w + 1]);
        if (text.size() + line.size() >= 2048)
            break;
        text += line;
    }
    return event_html_chunk(text);
}

void send_motion_htmldata(EventHtmlConn *conn, const EventDetectionData &record)
{
    queue_update(conn, motion_html_update(conn, record));
}

void send_audio_htmldata(EventHtmlConn *conn, const EventDetectionData &r)
{
    queue_update(conn, event_html_chunk(script("<script type='text/javascript'>window.parent.update(0, %d, %d);"
                                               "</script>\r\n",
                                               r.values[0], r.values[1])));
}

void send_cameratampering_htmldata(EventHtmlConn *conn, const EventDetectionData &r)
{
    queue_update(conn, event_html_chunk(script("<script type='text/javascript'>window.parent.update(%d);</script>\r\n",
                                               r.state)));
}

void send_portstatus_htmldata(EventHtmlConn *conn, const EventDetectionData *records)
{
    queue_update(conn, event_html_chunk(script("<script type='text/javascript'>window.parent.update( %d, %d, %d);"
                                               "</script>\r\n",
                                               records[0].state, records[1].state, records[2].state)));
}

bool port_status_visit(EventHtmlConn *conn)
{
    // Counted per client: a shared count would give every update to the same client.
    if (conn->cadence < kPortStatusCadence) {
        ++conn->cadence;
        return false;
    }
    conn->cadence = 1;
    return true;
}

int avail_evenhtmldata_send_buf(EventHtmlConn *conn)
{
    return stream_free_space(conn);
}

int send_eventhtml_data(EventHtmlConn *conn, const void *bytes, int length)
{
    return stream_append(conn, bytes, length, true);
}

void eventhtml_drop_conn(EventHtmlConn *conn)
{
    if (producer_of(conn->kind))
        stream_drop(conn);
}

void stop_event_html_pushes()
{
    for (PushProducer *p : {&html_motion_push, &html_audio_push, &html_tampering_push, &html_port_push})
        p->stop();
}

}  // namespace camcgi

using namespace camcgi;

extern "C" void initial_eventdetectiondata(EventDetectionData *record, int type)
{
    record->type = type;
    record->sequence = -1;
}

extern "C" int parse_eventhtmldata_group(char *groups, int *windows)
{
    parse_groups(groups, g.max_windows, windows);
    return 0;
}

extern "C" int add_eventhtmldata_cgi(int fd, FILE *stream, char *groups, const char *type, const char *uid, int secure)
{
    std::call_once(g.once, [] {
        int max = number("Properties.DynamicParam.MaxMotion");
        g.max_windows = max >= 1 && max <= kPushMaxWindows ? max : kPushMaxWindows;
        g.mirror_enable = number("Properties.ImageSource.MirrorEnable");
        g.mirror_disable = number("Properties.ImageSource.MirrorDisable");
        g.flip_enable = number("Properties.ImageSource.FlipEnable");
        g.flip_disable = number("Properties.ImageSource.FlipDisable");
    });
    int kind = event_html_kind(type);
    if (kind < 0 || !kind_available(kind))
        return -1;
    PushProducer &p = *producer_of(kind);
    {
        std::lock_guard<std::mutex> lock(p.kind.mutex);
        if (kind != kHtmlMotionInfo && kind != kHtmlPortStatus && stream_listed_locked(p.kind, fd, stream)) {
            printf("check_eventhtml_exist_conn %d\n", fd);
            return 0;
        }
    }
    auto *conn = new (std::nothrow) EventHtmlConn;
    if (!conn || !stream_alloc_ring(conn, kEventHtmlRingSize)) {
        printf("calloc conn %d fail\n", static_cast<int>(sizeof(EventHtmlConn)));
        delete conn;
        return -1;
    }
    conn->kind = kind;
    if (kind == kHtmlMotion || kind == kHtmlMotionInfo)
        parse_eventhtmldata_group(groups, conn->windows);
    std::snprintf(conn->uid, sizeof conn->uid, "%s", uid ? uid : "");
    conn->secure = secure ? 1 : 0;
    unsigned run = 0;
    {
        std::lock_guard<std::mutex> lock(p.kind.mutex);
        run = p.claim_locked();
        stream_link_locked(p.kind, conn, fd, stream);
    }
    if (run)
        p.start(reader_of(kind), run);
    return 0;
}

extern "C" void *eventhtmldata_motion_loop(void *arg)
{
    EventDetectionData record = {};
    initial_eventdetectiondata(&record, kEventMotion);
    return reader_loop(
        html_motion_push, run_of(arg), &record, 1,
        [](int result) { return result == -12 || result == -13 ? Read::skip : Read::use; },
        [](EventHtmlConn *c, EventDetectionData *r) { send_motion_htmldata(c, *r); });
}

extern "C" void *eventhtmldata_audio_loop(void *arg)
{
    EventDetectionData record = {};
    initial_eventdetectiondata(&record, kEventAudio);
    return reader_loop(
        html_audio_push, run_of(arg), &record, 1,
        [](int result) {
            if (result == -13 && !audio_on())
                return Read::switch_off;
            return result == -13 || result == -16 ? Read::skip : Read::use;
        },
        [](EventHtmlConn *c, EventDetectionData *r) { send_audio_htmldata(c, *r); });
}

extern "C" void *eventhtmldata_cameratampering_loop(void *arg)
{
    EventDetectionData record = {};
    initial_eventdetectiondata(&record, kEventTampering);
    return reader_loop(
        html_tampering_push, run_of(arg), &record, 1,
        [](int result) {
            if (result == -13 && no("EventDetection.CameraTampering"))
                return Read::switch_off;
            return result == -13 ? Read::skip : Read::use;
        },
        [](EventHtmlConn *c, EventDetectionData *r) { send_cameratampering_htmldata(c, *r); });
}

extern "C" void *eventhtmldata_portstatus_loop(void *arg)
{
    EventDetectionData records[3] = {};
    initial_eventdetectiondata(&records[0], kEventInputs);
    initial_eventdetectiondata(&records[1], kEventOutputs);
    initial_eventdetectiondata(&records[2], kEventPir);
    return reader_loop(
        html_port_push, run_of(arg), records, 3,
        [](int result) {
            // The add's own test: the type stays served while the camera has any I/O.
            if (result == -13)
                return io_on() ? Read::skip : Read::switch_off;
            return Read::use;
        },
        [](EventHtmlConn *c, EventDetectionData *r) {
            if (port_status_visit(c))
                send_portstatus_htmldata(c, r);
        });
}

extern "C" int eventhtmldata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                    int content_length)
{
    std::string cookie = uid_cookie_header(conn, conn->uid);
    std::string extra = strcasecmp(nvram_safe_get("Brand.Brand").c_str(), "Brask") == 0 ? cookie : "";
    cgi_in(method, url, conn, content_length,
           url && std::strstr(url, "eventhtmldatad.cgi") ? "eventhtmldatad.cgi" : "eventhtmldata.cgi");
    const char *type_value = get_cgi("type");
    const char *group_value = get_cgi("group");
    std::string type = type_value ? type_value : "", groups = group_value ? group_value : "";
    int kind = event_html_kind(type.c_str());
    if (kind < 0) {
        my_send_error(conn->fd, 204, "No Content", extra.c_str(), "No Content");
        init_cgi(nullptr);
        return CGI_INVALID;
    }
    if (busy_gate(kind)) {
        busy_answer(conn, extra);
        init_cgi(nullptr);
        return CGI_INVALID;
    }
    const char *uid = cookie.empty() ? "" : conn->uid;
    int secure = cookie.find("; secure") != std::string::npos ? 1 : 0;
    if (add_eventhtmldata_cgi(conn->fd, conn->stream, groups.data(), type.c_str(), uid, secure) != 0) {
        busy_answer(conn, extra);
    } else {
        cgi_mutex_lock();
        conn->taken_over = 1;
        cgi_mutex_unlock();
    }
    init_cgi(nullptr);
    return CGI_DONE;
}

extern "C" CAMCGI_EXPORT int checkMirrorStatus(void)
{
    int rotation = number("Image.I0.Appearance.Rotation");
    return rotation == 0 || rotation == 270 ? g.mirror_disable : g.mirror_enable;
}

extern "C" CAMCGI_EXPORT int checkFlipStatus(void)
{
    int rotation = number("Image.I0.Appearance.Rotation");
    return rotation == 0 || rotation == 90 ? g.flip_disable : g.flip_enable;
}
