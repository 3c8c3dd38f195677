// Backup, restore and factory defaults: backup.cgi and backupd.cgi (the settings as one file,
// the second flavour's enciphered), restore.cgi, restorefile.cgi and restorefiled.cgi (upload,
// restore, reboot), factorydefault.cgi and hardfactorydefault.cgi.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int backup_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void backup_cgi_out(const char *path, httpd_fd *conn);
int restore_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void restore_cgi_out(const char *path, httpd_fd *conn);
int restorefile_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
void restorefile_cgi_out(const char *path, httpd_fd *conn);
int factorydefault_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void factorydefault_cgi_out(const char *path, httpd_fd *conn);
int hardfactorydefault_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                              int content_length);
void hardfactorydefault_cgi_out(const char *path, httpd_fd *conn);

// Deciphers an uploaded enciphered backup in the upload fields, which then hold the plain body:
// 1, or 0 (the upload left as it was) when it cannot be deciphered.
int g_F_n_HandleEncBackup(httpd_fd *conn);
// The restore worker: reboots two seconds after it starts.
void g_S_DoRestore(void);
}

namespace camcgi {
// The setting that keys the enciphered backups; cameras that read each other's share it.
inline constexpr char kBackupPassphraseKey[] = "System.BackupPassphrase";
}  // namespace camcgi
