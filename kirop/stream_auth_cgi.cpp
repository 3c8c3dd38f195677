#include "kirop/stream_auth_cgi.h"

#include "kirop/cgi_pattern.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"

#include <string>

using namespace camcgi;

extern "C" int g_F_n_StreamAuthCGIIn(const char *method, const char *url, httpd_fd *conn,
                                     const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "stream_auth.cgi");
}

extern "C" void g_S_StreamAuthCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("stream_auth.cgi"))
        return;
    kirop_begin_set();
    // Every test reads the values as stored before this request.
    std::string live = nvram_safe_get("System.MStreamMode");
    std::string snapshot = nvram_safe_get("System.Snapshot");
    bool live_anonymous = same_nocase(live.c_str(), "anonymous");
    const char *livevideo = get_cgi("livevideo");
    bool snapshot_choice;
    if (same_nocase(livevideo, "on")) {
        if (live_anonymous)
            g_S_AddStrParam("System.MStreamMode", "password");
        snapshot_choice = true;
    } else if (same_nocase(livevideo, "off")) {
        if (!live_anonymous)
            g_S_AddStrParam("System.MStreamMode", "anonymous");
        snapshot_choice = false;
    } else {
        snapshot_choice = !live_anonymous;
    }
    const char *snapshoturl = get_cgi("snapshoturl");
    if (!snapshot_choice) {
        if (!same_nocase(snapshot.c_str(), "anonymous"))
            g_S_AddStrParam("System.Snapshot", "anonymous");
    } else if (same_nocase(snapshoturl, "on") && !same_nocase(snapshot.c_str(), "password")) {
        g_S_AddStrParam("System.Snapshot", "password");
    } else if (same_nocase(snapshoturl, "off") && !same_nocase(snapshot.c_str(), "anonymous")) {
        g_S_AddStrParam("System.Snapshot", "anonymous");
    }
    kirop_apply_set();
    KiropReply r;
    r.line("livevideo", stored_is("System.MStreamMode", "password") ? "on" : "off");
    r.line("snapshoturl", stored_is("System.Snapshot", "password") ? "on" : "off");
    r.send(conn);
    kirop_end();
}
