// The event-data library: the current samples of the camera's detectors and I/O lines, one
// source per type. Under the simulated camera each source samples <root>/.sim/eventdata/<name>
// every 100 ms; tests script a source instead (samples, results, period).
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
// One record per source, exchanged as laid out here (little-endian, a 96-byte stride).
struct EventDetectionData {
    int32_t type;        // set by the caller: 0 motion, 1 audio detection, 2 tampering, 3 inputs, 4 outputs, 5 PIR
    int32_t values[20];  // motion: ten {level, threshold} pairs; audio detection: level, threshold
    int32_t state;       // tampering: > 0 tampered; inputs and outputs: bit i = line i+1; PIR: 1 active
    int32_t sequence;    // -1 before the first call, then the library's
    uint8_t fresh;       // non-zero: the record holds a new sample
    uint8_t padding[3];
};

// Mode 0: every record at once, fresh only for a sample this caller has not seen; the number of
// fresh records. Modes 1 and 2: return with the source's next sample; count (> 0) on a sample,
// else mode 1 -1, mode 2 -13 (no sample) or a result scripted for the source (-12, -16).
int g_F_n_GetEventDetectionData(int mode, int count, EventDetectionData *records);
void g_S_CloseEventDetectionData(int count, EventDetectionData *records);
}

static_assert(sizeof(EventDetectionData) == 96);
static_assert(offsetof(EventDetectionData, type) == 0);
static_assert(offsetof(EventDetectionData, values) == 4);
static_assert(offsetof(EventDetectionData, state) == 84);
static_assert(offsetof(EventDetectionData, sequence) == 88);
static_assert(offsetof(EventDetectionData, fresh) == 92);

namespace camcgi {

enum EventDataType { kEventMotion = 0, kEventAudio, kEventTampering, kEventInputs, kEventOutputs, kEventPir };
constexpr int kEventDataTypes = 6;
constexpr int kEventSamplePeriodMs = 100;

struct EventSample {
    int32_t values[20] = {};
    int32_t state = 0;
};

// The file a simulated source samples: "motion", "audio", "tampering", "inputs", "outputs", "pir".
const char *event_source_name(int type);
// A sample from a file's text ("level threshold" lines for motion and audio, a decimal state word
// for the others); false for an empty or unreadable text (no sample).
bool parse_event_sample(int type, const char *text, EventSample &out);

// Scripting (tests): the source gives this sample from now on, a new one each period, and wakes
// its waiting readers at once.
void event_source_post(int type, const EventSample &sample);
// No sample from now on.
void event_source_clear(int type);
// Readers of modes 1 and 2 get result (0: samples again) after each period.
void event_source_result(int type, int result);
void event_source_period(int type, int ms);
// Every source back to its file and the 100 ms period.
void event_sources_reset();

}  // namespace camcgi
