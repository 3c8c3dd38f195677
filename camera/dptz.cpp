#include "camera/dptz.h"

#include "platform/validators.h"
#include "core/token_parsing.h"
#include "platform/nvram.h"
#include "platform/reboot.h"
#include "settings/pipe_commands.h"
#include "settings/profile_keys.h"
#include "settings/profile_rules.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

namespace camcgi {

extern "C" {
alignas(std::atomic_ref<int>::required_alignment) CAMCGI_EXPORT int vg_nTour = 0;
alignas(std::atomic_ref<int>::required_alignment) CAMCGI_EXPORT int vg_nAutoPan = 0;
}

namespace {

constexpr size_t kTourTextMax = 127;    // the tour list a worker reads
constexpr size_t kPresetTextMax = 127;  // a preset's value
constexpr size_t kPositionTextMax = 31;
constexpr int kDefaultTourSpeed = 5;
constexpr int64_t kSlowestStepUs = 2000000;  // one step every 2,000,000 / speed microseconds
constexpr int kTourStepParts = 20;           // a tour covers each leg in about 20 steps
constexpr int kAutoPanStep = 10;             // pixels per auto-pan step

enum Kind { kTour = 0, kAutoPan = 1 };

struct KindState {
    int &mask_value;
    const char *status_key;
    std::atomic_ref<int> mask() const { return std::atomic_ref<int>(mask_value); }
};
const KindState g_kinds[] = {{vg_nTour, "DPTZ.Tour.Status"}, {vg_nAutoPan, "DPTZ.AutoPan.Status"}};

// Starters, stoppers and ending workers change a bit and store the mask under this lock, so the
// status key ends with the last mask; workers read the masks without it.
std::mutex g_start_mutex;
std::atomic<unsigned> g_generation[2][kDptzProfiles];
std::atomic<int> g_workers{0};

bool valid_profile(int profile)
{
    return profile >= 1 && profile <= kDptzProfiles;
}

int bit_of(int profile)
{
    return 1 << (profile - 1);
}

void store_mask_locked(Kind kind)
{
    nvram_set(g_kinds[kind].status_key, std::to_string(g_kinds[kind].mask().load()).c_str());
}

void stop_worker(Kind kind, int profile)
{
    if (!valid_profile(profile))
        return;
    std::lock_guard<std::mutex> lock(g_start_mutex);
    g_kinds[kind].mask().fetch_and(~bit_of(profile));
    store_mask_locked(kind);
}

bool start_worker(Kind kind, int profile, int speed)
{
    if (!valid_profile(profile))
        return false;
    g_S_InititalMaxResolution();
    std::lock_guard<std::mutex> lock(g_start_mutex);
    std::atomic_ref<int> mask = g_kinds[kind].mask();
    if (mask.load() & bit_of(profile))
        return false;  // one worker per profile and kind
    unsigned generation = g_generation[kind][profile - 1].fetch_add(1) + 1;
    auto *arg = new DptzThreadArg{speed, profile, generation};
    mask.fetch_or(bit_of(profile));
    store_mask_locked(kind);
    g_workers.fetch_add(1);  // counted before it runs, so nobody sees it missing
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int failed = pthread_create(&thread, &attr, kind == kTour ? g_S_DPTZDoTour : g_S_DPTZDoAutoPan, arg);
    pthread_attr_destroy(&attr);
    if (failed) {
        delete arg;
        g_workers.fetch_sub(1);
        mask.fetch_and(~bit_of(profile));
        store_mask_locked(kind);
        return false;
    }
    return true;
}

using Window = DptzWindow;

int64_t step_period_us(int speed)
{
    return speed > 0 ? kSlowestStepUs / speed : kSlowestStepUs;
}

// A worker's start: it takes over its argument (released once read), counts itself out when it
// ends, and reads its window; one whose window has nowhere to go gives up at once.
class Worker {
public:
    Worker(Kind kind, void *p) : kind_(kind)
    {
        std::unique_ptr<DptzThreadArg> arg(static_cast<DptzThreadArg *>(p));
        if (!arg || !valid_profile(arg->profile))
            return;
        profile_ = arg->profile;
        generation_ = arg->generation;
        period_us_ = step_period_us(arg->speed);
        window_.emplace(DptzWindow::of_profile(profile_));
        if (!window_->usable())
            give_up();
    }
    ~Worker() { g_workers.fetch_sub(1, std::memory_order_release); }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    bool started() const { return window_ && window_->usable(); }
    int profile() const { return profile_; }
    Window &window() { return *window_; }
    int64_t period_us() const { return period_us_; }
    // No later start of this kind and profile has replaced it.
    bool current() const { return g_generation[kind_][profile_ - 1].load(std::memory_order_acquire) == generation_; }
    bool running() const { return (g_kinds[kind_].mask().load(std::memory_order_acquire) & bit_of(profile_)) && current(); }
    // Ends of its own accord: clears its bit (and stores the mask) unless a successor owns it.
    void give_up() const
    {
        std::lock_guard<std::mutex> lock(g_start_mutex);
        if (!current())
            return;
        g_kinds[kind_].mask().fetch_and(~bit_of(profile_));
        store_mask_locked(kind_);
    }

private:
    Kind kind_;
    int profile_ = 0;
    unsigned generation_ = 0;
    int64_t period_us_ = 0;
    std::optional<Window> window_;
};

void sleep_us(int64_t us)
{
    SLEEP(static_cast<unsigned>(us / 1000000), static_cast<unsigned>(us % 1000000));
}

// A number text read as the system reads it (leading digits, optional sign), kept within an int.
int number_of(const char *text)
{
    long long v = std::strtoll(text ? text : "", nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// The parts of text split at one delimiter; empty when it cannot be split.
std::vector<std::string> split(const std::string &text, const char *delimiter)
{
    std::vector<std::string> parts;
    Tokens tokens(token_parsing(text.c_str(), delimiter));
    if (!tokens)
        return parts;
    for (int i = 0; i < tokens->count; ++i)
        parts.emplace_back(tokens->tokens[i] ? tokens->tokens[i] : "");
    return parts;
}

std::string tour_key(int profile)
{
    return "DGuardTour.G" + std::to_string(profile) + ".Tour";
}

struct TourStop {
    int x = 0, y = 0;
    int dwell_s = 0;
};

// The stops of the tour list: a stop without a usable preset goes to (0, 0).
std::vector<TourStop> stop_table(int profile, const std::string &list)
{
    std::vector<TourStop> table;
    for (const std::string &stop : split(list, "|")) {
        TourStop t;
        std::vector<std::string> parts = split(stop, ":");
        if (parts.size() == 2) {
            std::string preset = nvram_safe_get("DPTZ.PresetEPos%d.P%s.Pos", profile, parts[0].c_str());
            DptzPresetPos pos = DptzPresetPos::parse(preset.substr(0, kPresetTextMax));
            t = {pos.x, pos.y, std::max(number_of(parts[1].c_str()), 0)};
        }
        table.push_back(t);
    }
    return table;
}

// The step toward target on one axis: a twentieth of the way, at least 1; 0 on target.
int axis_step(int target, int at)
{
    if (target == at)
        return 0;
    int step = (target - at) / kTourStepParts;
    return step == 0 ? 1 : step;
}

// One step along an axis, held to 0 .. high and never past the target.
int advance(int at, int step, int target, int high)
{
    int64_t v = int64_t{at} + step;
    if (step > 0) {
        v = std::min<int64_t>(v, high);
        v = std::min<int64_t>(v, target);
    } else {
        v = std::max<int64_t>(v, 0);
        v = std::max<int64_t>(v, target);
    }
    return static_cast<int>(v);
}

void tell_daemons_window_moved()
{
    send_wdt_command(WdtFifoCommand::WDT_PAUSE_TIMEOUT);
    send_stream_command(StreamPipeCommand::reconfig_eptz);
}

std::string position_text(int x, int y)
{
    char text[32];
    std::snprintf(text, sizeof text, "%dx%d", x, y);
    return text;
}

}  // namespace

DptzWindow::DptzWindow(int w, int h, int px, int py, int picture_height)
    : width(w), height(h), x(px), y(py), max_height(picture_height)
{
    if (usable())
        limit = int64_t{width} * max_height / height;
}

DptzWindow DptzWindow::of_profile(int profile)
{
    int w = 0, h = 0, px = 0, py = 0;
    g_S_ParseResolutionByProfile(profile, &w, &h);
    g_S_ParsePosition(profile, &px, &py);
    return DptzWindow(w, h, px, py, vg_tMaxResolution.height);
}

int DptzWindow::max_x() const
{
    return static_cast<int>(std::clamp<int64_t>(limit - width, 0, INT_MAX));
}

int DptzWindow::max_y() const
{
    return std::max(max_height - height, 0);
}

DptzPresetPos DptzPresetPos::parse(const std::string &value)
{
    DptzPresetPos p;
    if (value.empty() || value.find(':') == std::string::npos)
        return p;
    std::vector<std::string> parts = split(value, ":");
    if (parts.size() != 2)
        return p;
    p.name = parts[0];
    std::string position = parts[1].substr(0, kPositionTextMax);
    if (position.empty() || position.find('x') == std::string::npos)
        return p;
    std::vector<std::string> xy = split(position, "x");
    if (xy.size() != 2)
        return p;
    if (g_F_n_IsNumStr(xy[0].c_str()))
        p.x = number_of(xy[0].c_str());
    if (g_F_n_IsNumStr(xy[1].c_str()))
        p.y = number_of(xy[1].c_str());
    return p;
}

DptzTourList DptzTourList::read(int profile)
{
    DptzTourList list;
    std::string text = nvram_safe_get("%s", tour_key(profile).c_str());
    if (!text.empty())
        list.stops = split(text, "|");
    return list;
}

std::string DptzTourList::text() const
{
    std::string joined;
    for (size_t i = 0; i < stops.size(); ++i)
        joined += (i ? "|" : "") + stops[i];
    return joined;
}

bool start_dptz_tour(int profile)
{
    return start_worker(kTour, profile, kDefaultTourSpeed);
}

bool start_dptz_autopan(int profile, int speed)
{
    return start_worker(kAutoPan, profile, speed);
}

void stop_dptz_tour(int profile)
{
    stop_worker(kTour, profile);
}

void stop_dptz_autopan(int profile)
{
    stop_worker(kAutoPan, profile);
}

int dptz_workers_running()
{
    return g_workers.load(std::memory_order_acquire);
}

extern "C" {

void g_S_MoveToEPTPos(int profile, int x, int y, int commit)
{
    if (!valid_profile(profile))
        return;
    std::string key = profile_key("Appearance", profile, "Position");
    std::string position = position_text(x, y);
    if (commit)
        nvram_set(key.c_str(), position.c_str());
    else
        nvram_set_no_modify_flag(key.c_str(), position.c_str());
    tell_daemons_window_moved();
}

void g_S_MoveToEPTPosStr(int profile, const char *position)
{
    if (!valid_profile(profile) || !position)
        return;
    nvram_set(profile_key("Appearance", profile, "Position").c_str(), position);
    tell_daemons_window_moved();
}

void g_S_RemovePresetOfTour(int profile, int index, int number)
{
    if (!valid_profile(profile))
        return;
    DptzTourList list = DptzTourList::read(profile);
    if (list.stops.empty())
        return;
    if (index >= 0) {
        if (static_cast<size_t>(index) >= list.stops.size())
            return;
        list.stops.erase(list.stops.begin() + index);
    } else if (number >= 0) {
        std::erase_if(list.stops, [&](const std::string &stop) {
            std::vector<std::string> parts = split(stop, ":");
            return parts.size() == 2 && g_F_n_IsNumStr(parts[0].c_str()) && number_of(parts[0].c_str()) == number;
        });
    } else {
        return;
    }
    stop_dptz_tour(profile);
    nvram_set(tour_key(profile).c_str(), list.text().c_str());
}

void *g_S_DPTZDoTour(void *p)
{
    Worker worker(kTour, p);
    if (!worker.started())
        return nullptr;
    const int n = worker.profile();
    Window &w = worker.window();
    std::string list = nvram_safe_get("%s", tour_key(n).c_str()).substr(0, kTourTextMax);
    std::vector<TourStop> stops = list.empty() ? std::vector<TourStop>() : stop_table(n, list);
    if (stops.empty()) {
        worker.give_up();
        return nullptr;
    }
    if (!worker.running())
        return nullptr;

    size_t next = 0;
    bool have_target = false;
    TourStop target;
    int step_x = 0, step_y = 0;
    do {
        if (!have_target || (w.x == target.x && w.y == target.y)) {
            if (have_target)
                sleep_us(int64_t{target.dwell_s} * 1000000);
            if (next >= stops.size())
                next = 0;
            target = stops[next++];
            // A stop outside the travel could never be reached; its nearest reachable place is.
            target.x = std::clamp(target.x, 0, w.max_x());
            target.y = std::clamp(target.y, 0, w.max_y());
            step_x = axis_step(target.x, w.x);
            step_y = axis_step(target.y, w.y);
            have_target = true;
        }
        if (w.x != target.x)
            w.x = advance(w.x, step_x, target.x, w.max_x());
        if (w.y != target.y)
            w.y = advance(w.y, step_y, target.y, w.max_y());
        if (!worker.current())
            break;  // replaced: the window is its successor's
        g_S_MoveToEPTPos(n, w.x, w.y, 0);
        sleep_us(worker.period_us());
    } while (worker.running());
    return nullptr;
}

void *g_S_DPTZDoAutoPan(void *p)
{
    Worker worker(kAutoPan, p);
    if (!worker.started())
        return nullptr;
    const int n = worker.profile();
    Window &w = worker.window();
    if (worker.running()) {
        int direction = 1;
        do {
            int64_t candidate = int64_t{w.x} + kAutoPanStep * direction;
            w.x = candidate + w.width > w.limit ? w.max_x() : static_cast<int>(std::max<int64_t>(candidate, 0));
            if (!worker.current())
                break;
            g_S_MoveToEPTPos(n, w.x, w.y, 0);
            if (w.x + w.width >= w.limit || w.x <= 0)
                direction = -direction;
            sleep_us(worker.period_us());
        } while (worker.running());
    }
    if (worker.current())
        nvram_set(profile_key("Appearance", n, "Position").c_str(), position_text(w.x, w.y).c_str());
    return nullptr;
}

}  // extern "C"

}  // namespace camcgi
