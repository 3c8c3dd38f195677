// Outgoing TCP connections for the camera's own downloads.
#pragma once

extern "C" {
// A connected, blocking TCP socket to host (a name or an address) and port, tried within
// 5 seconds for each address the name has; a value below 1 when none answers.
int get_connection(const char *host, int port);
}
