#include "streams/event_data.h"

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/path_root.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>

namespace camcgi {

namespace {

struct Source {
    std::mutex mutex;
    std::condition_variable posted;
    bool scripted = false;
    bool scripted_have = false;
    EventSample scripted_sample;
    int result = 0;
    int period_ms = kEventSamplePeriodMs;
    // The sample of the last period.
    bool have = false;
    EventSample current;
    int32_t sequence = 0;  // records start at -1, so a first call never counts as seen
    int64_t next_due_ms = 0;
};

Source g_sources[kEventDataTypes];

bool valid_type(int type)
{
    return type >= 0 && type < kEventDataTypes;
}

bool read_file_sample(int type, EventSample &out)
{
    // Only the simulated camera keeps its detectors in files.
    if (command_backend() != CommandBackend::simulated)
        return false;
    std::ifstream in(root_path(std::string("/.sim/eventdata/") + event_source_name(type)));
    if (!in)
        return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_event_sample(type, text.c_str(), out);
}

// A new sample: the script's, or the file's as it reads now.
void take_sample_locked(Source &s, int type, int64_t now)
{
    if (s.scripted) {
        s.have = s.scripted_have;
        s.current = s.scripted_sample;
    } else {
        EventSample sample;
        s.have = read_file_sample(type, sample);
        s.current = s.have ? sample : EventSample{};
    }
    s.sequence = s.sequence == INT32_MAX ? 0 : s.sequence + 1;
    s.next_due_ms = now + (s.period_ms > 0 ? s.period_ms : kEventSamplePeriodMs);
}

void sample_if_due_locked(Source &s, int type)
{
    int64_t now = monotonic_ms();
    if (now >= s.next_due_ms)
        take_sample_locked(s, type, now);
}

// Until the source has a sample this record has not been given, or its next period begins.
void wait_next_locked(Source &s, int type, std::unique_lock<std::mutex> &lock, int32_t seen)
{
    for (;;) {
        int64_t now = monotonic_ms();
        if (now >= s.next_due_ms) {
            take_sample_locked(s, type, now);
            return;
        }
        if (s.sequence != seen)
            return;
        wait_ms(s.posted, lock, s.next_due_ms - now);
    }
}

// The record from the source's sample; 0, or the no-sample or scripted result.
int fill_locked(Source &s, EventDetectionData &r, int mode)
{
    r.sequence = s.sequence;
    r.fresh = 0;
    if (s.result != 0)
        return s.result;
    if (!s.have)
        return mode == 1 ? -1 : -13;
    std::memcpy(r.values, s.current.values, sizeof r.values);
    r.state = s.current.state;
    r.fresh = 1;
    return 0;
}

int no_sample(int mode)
{
    return mode == 1 ? -1 : -13;
}

}  // namespace

const char *event_source_name(int type)
{
    static const char *const names[kEventDataTypes] = {"motion", "audio", "tampering", "inputs", "outputs", "pir"};
    return valid_type(type) ? names[type] : "";
}

bool parse_event_sample(int type, const char *text, EventSample &out)
{
    if (!valid_type(type) || !text)
        return false;
    out = EventSample{};
    if (type == kEventMotion || type == kEventAudio) {
        std::istringstream lines(text);
        int windows = type == kEventMotion ? 10 : 1;
        int got = 0;
        for (std::string line; got < windows && std::getline(lines, line);) {
            std::istringstream words(line);
            long level = 0, threshold = 0;
            if (!(words >> level >> threshold))
                break;
            out.values[2 * got] = static_cast<int32_t>(level);
            out.values[2 * got + 1] = static_cast<int32_t>(threshold);
            ++got;
        }
        return got > 0;
    }
    char *end = nullptr;
    long word = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    out.state = static_cast<int32_t>(word);
    return true;
}

void event_source_post(int type, const EventSample &sample)
{
    if (!valid_type(type))
        return;
    Source &s = g_sources[type];
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.scripted = true;
        s.scripted_have = true;
        s.scripted_sample = sample;
        s.next_due_ms = 0;  // the next read takes it at once
    }
    s.posted.notify_all();
}

void event_source_clear(int type)
{
    if (!valid_type(type))
        return;
    Source &s = g_sources[type];
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.scripted = true;
        s.scripted_have = false;
        s.next_due_ms = 0;
    }
    s.posted.notify_all();
}

void event_source_result(int type, int result)
{
    if (!valid_type(type))
        return;
    std::lock_guard<std::mutex> lock(g_sources[type].mutex);
    g_sources[type].result = result;
}

void event_source_period(int type, int ms)
{
    if (!valid_type(type))
        return;
    std::lock_guard<std::mutex> lock(g_sources[type].mutex);
    g_sources[type].period_ms = ms > 0 ? ms : kEventSamplePeriodMs;
}

void event_sources_reset()
{
    for (Source &s : g_sources) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.scripted = s.scripted_have = s.have = false;
            s.scripted_sample = s.current = EventSample{};
            s.result = 0;
            s.period_ms = kEventSamplePeriodMs;
            s.next_due_ms = 0;
        }
        s.posted.notify_all();
    }
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_GetEventDetectionData(int mode, int count, EventDetectionData *records)
{
    if (!records || count < 1 || mode < 0 || mode > 2)
        return -1;
    if (mode == 0) {
        int fresh = 0;
        for (int i = 0; i < count; ++i) {
            EventDetectionData &r = records[i];
            r.fresh = 0;
            if (!valid_type(r.type))
                continue;
            Source &s = g_sources[r.type];
            std::lock_guard<std::mutex> lock(s.mutex);
            sample_if_due_locked(s, r.type);
            if (s.sequence == r.sequence)
                continue;  // seen already
            if (fill_locked(s, r, 0) == 0)
                ++fresh;
        }
        return fresh;
    }
    // The first record's source paces the call; the others give what they hold at that moment.
    int result = count;
    for (int i = 0; i < count; ++i) {
        EventDetectionData &r = records[i];
        r.fresh = 0;
        if (!valid_type(r.type)) {
            if (result == count)
                result = no_sample(mode);
            continue;
        }
        Source &s = g_sources[r.type];
        std::unique_lock<std::mutex> lock(s.mutex);
        if (i == 0)
            wait_next_locked(s, r.type, lock, r.sequence);
        else
            sample_if_due_locked(s, r.type);
        int filled = fill_locked(s, r, mode);
        if (filled != 0 && result == count)
            result = filled;
    }
    return result;
}

extern "C" void g_S_CloseEventDetectionData(int count, EventDetectionData *records)
{
    if (!records)
        return;
    for (int i = 0; i < count; ++i) {
        records[i].sequence = -1;
        records[i].fresh = 0;
    }
}
