// MJPEG streams built from repeated encoder snapshots, on the platforms whose pictures are taken
// that way: one producer per picture size (or per profile) feeds its clients.
#pragma once
#include "streams/jpeg_source.h"
#include "streams/stream_conn.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <pthread.h>

extern "C" {
// 0 listed (also when already listed), -1 refused.
int g_F_n_AddStillJpeg(int fd, FILE *stream, int profile, char *resolution, char *timeout_ms, char *interval_ms);
int g_F_n_InitializeGetJpegLoop(int index, int profile, char *resolution, int width, int height);
void *g_S_GetJpegLoop(void *job);
// 0, or -2 when no picture came.
int g_F_n_GetOneJPEG(int profile, char *resolution, JpegFrame *frame);
int g_F_n_StillJpegClientNum(void);
int g_F_n_CheckExistConn(int fd, FILE *stream);
// The head (first) or part header of a picture of length bytes; its length.
int g_F_n_GenerateHdr(char *out, int size, int first, int length);
long g_F_n_TimeDiff(const struct timeval *later, const struct timeval *earlier);

extern pthread_t vg_tGetJpegLoopThread[21];
}

namespace camcgi {
constexpr int kStillJpegMaxClients = 20;
constexpr int kStillJpegSlots = 21;

struct StillJpegConn : StreamConn {
    char peer_ip[32] = {};
    char resolution[64] = {};
    int write_timeout_ms = 1000;  // kept within 1..5,000: the host's loop thread waits on it
    int min_interval_ms = 0;
    int source_index = 0;
    std::atomic<int64_t> last_send_ms{0};  // monotonic time of the last picture queued
    int write_wait_ms() const override { return write_timeout_ms; }
};

extern StreamKind still_jpeg_kind;  // vg_tSJpegConnList
extern std::mutex &vg_tSJpegMutex;   // the list's mutex, guarding the list and every append
// 1 from the first add on. The mutex needs no set-up at run time: it is ready, once for the
// process, before any add.
extern std::atomic<int> vg_nSJpegMutexInitialize;
extern std::atomic<int> vg_n_StillJpegRunning;

// The connection operations under their names for this kind.
int g_F_n_SendData(StillJpegConn *conn, const void *bytes, int length);  // always enables the write event
int g_F_n_AvailSendBuf(StillJpegConn *conn);
void g_S_ConnWrite(void *unused, void *conn);
void g_S_SJpegConnCheckAlive(void *unused, void *conn);
void g_S_DropConn(StillJpegConn *conn);

// The source index of a request by profile: a slot above every resolution's.
int still_jpeg_profile_slot(int profile);
// Whether a producer runs for the slot.
bool still_jpeg_producer_running(int index);
// The library's unload: every producer ends and every client is dropped.
void stop_still_jpeg_streams();
}  // namespace camcgi
