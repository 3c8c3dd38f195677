#include "platform/simulated_motor.h"

#include "platform/nvram.h"

#include <iterator>
#include <mutex>
#include <optional>
#include <string>

namespace {

struct Axis {
    int move_code;
    int refresh_code;
    const char *position_key;
};
const Axis kAxes[] = {
    {79, 83, "Motor.Zoom.CurrPos"},
    {80, 84, "Motor.Focus.CurrPos"},
    {81, 85, "Motor.Iris.CurrPos"},
};

std::mutex g_mutex;
std::optional<int> g_position[std::size(kAxes)];

}  // namespace

void simulated_motor_command(int code, int a1)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (size_t i = 0; i < std::size(kAxes); ++i) {
        if (code == kAxes[i].move_code)
            g_position[i] = a1;
        else if (code == kAxes[i].refresh_code && g_position[i])
            nvram_set_no_modify_flag(kAxes[i].position_key, std::to_string(*g_position[i]).c_str());
    }
}

void simulated_motor_reset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (std::optional<int> &p : g_position)
        p.reset();
}
