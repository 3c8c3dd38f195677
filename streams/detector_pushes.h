// The first flavour's multipart detector pushes: motion windows (motion.cgi), audio detection,
// camera tampering, and every detector at once (eventdetectiondata.cgi). Each push is one list
// of clients fed by producer threads that start with the first client and end once the list
// stays empty; the kinds differ only in their parameters.
#pragma once
#include "streams/event_data.h"
#include "streams/notify_threads.h"
#include "streams/stream_conn.h"

#include "camcgi/httpd.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace camcgi {

constexpr int kPushMaxWindows = 10;
constexpr int kPushRingSize = 1024;
constexpr int kEventDetectionRingSize = 4096;
constexpr int kPushEmptyChecks = 10;  // 5 ms apart
constexpr int kPushEmptySleepMs = 5;
constexpr int kPushMaxRetries = 3;

// What every push keeps beside its list: whether its producers run, and which run is current
// (a producer of an older run ends).
struct PushProducer {
    StreamKind kind;
    std::atomic<int> running{0};
    std::atomic<unsigned> run{0};
    NotifyThreads threads;
    bool current(unsigned mine) const
    {
        return running.load(std::memory_order_acquire) == 1 && run.load(std::memory_order_acquire) == mine;
    }
    // Under the kind's mutex: a new run when none is going (the caller starts it), else 0.
    unsigned claim_locked();
    // Under the kind's mutex: one empty check of a producer; true when it is the tenth in a row
    // and the run has been ended.
    bool empty_check_locked(unsigned mine, int &idle);
    // Starts fn for run; a producer that cannot start ends the run so the next add retries.
    void start(void *(*fn)(void *), unsigned run);
    // Ends the run, joins its threads and drops every client (the library's unload, tests).
    void stop();
};

// Connections of the three single-detector pushes.
struct MotionDataConn : StreamConn {
    int windows[kPushMaxWindows] = {};
};
struct EventDataConn : StreamConn {};
struct EventDetectionConn : StreamConn {};

// A mode-2 read result the producer retries, at most three times in a row, after its sleep.
struct PushRetry {
    int result;
    int sleep_ms;
};

// One single-detector push: its boundary, its record type, its retries and its part body.
struct DetectorPush {
    PushProducer producer;
    const char *boundary;
    int record_type;
    int text_size;
    PushRetry retries[2];
    // The part body of conn for record into out (size bytes); its length, 0 for no part.
    int (*body)(const StreamConn *conn, const EventDetectionData &record, char *out, int size);
    void *(*loop)(void *run);
};

extern DetectorPush motion_push, audio_detection_push, tampering_push;
extern PushProducer event_detection_push;

// The part head: the response head and the first boundary for a client whose head is not
// queued yet, else the boundary alone. Its length.
int push_part_head(const char *boundary, bool full, char *out, int size);
// Under the kind's mutex: the part head, then body (each refused on its own when the ring lacks
// space; no body before the response head has gone).
void push_queue_part(StreamConn *conn, const char *boundary, const char *body, int length);
// The window flags of a "group" value among the first max_windows.
void parse_groups(const char *groups, int max_windows, int *windows);
// One producer pass over a push's list with this record (the benchmarks' and tests' entry).
void detector_push_pass(DetectorPush &push, const EventDetectionData &record, char *text);

// The event-detection push's summary of the current half second, shared by reader and sender.
struct EventDetectionSummary {
    std::mutex mutex;
    int slots = 0;
    EventDetectionData readings[kEventDataTypes] = {};
    EventDetectionData summary[kEventDataTypes] = {};
    int max_windows = 0, inputs = 0, outputs = 0;
    std::atomic<int> initialised{0};
};
extern EventDetectionSummary vg_tEventDetectionState;
// Merges one fresh reading into its summary slot: the strongest sample of the half second.
void merge_event_reading(EventDetectionData &summary, const EventDetectionData &reading, int max_windows);
// The part text of a summary snapshot; its length.
int event_detection_text(const EventDetectionData *summary, int slots, int max_windows, int inputs, int outputs,
                         char *out, int size);
// One sender pass: every client gets the summary's part, then the marks are cleared.
void event_detection_pass();
void stop_detector_pushes();

void md_drop_conn(MotionDataConn *conn);
void md_conn_write(void *unused, void *conn);
void md_check_alive(void *unused, void *conn);
int avail_md_send_buf(MotionDataConn *conn);
int send_md_data(MotionDataConn *conn, const void *bytes, int length);
int avail_ad_send_buf(EventDataConn *conn);
int send_ad_data(EventDataConn *conn, const void *bytes, int length);
int avail_send_ctd_buf(EventDataConn *conn);
int send_ctd_data(EventDataConn *conn, const void *bytes, int length);
int avail_evendetectiondata_send_buf(EventDetectionConn *conn);
int send_eventdetection_data(EventDetectionConn *conn, const void *bytes, int length);
// Under the list's mutex: one part of the current summary to conn; -1 when no text can be had.
int send_eventdetection_content_data(EventDetectionConn *conn);

}  // namespace camcgi

extern "C" {
int motiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
int audiodetectiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                              int content_length);
int cameratamperingdata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                               int content_length);
int eventdetectiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                              int content_length);
// 0 listed (or listed already), -1 when the record cannot be allocated.
int add_motiondata_cgi(int fd, FILE *stream, char *groups);
int add_audiodetectiondata_cgi(int fd, FILE *stream);
int add_cameratamperingdata_cgi(int fd, FILE *stream);
int add_eventdetectiondata_cgi(int fd, FILE *stream);
int parse_md_group(char *groups, int *windows);
void *motiondata_loop(void *run);
void *audiodetectiondata_loop(void *run);
void *cameratamperingdata_loop(void *run);
void *eventdetectiondata_loop(void *run);
void *senddata_loop(void *run);
}
