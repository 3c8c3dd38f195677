// The simulated camera's encoder and the parts of the streaming daemon the library talks to:
// JPEG frames of every enabled MJPEG profile into the memory pool while its visitor file exists,
// the encoder state record, the snapshot control socket, and answers to the snapshot lines of
// /tmp/stream and the snapshot recorder's lines of /tmp/snapshot_rec, which the simulated
// camera's one pipe reader hands it. Everything lives under the path root.
#pragma once
#include <string>

bool sim_encoder_start(std::string *error = nullptr);
// A line the pipe reader heard on a pipe (system path); other pipes' lines are ignored.
void sim_encoder_pipe_line(const std::string &pipe, const std::string &line);
// Stops the threads, removes the sockets' files and the IPC objects.
void sim_encoder_stop();
