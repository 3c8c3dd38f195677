// The second flavour's live-media URLs: snapshots, MJPEG, H.264 and H.265, camera audio,
// talk-back to the speaker, and the RTSP URL setting. The stream entries give the connection
// away (to the streaming daemon, a worker thread or a push list) and answer no head of their own.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_ImgJPEGCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
int g_F_n_VideoJPEGCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
int g_F_n_QRASPCMCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
int g_F_n_VideoQRVSCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
int g_F_n_DevSpeakerCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
int g_F_n_VideoQRVSH264CGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                             int content_length);
int g_F_n_VideoQRVSH265CGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                             int content_length);
int g_F_n_QRASULAWCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                        int content_length);
int g_F_n_QRASAACCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
int g_F_n_QRASCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                    int content_length);
int g_F_n_DGTTalkIEInfoCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                             int content_length);
void g_S_DGTTalkIEInfoCGIOut(const char *path, httpd_fd *conn);
int g_F_n_RTSPURLCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
void g_S_RTSPURLCGIOut(const char *path, httpd_fd *conn);
int g_F_n_DmsJPEGCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
}

namespace camcgi {
// Hands the client to the streaming daemon with {0, profile, kind, type}, then closes the
// library's copy (through the record's stream when it has one), sets the record's socket -1
// and stream null, marks it taken over and clears the key table: 1000. A daemon that cannot be
// reached is not reported.
int kirop_hand_off(httpd_fd *conn, int profile, int type, int kind);
}  // namespace camcgi
