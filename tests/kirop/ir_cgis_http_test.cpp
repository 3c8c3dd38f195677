// config/irled.cgi and config/icr.cgi through camcgi-host on a BK3110, with a signed
// administrator session: the GPIO daemon's line of each mode, the schedules and thresholds
// stored, and the schedule programs restarted after the reply only when their times were taken.
#include "tests/kirop/kirop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {
using testing::ElementsAre;
using testing::IsEmpty;

const char kRefusal[] = "resultcode=unauthorized\r\n\n\r\n";

// The lines of one program's schedule commands ("irled_sch", "icr_sch") run since from, once
// `expected` of them have come: the restart comes after the reply.
std::vector<std::string> schedule_commands(const KiropCamera &cam, size_t from, const std::string &program,
                                           size_t expected)
{
    std::vector<std::string> lines;
    wait_until([&] {
        lines.clear();
        for (const std::string &l : cam.log("commands.log", from))
            if (l.find(program) != std::string::npos)
                lines.push_back(l);
        return lines.size() >= expected;
    });
    return lines;
}

TEST(IrCgisHttp, IrledSendsTheGpioLineOfEachModeAndStoresItAsWritten)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    struct Step {
        const char *query;
        const char *gpio;  // the GPIO line, null: none
        const char *stored_mode;
        std::vector<std::string> commands;
    } steps[] = {
        {"mode=ON", "IRLED Disabled", "ON", {"killall irled_sch"}},
        {"mode=off", "IRLED Enabled", "off", {"killall irled_sch"}},
        {"mode=Auto", "IRLED Enabled", "Auto", {"killall irled_sch"}},  // by day
        {"mode=blink", nullptr, "Auto", {}},
        {"", nullptr, "Auto", {}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.query);
        size_t messages = cam.mark("messages.log"), commands = cam.mark("commands.log");
        EXPECT_EQ(cam.body(std::string("/config/irled.cgi?") + s.query),
                  std::string("mode=") + s.stored_mode + "\r\nstarttime=\r\nendtime=\r\n\n\r\n");
        if (s.gpio) {
            EXPECT_TRUE(cam.logged("messages.log", std::string("/tmp/gpio_ctrl ") + s.gpio, messages));
        }
        EXPECT_EQ(cam.stored("ImageSource.I0.DayNight.IRCtrl"), s.stored_mode);
        EXPECT_EQ(schedule_commands(cam, commands, "irled_sch", s.commands.size()), s.commands);
    }
    EXPECT_EQ(cam.stored("IRSch.Enable"), "no");
    EXPECT_EQ(cam.viewer().get("/config/irled.cgi?mode=on")->body, kRefusal);
    EXPECT_EQ(cam.stored("ImageSource.I0.DayNight.IRCtrl"), "Auto");

    // At night "auto" sends what "on" sends.
    KiropCamera night({"--set", "Image.NightMode=yes"});
    ASSERT_TRUE(night.ready()) << night.error();
    ASSERT_EQ(kirop_lines(night.body("/config/irled.cgi?mode=auto")).value("mode"), "auto");
    EXPECT_TRUE(night.logged("messages.log", "/tmp/gpio_ctrl IRLED Disabled"));
    EXPECT_EQ(night.count("messages.log", "/tmp/gpio_ctrl IRLED Enabled"), 0u);
}

TEST(IrCgisHttp, IrledScheduleTimesRestartItsProgramOnlyWhenTaken)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    struct Step {
        const char *query;
        const char *body;
        std::vector<std::string> commands;
    } steps[] = {
        {"mode=schedule&starttime=22:00&endtime=6:30", "mode=schedule\r\nstarttime=22:00\r\nendtime=06:30\r\n\n\r\n",
         {"killall irled_sch", "irled_sch&"}},
        // Without a mode the stored one decides; invalid times are ignored.
        {"starttime=7:5&endtime=24:00", "mode=schedule\r\nstarttime=07:05\r\nendtime=06:30\r\n\n\r\n",
         {"killall irled_sch", "irled_sch&"}},
        {"mode=bogus&starttime=99:99&endtime=1:60", "mode=schedule\r\nstarttime=07:05\r\nendtime=06:30\r\n\n\r\n",
         {"killall irled_sch", "irled_sch&"}},
        {"mode=on&starttime=1:00", "mode=on\r\nstarttime=07:05\r\nendtime=06:30\r\n\n\r\n", {"killall irled_sch"}},
        {"starttime=2:00&endtime=3:00", "mode=on\r\nstarttime=07:05\r\nendtime=06:30\r\n\n\r\n", {}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.query);
        size_t commands = cam.mark("commands.log");
        EXPECT_EQ(cam.body(std::string("/config/irled.cgi?") + s.query), s.body);
        EXPECT_EQ(schedule_commands(cam, commands, "irled_sch", s.commands.size()), s.commands);
    }
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/gpio_ctrl IRLED Enabled"));
    EXPECT_EQ(cam.count("messages.log", "/tmp/gpio_ctrl IRLED Enabled"), 1u) << "the schedule mode's line";
    EXPECT_EQ(cam.stored("IRSch.Enable"), "no");
}

