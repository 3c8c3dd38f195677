// The audio CGIs' gain rules: the microphone's gain for a volume, and the mixer line of each
// change of its gain.
#include "kirop/audio_cgis.h"

#include <gtest/gtest.h>

#include <string>

using namespace camcgi;

namespace {

TEST(AudioRules, MicrophoneGainIsEightyPercentRoundedDown)
{
    struct Case {
        long volume, gain;
    } cases[] = {{1, 0}, {2, 1}, {50, 40}, {99, 79}, {100, 80}, {60, 48}};
    for (const Case &c : cases)
        EXPECT_EQ(mic_gain_of(c.volume), c.gain) << c.volume;
}

TEST(AudioRules, GainTransitionsMuteAndUnmuteOnlyAtZero)
{
    struct Case {
        std::optional<long> stored;
        long gain;
        const char *command;  // null: none
    } cases[] = {
        {40, 0, "mixer2 -L 1 -M 1"}, {1, 0, "mixer2 -L 1 -M 1"}, {0, 40, "mixer2 -L 0 -M 0"},
        {0, 1, "mixer2 -L 0 -M 0"},  {0, 0, nullptr},            {40, 48, nullptr},
        {40, 40, nullptr},           {-10, 0, nullptr},          {-10, 40, nullptr},
        {std::nullopt, 0, nullptr},  {std::nullopt, 40, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.stored ? std::to_string(*c.stored) : "none") + " -> " + std::to_string(c.gain));
        const char *command = mic_mixer_command(c.stored, c.gain);
        EXPECT_STREQ(command ? command : "(none)", c.command ? c.command : "(none)");
    }
}

}  // namespace
