#include "streams/trigger_cgis.h"

#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/text_match.h"
#include "platform/timed_io.h"
#include "settings/pipe_commands.h"
#include "streams/request_text.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {
constexpr int kTriggerWriteMs = 500;

bool yes(const char *key)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), "yes") == 0;
}

void no_content(httpd_fd *conn)
{
    my_send_error(conn->fd, 204, "No Content", nullptr, "No Content");
}

// A placeholder: refused (1003) or parsed under its name (1000), 204 either way.
int placeholder(const char *method, const char *url, httpd_fd *conn, int content_length, bool refused,
                const char *alternative, const char *name)
{
    if (refused) {
        no_content(conn);
        return CGI_INVALID;
    }
    cgi_in(method, url, conn, content_length, url && std::strstr(url, alternative) ? alternative : name);
    no_content(conn);
    init_cgi(nullptr);
    return CGI_DONE;
}
}  // namespace

TriggerDecision decide_trigger(const char *event, const char *prefix, int max)
{
    if (!event)
        return {"Fail\r\n", {}};
    bool known = false;
    for (int i = 0; i < max && !known; ++i)
        known = strcasecmp(event, ("E" + std::to_string(i)).c_str()) == 0;
    if (!known)
        return {"Wrong Event Index\r\n", {}};
    if (prefix && regmatch(prefix, "^[-_0-9a-zA-Z]{1,48}$", nullptr, 0) != 1)
        return {"Fail\r\n", {}};
    std::string line = std::string("TriggerImmediately|") + event;
    if (prefix)
        line += std::string("|") + prefix;
    return {"OK\r\n", line + "\n"};
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int trigger_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    cgi_in(method, url, conn, content_length, "trigger.cgi");
    return CGI_DONE;
}

extern "C" void trigger_cgi_out(const char *, httpd_fd *conn)
{
    TriggerDecision d = decide_trigger(get_cgi("Event"), get_cgi("Prefix"),
                                       to_int(nvram_safe_get("Properties.DynamicParam.MaxEvent")));
    const char *answer = d.answer;
    // A line no reader took is a lost trigger: not reported as done.
    if (!d.line.empty() && send_pipe_msg(kEventPipe, d.line.c_str()) < 0)
        answer = "Fail\r\n";
    write_with_timeout(conn->fd, answer, static_cast<int>(std::strlen(answer)), kTriggerWriteMs);
    init_cgi(nullptr);
}

extern "C" int virtualinput_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                   int content_length)
{
    cgi_in(method, url, conn, content_length, "virtualinput.cgi");
    return CGI_DONE;
}

extern "C" void virtualinput_cgi_out(const char *, httpd_fd *)
{
    init_cgi(nullptr);
}

extern "C" int vmddata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    bool six_s = strncasecmp(nvram_safe_get("Properties.Firmware.SoftwareVersion").c_str(), "6.S", 3) == 0;
    return placeholder(method, url, conn, content_length, !six_s, "vmddata.cgi", "vmd.cgi");
}

extern "C" int facedetectiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                        int content_length)
{
    return placeholder(method, url, conn, content_length, !yes("Properties.FaceDetection.Detection"),
                       "facedetectiondata.cgi", "facedetection.cgi");
}

extern "C" int crosslinedetectiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                             int content_length)
{
    return placeholder(method, url, conn, content_length, false, "crosslinedetectiondata.cgi",
                       "crosslinedetection.cgi");
}

extern "C" int objdetectiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                       int content_length)
{
    return placeholder(method, url, conn, content_length, false, "objdetectiondata.cgi", "objdetection.cgi");
}
