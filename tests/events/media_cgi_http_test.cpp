// media.cgi through camcgi-host on a BK3110 with signed sessions: replies byte for byte and as
// parsed JSON, the stored media and rules through configd.cgi, the event daemon's lines.
#include "tests/kirop/kirop_camera.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

const char kSuccess[] = "{\r\n \"result\":{\r\n  \"code\":0\r\n  }\r\n}";
const char kEmptyList[] = "[\r\n\r\n]\r\n";
const char kNameCharset[] = "The Name must be English or Number or following characters : ~!@#$^()_-+={}[]..";

std::string failure(const std::string &message)
{
    return "{\r\n \"result\":{\r\n  \"code\":-1,\r\n  \"message\":" + nlohmann::json(message).dump() + "\r\n  }\r\n}";
}

std::string media(KiropCamera &cam, const std::string &query)
{
    std::string body = cam.body("/cgi/admin/media.cgi?" + query);
    EXPECT_TRUE(nlohmann::json::accept(body)) << query << "\n" << body;
    return body;
}

const char kSnapshot[] = "act=add&type=0&name=Snap&snapshot_pre_event=2&snapshot_post_event=3&snapshot_prefix=pre-"
                         "_.x&snapshot_profile_id=1&snapshot_enable_datetime_suffix=1";
const char kVideo[] = "act=add&type=1&name=Clip&videoclip_profile_id=2&videoclip_pre_event=4&videoclip_maximum_duration="
                      "100&videoclip_prefix=v&videoclip_maximum_file_size=5000";

TEST(MediaCgi, AddsOfEachTypeAreListedInSlotOrderByteForByte)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(media(cam, "act=list"), kEmptyList);
    size_t from = cam.mark("messages.log");
    EXPECT_EQ(media(cam, kSnapshot), kSuccess);
    EXPECT_EQ(media(cam, kVideo), kSuccess);
    EXPECT_EQ(media(cam, "act=add&type=2&name=Log"), kSuccess);
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event eventReset", from)) << "the event daemon hears of the media";

    EXPECT_EQ(media(cam, "act=LIST"),
              "[\r\n"
              "{\r\n \"media_id\":1,\r\n \"name\":\"Snap\",\r\n \"type\":0,\r\n \"snapshot_pre_event\":2,\r\n"
              " \"snapshot_post_even\":3,\r\n \"snapshot_prefix\":\"pre-_.x\",\r\n"
              " \"snapshot_enable_datetime_suffix\":\"1\"\r\n}"
              ",\r\n"
              "{\r\n \"media_id\":2,\r\n \"name\":\"Clip\",\r\n \"type\":1,\r\n \"videoclip_profile_id\":2,\r\n"
              " \"videoclip_pre_event\":4,\r\n \"videoclip_maximum_duration\":\"100\",\r\n"
              " \"videoclip_maximum_file_size\":\"5000\",\r\n \"videoclip_prefix\":\"v\"\r\n}"
              ",\r\n"
              "{\r\n \"media_id\":3,\r\n \"name\":\"Log\",\r\n \"type\":2\r\n}"
              "\r\n]\r\n");
    EXPECT_EQ(cam.stored("Recorder.R1.ProfileNo"), "1");
    EXPECT_EQ(cam.stored("Recorder.R1.PrefixDateTime"), "yes");
    EXPECT_EQ(cam.stored("Recorder.R1.BestEffortDuration"), "5");
    EXPECT_EQ(cam.stored("Recorder.R2.Type"), "avi");
    EXPECT_EQ(cam.stored("Recorder.R2.BestEffortDuration"), "104");
    EXPECT_EQ(cam.stored("Recorder.R2.RecordPath"), "/tmp");
}

