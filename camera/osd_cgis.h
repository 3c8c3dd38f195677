// The on-screen text CGIs of the first flavour: setosd.cgi (text and picture switches, places
// and the text), userdeftext.cgi (a file of user-drawn glyphs) and overlayimage.cgi (the overlay
// picture, a GIF or a BMP by platform).
#pragma once
#include "camcgi/httpd.h"

#include <string>

extern "C" {
int setosd_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void setosd_cgi_out(const char *path, httpd_fd *conn);
int userdeftext_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
void userdeftext_cgi_out(const char *path, httpd_fd *conn);
int overlayimage_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                        int content_length);
void overlayimage_cgi_out(const char *path, httpd_fd *conn);
}

namespace camcgi {
inline constexpr size_t kOsdTextMax = 19;          // characters of a converted on-screen text
inline constexpr long kOverlayPictureMax = 512000;  // bytes of an overlay picture
// The on-screen text a client sent, converted as the encoder takes it: "&#186;" and "&#176;"
// become the bytes 0xBA and 0xB0, letters, digits and "\%=:-./" stay, and on the "Brask" brand
// "!#$&()*+,;<>?@[]^_`{|}~" as well. Empty, with ok false, when any other character or more than
// kOsdTextMax characters came.
std::string convert_osd_text(const char *text, bool brask, bool &ok);
// The name a client's picture is stored under in the picture folder: the last component of its
// file name when that is a plain name (letters, digits, ".", "_", "-", no leading ".") ending in
// extension; else "1" followed by extension.
std::string overlay_picture_name(const char *client_name, const char *extension);
}  // namespace camcgi
