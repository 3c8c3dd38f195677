// The event-setup API's single-record changes: one update from a ":"-separated record or one
// delete by number, for event servers, event media, event rules and continuous recordings.
#pragma once
#include <optional>
#include <string>
#include <string_view>

extern "C" {
// operation 1 updates from text, 0 deletes the record whose number text gives; 1 stored, 0 refused.
// key is the caller's session key, which deciphers the user, password, sender and receivers.
int g_F_n_OpeEventServer(int operation, const char *text, const char *key);
int g_F_n_OpeEventMedia(int operation, const char *text);
int g_F_n_OpeEvent(int operation, const char *text);
int g_F_n_OpeRecordingMedia(int operation, const char *text);
}

namespace camcgi {

// The store's seven-character weekday text of a hexadecimal mask field (bit d for day d).
std::string setup_weekdays(std::string_view hex);

// A twelve-character window "HHMMSSHHMMSS" of digits: hours 00 to 24 (24 only as "240000"),
// minutes and seconds 00 to 59. A window of another length is no window (it is ignored); one of
// twelve characters in another form is refused.
bool setup_span_ok(std::string_view span);
// A rule's twelve-digit window "HHMMSSHHMMSS" as the store's start and duration ("%d:%d").
struct SetupWindow {
    std::string start, duration;
};
std::optional<SetupWindow> setup_rule_window(std::string_view span);

// A recording's twelve-digit window as the store's start and stop, digits as sent ("08:30").
struct SetupStartStop {
    std::string start, stop;
};
std::optional<SetupStartStop> setup_recording_window(std::string_view span);

// One character of a rule's media field as the slot's RecorderNo: "f" 0, else its hex value + 1.
int setup_recorder_no(char c);

// A UNC path ("\\nas\video\cam\day") as the share's host, path and folder.
struct UncParts {
    std::string host, path, folder;
};
UncParts split_unc(std::string_view unc);

// A field stored as sent: no ";" or "," (they separate listed fields and records) and no control byte.
bool setup_text_ok(std::string_view field);

}  // namespace camcgi
