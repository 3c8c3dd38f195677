// The reply forms of the cgi/admin/ JSON CGIs (server, media, event_rule, recording): the result
// object, the list, their values and messages, and the one timed write that sends them.
#pragma once
#include "camcgi/httpd.h"

#include <string>
#include <string_view>
#include <vector>

extern "C" {
// dst (at least strlen(src) + 1 bytes) gets src without blank, tab, LF, VT, FF or CR.
void g_S_DeleteSpace(const char *src, char *dst);
}

namespace camcgi {

// The character sets of the JSON APIs' field checks: the extra characters g_F_n_IsValidStr takes
// and the text the refusal lists.
struct JsonCharSet {
    const char *checked;
    const char *listed;
};
inline constexpr JsonCharSet kJsonNameSet{"~!@#$^()_-+={}[]", "~!@#$^()_-+={}[]."};
inline constexpr JsonCharSet kJsonAddressSet{"-_.", "-_."};
inline constexpr JsonCharSet kJsonFolderSet{"-_\\./", "-_\\./"};
inline constexpr JsonCharSet kJsonPrintableSet{"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
                                               "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"};

// Messages several of the CGIs give.
inline constexpr char kMsgCommandNotFound[] = "Command not found.";
inline constexpr char kMsgErrorAct[] = "Error act.";
inline constexpr char kMsgNameCharset[] =
    "The Name must be English or Number or following characters : ~!@#$^()_-+={}[]..";
inline constexpr char kMsgPortRange[] = "Port number must between 1~65535.";
inline constexpr char kMsgErrorEnable[] = "Error enable.";
inline constexpr char kMsgErrorPriority[] = "Error priority.";
inline constexpr char kMsgErrorWeek[] = "Error week.";
inline constexpr char kMsgEnableMissing[] = "Enable missing.";
inline constexpr char kMsgPriorityMissing[] = "Priority missing.";
inline constexpr char kMsgWeekMissing[] = "Week missing.";
inline constexpr char kMsgStartMissing[] = "Start_time missing.";
inline constexpr char kMsgEndMissing[] = "End_time missing.";
inline constexpr char kMsgEndBeforeStart[] = "The end_time must more than start_time.";

// "Act:<act> error."
std::string act_error_message(std::string_view act);
// "Profile_id must between 1~<max>", max as StreamProfile.MaxGroups holds it.
std::string profile_range_message(std::string_view max_groups);
// "The <label> must be English or Number or following characters : <listed>."
std::string charset_message(std::string_view label, const JsonCharSet &set);
// "The length of the <label> must be between(include) <min> and <max>."
std::string length_message(std::string_view label, int min, int max);
// "<label> missing."
std::string missing_message(std::string_view label);
// True when text passes the set's character check.
bool json_charset_ok(const char *text, const JsonCharSet &set);

// A JSON string of text, quoted and escaped; bytes that are not UTF-8 become U+FFFD.
std::string json_string(std::string_view text);
// A stored number as the decimal integer its text reads as: an optional sign and digits after
// leading blanks, held to the int range; anything else 0.
long json_stored_number(std::string_view text);

// The result object: success, or code -1 with message. lf_first_line ends line 1 with LF alone.
std::string json_success(bool lf_first_line = false);
std::string json_failure(std::string_view message);
// "[" CR LF, entries joined by "," CR LF, CR LF, "]" CR LF.
std::string json_list(const std::vector<std::string> &entries);

// The reply into getparam_result (cleared first, so no earlier text is sent), then one timed
// write of 4,000 ms without its NUL; a short write is not retried.
void json_send(httpd_fd *conn, std::string_view reply);

}  // namespace camcgi
