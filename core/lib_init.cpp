// Library start-up: the buffers that serve every request and the library-wide mutexes.
#include "camcgi/httpd.h"
#include "core/file_sender.h"
#include "core/firmware_receive.h"
#include "core/login_sessions.h"
#include "platform/syslog.h"
#include "storage/recording_lists.h"
#include "streams/camera_audio.h"
#include "streams/detector_pushes.h"
#include "streams/event_html_push.h"
#include "streams/hls.h"
#include "streams/io_cgis.h"
#include "streams/notify_html.h"
#include "streams/notify_stream.h"
#include "streams/still_image.h"
#include "streams/still_jpeg.h"
#include "streams/talkback.h"
#include "streams/viewer_counts.h"

#include <cstdlib>

namespace camcgi {

extern "C" {
CAMCGI_EXPORT char *getparam_result = nullptr;
CAMCGI_EXPORT char *setparam_result = nullptr;
CAMCGI_EXPORT char *param_cgi_response = nullptr;
CAMCGI_EXPORT char *do_file_last_error = nullptr;
CAMCGI_EXPORT char *post_buf = nullptr;

// Initialised once for the life of the process: a worker may still hold one across an uninit.
CAMCGI_EXPORT pthread_mutex_t cgi_lib_mutex = PTHREAD_MUTEX_INITIALIZER;
CAMCGI_EXPORT pthread_mutex_t snapshot_mutex = PTHREAD_MUTEX_INITIALIZER;

CAMCGI_EXPORT int vg_nBRASKCGI = -1;
CAMCGI_EXPORT int vg_nAUTHBRASKCGI = -1;
}

namespace {
struct SharedBuffer {
    char **ptr;
    size_t size;
};

const SharedBuffer kBuffers[] = {
    {&getparam_result, GETPARAM_RESULT_SIZE},
    {&setparam_result, SETPARAM_RESULT_SIZE},
    {&param_cgi_response, PARAM_CGI_RESPONSE_SIZE},
    {&do_file_last_error, DO_FILE_LAST_ERROR_SIZE},
    {&post_buf, POST_BUF_SIZE},
};
}

extern "C" CAMCGI_EXPORT int cgi_lib_init(void)
{
    for (const SharedBuffer &b : kBuffers) {
        if (*b.ptr)
            continue;  // a second init keeps what the first made
        *b.ptr = static_cast<char *>(std::calloc(1, b.size));
        if (!*b.ptr) {
            sys_log(LOG_ERR, "not enough memory");
            return -1;
        }
    }
    camcgi::finish_firmware_switch();  // what a crash during an upgrade left
    return 0;
}

extern "C" CAMCGI_EXPORT int cgi_lib_uninit(void)
{
    // File senders record failed sends in do_file_last_error until they end; one still
    // sending to a slow client after the wait finds the list gone, never freed memory.
    wait_file_senders_idle(30000);
    // Recording lists are written by threads of their own, which use the platform until they end.
    camcgi::wait_index_lists_idle(30000);
    // Session timers belong to the host's loop, which may not outlive the library.
    camcgi::delete_all_sessions();
    // Stream clients and producers live on the host's loop and in threads of their own.
    camcgi::stop_still_image_streams();
    camcgi::stop_still_jpeg_streams();
    camcgi::stop_detector_pushes();
    camcgi::stop_event_html_pushes();
    camcgi::stop_io_cgis();
    camcgi::stop_notify_streams();
    camcgi::stop_notify_html_streams();
    camcgi::stop_hls();
    camcgi::talkback_shutdown();
    camcgi::stop_camera_audio();
    // The count reader writes status keys: it ends before the store may close.
    camcgi::message_stop();
    for (const SharedBuffer &b : kBuffers) {
        if (b.ptr == &do_file_last_error) {
            free_failed_sends();
            continue;
        }
        std::free(*b.ptr);
        *b.ptr = nullptr;
    }
    return 0;
}

extern "C" CAMCGI_EXPORT int cgi_mutex_lock(void) { return pthread_mutex_lock(&cgi_lib_mutex); }
              extern "C" CAMCGI_EXPORT int cgi_mutex_unlock(void) { return pthread_mutex_unlock(&cgi_lib_mutex); }
              extern "C" CAMCGI_EXPORT int cgi_snapshot_mutex_lock(void) { return pthread_mutex_lock(&snapshot_mutex); }
              extern "C" CAMCGI_EXPORT int cgi_snapshot_mutex_unlock(void) { return pthread_mutex_unlock(&snapshot_mutex); }
              
              }  // namespace camcgi
              