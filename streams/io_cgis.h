// The first flavour's digital I/O CGIs (input.cgi, output.cgi, port.cgi): line states answered
// once or pushed as a multipart stream, at most five clients at a time, by one I/O thread that
// wakes on any byte written to /tmp/httpdio and otherwise every 2 s; and output actions, a
// timed sequence of output switchings, one at a time.
#pragma once
#include "camcgi/httpd.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace camcgi {

constexpr int IO_CGI_CHANNEL_NUM = 5;
constexpr int kIoWriteTimeoutMs = 2000;
constexpr int kIoPassPeriodMs = 2000;

// The report modes, by CGI and key.
enum IoCgiMode {
    kIoInputCheck, kIoInputCheckActive, kIoInputMonitor, kIoOutputCheck, kIoOutputCheckActive, kIoOutputMonitor,
    kIoPortCheck, kIoPortCheckActive, kIoPortMonitor, kIoPortCheckDirection, kIoPirCheck, kIoPirCheckActive,
    kIoPirMonitor
};

// One step of an output action: wait delay_ms, then switch the output on or off.
struct OutputStep {
    long delay_ms;
    bool on;
};
struct OutputAction {
    std::string id;
    std::vector<OutputStep> steps;
};
// An action text read as the action thread reads it: its first 63 characters, an id of at most
// 15 and delays of at most 7 digits.
OutputAction parse_output_action(const char *text);
// The mask of a list value: each item a decimal number taken modulo 256, below 32 a bit.
uint32_t io_mask(const char *list);
// The state lines of one pass for a mode and mask, with the line words as read (inputs already
// inverted for the "Zelm" brand).
std::string io_status_lines(int mode, uint32_t mask, uint32_t inputs, uint32_t outputs, int pir);
// The library's unload (and tests): the I/O thread ends, every channel is closed.
void stop_io_cgis();

}  // namespace camcgi

extern "C" {
int port_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
int input_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
int output_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void port_cgi_out(const char *path, httpd_fd *conn);
void input_cgi_out(const char *path, httpd_fd *conn);
void output_cgi_out(const char *path, httpd_fd *conn);
// 1 when the client has a channel, -1 when all five are taken.
int io_cgi_init(FILE *stream, int mode, uint32_t mask);
int add_io_cgi_channel(FILE *stream, int mode, uint32_t mask);
void remove_io_cgi_channel(int slot);
// Starts an output action unless one is running: 0 started, -1 ignored.
int io_cgi_action(const char *action);
void handle_output_action(char *action);
void *io_cgi_loop(void *unused);
void send_io_status(void);
}