TEST(MediaCgi, AddChecksAnswerTheirMessagesInOrderAndStoreNothing)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    ASSERT_EQ(media(cam, kSnapshot), kSuccess);
    struct Case {
        std::string query, message;
    } cases[] = {
        {"", "Command not found."},
        {"act=rename", "Act:rename error."},
        {"act=add&name=X", "Media type is wrong."},
        {"act=add&type=3&name=X", "Media type is wrong."},
        {"act=add&type=2", "Media Name should be filled."},
        {"act=add&type=2&name=", "Media Name should be filled."},
        {"act=add&type=2&name=a%20b", "The Name must be English or Number or following characters : ~!@#$^()_-+={}[].."},
        {"act=add&type=2&name=SNAP", "Media Name has been used before."},
        {"act=add&type=0&name=S", "Snapshot_pre_event missing."},
        {"act=add&type=0&name=S&snapshot_pre_event=-1", "Pre_event must between 0~4."},
        {"act=add&type=0&name=S&snapshot_pre_event=5", "Pre_event must between 0~4."},
        {"act=add&type=0&name=S&snapshot_pre_event=99999999999", "Pre_event must between 0~4."},
        {"act=add&type=0&name=S&snapshot_pre_event=4", "Snapshot_post_event missing."},
        {"act=add&type=0&name=S&snapshot_pre_event=4&snapshot_post_event=8", "Post_event must between 0~7."},
        {"act=add&type=0&name=S&snapshot_pre_event=x&snapshot_post_event=7&snapshot_prefix=a/b",
         "The snapshot_prefix must be English or Number or following characters : -_.."},
        {"act=add&type=0&name=S&snapshot_pre_event=0&snapshot_post_event=0&snapshot_prefix=" + std::string(31, 'p'),
         "The length of the snapshot_prefix must be between(include) 0 and 30."},
        {"act=add&type=0&name=S&snapshot_pre_event=0&snapshot_post_event=0", "Snapshot_profile_id  missing."},
        {"act=add&type=0&name=S&snapshot_pre_event=0&snapshot_post_event=0&snapshot_profile_id=0",
         "Profile_id must between 1~4"},
        {"act=add&type=0&name=S&snapshot_pre_event=0&snapshot_post_event=0&snapshot_profile_id=5",
         "Profile_id must between 1~4"},
        {"act=add&type=0&name=S&snapshot_pre_event=0&snapshot_post_event=0&snapshot_profile_id=1",
         "Profile has been used before."},
        {"act=add&type=0&name=S&snapshot_pre_event=0&snapshot_post_event=0&snapshot_profile_id=2",
         "Snapshot_enable_datetime_suffix missing."},
        {"act=add&type=1&name=V", "Videoclip_profile_id missing."},
        {"act=add&type=1&name=V&videoclip_profile_id=9", "Profile_id must between 1~4"},
        {"act=add&type=1&name=V&videoclip_profile_id=1", "Videoclip_pre_event missing."},
        {"act=add&type=1&name=V&videoclip_profile_id=1&videoclip_pre_event=5", "Pre_event must between 0~4."},
        {"act=add&type=1&name=V&videoclip_profile_id=1&videoclip_pre_event=0", "Videoclip_maximum_duration missing."},
        {"act=add&type=1&name=V&videoclip_profile_id=1&videoclip_pre_event=0&videoclip_maximum_duration=0",
         "Maximum_duration must between 1~100."},
        {"act=add&type=1&name=V&videoclip_profile_id=1&videoclip_pre_event=0&videoclip_maximum_duration=101",
         "Maximum_duration must between 1~100."},
        {"act=add&type=1&name=V&videoclip_profile_id=1&videoclip_pre_event=0&videoclip_maximum_duration=1&videoclip_"
         "prefix=a%20b",
         "The videoclip_prefix must be English or Number or following characters : -_.."},
        {"act=add&type=1&name=V&videoclip_profile_id=1&videoclip_pre_event=0&videoclip_maximum_duration=1",
         "Videoclip_maximum_file_size missing."},
        {"act=add&type=1&name=V&videoclip_profile_id=1&videoclip_pre_event=0&videoclip_maximum_duration=1&videoclip_"
         "maximum_file_size=5001",
         "Maximum_file_size  must between 1~5000."},
        {"act=modify&type=0", "The media has not existed."},
        {"act=modify&type=1&media_id=1", "Media type is wrong."},
        {"act=modify&type=0&media_id=2", "Media type is wrong."},
        {"act=modify&type=0&media_id=1&name=S&snapshot_post_event=8", "Post_event must between 0~7."},
        {"act=modify&type=0&media_id=1&snapshot_profile_id=5", "Profile_id must between 1~4"},
        {"act=delete", "The media has not existed."},
        {"act=delete&media_id=2", "The media has not existed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(media(cam, c.query), failure(c.message));
    }
    EXPECT_EQ(cam.stored("Recorder.R2.Enable"), "no") << "no refused add is stored";
    EXPECT_EQ(cam.stored("Recorder.R1.Name"), "Snap") << "no refused modify is stored";
    EXPECT_EQ(cam.stored("Recorder.R1.PostTriggerSize"), "3");
}

