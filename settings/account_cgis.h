// The account CGIs: usrgrp.cgi (pwdgrp.cgi and the inner rows), the first-time password
// initialusrgrp.cgi, the password hash encrypt.cgi and the login queries querylogin.cgi,
// queryptzlogin.cgi and querylogind.cgi.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int pwdgrp_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                  int content_length);
void pwdgrp_cgi_out(const char *path, httpd_fd *conn);
int initialpwdgrp_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void initialpwdgrp_cgi_out(const char *path, httpd_fd *conn);
int encrypt_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                   int content_length);
void encrypt_cgi_out(const char *path, httpd_fd *conn);
int querylogin_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
int queryptzlogin_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void querylogin_cgi_out(const char *path, httpd_fd *conn);
}

namespace camcgi {
// The byte from which encrypt.cgi forms its first salt; every consumer of the hash uses it.
constexpr unsigned char kEncryptSaltByte = 0x5a;

// pwdgrp_cgi_out for a caller who may change accounts or not: one who may not has an add,
// update or remove answered as a refused one (nothing stored, no notices).
void pwdgrp_answer(httpd_fd *conn, bool may_change);
}  // namespace camcgi
