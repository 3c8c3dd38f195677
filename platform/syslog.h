// The system log. Lines of error level and worse are kept in a ring tests can read;
// on the real backend every line also goes to syslog(3). A line repeated within a second is
// counted and written as "last message repeated N times" before the next different line.
#pragma once
#include <string>
#include <syslog.h>
#include <vector>

extern "C" void sys_log(int priority, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
std::vector<std::string> syslog_ring();
void syslog_ring_clear();
// Writes the count of repeats not yet written, and lets the next line be written whatever it is.
void syslog_flush_repeats();
void set_syslog_forwarding(bool to_syslog);
