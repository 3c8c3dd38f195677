// Calls of the other subsystems into the stream subsystem, which is not built yet. Until it is,
// stand-ins answer them: each only records its call and returns what the real one returns.
#pragma once
#include <string>
#include <vector>

extern "C" {
// Stops the still-image producers and drops their clients.
int update_still_image(void);
// Ends every talk-back (audio upload) connection.
int stop_all_audio_tunnel(void);
}

// The calls answered so far, by name, in order (also in <root>/.sim/streams.log).
std::vector<std::string> streams_stand_in_calls();
void streams_stand_in_clear();
