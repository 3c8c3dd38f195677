// The first flavour's reset CGIs: image_default.cgi puts the image settings back to their factory
// values and makes everything that follows them follow; pemurivadefault.cgi does it for one
// function of the video-analytics add-on.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int image_default_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void image_default_cgi_out(const char *path, httpd_fd *conn);
int pemurivadefault_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                           int content_length);
void pemurivadefault_cgi_out(const char *path, httpd_fd *conn);
}
