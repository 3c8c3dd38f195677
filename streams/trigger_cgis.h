// Small first-flavour CGIs beside the event pushes: trigger.cgi fires a configured event at once
// through the event daemon's pipe, virtualinput.cgi is accepted with an empty body, and four
// detector URLs with no stream behind them answer 204.
#pragma once
#include "camcgi/httpd.h"

#include <string>

namespace camcgi {
// The trigger's answer for an Event and a Prefix (null when absent) with MaxEvent max, and the
// line for /tmp/event when one is to be sent (empty otherwise).
struct TriggerDecision {
    const char *answer;
    std::string line;
};
TriggerDecision decide_trigger(const char *event, const char *prefix, int max);
}  // namespace camcgi

extern "C" {
int trigger_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void trigger_cgi_out(const char *path, httpd_fd *conn);
int virtualinput_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                        int content_length);
void virtualinput_cgi_out(const char *path, httpd_fd *conn);
int vmddata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
int facedetectiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                             int content_length);
int crosslinedetectiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                                  int content_length);
int objdetectiondata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                            int content_length);
}
