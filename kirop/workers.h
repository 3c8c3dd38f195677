// Work the Kirop CGIs give to detached threads: actions that end with a reboot (so the CGI can
// still answer), the SD card format, a snapshot or a card file sent to a client, and talk-back
// audio received. A sending thread owns the client's socket it is given: it answers the client,
// closes the connection and frees its job. Start the threads with the start functions below.
#pragma once
#include "camcgi/httpd.h"

#include <atomic>
#include <cstdio>

namespace camcgi {

// Jobs, made by the start functions and freed by their threads.
struct SnapshotJob {
    int socket = -1;
    FILE *stream = nullptr;  // the host's stream on the socket, or null
    int profile = 0;         // 1 to the number of video profiles
    char uid[256] = {};      // the request's login session cookie, empty when none
    int secure = 0;          // 1 for the camera's local TLS front end: the cookie carries "; secure"
};
struct SdFileJob {
    int socket = -1;
    FILE *stream = nullptr;
    char name[128] = {};  // the file name offered to the client
    char path[512] = {};  // the file's system path on the card
};
struct TalkbackJob {
    int socket = -1;
    FILE *stream = nullptr;
};

// 1 while the SD format thread runs. Claimed 0 -> 1 by start_sd_format_worker on the request
// thread, cleared by the thread at its end.
extern std::atomic<int> vg_nSDFormatting;

// Threads without a job: 0 started; -1 when the thread could not start.
int start_reboot_worker();
int start_hard_reset_worker();
int start_reset_worker();
int start_firmware_upgrade_finish_worker();
// 0 started; 1 a format runs already (nothing started); -1 could not start (the flag cleared).
int start_sd_format_worker();

// Threads given the request's connection. Each marks it taken over (under cgi_lib_mutex)
// before the thread starts and answers 1000; a job or thread that cannot be had leaves the
// connection to the host, frees the job and answers 1002.
int start_snapshot_worker(httpd_fd *conn, int profile);
// Also 1004 (answered as a missing file) for a name or path too long for the job's fields.
int start_sd_file_worker(httpd_fd *conn, const char *name, const char *path);
int start_talkback_worker(httpd_fd *conn);

// Worker threads running now (tests; the library's unload waits for them).
int kirop_workers_running();
// Waits until none runs; false when some still run after timeout_ms.
bool kirop_workers_wait_idle(int timeout_ms);

}  // namespace camcgi

extern "C" {
// Thread bodies (pthread form). Those without a job ignore their argument; the others take
// their job's pointer and free it.
void *g_S_DoReboot(void *unused);                 // 2 s, then REBOOT(0)
void *g_S_DoHardReset(void *unused);              // 2 s, then handle_hardfactorydefault(0)
void *g_S_DoReset(void *unused);                  // 2 s, then handle_factorydefault(0)
void *g_S_DoFirmwareUpgradeFinish(void *unused);  // completes a checked upgrade and reboots
void *g_S_FormatSD(void *unused);                 // recordings on the card paused around the format
void *g_S_GetImgJPEG(void *snapshot_job);
void *g_S_SendFile(void *sd_file_job);
void *g_S_HandleDevSpeaker(void *talkback_job);

// Takes the job's snapshot, moved to a private name, and sends it: 0 sent, -1 nothing to send
// or the transfer failed. The connection stays open.
int g_S_GetJPEG(camcgi::SnapshotJob *job);
// Sends the file as an image/jpeg reply and removes it: only for a file the caller created.
// 0 sent, -1 when it failed.
int g_S_SendImgFile(int socket, const char *path, const char *uid, int secure);
// Writes all of len bytes, each write waiting at most timeout_ms for the socket to take data:
// len; 0 for len below 1; -1 for a negative socket or a failed or timed-out write. Never raises
// SIGPIPE.
int g_F_n_WriteData(int socket, const void *buffer, int len, int timeout_ms);
}
