// Services of the first flavour's stream CGIs: a client handed to the streaming daemon, one
// snapshot fetched through the daemon's pipe and sent as a whole reply, and the number check.
#pragma once
#include <cstdio>

// A snapshot sender's job, made by the caller and freed by the thread.
struct SnapshotJob {
    int fd;
    FILE *stream;  // or null
    int profile;   // 1-based
};

extern "C" {
// Passes the client socket to the streaming daemon with {0, profile, kind, type}; -1 when the
// daemon cannot be reached, else the result of closing the connection to it. The client socket
// stays open here.
int g_S_SendHTTPSpookData(int client, int profile, int type, int kind);
// Thread body (a SnapshotJob*): one snapshot of the job's profile as a complete reply, or the
// connection closed without a byte when none comes.
void *g_S_GetSnapshotJPEG(void *job);
// 1 when the text is non-empty and only digits 0-9, else 0 (also for null).
int g_F_n_IsIntStr(const char *text);
}
