// The XML lists of the recordings on a storage medium: the date list, the index list of one day
// and of all days, in the plain layout (built by the library, cached per day in fileinfo.inf)
// and in the PnP layout (copied from the recorder's own lists).
#pragma once
#include "camcgi/httpd.h"

#include <cstdio>
#include <string>

namespace camcgi {

// One recording of an index list.
struct RecordingIndexEntry {
    std::string recordingid;  // the file name
    long long size_kb = 0;    // length in bytes shifted right by 10
    std::string starttime;    // HHMMSS
    std::string date;         // YYYYMMDD
    std::string line() const; // the list line, ended by CR LF
};

// The job of one plain-layout list, owned by its thread.
struct IndexListJob {
    int socket;
    FILE *stream;
    char root[512];    // the folder that holds the date folders
    char date[35];     // YYYYMMDD, or empty; each day in turn for the all-days list
    FILE *all_days;    // the all-days reply being built, for its days' lines
};

// Starters: the list is built and sent on a detached thread that owns the connection.
void g_S_GetIndexListFromDate(httpd_fd *conn, const char *root, const char *date);
void g_S_GetAllIndexList(httpd_fd *conn, const char *root);
void g_S_ParseDateListFromRecordinglist(httpd_fd *conn, const char *root);
void *g_S_GetIndexListFromDateThread(void *job);
void *g_S_GetAllIndexListThread(void *job);
void *g_S_ParseDateListFromRecordinglistThread(void *job);

// PnP layout, on the request thread; the file sender sends the reply and deletes it.
void g_S_GetIndexListFromDate_PnP(httpd_fd *conn, const char *root, const char *date);
void g_S_GetAllIndexList_PnP(httpd_fd *conn, const char *datelist, const char *root);
void g_S_ParseDateListFromRecordinglist_PnP(httpd_fd *conn, const char *datelist);

void g_S_HandleGetIndexListFromDate(IndexListJob *job, int single);
void g_S_HandleGetAllIndexList(IndexListJob *job);
void g_S_HanldeParseDateListFromRecordinglist(int socket, const char *root);
// Writes the entry of folder/name to reply and cache (when given); 1 when it was listed.
int g_S_CreateInfFile(FILE *reply, FILE *cache, const char *folder, const char *name);
// Date (9 bytes) and time (7 bytes) of a recording's name; 1 when both were found.
int g_F_n_ParseRecordFile(const char *name, char *date, char *time);
// Sends a whole file to the socket; 0, or -1 at the first failed write.
int g_S_WriteFile(int socket, const char *path);

// List threads still running, and a wait until none runs (false after timeout_ms).
int index_lists_running();
bool wait_index_lists_idle(int timeout_ms);

}  // namespace camcgi
