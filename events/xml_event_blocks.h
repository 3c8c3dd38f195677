// Parts of the replies and steps that the cgi/admin/ XML CGIs share: the trigger and schedule
// item elements, the three event server blocks with the handlers behind them, and the apply step.
#pragma once
#include "events/event_params.h"
#include "events/xml_reply.h"
#include "kirop/whole_numbers.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace camcgi {

enum Trigger { kMotion, kSound, kPeriodic, kBoot, kLost, kIn1, kFace, kTamper, kCross, kTriggerTotal };
// The trigger fields of recorder.cgi, adv_snapshot_cont.cgi and videoclip.cgi, and the element
// names of every XML CGI, in the rule handler's order.
extern const char *const kTriggerFields[kTriggerTotal];

// Face and cross-line detection only count where the camera has them.
bool trigger_supported(Trigger t);
// The sent triggers of fields (null: not a field of this CGI), unsupported ones as absent.
void read_triggers(const char *const fields[kTriggerTotal], const char *sent[kTriggerTotal]);
// <triggerBy> with the flags of rule (-1: all 0), a sent value echoed only when refused;
// byNetworkLost only with_lost.
void add_triggers(XmlReply &x, XmlElement parent, int rule, const char *const sent[kTriggerTotal], bool refused,
                  bool with_lost);

// A stored window as items "d,start,end day,end", one per weekday on, in weekday order.
std::vector<std::string> stored_items(const std::string &weekdays, const std::string &start, const char *end,
                                      const char *duration);
// The items of the rule at index rule (none for -1).
std::vector<std::string> rule_items(int rule);
void read_items(const char *sent[kItemCount]);
// <item01> to <item07>: the sent item of a position, else the stored one, else empty; then <itemSize>.
void add_items(XmlReply &x, XmlElement schedule, const char *const sent[kItemCount], const char *sent_size,
               const std::vector<std::string> &stored);

// The file type a sent fileFormat names ("0" avi, "1" mp4; nullopt for another value), else
// current; anything but "avi" or "mp4" becomes "avi".
std::optional<std::string> video_format(const char *sent, std::string current);

// The rule fields the snapshot and video-clip CGIs send alike.
template <class Request>
RuleFields sent_rule_fields(const Request &r, const char *name, int rule, const char *schedule, int recorder)
{
    RuleFields f;
    f.name = name;
    f.rule = rule;
    f.enable = r.enable;
    f.schedule = schedule;
    std::copy(std::begin(r.items), std::end(r.items), f.items);
    // A count beyond int stays beyond the handler's range rather than wrapping into it.
    f.item_count = r.item_size ? static_cast<int>(std::min<long>(whole_number(r.item_size).value_or(0), INT_MAX)) : 0;
    std::copy(std::begin(r.triggers), std::end(r.triggers), f.triggers);
    f.recorder_no = recorder;
    f.to_ftp = r.to_ftp;
    f.to_smtp = r.to_smtp;
    f.to_http = r.to_http;
    return f;
}

// The sent value, else the number.
std::string sent_or(const char *sent, long stored);
bool stored_yes(const char *key);

// The SMTP, FTP F0 and HTTP H0 fields of a request.
struct ServerFields {
    const char *smtp[10];  // enable, server, port, user, password, receiver, sender, interval, ignore time, encryption
    const char *ftp[10];   // enable, server, port, user, password, folder, interval, ignore time, passive, prefix
    const char *http[7];   // enable, url, user, password, interval, ignore time, prefix
};
ServerFields read_server_fields();
bool any_server_field(const ServerFields &s);
// The three handlers in order, the SMTP and FTP switches "0" when absent: -1 refused, 1 when
// writes were queued, else 0. name_smtp also names a server the SMTP handler left alone.
int handle_servers(const ServerFields &s, bool name_smtp);
// <mail>, <ftp> and <http>: stored values, sent ones where the form echoes them; no password.
void add_server_blocks(XmlReply &x, XmlElement parent, const ServerFields &sent, bool refused);

// Commits the deferred writes and applies the queue (static keys when static_keys, then each
// group); false when the schema refused a value, with everything put back and the queue emptied.
bool apply_checked(std::initializer_list<const char *> groups, bool static_keys = true);

}  // namespace camcgi
