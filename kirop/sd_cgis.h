// The recording card through the Kirop API: its state (config/sdcard.cgi), a format in a
// worker thread (config/sdcard_format.cgi), and its files listed page by page, downloaded and
// deleted (config/sdcard_list.cgi, sdcard_download.cgi, sdcard_delete.cgi). Paths in requests
// are relative to the card's mount directory and never reach outside it.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
// status (at least 8 bytes): "invalid" without a usable card, else "Full" when the free space is
// within the reserve, else "Ready". Sizes in KiB, 0 without a card.
void g_S_GetSDCardStatus(char *status, unsigned long long *total_kib, unsigned long long *free_kib);
// 1 when a file can be created on the card, else -1; the probe file is removed in any case.
int check_can_write(void);
// The card's state as the reply of sdcard.cgi, written to socket; the result of the write.
int g_S_SendSDCardInfo(int socket);

int g_F_n_SDCardCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
void g_S_SDCardCGIOut(const char *path, httpd_fd *conn);
int g_F_n_SDCardFormatCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                            int content_length);
void g_S_SDCardFormatCGIOut(const char *path, httpd_fd *conn);
int g_F_n_SDCardListCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void g_S_SDCardListCGIOut(const char *path, httpd_fd *conn);
// Answers itself: the file by a worker thread, or a text reply with result 1 (missing) or 2.
int g_F_n_SDCardDownloadCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                              int content_length);
int g_F_n_SDCardDeleteCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                            int content_length);
void g_S_SDCardDeleteCGIOut(const char *path, httpd_fd *conn);
}
