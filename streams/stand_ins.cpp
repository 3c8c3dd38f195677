// Stand-ins for the stream subsystem's services until it is built: nothing streams here, so
// there is nothing to stop; each call is recorded.
#include "streams/stand_ins.h"

#include "platform/sim_log.h"

namespace {
CallRecorder &recorder()
{
    static CallRecorder *r = new CallRecorder("streams.log");  // kept for the life of the process
    return *r;
}
}

extern "C" int update_still_image(void)
{
    recorder().add("update_still_image");
    return 0;
}

extern "C" int stop_all_audio_tunnel(void)
{
    recorder().add("stop_all_audio_tunnel");
    return 0;
}

std::vector<std::string> streams_stand_in_calls()
{
    return recorder().calls();
}

void streams_stand_in_clear()
{
    recorder().clear();
}
