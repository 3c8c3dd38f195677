// Continuous movement of a fisheye view is a series of requests, each one move. Measures one move
// of each dewarp engine as fisheyectrl.cgi hands it over: read the profile's stored windows,
// move one, store the text and tell the daemon (M3C, HI3519), or send the sensor daemon its
// line and answer (AVS7201). The daemons' pipes have readers, so every line is really written.
#include "bench/bench_camera.h"
#include "camera/fisheye.h"
#include "platform/path_root.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using bench::camera;
using bench::Quiet;

constexpr int kDrainEvery = 32;  // moves between emptying the pipes and the socket (small sends fill it early)

// A daemon's pipe held open for reading and emptied now and then, as the daemon would.
class PipeReader {
public:
    explicit PipeReader(const char *system_path)
    {
        std::string path = root_path(system_path);
        unlink(path.c_str());
        if (mkfifo(path.c_str(), 0600) == 0)
            fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~PipeReader()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    void drain()
    {
        char buf[65536];
        while (read(fd_, buf, sizeof buf) > 0) {
        }
    }

private:
    int fd_ = -1;
};

void configure(const std::vector<std::pair<const char *, const char *>> &settings)
{
    camera();
    for (const auto &[key, value] : settings)
        nvram_set(key, value);
}

template <typename Move>
void run_moves(benchmark::State &state, PipeReader &pipe, Move move)
{
    if (!pipe.ok()) {
        state.SkipWithError("no daemon pipe");
        return;
    }
    Quiet quiet;
    int n = 0;
    for (auto _ : state) {
        move();
        if (++n % kDrainEvery == 0) {
            pipe.drain();
            camera().drain();
        }
    }
}

void BM_FisheyeMoveM3C(benchmark::State &state)
{
    configure({{"Properties.Firmware.SoftwareVersion", "6.X.1.2.8"}, {"Properties.Image.ProfileMode", "5 MEGA"},
               {"Fisheye.Position", "Ceiling"}, {"Image.I0.Appearance1.Fec", "4R"},
               {"Fisheye.F1.Pos", "(-45,25,0.6,0.65,0,0),(45,25,0.6,0.65,0,0),(-135,25,0.6,0.65,0,0),(135,25,0.6,0.65,0,0)"}});
    PipeReader stream("/tmp/stream");
    int socket = camera().fds[0];
    run_moves(state, stream, [socket] {
        g_F_n_FisheyeCtrlM3C(socket, "1", "1", nullptr, nullptr, "right", nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, "50", nullptr, nullptr, nullptr);
    });
}
BENCHMARK(BM_FisheyeMoveM3C);

void BM_FisheyeMoveHI3519(benchmark::State &state)
{
    configure({{"Properties.Firmware.SoftwareVersion", "8.M.1.0.4"}, {"Properties.Image.ProfileMode", "9 MEGA"},
               {"Fisheye.Position", "Ceiling"}, {"Image.I0.Appearance1.Fec", "4R"},
               {"Fisheye.F1.Pos", "(225,235,2500,4095),(315,235,2500,4095),(135,235,2500,4095),(45,235,2500,4095)"}});
    PipeReader stream("/tmp/stream");
    int socket = camera().fds[0];
    run_moves(state, stream, [socket] {
        g_F_n_FisheyeCtrlHI3519(socket, "1", "1", nullptr, nullptr, "right", nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, "50", nullptr, nullptr, nullptr);
    });
}
BENCHMARK(BM_FisheyeMoveHI3519);

void BM_FisheyeMoveAVS7201(benchmark::State &state)
{
    configure({{"Properties.Firmware.SoftwareVersion", "6.T.2.4.17"}, {"Fisheye.Position", "Ceiling"},
               {"Fisheye.DisplayMode", "1R"}, {"Fisheye.Home", ""}});
    PipeReader sensor("/tmp/sensor_pipe");
    int socket = camera().fds[0];
    run_moves(state, sensor, [socket] {
        g_F_n_FisheyeCtrlAVS7201(socket, nullptr, nullptr, nullptr, "right", nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
    });
}
BENCHMARK(BM_FisheyeMoveAVS7201);

}  // namespace
