// Still JPEG, MJPEG, script-push and snapshot-folder clients of the first flavour, and the
// producer thread per profile that feeds them.
#pragma once
#include "platform/profile_library.h"
#include "streams/jpeg_source.h"
#include "streams/stream_conn.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

// 0 single JPEG, 1 MJPEG, 2 script push, 3 snapshot-folder loop.
enum StillImageMode { kStillSingle = 0, kStillMjpeg = 1, kStillScript = 2, kStillSnapshotLoop = 3 };

extern "C" {
int add_still_image(int fd, FILE *stream, int mode, char *resolution, char *profile, char *profilename,
                    char *timeout_ms, char *interval_ms);
int update_still_image(void);
int still_image_client_num(void);
int stream_client_num(void);
void set_still_image_client_num(int n);
int check_client_num(VideoProfileInfo *profile);
int check_exist_conn(int fd, FILE *stream);
int initialize_jpeg_loop(int profile, int mode);
void *jpeg_loop(void *info);
void *g_S_SnapshotLoop(void *info);
int g_F_n_GetSnapshot(int profile, JpegFrame *frame);

extern int vg_tSnapshotTimestamp[21];
extern int vg_tGetSnapshotTimestamp[21];
}

namespace camcgi {

struct StillImageConn : StreamConn {
    int mode = 0;
    char peer_ip[32] = {};
    char resolution[16] = {};
    int width = 0, height = 0;
    int profile = 0;
    int write_timeout_ms = 1000;  // kept within 1..5,000: the host's loop thread waits on it
    int min_interval_ms = 0;
    std::atomic<int64_t> last_send_ms{0};  // monotonic time of the last frame queued
    int write_wait_ms() const override { return write_timeout_ms; }
};

extern StreamKind still_image_kind;        // conn_list and its mutex
// 1 from the first add on. The mutex needs no set-up at run time: it is ready, once for the
// process, before any add.
extern std::atomic<int> mutex_initialize;
extern std::atomic<int> still_image_running; // 1 while producers may run

// The connection operations under their names for the still-image kind.
int send_data(StillImageConn *conn, const void *bytes, int length, int enable);
int avail_send_buf(StillImageConn *conn);
void conn_write(void *unused, void *conn);
void check_alive(void *unused, void *conn);
void drop_conn(StillImageConn *conn);

// The library's unload: every producer and source thread ends and every client is dropped,
// while the host's loop is still open.
void stop_still_image_streams();

// The peer address of a client socket as text; empty when unknown.
std::string stream_peer_text(int fd);
// Reads the file (native path) into the frame up to its capacity; the frame is the bytes read.
// The bytes read, or -1 when the file cannot be opened.
int read_picture_file(const std::string &native_path, JpegFrame *frame);

// The write time-out a client asked for: digits only, within 1..5,000 ms; else 1,000.
int still_write_timeout(const char *text);

}  // namespace camcgi
