// A simulated camera with its storage media played (host/simulated_storage.h) on the fake clock:
// an SD card in the slot and share servers, for the tests of the SD card and the network share.
#pragma once
#include "host/simulated_storage.h"
#include "platform/storage_media.h"
#include "tests/settings/handler_fixture.h"
#include "tests/storage/share_commands.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <map>
#include <string>
#include <vector>

// Counts how many runs of a hooked program overlap, for tests of callers on several threads.
struct OverlapProbe {
    std::atomic<int> inside{0}, most{0}, runs{0};

    // One run: enters, gives the other threads a chance to come in too, and leaves.
    void run(const std::function<void()> &while_inside = {})
    {
        int now = ++inside;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        ++runs;
        if (while_inside)
            while_inside();
        for (int i = 0; i < 50; ++i)
            std::this_thread::yield();
        --inside;
    }
};

class StorageCamera : public ChangeHandlers {
protected:
    using Settings = std::map<std::string, std::string>;

    // The card's settings, with extra ones added or replacing them.
    static Settings card_settings(const Settings &extra = {})
    {
        Settings s = {{"Properties.SD.SD", "yes"},
                      {"Storage.S0.DeviceNode", "/dev/mmcblk0"},
                      {"Storage.S0.DeviceType", "sdcard"},
                      {"Storage.S0.FileSystem", "ext3"},
                      {"Storage.S0.MountDir", "/mnt/sd"},
                      {"Brand.ProdNbr", "CAM100"},
                      {"Network.Interface.I0.Active.MACAddress", "00:11:22:AA:BB:CC"}};
        for (const auto &[k, v] : extra)
            s[k] = v;
        return s;
    }
    void start_storage(const Settings &settings)
    {
        start(settings);
        simulate_storage_media();
        storage_clear_recorded();
    }
    void TearDown() override
    {
        sim_clear_hooks();
        sim_set_media_hooks({});
        ChangeHandlers::TearDown();
    }

    static std::string mounts() { return read_file("/proc/mounts").value_or(""); }
    // statvfs figures of the simulated camera for dir.
    static void statvfs_figures(const std::string &dir, uint64_t block, uint64_t total, uint64_t available)
    {
        append_file("/.sim/statvfs", dir + " " + std::to_string(block) + " " + std::to_string(total) + " " +
                                         std::to_string(available) + "\n");
    }
    // The names in a folder under the root, in order.
    std::vector<std::string> names_in(const std::string &system_path) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(root.path(system_path), ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every file under the root whose content holds text, by system path.
    std::vector<std::string> files_holding(const std::string &text) const
    {
        std::vector<std::string> found;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root.dir(), ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            std::string system = it->path().string().substr(root.dir().size());
            if (read_file(system).value_or("").find(text) != std::string::npos)
                found.push_back(system);
        }
        return found;
    }
};
