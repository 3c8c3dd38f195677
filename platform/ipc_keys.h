// SysV IPC keys of the encoder's shared state: 1056 on a camera; with --simulate a key derived
// from the path root, so hosts and tests on other roots never meet.
#pragma once

int venc_info_ipc_key();
// Keys the simulated camera may use for its own segments: venc_info_ipc_key() + 1 + n, n < 63.
int sim_ipc_key(int n);
