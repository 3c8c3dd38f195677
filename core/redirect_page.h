// The pieces of the restart and redirect page, worked out from the stored redirect tags.
#pragma once
#include "core/message_tables.h"

#include <cstdio>
#include <string>
#include <string_view>

extern "C" {
// The page function of the restart and redirect page.
int auto_redirect(int eid, FILE *out, int argc, char **argv);
}

namespace camcgi {
struct RedirectDecision {
    std::string action;    // the tag that selects the page's wording, or empty
    std::string time;      // seconds to wait, or empty
    std::string ip;        // "host_ip[0]" or a quoted script string with an address
    std::string response;  // "reconnect", "close" or "reload"
    std::string message;   // empty, "[MSG_REMOVELANCABLE]" or "[MSG_INSERTLANCABLE]"
};

// Reads the settings and the wired link each time it is called.
RedirectDecision decide_redirect(std::string_view tags);

// "var <name> = new Array(22);\n" and one "<name>[i]=\"text\";\n" line per language, each text
// escaped as a script string.
std::string message_array_script(const char *name, const MsgTable &table);
}  // namespace camcgi
