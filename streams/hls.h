// HLS of the live stream: a recorder writes MPEG-TS segments into /hls and announces each on a
// SysV message queue; the library keeps the newest, answers playlists (*.m3u8) it generates and
// serves segment requests (*.ts) from three client slots, each segment by a sender thread.
#pragma once
#include "camcgi/httpd.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

extern "C" {
int do_file_ts(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
int do_file_m3u8(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
}

namespace camcgi {

constexpr int kHlsSlots = 3;
constexpr int kHlsWaitLimitS = 30;  // a slot waiting this long for a segment is closed
constexpr char kHlsDir[] = "/hls";
constexpr char kHlsMarker[] = "/tmp/ts_thread";

struct HlsSegment {
    HlsSegment *next = nullptr;  // older
    HlsSegment *prev = nullptr;  // newer
    char name[128] = {};
    time_t arrival = 0;
    int size = 0;
    int readers = 0;
};

struct HlsClient {
    time_t time = 0;
    int fd = -1;
    FILE *stream = nullptr;
    char name[128] = {};  // the segment last given to this slot
    int size = 0;
    int busy = 0;
};

void g_F_n_InitTsThread();
// Ends the producer, the client thread and every sender (the library's unload).
void stop_hls();
// 0 taken, -1 when the slot is busy (or the request names no slot a client may take).
int g_F_n_AddTsClient(FILE *stream, int fd, char *path);
// 1 with the client's name and size set and the segment's readers raised; 0 when nothing is new.
int g_F_n_GetNextTsFile(char *previous, HlsClient *client);
int g_F_n_RemoveTsClient(HlsClient *client);

// The segment producer's handling of one announced path: true when it was listed.
bool hls_take_announcement(const char *path);
// One pass of the client thread over the slots: the senders it started.
int hls_client_pass();
// The playlist of a target duration and media sequence.
std::string hls_playlist(int duration, int sequence);

// What tests look at: the segments newest first as "name:readers", a slot's socket.
std::vector<std::string> hls_segments();
int hls_slot_fd(int slot);
// Frees every segment and slot, for a test that starts over.
void hls_reset();

}  // namespace camcgi
