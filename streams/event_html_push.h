// Detector states for a browser's hidden frame (eventhtmldata.cgi, eventhtmldatad.cgi): a page
// that stays open and receives, chunk by chunk, scripts calling window.parent.update. Each type
// has its own list, and each detector its reader, started with its first client.
#pragma once
#include "streams/detector_pushes.h"

#include <string>

namespace camcgi {

enum EventHtmlKind {
    kHtmlMotion, kHtmlMotionInfo, kHtmlAudio, kHtmlFace, kHtmlCrossLine, kHtmlObject, kHtmlTampering,
    kHtmlPortStatus, kHtmlAnalytics, kEventHtmlKinds
};
constexpr int kEventHtmlRingSize = 4096;
constexpr int kPortStatusCadence = 501;

struct EventHtmlConn : StreamConn {
    int kind = 0;
    int windows[kPushMaxWindows] = {};
    char uid[256] = {};
    uint8_t secure = 0;
    int cadence = 0;  // port status: visits since this client's last update
};

// The readers' producers; the lists of the types no reader serves stay empty.
extern PushProducer html_motion_push, html_audio_push, html_tampering_push, html_port_push;

// The type of a "type" value (any case), or -1.
int event_html_kind(const char *type);
// The 119-byte head, the cookie line when the client has a uid, and the 963-byte page.
std::string event_html_page(const EventHtmlConn *conn);
// "%X\r\n%s\r\n" around text.
std::string event_html_chunk(const std::string &text);
// The motion update of conn (one script per chosen window), framed.
std::string motion_html_update(const EventHtmlConn *conn, const EventDetectionData &record);
// Under the list's mutex: the page once, then one framed update.
void send_motion_htmldata(EventHtmlConn *conn, const EventDetectionData &record);
void send_audio_htmldata(EventHtmlConn *conn, const EventDetectionData &record);
void send_cameratampering_htmldata(EventHtmlConn *conn, const EventDetectionData &record);
void send_portstatus_htmldata(EventHtmlConn *conn, const EventDetectionData *records);
// One port-status visit of conn: true when it is given the update (its own cadence).
bool port_status_visit(EventHtmlConn *conn);
int avail_evenhtmldata_send_buf(EventHtmlConn *conn);
int send_eventhtml_data(EventHtmlConn *conn, const void *bytes, int length);
void eventhtml_drop_conn(EventHtmlConn *conn);
void stop_event_html_pushes();

}  // namespace camcgi

extern "C" {
int eventhtmldata_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
// 0 listed (or listed already), -1 refused.
int add_eventhtmldata_cgi(int fd, FILE *stream, char *groups, const char *type, const char *uid, int secure);
int parse_eventhtmldata_group(char *groups, int *windows);
void initial_eventdetectiondata(EventDetectionData *record, int type);
void *eventhtmldata_motion_loop(void *run);
void *eventhtmldata_audio_loop(void *run);
void *eventhtmldata_cameratampering_loop(void *run);
void *eventhtmldata_portstatus_loop(void *run);
CAMCGI_EXPORT int checkMirrorStatus(void);
CAMCGI_EXPORT int checkFlipStatus(void);
}
