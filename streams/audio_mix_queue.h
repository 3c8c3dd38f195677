// The talk-back mixing queue: up to three PCM frames per upload, handed out one mixed frame at a
// time once some upload has three buffered.
#pragma once
#include <cstdint>
#include <sys/time.h>

constexpr int kMixEntries = 20;
constexpr int kMixFrames = 3;

struct AudioMixEntry {
    int read_index;
    int write_index;
    int fd;  // the upload's socket number; 0 = free entry
    int count;
    struct timeval last_push;
    unsigned char *frames[kMixFrames];
    int lengths[kMixFrames];
};

struct AudioMixQueue {
    int users;
    int frame_size;
    AudioMixEntry entries[kMixEntries];
};

extern "C" {
int initQueue(AudioMixQueue *queue, int frame_size);
void cleanQueue(AudioMixQueue *queue);
// 0 or more when stored, -2 when no entry is free (the frame is lost).
int push(AudioMixQueue *queue, const unsigned char *frame, int fd);
// One mixed frame, valid until the next push, or null.
unsigned char *pop(AudioMixQueue *queue);
void checkTimeout(AudioMixQueue *queue);
void cleanEntryByFd(AudioMixQueue *queue, int fd);
}
