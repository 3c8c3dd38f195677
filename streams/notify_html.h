// The notify stream as HTML for a hidden frame: a page, then once a second a script line
// calling window.parent.update with the first input, ten motion words and SD recording.
#pragma once
#include "streams/event_data.h"
#include "streams/stream_conn.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace camcgi {

constexpr int kNotifyHtmlWindows = 10;

// One per process; the poll threads write md and input1 without a lock, the sender the rest.
struct NotifyHtmlState {
    std::atomic<int> running{0};
    std::atomic<int> initialised{0};
    std::atomic<int> md[kNotifyHtmlWindows] = {};
    std::atomic<int> input1{0};
    std::atomic<int> recording{0};
    std::atomic<time_t> last_change{0};
    int max_motion = 0;
    std::atomic<int> started{0};
    time_t last_seen_change = 0;
    std::atomic<unsigned> run{0};
    // Counts the polls' changes: two in one second of last_change are still two changes.
    std::atomic<unsigned> changes{0};
    unsigned seen_changes = 0;
};

struct NotifyHtmlConn : StreamConn {
    char uid[256] = {};  // letters and digits only; empty: no cookie line
    uint8_t secure = 0;
};

extern NotifyHtmlState vg_tNotifyHtmlState;
extern StreamKind notify_html_kind;

void g_S_DropNotifyStreamHTMLConn(NotifyHtmlConn *conn);
void g_S_ConnNotifyStreamHTMLWrite(void *unused, void *conn);
int g_F_n_AvailNotifyStreamHTMLSendBuf(NotifyHtmlConn *conn);
int g_F_n_SendNotifyStreamHTMLData(NotifyHtmlConn *conn, const void *bytes, int length);
void g_S_CheckNotifyStreamHTMLAlive(void *unused, void *conn);
// The head, the cookie line when the client has a uid, and the page; *out_length their length.
int g_F_n_GenerateNotifyStreamHTMLHDR(NotifyHtmlConn *conn, int body_length, char *out, int *out_length);
// Under the list's mutex: one script line (the head first); -1 only when no text can be allocated.
int g_F_n_SendNotifyStreamHTMLContentData(NotifyHtmlConn *conn);
void stop_notify_html_streams();

}  // namespace camcgi

extern "C" {
// uid: the request's uid cookie (kept only when letters and digits); secure: "; secure" on it.
int g_F_n_AddNotifyStreamHTMLCGI(int fd, FILE *stream, const char *uid, int secure);
int g_F_n_CheckNotifyStreamHTMLExistConn(int fd, FILE *stream);
int g_F_n_CheckNotifystreamHTMLClientNum(void);
bool g_F_b_CheckNSHMotionIsReady(void);
void *g_S_GetNSHMotionLoop(void *run);
void *g_S_NSHGetIOLoop(void *run);
int g_F_n_GetNSHNotifyData(void);
void *g_S_NotifyStreamHTMLLoop(void *run);
}