TEST(MediaCgi, ModifiesChangeOnlyTheFieldsSentAndKeepTheDuration)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    ASSERT_EQ(media(cam, kSnapshot), kSuccess);
    ASSERT_EQ(media(cam, kVideo), kSuccess);
    ASSERT_EQ(media(cam, "act=add&type=2&name=Log"), kSuccess);

    EXPECT_EQ(media(cam, "act=modify&type=0&media_id=1&snapshot_post_event=7&snapshot_enable_datetime_suffix=0"), kSuccess);
    EXPECT_EQ(cam.stored("Recorder.R1.Name"), "Snap");
    EXPECT_EQ(cam.stored("Recorder.R1.PostTriggerSize"), "7");
    EXPECT_EQ(cam.stored("Recorder.R1.BestEffortDuration"), "9") << "the stored pre plus the new post";
    EXPECT_EQ(cam.stored("Recorder.R1.PrefixDateTime"), "no");

    EXPECT_EQ(media(cam, "act=modify&type=1&media_id=2&videoclip_profile_id=1&videoclip_maximum_file_size=1"), kSuccess)
        << "a snapshot and a video clip may share a profile";
    EXPECT_EQ(cam.stored("Recorder.R2.ProfileNo"), "1");
    EXPECT_EQ(media(cam, "act=modify&type=1&media_id=2&videoclip_maximum_file_size=0"),
              failure("Maximum_file_size must between 1~5000."));
    EXPECT_EQ(media(cam, "act=modify&type=2&media_id=3&name=snap"), failure("Media Name has been used before."));
    EXPECT_EQ(media(cam, "act=modify&type=2&media_id=3&name=Log2"), kSuccess);
    EXPECT_EQ(media(cam, "act=modify&type=2&media_id=3"), kSuccess) << "no name changes nothing";
    EXPECT_EQ(cam.stored("Recorder.R3.Name"), "Log2");
    EXPECT_EQ(media(cam, "act=modify&type=2&media_id=3&name=log2"), kSuccess) << "its own name is no clash";
}

TEST(MediaCgi, DeleteFreesTheSlotAndClearsTheRulesThatPointedAtIt)
{
    KiropCamera cam({"--set", "Event.E1.Name=R", "--set", "Event.E1.Actions.A4.Protocol=FTP", "--set",
                     "Event.E1.Actions.A4.RecorderNo=1", "--set", "Event.E1.Actions.A5.Protocol=SMTP", "--set",
                     "Event.E1.Actions.A5.RecorderNo=2", "--set", "Event.E1.Actions.A8.RecorderNo=1"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    ASSERT_EQ(media(cam, kSnapshot), kSuccess);
    ASSERT_EQ(media(cam, kVideo), kSuccess);
    ASSERT_EQ(cam.stored("Event.E1.Actions.A4.RecorderNo"), "1");
    EXPECT_EQ(media(cam, "act=delete&media_id=1"), kSuccess);
    EXPECT_EQ(cam.stored("Recorder.R1.Enable"), "no");
    EXPECT_EQ(cam.stored("Event.E1.Actions.A4.RecorderNo"), "0");
    EXPECT_EQ(cam.stored("Event.E1.Actions.A5.RecorderNo"), "2") << "another medium's reference stays";
    EXPECT_EQ(cam.stored("Event.E1.Actions.A8.RecorderNo"), "1") << "a slot without protocol is left";
    nlohmann::json rules = nlohmann::json::parse(cam.body("/cgi/admin/event_rule.cgi?act=list"));
    EXPECT_EQ(rules[0]["media_action"], nlohmann::json::parse(R"([{"server_id":3,"media_id":2,"enable":1},
                                                                  {"server_id":4,"media_id":0,"enable":1}])"))
        << "the rule list shows the cleared reference";

    EXPECT_EQ(media(cam, "act=add&type=2&name=Snap"), kSuccess) << "the freed slot and its name are taken again";
    EXPECT_EQ(cam.stored("Recorder.R1.Type"), "log");
    for (const char *name : {"C", "D", "E"})
        ASSERT_EQ(media(cam, std::string("act=add&type=2&name=") + name), kSuccess);
    EXPECT_EQ(media(cam, "act=add&type=9"), failure("Only 5 media can set.")) << "the type is not looked at";
}

TEST(MediaCgi, NamesUpToWhatTheStoreHoldsAreListedWholeAndALongerOneIsRefused)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    const std::string too_long(1024, 'n');
    const std::string too_long_message = "The length of the Name must be between(include) 1 and 1023.";
    EXPECT_EQ(media(cam, "act=add&type=2&name=" + too_long), failure(too_long_message));
    EXPECT_EQ(cam.stored("Recorder.R1.Enable"), "no");
    for (char last : std::string("abcde"))
        ASSERT_EQ(media(cam, "act=add&type=2&name=" + std::string(1022, 'n') + last), kSuccess);
    std::string body = media(cam, "act=list");
    EXPECT_GT(body.size(), 4096u);
    nlohmann::json list = nlohmann::json::parse(body);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[4]["name"], std::string(1022, 'n') + "e");
    EXPECT_EQ(media(cam, "act=modify&type=2&media_id=1&name=" + too_long), failure(too_long_message));
    EXPECT_EQ(cam.stored("Recorder.R1.Name"), std::string(1022, 'n') + "a");
}