TEST(IrCgisHttp, IrledAnswersWithoutAGpioReader)
{
    KiropCamera cam({"--no-simulated-pipes"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(cam.body("/config/irled.cgi?mode=on"), "mode=on\r\nstarttime=\r\nendtime=\r\n\n\r\n");
    EXPECT_EQ(cam.stored("ImageSource.I0.DayNight.IRCtrl"), "on");
}

TEST(IrCgisHttp, IcrScheduleAcrossMidnightAndAnEndFromTheStoredStart)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    const std::string list = "light_threshold_list=0,5,10,15,20,25,30,35,40,45,50,55,60,65,70,75,80,85,90,95,100\r\n"
                             "light_threshold=\r\n\n\r\n";
    size_t commands = cam.mark("commands.log");
    EXPECT_EQ(cam.body("/config/icr.cgi?mode=Schedule&starttime=22:00&endtime=6:30"),
              "mode=Schedule\r\nstarttime=22:00\r\nendtime=06:30\r\n" + list);
    EXPECT_EQ(cam.stored("ICRSch.Enable"), "yes");
    EXPECT_EQ(cam.stored("Event.E0.Starttime"), "22:0");
    EXPECT_EQ(cam.stored("Event.E0.Duration"), "8:30");
    EXPECT_EQ(cam.stored("ImageSource.I0.DayNight.PhotoSensorMode"), "off");
    EXPECT_THAT(schedule_commands(cam, commands, "icr_sch", 2), ElementsAre("killall icr_sch", "icr_sch&"));

    // An end alone is measured from the stored start.
    commands = cam.mark("commands.log");
    EXPECT_EQ(cam.body("/config/icr.cgi?endtime=23:15"), "mode=Schedule\r\nstarttime=22:00\r\nendtime=23:15\r\n" + list);
    EXPECT_EQ(cam.stored("Event.E0.Duration"), "1:15");
    EXPECT_THAT(schedule_commands(cam, commands, "icr_sch", 2), ElementsAre("killall icr_sch", "icr_sch&"));
    commands = cam.mark("commands.log");
    EXPECT_EQ(cam.body("/config/icr.cgi?starttime=23:15&endtime=23:15"),
              "mode=Schedule\r\nstarttime=23:15\r\nendtime=23:15\r\n" + list);
    EXPECT_EQ(cam.stored("Event.E0.Duration"), "0:0");
    EXPECT_THAT(schedule_commands(cam, commands, "icr_sch", 2), ElementsAre("killall icr_sch", "icr_sch&"));

    // Automatic: the photo sensor's mode, no times, the program only stopped.
    commands = cam.mark("commands.log");
    EXPECT_EQ(cam.body("/config/icr.cgi?mode=auto&starttime=1:00&endtime=2:00"), "mode=auto\r\n" + list);
    EXPECT_EQ(cam.stored("ImageSource.I0.DayNight.PhotoSensorMode"), "on");
    EXPECT_EQ(cam.stored("ICRSch.Enable"), "no");
    EXPECT_EQ(cam.stored("ICRSch.Starttime"), "23:15");
    EXPECT_THAT(schedule_commands(cam, commands, "icr_sch", 1), ElementsAre("killall icr_sch"));
    commands = cam.mark("commands.log");
    EXPECT_EQ(cam.body("/config/icr.cgi?starttime=1:00"), "mode=auto\r\n" + list);
    EXPECT_THAT(schedule_commands(cam, commands, "icr_sch", 0), IsEmpty());

    EXPECT_EQ(cam.viewer().get("/config/icr.cgi?mode=night")->body, kRefusal);
    EXPECT_EQ(cam.stored("ImageSource.I0.DayNight.ICR"), "auto");
}

TEST(IrCgisHttp, IcrThresholdsInStepsOfFiveWithTheAdcDayOffset)
{
    struct Case {
        const char *query;
        const char *night, *day;
    };
    {
        KiropCamera adc;  // the BK3110's photo sensor is an ADC
        ASSERT_TRUE(adc.ready()) << adc.error();
        for (Case c : {Case{"light_threshold=40", "40", "100"}, Case{"light_threshold=42", "40", "100"},
                       Case{"light_threshold=105", "40", "100"}, Case{"light_threshold=0", "0", "60"},
                       Case{"light_threshold=4294967336", "0", "60"}}) {
            SCOPED_TRACE(c.query);
            ASSERT_EQ(kirop_lines(adc.body(std::string("/config/icr.cgi?") + c.query)).value("mode"), "auto");
            EXPECT_EQ(adc.stored("Properties.ImageSource.PhotoSensorNightValue"), c.night);
            EXPECT_EQ(adc.stored("Properties.ImageSource.PhotoSensorDayValue"), c.day);
        }
    }
    KiropCamera plain({"--set", "Properties.ImageSource.PhotoSensorType=GPIO"});
    ASSERT_TRUE(plain.ready()) << plain.error();
    ASSERT_EQ(kirop_lines(plain.body("/config/icr.cgi?light_threshold=40")).value("mode"), "auto");
    EXPECT_EQ(plain.stored("Properties.ImageSource.PhotoSensorNightValue"), "40");
    EXPECT_EQ(plain.stored("Properties.ImageSource.PhotoSensorDayValue"), "40");
}

}  // namespace
