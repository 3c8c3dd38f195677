// Stand-ins for the functions of later work that settings code calls directly (see
// settings/stand_ins.h). Each does the least its callers need and says it is not built.
#include "settings/stand_ins.h"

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

[[maybe_unused]] void not_built(const char *name)
{
    fprintf(stderr, "Debug: %s is not built yet\n", name);
    calls().add(name);
}
}  // namespace

std::vector<std::string> settings_stand_in_calls()
{
    return calls().calls();
}

void settings_stand_in_clear()
{
    calls().clear();
}

}  // namespace camcgi
