// The simulated camera's encoder and the parts of the streaming daemon the library talks to:
// JPEG frames of every enabled MJPEG profile into the memory pool while its visitor file exists,
// the encoder state record, the snapshot control socket, the snapshot lines of /tmp/stream and
// the snapshot recorder on /tmp/snapshot_rec. Everything lives under the path root.
#pragma once
#include <string>

bool sim_encoder_start(std::string *error = nullptr);
// Stops the threads, removes the sockets' files and the IPC objects.
void sim_encoder_stop();
