// Single full-quality snapshots asked of the encoder over its control socket, and the analytics
// pictures taken from the snapshot folder or asked of the streaming daemon.
#pragma once
#include <string>

// Room the path outputs must have.
constexpr int kSnapshotPathSize = 1024;

extern "C" {
char *g_F_s_GetProfileSnapshot(int profile, char *path_out, int *width_out, int *height_out);
char *g_F_s_GetSnapshot(char *size, int quality, char *path_out, int *width_out, int *height_out);
int g_F_b_GetResolution(char *name, int *width, int *height);
char *g_F_s_SendSnapshotCmd(const unsigned char payload[16], char *path_out, int *width_out, int *height_out);
int g_F_n_GenJpegCmd(unsigned char *buffer, int type, const unsigned char *payload, int payload_length);
int g_F_n_FullRead(int fd, void *buffer, int n);
int g_F_n_JpegGetFileFrameInfo(const char *path, unsigned char info[120]);
char *g_F_s_PemuriGetJPEG(int profile, char *path_out);
}

namespace camcgi {
constexpr unsigned char kJpegCmdStart = 0xBA;
constexpr int kJpegCmdSnapshot = 5;
// Moves a file the encoder or the daemon wrote to a fresh name of our own in a private folder,
// reserved with O_EXCL, and returns that system path (empty on failure). Only such a file may be
// deleted after it is sent.
std::string move_to_private_jpeg(const std::string &system_path);
// Asks the streaming daemon for a snapshot of profile (1-based) on /tmp/stream, waits up to 4 s
// for its file under the snapshot mutex and moves it away to a private name (empty when none
// came). awaited, when given, receives the daemon's file name.
std::string daemon_snapshot(int profile, std::string *awaited = nullptr);
}
