// The platform library's semaphore: one SysV semaphore shared with another of the camera's
// programs (the audio encoder), made with the value 1 when it does not exist yet.
#pragma once

extern "C" {
// The semaphore's id, or -1 with errno set.
int sema_init(int key);
// Take and give back; 0 on success, -1 on failure.
int sema_p(int id);
int sema_v(int id);
// Removes the semaphore; 0 on success, -1 on failure.
int sema_uninit(int id);
}
