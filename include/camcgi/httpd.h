/* The contract between the host web server and the request-handling library. */
#ifndef CAMCGI_HTTPD_H
#define CAMCGI_HTTPD_H

#include "camcgi/export.h"

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One record per request, owned and filled by the host. */
typedef struct httpd_fd {
    int fd;                     /* client socket; -1 once a worker closed it */
    FILE *stream;               /* buffered stream on the same socket, or NULL */
    int taken_over;             /* 1 when a worker or another program owns the socket */
    int force_remote;           /* non-zero: a peer of 127.0.0.1 counts as remote */
    char url[64];               /* request target with its query, as received */
    char peer_ip[512];          /* client address as text */
    char method[64];            /* "GET", "POST", ... */
    uint8_t range_requested;    /* non-zero when the request carried a byte range */
    uint8_t host_reserved1[127];/* the host's own; the library never touches it */
    char content_type[64];      /* request Content-Type */
    char extra_header[128];     /* further reply head lines, written by input functions */
    char user_agent[256];       /* request User-Agent */
    char reply_content_type[32];/* further head line placed after Content-Type */
    char user_name[64];         /* caller's user name (login-query CGIs) */
    char password[64];          /* caller's password, beside user_name */
    char uid[32];               /* uid cookie of the request */
    char cgi_file_name[128];    /* file name of a multipart upload */
    char referer[512];          /* request Referer */
    char *cgi_file_start;       /* uploaded file bytes inside upload_buffer */
    void *upload_buffer;        /* heap buffer of an uploaded body */
    int cgi_file_size;          /* uploaded file length in bytes */
    int host_reserved2;         /* the host's own; the library never touches it */
    uint32_t range_start;       /* first byte position of the range */
    uint32_t range_end;         /* last byte position, inclusive; 0 = to the end */
} httpd_fd;

/* The record is shared byte for byte with the camera's host, a 32-bit ARM program. */
#if defined(__arm__) && !defined(__aarch64__)
#ifdef __cplusplus
#define CAMCGI_AT(field, offset) static_assert(__builtin_offsetof(httpd_fd, field) == offset, #field);
#else
#define CAMCGI_AT(field, offset) _Static_assert(__builtin_offsetof(httpd_fd, field) == offset, #field);
#endif
CAMCGI_AT(fd, 0) CAMCGI_AT(stream, 4) CAMCGI_AT(taken_over, 8) CAMCGI_AT(force_remote, 12) CAMCGI_AT(url, 16)
CAMCGI_AT(peer_ip, 80) CAMCGI_AT(method, 592) CAMCGI_AT(range_requested, 656) CAMCGI_AT(content_type, 784)
CAMCGI_AT(extra_header, 848) CAMCGI_AT(user_agent, 976) CAMCGI_AT(reply_content_type, 1232)
CAMCGI_AT(user_name, 1264) CAMCGI_AT(password, 1328) CAMCGI_AT(uid, 1392) CAMCGI_AT(cgi_file_name, 1424)
CAMCGI_AT(referer, 1552) CAMCGI_AT(cgi_file_start, 2064) CAMCGI_AT(upload_buffer, 2068)
CAMCGI_AT(cgi_file_size, 2072) CAMCGI_AT(range_start, 2080) CAMCGI_AT(range_end, 2084)
#undef CAMCGI_AT
#endif

/* Results of authentication, input, validator and upload functions. */
typedef enum CgiResultCode {
    CGI_DONE = 1000,
    CGI_VALID = 1001,
    CGI_FAIL = 1002,
    CGI_INVALID = 1003,
    CGI_BAD_COMMAND = 1004,
    CGI_UPLOAD_FORMAT = 1005,
    CGI_UPLOAD_SIZE = 1006,
    CGI_NO_MEMORY = 1008,
    CGI_TIMEOUT = 1009,
    CGI_WRITE_FAILED = 1010,
    CGI_CRC_MISMATCH = 1011,
    CGI_ERROR_PAGE_SENT = 1014,
    CGI_SOCKET_ERROR = 1015,
    CGI_NOT_FOUND = 1016,
    CGI_NO_DATA = 1017
} CgiResultCode;

/* Levels a dispatch row or a login session demands; 0 in a row means no check. */
typedef enum AccessLevel {
    ACCESS_PTZ = 0x1000,
    ACCESS_ANYONE = 0x10000,
    ACCESS_VIEWER = 0x100000,
    ACCESS_ADMIN = 0x1000000,
    ACCESS_SUPER = 0x10000000,
    ACCESS_NEVER = 0x11111111
} AccessLevel;

