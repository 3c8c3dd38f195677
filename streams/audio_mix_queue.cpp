#include "streams/audio_mix_queue.h"

#include "platform/clock.h"
#include "platform/syslog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int64_t kStaleMs = 5000;

struct timeval now()
{
    int64_t ms = monotonic_ms();
    return {static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
}

int64_t ms_of(const struct timeval &t)
{
    return int64_t(t.tv_sec) * 1000 + t.tv_usec / 1000;
}

void free_entry(AudioMixQueue *q, AudioMixEntry &e)
{
    e.read_index = e.write_index = e.fd = e.count = 0;
    e.last_push = {};
    --q->users;
}
}  // namespace

extern "C" {

int initQueue(AudioMixQueue *q, int frame_size)
{
    memset(q, 0, sizeof *q);
    q->frame_size = frame_size;
    for (AudioMixEntry &e : q->entries) {
        auto *block = static_cast<unsigned char *>(calloc(kMixFrames, static_cast<size_t>(frame_size)));
        if (!block) {
            sys_log(LOG_ERR, "malloc buf error\n");
            cleanQueue(q);
            return -1;
        }
        for (int i = 0; i < kMixFrames; ++i)
            e.frames[i] = block + i * frame_size;
    }
    return 0;
}

void cleanQueue(AudioMixQueue *q)
{
    for (AudioMixEntry &e : q->entries) {
        e.read_index = e.write_index = e.count = 0;
        free(e.frames[0]);
        for (unsigned char *&f : e.frames)
            f = nullptr;
    }
}

int push(AudioMixQueue *q, const unsigned char *frame, int fd)
{
    AudioMixEntry *entry = nullptr;
    for (AudioMixEntry &e : q->entries)
        if (e.fd == fd && e.fd != 0) {
            entry = &e;
            break;
        }
    if (!entry) {
        for (AudioMixEntry &e : q->entries)
            if (e.fd == 0) {
                entry = &e;
                entry->fd = fd;
                ++q->users;
                sys_log(LOG_DEBUG, "New user fd: %d\n", fd);
                break;
            }
    }
    if (!entry)
        return -2;
    memcpy(entry->frames[entry->write_index], frame, static_cast<size_t>(q->frame_size));
    entry->lengths[entry->write_index] = q->frame_size;
    if (entry->count == kMixFrames)
        entry->read_index = (entry->read_index + 1) % kMixFrames;  // the oldest frame is overwritten
    else
        ++entry->count;
    entry->write_index = (entry->write_index + 1) % kMixFrames;
    entry->last_push = now();
    return entry->count;
}

unsigned char *pop(AudioMixQueue *q)
{
    AudioMixEntry *first = nullptr;
    for (AudioMixEntry &e : q->entries)
        if (e.fd != 0 && e.count == kMixFrames) {
            first = &e;
            break;
        }
    if (!first)
        return nullptr;
    auto *result = reinterpret_cast<int16_t *>(first->frames[first->read_index]);
    if (!result)
        return nullptr;
    std::vector<const int16_t *> others;
    for (AudioMixEntry &e : q->entries) {
        if (e.fd == 0 || e.count == 0)
            continue;
        auto *frame = reinterpret_cast<const int16_t *>(e.frames[e.read_index]);
        --e.count;
        e.read_index = (e.read_index + 1) % kMixFrames;
        if (frame != result)
            others.push_back(frame);
    }
    if (!others.empty() && q->frame_size >= 2) {
        int sources = static_cast<int>(others.size()) + 1;
        for (int i = 0; i < q->frame_size / 2; ++i) {
            int sum = result[i];
            for (const int16_t *o : others)
                sum += o[i];
            result[i] = static_cast<int16_t>(sum / sources);
        }
    }
    return reinterpret_cast<unsigned char *>(result);
}

void checkTimeout(AudioMixQueue *q)
{
    int64_t t = monotonic_ms();
    for (AudioMixEntry &e : q->entries)
        if (e.fd != 0 && t - ms_of(e.last_push) >= kStaleMs) {
            printf("Clean user IP: %d\n", e.fd);
            free_entry(q, e);
        }
}

void cleanEntryByFd(AudioMixQueue *q, int fd)
{
    for (AudioMixEntry &e : q->entries)
        if (e.fd == fd && e.fd != 0)
            free_entry(q, e);
}

}  // extern "C"
