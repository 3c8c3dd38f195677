// Stand-ins for the functions of later work that Kirop code calls directly (see
// kirop/stand_ins.h). Each does the least its callers need and says it is not built.
#include "kirop/stand_ins.h"

#include "platform/sim_log.h"

#include <cstdio>
#include <string>

namespace camcgi {

namespace {
CallRecorder &calls()
{
    static CallRecorder *r = new CallRecorder("stand_ins.log");  // kept for the life of the process
    return *r;
}

void not_built(const char *name, const std::string &argument)
{
    fprintf(stderr, "Debug: %s is not built yet\n", name);
    calls().add(std::string(name) + " " + argument);
}
}  // namespace

extern "C" {

int handle_audio_over_http_tunnel_request(int /*method*/, int /*fd*/, FILE * /*stream*/, char *mime)
{
    not_built("handle_audio_over_http_tunnel_request", mime ? mime : "");
    return -1;
}

int audio_set_encode_type(int codec)
{
    not_built("audio_set_encode_type", std::to_string(codec));
    return 0;
}

}  // extern "C"

std::vector<std::string> kirop_stand_in_calls()
{
    return calls().calls();
}

void kirop_stand_in_clear()
{
    calls().clear();
}

}  // namespace camcgi
