#include "platform/firmware.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/firmware_package.h"
#include "platform/path_root.h"
#include "platform/sim_log.h"
#include "platform/syslog.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <span>
#include <string_view>

namespace {

std::mutex g_mutex;
std::deque<std::string> g_calls;
std::atomic<bool> g_streamed_verified{false};

bool simulated()
{
    return command_backend() == CommandBackend::simulated;
}

void record(std::string entry)
{
    if (!simulated())
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    sim_log("firmware.log", entry);
    sim_record(g_calls, std::move(entry));
}

// A result the test scripted for the simulated writer, or 0.
int scripted_flash_result()
{
    std::optional<std::string> text = read_file("/.sim/flash_result");
    return text ? std::atoi(text->c_str()) : 0;
}

// Whether a program named name runs, from the process table under the root.
bool program_runs(std::string_view name)
{
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(root_path("/proc"), ec)) {
        std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::optional<std::string> comm = read_file("/proc/" + pid + "/comm");
        if (comm && std::string_view(*comm).substr(0, comm->find('\n')) == name)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int valid_firmware_checksum(const void *package, int length, int *header_length, int *writer_argument)
{
    int header = 0, images = 0;
    int result = 1011;
    if (!package && length == 0) {
        if (g_streamed_verified.exchange(false))
            result = 1000;
    } else if (package && length > 0) {
        FirmwarePackageLayout layout;
        std::span<const unsigned char> data(static_cast<const unsigned char *>(package), static_cast<size_t>(length));
        if (check_firmware_package(data, &layout) == 1000) {
            header = static_cast<int>(kFirmwareHeaderSize);
            images = static_cast<int>(layout.images_length);
            result = 1000;
        }
    }
    if (header_length)
        *header_length = header;
    if (writer_argument)
        *writer_argument = images;
    return result;
}

extern "C" int firmware_upgrade(const void *image, int length, int writer_argument)
{
    record("firmware_upgrade " + std::to_string(length) + " " + std::to_string(writer_argument));
    if (!simulated()) {
        sys_log(LOG_ERR, "firmware_upgrade: this machine has no camera flash");
        return 1010;
    }
    if (int scripted = scripted_flash_result())
        return scripted;
    if (writer_argument < 0 || writer_argument > length || (!image && writer_argument > 0))
        return 1010;
    if (writer_argument == 0)
        return 1000;  // the images went to their files while they were received
    std::string_view bytes(static_cast<const char *>(image), static_cast<size_t>(writer_argument));
    return write_file_atomic("/.sim/flash.bin", bytes, 0600) ? 1000 : 1010;
}

extern "C" int check_venc_stop(void)
{
    record("check_venc_stop");
    if (simulated())
        return 1;  // the simulated encoder stops at once
    return program_runs("venc") ? 0 : 1;
}

void firmware_note_streamed_package(bool verified)
{
    g_streamed_verified.store(verified);
}

std::vector<std::string> firmware_recorded_calls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return {g_calls.begin(), g_calls.end()};
}

void firmware_clear_recorded()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
}
