#include "host/simulated_camera.h"

#include "platform/command_runner.h"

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
