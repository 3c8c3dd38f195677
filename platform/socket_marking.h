// Marks a client socket's traffic class: DSCP in the IP header, CoS as the socket priority.
#pragma once

extern "C" {
int g_F_nSetQoSDSCP(int fd, int dscp);  // 0, or -1 when the socket refused it
int g_F_nSetCoS(int fd, int priority);
}
