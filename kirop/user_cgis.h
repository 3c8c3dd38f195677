// The Kirop account CGIs: config/user_list.cgi, config/user_mod.cgi (create, rename, regroup or
// set the password of one account), config/user_del.cgi and config/group_list.cgi. The API's
// groups "admin" and "guest" are the store's "administrator" and "viewer"; passwords cross the
// wire enciphered with the caller's session key.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_UserListCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                        int content_length);
void g_S_UserListCGIOut(const char *path, httpd_fd *conn);
// Answers 400 itself, before any change, for a request the account cannot take.
int g_F_n_UserModCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
void g_S_UserModCGIOut(const char *path, httpd_fd *conn);
int g_F_n_UserDelCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
void g_S_UserDelCGIOut(const char *path, httpd_fd *conn);
int g_F_n_GroupListCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void g_S_GroupListCGIOut(const char *path, httpd_fd *conn);
}