TEST(MediaCgi, ALogAddedIntoAFreedSlotRecordsToTmp)
{
    KiropCamera cam({"--set", "Recorder.R1.Name=Old", "--set", "Recorder.R1.Type=avi", "--set",
                     "Recorder.R1.RecordPath=/mnt/sd"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    ASSERT_EQ(cam.stored("Recorder.R1.RecordPath"), "/mnt/sd");
    EXPECT_EQ(media(cam, "act=add&type=2&name=Log"), kSuccess);
    EXPECT_EQ(cam.stored("Recorder.R1.Type"), "log");
    EXPECT_EQ(cam.stored("Recorder.R1.RecordPath"), "/tmp") << "nothing of the deleted medium's place is kept";
}

TEST(MediaCgi, TheEventDaemonHearsOfADeleteNoRuleSends)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    ASSERT_EQ(media(cam, "act=add&type=2&name=Unused"), kSuccess);
    size_t from = cam.mark("messages.log");
    EXPECT_EQ(media(cam, "act=delete&media_id=1"), kSuccess);
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event eventReset", from));
}

TEST(MediaCgi, StoredValuesOfAnyBytesListAsValidJson)
{
    KiropCamera cam({"--set", "Recorder.R2.Enable=yes", "--set", "Recorder.R2.Type=SNAPSHOT", "--set",
                     "Recorder.R2.Name=a\"b\\c\xff", "--set", "Recorder.R2.PreTriggerSize=x", "--set",
                     "Recorder.R2.PostTriggerSize=99999999999", "--set", "Recorder.R3.Enable=yes", "--set",
                     "Recorder.R3.Type=mp4"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    nlohmann::json list = nlohmann::json::parse(media(cam, "act=list"));
    ASSERT_EQ(list.size(), 1u) << "an mp4 medium is not listed";
    EXPECT_EQ(list[0]["media_id"], 2);
    EXPECT_EQ(list[0]["name"], "a\"b\\c\xEF\xBF\xBD");
    EXPECT_EQ(list[0]["snapshot_pre_event"], 0);
    EXPECT_EQ(list[0]["snapshot_post_even"], 2147483647);
}

TEST(MediaCgi, ViewersAndUnsignedRequestsAreRefused)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    const std::string add = std::string("/cgi/admin/media.cgi?") + kSnapshot;
    EXPECT_EQ(cam.viewer().get(add)->body, "resultcode=unauthorized\r\n\n\r\n");
    EXPECT_EQ(cam.admin().get_as_is(add)->body, "resultcode=unauthorized\r\n\n\r\n");
    EXPECT_EQ(cam.stored("Recorder.R1.Enable"), "no");
}

}  // namespace
