// The overlay's text and clock through the Kirop API (config/timestamp.cgi), and the two
// converters between the API's date pattern (yyyy-MM-dd HH:mm:ss) and the overlay daemon's
// strftime format, token by token.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
// 1 with the strftime format (at most 31 characters) in out, or 0: for a token outside the table,
// an empty one, a token over 63 characters or a result that would not fit whole.
int g_F_n_ConvertDateTimeStrToOSDStr(const char *pattern, char *out, int out_size);
// The user pattern of the stored Image.OwnDateFormat (codes outside the table left out), empty
// when it would be over 31 characters; a buffer of the calling thread that its next call overwrites.
const char *g_F_s_GetDateTimeOSDStr(void);

int g_F_n_TimeStampCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void g_S_TimeStampCGIOut(const char *path, httpd_fd *conn);
}
