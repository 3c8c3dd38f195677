// The shape every Kirop request and reply pair shares. An input function parses with
// kirop_parse; an output function runs, in this order:
//   if (!kirop_output_start("name.cgi")) return;   // 1: no reply buffer
//   ... read fields with get_cgi, check them ...     // 2-3
//   kirop_begin_set(); g_S_AddStrParam(...); kirop_apply_set();  // 4: queued settings
//   KiropReply reply; reply.line("key", stored value); ...       // 5: the stored state
//   reply.send(conn);                                            // 6: "\n\r\n", one timed write
//   kirop_end();                                                 // 7-8: change handlers, key table
#pragma once
#include "camcgi/httpd.h"

#include <optional>
#include <string>
#include <string_view>

namespace camcgi {

constexpr int kKiropReplyTimeoutMs = 4000;

// The input step: the query (GET) or body (POST) of cgi_name ("camera_info.cgi") into the key
// table; 1000 whatever the parse gave, so a request without fields is answered too.
int kirop_parse(const char *method, const char *url, httpd_fd *conn, int content_length, const char *cgi_name);

// Step 1: false, with "<cgi_name> : getparam_result fail" logged and the key table cleared,
// when there is no reply buffer. Change tags left by an earlier request are dropped here, so
// this request's change handlers run for its own changes only.
bool kirop_output_start(const char *cgi_name);

// Step 4: the set of this request starts from an empty queue, no tag and no error line.
void kirop_begin_set();
// The queue applied against the schema (group: its indexed instances too), then the pages of
// the changed keys re-rendered.
void kirop_apply_set(const char *dynamic_group = nullptr);

// Steps 5 and 6: the reply text, built in getparam_result.
class KiropReply {
public:
    KiropReply();  // clears getparam_result
    // "<key>=<value>\r\n", whole or not at all: a reply that would not fit loses its last lines.
    bool line(std::string_view key, std::string_view value);
    bool text(std::string_view raw);
    std::string_view body() const;
    // Appends "\n\r\n" and writes the text with one timed write of 4,000 ms; a short or failed
    // write is not retried.
    void send(httpd_fd *conn);

private:
    size_t used_ = 0;
};

// Steps 7 and 8: the change handlers of the tags now queued, then the key table cleared.
void kirop_end();

// Passwords on the wire, enciphered with the private key of the request's login session.
enum class PasswordField { absent, invalid, ok };
struct ReceivedPassword {
    PasswordField state = PasswordField::absent;
    std::string text;  // the plain text when ok
};
// absent without a value or without a session, invalid when it does not decipher.
ReceivedPassword kirop_received_password(const httpd_fd *conn, const char *cipher_hex);
// 128 lower-case digits; empty without a session or for a text over 64 bytes.
std::string kirop_sent_password(const httpd_fd *conn, std::string_view plain);

}  // namespace camcgi
