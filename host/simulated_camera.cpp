#include "host/simulated_camera.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/firmware_package.h"

#include <fstream>
#include <sstream>

namespace {
struct ScriptedFile {
    const char *command_prefix;
    const char *file;  // under sim/: the command's standard output
};

const ScriptedFile kScripts[] = {
    {"iwlist ", "wireless_scan.txt"},
};

// Tools that convert a file: the simulated one writes a copy of its input.
struct ScriptedCopy {
    const char *command_prefix;
    const char *input;
    const char *output;
};

const ScriptedCopy kCopies[] = {
    {"osd_tool -o /tmp/overlay.out /tmp/overlay.gif", "/tmp/overlay.gif", "/tmp/overlay.out"},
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
    for (const ScriptedCopy &c : kCopies)
        sim_script_copy(c.command_prefix, c.input, c.output);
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
