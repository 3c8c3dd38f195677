// Digital PTZ of a profile's "ROI" window: the window move, the two workers that move it
// unattended (a tour through stored window presets and a horizontal auto-pan, one worker per
// profile and kind), their starters and stoppers, and the editing of a tour's stop list.
#pragma once
#include "camcgi/export.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
// Bit 1 << (n - 1) set: the tour, respectively auto-pan, worker of profile n is to run. Shared
// with the workers without a lock: read and changed through std::atomic_ref only, one bit at a
// time (fetch_or, fetch_and), so no other profile's bit is lost; mirrored in decimal in
// DPTZ.Tour.Status and DPTZ.AutoPan.Status.
CAMCGI_EXPORT extern int vg_nTour;
CAMCGI_EXPORT extern int vg_nAutoPan;
}

namespace camcgi {
inline constexpr int kDptzProfiles = 4;

// The argument of a worker: allocated by its starter, released by the worker.
struct DptzThreadArg {
    int speed;            // 1 to 10 (auto-pan); 0 or less gives the slowest step
    int profile;          // 1 to 4
    unsigned generation;  // the start it belongs to; a later start of the same kind replaces it
};

// A named window position, DPTZ.PresetEPos<n>.P<k>.Pos = "<name>:<x>x<y>". A value that does not
// split that way leaves its parts empty or 0; a coordinate that is not decimal digits stays 0.
struct DptzPresetPos {
    std::string name;
    int x = 0;
    int y = 0;
    static DptzPresetPos parse(const std::string &value);
};

// A tour's stop list, DGuardTour.G<n>.Tour = stops "<preset number>:<dwell seconds>" joined by
// "|", each kept as stored.
struct DptzTourList {
    std::vector<std::string> stops;
    static DptzTourList read(int profile);  // empty for an empty or unsplittable list
    std::string text() const;
};

// A profile's window (size, top-left corner) and the travel it has inside the sensor's largest
// picture of height max_height: x stays within 0 .. limit - width, y within 0 .. max_height -
// height. Arithmetic in 64 bits; limit is 0 for a window without a height.
struct DptzWindow {
    int width = 0, height = 0, x = 0, y = 0;
    int max_height = 0;
    int64_t limit = 0;  // horizontal limit: max_height * width / height

    DptzWindow(int width, int height, int x, int y, int max_height);
    static DptzWindow of_profile(int profile);  // the stored size and position of the profile
    // A window without a height, or one higher than the picture, has nowhere to go.
    bool usable() const { return height > 0 && max_height >= height; }
    int max_x() const;
    int max_y() const;
};

// Starts the tour (speed 5), respectively the auto-pan, of profile unless its bit is set: fills
// the sensor size, sets the bit and stores the mask, then starts a detached worker. True when a
// worker was started.
bool start_dptz_tour(int profile);
bool start_dptz_autopan(int profile, int speed);
// Clears the profile's bit and stores the mask; the worker ends at its next check.
void stop_dptz_tour(int profile);
void stop_dptz_autopan(int profile);
// Workers started and not yet ended, of both kinds.
int dptz_workers_running();
}  // namespace camcgi

extern "C" {
// Stores "<x>x<y>" in Image.I0.Appearance<profile>.Position (with the modified mark when commit is
// not 0), then tells the watchdog to wait and the streaming daemon to re-read the window.
void g_S_MoveToEPTPos(int profile, int x, int y, int commit);
// The same with a position text stored as given, always with the modified mark.
void g_S_MoveToEPTPosStr(int profile, const char *position);
// Removes from the profile's tour the stop at index (number -1), or every stop of preset number
// (index -1), stops the running tour and stores the list. An index out of range changes nothing.
void g_S_RemovePresetOfTour(int profile, int index, int number);
// Worker bodies; arg is a DptzThreadArg the worker releases.
void *g_S_DPTZDoTour(void *arg);
void *g_S_DPTZDoAutoPan(void *arg);
}
