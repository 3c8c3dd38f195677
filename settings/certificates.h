// HTTPS certificates: sslcertificate.cgi (make a self-signed certificate or a signing request,
// poll, remove), exportcsr.cgi and exportcert.cgi (the request or the certificate as text),
// sslcert.cgi (install the certificate signed for the request), and their "d.cgi" twins.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int sslcertificate_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void sslcertificate_cgi_out(const char *path, httpd_fd *conn);
int exportcsr_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void exportcsr_cgi_out(const char *path, httpd_fd *conn);
int exportcert_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
void exportcert_cgi_out(const char *path, httpd_fd *conn);
int sslcert_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void sslcert_cgi_out(const char *path, httpd_fd *conn);
}