struct MimeHandlerRow;

typedef int (*cgi_auth_fn)(const char *url, httpd_fd *conn, const char *authorization,
                           int url_len, struct MimeHandlerRow *row, int flag);
typedef int (*cgi_input_fn)(const char *method, const char *url, httpd_fd *conn,
                            const char *authorization, int content_length);
typedef void (*cgi_output_fn)(const char *path, httpd_fd *conn);

/* One row of a dispatch table; a table ends with a row whose pattern is empty. */
typedef struct MimeHandlerRow {
    const char *pattern;
    const char *alt_pattern;
    const char *mime_type;
    const char *extra_header;
    cgi_input_fn input;
    cgi_output_fn output;
    cgi_auth_fn auth;
    uint32_t access_level;
    int www_mode;
} MimeHandlerRow;

/* Shared request buffers, allocated by cgi_lib_init. */
#define GETPARAM_RESULT_SIZE 196608
#define SETPARAM_RESULT_SIZE 4096
#define PARAM_CGI_RESPONSE_SIZE 1024
#define DO_FILE_LAST_ERROR_SIZE 8192
#define POST_BUF_SIZE 10000

CAMCGI_EXPORT extern char *getparam_result;
CAMCGI_EXPORT extern char *setparam_result;
CAMCGI_EXPORT extern char *param_cgi_response;
CAMCGI_EXPORT extern char *do_file_last_error;
CAMCGI_EXPORT extern char *post_buf;

CAMCGI_EXPORT extern pthread_mutex_t cgi_lib_mutex;
CAMCGI_EXPORT extern pthread_mutex_t snapshot_mutex;

CAMCGI_EXPORT extern int vg_nBRASKCGI;
CAMCGI_EXPORT extern int vg_nAUTHBRASKCGI;

/* First flavour's dispatch tables. */
CAMCGI_EXPORT extern MimeHandlerRow mime_web_handlers[];
CAMCGI_EXPORT extern MimeHandlerRow mime_handlers[];
CAMCGI_EXPORT extern const char no_cache[]; /* the extra header of the rows that must not be cached */
CAMCGI_EXPORT extern const char cache[];    /* a caching header; no row uses it */

/* Entry points called by the host. */
CAMCGI_EXPORT int cgi_lib_init(void);
CAMCGI_EXPORT int cgi_lib_uninit(void);
CAMCGI_EXPORT int cgi_mime_handler(httpd_fd *conn, const char *path, const char *url,
                                   const char *authorization, int content_length, const char *method,
                                   int try_alternative);
CAMCGI_EXPORT int handle_httpd_response_code(httpd_fd *conn, int code);
/* 1 when the host may answer 304 instead of sending the file. */
CAMCGI_EXPORT int check_304_return(const char *path, const char *peer, const char *if_modified_since);
/* Builds the page tree /tmp/www from /www; returns the result of entering it. */
CAMCGI_EXPORT int create_www(void);

CAMCGI_EXPORT int cgi_mutex_lock(void);
CAMCGI_EXPORT int cgi_mutex_unlock(void);
CAMCGI_EXPORT int cgi_snapshot_mutex_lock(void);
CAMCGI_EXPORT int cgi_snapshot_mutex_unlock(void);

/* Reply heads and error pages. */
CAMCGI_EXPORT void gen_httpd_hdr(const MimeHandlerRow *row, const httpd_fd *conn, char *extra_lines,
                                 char *content_type);
CAMCGI_EXPORT int my_send_headers(int fd, int status, const char *reason, const char *extra_lines,
                                  const char *content_type, int keep_alive);
CAMCGI_EXPORT int my_send_error(int fd, int status, const char *reason, const char *extra_lines,
                                const char *text);

/* Request parsing and the key table. */
CAMCGI_EXPORT int cgi_in(const char *method, const char *url, httpd_fd *conn, int content_length,
                         const char *cgi_name);
CAMCGI_EXPORT void init_cgi(char *query);
CAMCGI_EXPORT char *get_cgi(const char *name);
CAMCGI_EXPORT void set_cgi(char *name, char *value);
CAMCGI_EXPORT void unescape(char *s);
CAMCGI_EXPORT int match(const char *pattern, const char *text);
CAMCGI_EXPORT int match_one(const char *pattern, int pattern_len, const char *text);

#ifdef __cplusplus
}
#endif

#endif
