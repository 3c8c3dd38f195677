// SysV IPC keys of the camera's shared state: the camera's own values on a camera; with
// --simulate keys derived from the path root, so hosts and tests on other roots never meet.
#pragma once

int venc_info_ipc_key();     // the encoder's state record: 1056
int audio_enc_ipc_key();     // the audio encoder's block of series up to 5: 0x2fff
int audio_sem_ipc_key();     // the semaphore guarding that block: 0x3fff
int hls_queue_ipc_key();     // the HLS recorder's message queue: 0x26ef
// Keys the simulated camera may use for its own segments: venc_info_ipc_key() + 1 + n, n < 63.
int sim_ipc_key(int n);
