#include "host/simulated_camera.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/firmware_package.h"

#include "platform/path_root.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
struct ScriptedFile {
    const char *command_prefix;
    const char *file;  // under sim/: the command's standard output
};

const ScriptedFile kScripts[] = {
    {"iwlist ", "wireless_scan.txt"},
};
}

void script_simulated_camera(const std::string &sim_dir)
{
    for (const ScriptedFile &s : kScripts) {
        std::ifstream in(sim_dir + "/" + s.file);
        if (!in)
            continue;  // without the file the command answers nothing, as unscripted ones do
        std::ostringstream text;
        text << in.rdbuf();
        SimCommandReply reply;
        reply.output = text.str();
        sim_script_command(s.command_prefix, reply);
    }
}

void provide_firmware_test_key(const std::string &sim_dir)
{
    if (file_exists(kFirmwarePublicKey))
        return;
    std::ifstream in(sim_dir + "/firmware_test_pubkey.pem");
    if (!in)
        return;
    std::ostringstream key;
    key << in.rdbuf();
    make_dirs("/etc/firmware");
    write_file_atomic(kFirmwarePublicKey, key.str());
}

int script_reply_files()
{
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(root_path("/.sim/replies"), ec))
        if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int scripted = 0;
    for (const auto &file : files) {
        std::ifstream in(file);
        std::string words, status;
        if (!std::getline(in, words) || !std::getline(in, status))
            continue;  // a file without its two lines scripts nothing
        SimCommandReply reply;
        reply.exit_code = std::atoi(status.c_str());
        std::ostringstream rest;
        rest << in.rdbuf();
        reply.output = rest.str();
        sim_script_words(words, reply);
        ++scripted;
    }
    return scripted;
}
