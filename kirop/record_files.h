// Helpers of the Kirop SD card listing and download: scandir filters and orders, file-type
// tests, the event type of a recording and the file counts of a folder.
#pragma once
#include <dirent.h>

extern "C" {
// qsort order over 256-byte text records: texts starting "admin=" first, then byte order.
int g_F_n_SortStrCmp(const void *a, const void *b);
// kind "picture" (any name of 5 or more characters) or "video" (5 or more, ending "vi" or
// "p4"), kind in any case: 1 or 0.
int g_F_n_CheckFileType(const char *kind, const char *name);
// The event type of a recording ("m", "d", "s", "f", "l", "h", "c", or "n" for none) from the
// first line of its ".inf" file beside it; type holds 2 bytes.
void g_S_GetFileType(const char *name, char *type);
// Entries the all-records filter keeps in the folder, or -1 when it cannot be read.
int g_F_n_NumOfFolderFiles(const char *folder);
// Of the entries the all-records filter keeps: mode 1 the files, 2 the folders, else both;
// 0 when the folder is missing.
int g_F_n_QueryFileNum(const char *folder, int mode);

// scandir filters: each keeps sub-folders other than "." and "..", and the recordings below.
int s_F_n_FilterAllRecords(const struct dirent *entry);      // ".jpg", ".avi", ".mp4", ".log"
int s_F_n_FilterVideoRecords(const struct dirent *entry);    // ".avi", ".mp4"
int s_F_n_FilterPictureRecords(const struct dirent *entry);  // ".jpg", ".jpeg"
// scandir order by the time stamp in each name, across the kinds of recording.
int s_F_n_CompareRecord(const struct dirent **a, const struct dirent **b);
}
