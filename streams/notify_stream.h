// Notify streams: a Kirop client is sent the camera states that changed, as "key=value" lines on
// a kept-open plain-text response (notify_stream.cgi), or all of them once (notify.cgi). Poll
// threads keep the detector and I/O states; a sender thread collects the rest once a second and
// gives each client the lines that differ from what it was last sent.
#pragma once
#include "streams/event_data.h"
#include "streams/stream_conn.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

namespace camcgi {

constexpr int kNotifyRingSize = 4096;
constexpr int kNotifyMaxWindows = 10;
constexpr int kNotifyTextSize = 2048;
constexpr int kNotifySilenceLimitS = 60;
constexpr int kNotifyKeepAliveS = 30;
constexpr int kNotifyEmptyChecks = 20;  // one second apart: the threads stop 20 s after the last client
constexpr int kNotifyOneShotWriteMs = 1000;

// The per-key states, in this order.
enum NotifyKey {
    kNkInput1, kNkStorageFull, kNkStorageFail, kNkRecording, kNkRecordingSamba, kNkRecordingFtp, kNkRecordingSmtp,
    kNkRecordingHttp, kNkSnapshooting, kNkSnapshootingSamba, kNkSnapshootingFtp, kNkSnapshootingSmtp,
    kNkSnapshootingHttp, kNkOutput1, kNkVsignal, kNkSpeaker, kNkMic, kNkIrled, kNkAudioDetected, kNkAudioDetectVal,
    kNkSpeakerOccupied, kNkMicMuted, kNkAutofocusBusy, kNotifyKeyCount
};

// One per process. The poll threads and the sender share these without a lock: each field has
// one writer.
struct NotifyState {
    std::atomic<int> running{0};
    std::atomic<int> initialised{0};
    std::atomic<int> md[kNotifyMaxWindows] = {};
    std::atomic<int> mdv[kNotifyMaxWindows] = {};
    std::atomic<int> keys[kNotifyKeyCount] = {};
    char td[16] = {};
    int tpC = 0, tpF = 0;
    char cameraname[128] = {};
    std::atomic<time_t> last_change{0};
    int max_motion = 0;
    std::atomic<int> started{0};
    int temperature_sensor = 0;
    time_t last_seen_change = 0;
    std::atomic<unsigned> run{0};
    // Counts the polls' changes: two in one second of last_change are still two changes.
    std::atomic<unsigned> changes{0};
    unsigned seen_changes = 0;  // which run of the threads is current; a poll of an older one ends
};

struct NotifyStreamConn : StreamConn {
    uint8_t oneshot = 0;
    std::atomic<int> answered{0};
    // What this client was last sent; -1 and empty at first, so the first content carries all.
    int md[kNotifyMaxWindows];
    int mdv[kNotifyMaxWindows];
    int keys[kNotifyKeyCount];
    char td[16] = {};
    int tpC = -1, tpF = -1;
    char cameraname[128] = {};
    NotifyStreamConn();
};

extern NotifyState vg_tNotifyState;
extern StreamKind notify_stream_kind;

// The list's operations under their names for this kind.
void g_S_DropNotifyStreamConn(NotifyStreamConn *conn);
void g_S_ConnNotifyStreamWrite(void *unused, void *conn);  // drops a drained one-shot client
int g_F_n_AvailNotifyStreamSendBuf(NotifyStreamConn *conn);
int g_F_n_SendNotifyStreamData(NotifyStreamConn *conn, const void *bytes, int length);
void g_S_CheckNotifyStreamAlive(void *unused, void *conn);
void g_S_CheckNotifyAlive(void *unused, void *conn);
// The response head for a one-shot body of body_length, or the stream's head; its length.
int g_F_n_GenerateNotifyStreamHDR(NotifyStreamConn *conn, int body_length, char *out, int *out_length);
int g_F_n_SendKeepAlive(NotifyStreamConn *conn);
// Under the list's mutex: the changed lines to conn; -1 only when the text cannot be allocated.
int g_F_n_SendNotifyStreamContentData(NotifyStreamConn *conn);
// One sender pass under the list's mutex, after a collection that found changed (or not).
void notify_stream_pass_locked(int changed);

// Shared with the HTML twin: an empty value 0, a number above 0 1, any other number as it is.
int notify_number_state(const std::string &value);
// "Motion.Type" block, MaxMotion at least 1 and a named window among the first MaxMotion.
bool notify_motion_ready();
// The library's unload (and tests): the threads end and every client is dropped.
void stop_notify_streams();

}  // namespace camcgi

extern "C" {
// 0 listed (or listed already), -1 when the record cannot be allocated.
int g_F_n_AddNotifyStreamCGI(int fd, FILE *stream, int oneshot);
int g_F_n_CheckNotifyStreamExistConn(int fd, FILE *stream);
// Streaming clients and one-shot clients not yet answered.
int g_F_n_CheckNotifystreamClientNum(void);
bool g_F_b_CheckMotionIsReady(void);
void *g_S_GetMotionLoop(void *run);
void *g_S_GetAudioDetectionLoop(void *run);
void *g_S_GetIOLoop(void *run);
void *g_S_GeTemperatureLoop(void *unused);  // ends at once; not started
// 1 when something changed since the previous collection.
int g_F_n_GetNotifyData(void);
void *g_S_NotifyStreamLoop(void *run);
}
