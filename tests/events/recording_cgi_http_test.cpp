// recording.cgi through camcgi-host on a BK3110 with signed sessions: replies compared byte for
// byte and parsed as JSON, the stored recordings through configd.cgi, the event daemon's lines
// from the simulated pipes.
#include "tests/kirop/kirop_camera.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace {

const char kSuccess[] = "{\r\n \"result\":{\r\n  \"code\":0\r\n  }\r\n}";
const char kEmptyList[] = "[\r\n\r\n]\r\n";

std::string failure(const std::string &message)
{
    return "{\r\n \"result\":{\r\n  \"code\":-1,\r\n  \"message\":\"" + message + "\"\r\n  }\r\n}";
}

using Fields = std::map<std::string, std::string>;

// A complete add: enabled, high priority, profile 1, every day all day, onto the SD card by size.
Fields full_add()
{
    return {{"act", "add"},        {"enable", "1"},         {"name", "Front"},    {"priority", "1"},
            {"profile_id", "1"},   {"week", "1111111"},     {"start_time", "00:00"}, {"end_time", "24:00"},
            {"destination", "1"},  {"file_mode", "0"},      {"file_size", "20"},  {"prefix", "front_"}};
}

// The fields with changes; a change to "\x7f" drops the field.
Fields with(Fields f, const Fields &changes)
{
    for (const auto &[k, v] : changes) {
        if (v == "\x7f")
            f.erase(k);
        else
            f[k] = v;
    }
    return f;
}

nlohmann::json parsed(const std::string &reply)
{
    return nlohmann::json::parse(reply, nullptr, false);
}

// The reply to a signed request with the fields; every reply must parse as JSON.
std::string call(KiropCamera &cam, const Fields &f)
{
    std::string q;
    for (const auto &[k, v] : f)
        q += (q.empty() ? "?" : "&") + k + "=" + query_escape(v);
    std::string reply = cam.body("/cgi/admin/recording.cgi" + q);
    EXPECT_FALSE(parsed(reply).is_discarded()) << q << " -> " << reply;
    return reply;
}

TEST(RecordingCgi, ActsAndTheEmptyList)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(call(cam, {{"act", "list"}}), kEmptyList);
    EXPECT_EQ(call(cam, {{"act", "LiSt"}}), kEmptyList) << "act in any case";
    EXPECT_EQ(call(cam, {}), failure("Error act."));
    EXPECT_EQ(call(cam, {{"act", "rename"}}), failure("Error act."));
    for (const char *act : {"modify", "delete"}) {
        SCOPED_TRACE(act);
        EXPECT_EQ(call(cam, {{"act", act}, {"recording_id", "1"}}), failure("The record has not existed."));
        EXPECT_EQ(call(cam, {{"act", act}}), failure("The record has not existed."));
        EXPECT_EQ(call(cam, {{"act", act}, {"recording_id", "99999999999999999999"}}),
                  failure("The record has not existed."));
    }
}

TEST(RecordingCgi, AddListModifyDelete)
{
    KiropCamera cam({"--set", "Properties.ContinuousRecording.SupportFormat=b2raw"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    size_t from = cam.mark("messages.log");
    ASSERT_EQ(call(cam, full_add()), kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Enabled"), "yes");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Priority"), "high");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.MaxFileSize"), "20480");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Duration"), "86400");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.AllTime"), "yes");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Schedule"), "yes");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.RecordPath"), "/mnt/sd/BK3110-3C4D5E/");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.RecordSourcePath"), "/mnt/sd/BK3110-3C4D5E/");
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event ContinuousRecord", from)) << "the recorder hears of it";

    std::string entry1 = "{\r\n\"recording_id\":1,\r\n\"enable\":1,\r\n\"name\":\"Front\",\r\n\"priority\":1,\r\n"
                         "\"profile_id\":1,\r\n\"schedule\":{\r\n\"week\":\"1111111\",\r\n\"start_time\":\"00:00\",\r\n"
                         "\"end_time\":\"24:00\"\r\n},\"destination\":1,\r\n\"file_mode\":0,\r\n\"file_size\":20480,\r\n"
                         "\"file_time\":86400,\r\n\"prefix\":\"front_\"\r\n}";
    EXPECT_EQ(call(cam, {{"act", "list"}}), "[\r\n" + entry1 + "\r\n]\r\n");

    ASSERT_EQ(call(cam, with(full_add(), {{"name", "Back"}, {"enable", "0"}, {"priority", "2"}, {"destination", "0"},
                                          {"file_mode", "1"}, {"file_time", "30"}, {"file_size", "\x7f"},
                                          {"start_time", "08:00"}, {"end_time", "18:30"}})),
              kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.RecordPath"), "");
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.AllTime"), "no");
    EXPECT_EQ(call(cam, with(full_add(), {{"name", "Third"}})), failure("Only 2 recording can set."));
    nlohmann::json list = parsed(call(cam, {{"act", "list"}}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["recording_id"], 2);
    EXPECT_EQ(list[1]["enable"], 0);
    EXPECT_EQ(list[1]["priority"], 2);
    EXPECT_EQ(list[1]["destination"], 0);
    EXPECT_EQ(list[1]["file_mode"], 1);
    EXPECT_EQ(list[1]["file_size"], -1);
    EXPECT_EQ(list[1]["file_time"], 30);
    EXPECT_EQ(list[1]["schedule"]["end_time"], "18:30");

    // A modify changes only what it sends.
    EXPECT_EQ(call(cam, {{"act", "modify"}, {"recording_id", "2"}, {"name", "FRONT"}}),
              failure("Record Name has been used before."));
    EXPECT_EQ(call(cam, {{"act", "modify"}, {"recording_id", "2"}, {"file_mode", "0"}, {"file_size", "60"}}),
              failure("file_size must between 10~50."));
    ASSERT_EQ(call(cam, {{"act", "modify"}, {"recording_id", "2"}, {"name", "Back2"}, {"file_mode", "0"},
                         {"file_size", "10"}}),
              kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.Name"), "Back2");
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.MaxFileSize"), "10240");
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.Starttime"), "08:00") << "kept";
    EXPECT_EQ(call(cam, {{"act", "modify"}, {"recording_id", "2"}, {"name", "Back2"}}), kSuccess)
        << "its own name again";

    from = cam.mark("messages.log");
    ASSERT_EQ(call(cam, {{"act", "delete"}, {"recording_id", "1"}}), kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Name"), "");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Enabled"), "no");
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event ContinuousRecord", from));
    list = parsed(call(cam, {{"act", "list"}}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["recording_id"], 2);
    EXPECT_EQ(call(cam, {{"act", "delete"}, {"recording_id", "1"}}), failure("The record has not existed."));
    ASSERT_EQ(call(cam, with(full_add(), {{"name", "Again"}})), kSuccess) << "the freed slot is reused";
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Name"), "Again");
}

TEST(RecordingCgi, AddChecksInOrderAndStoreNothingWhenRefused)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    const std::string drop = "\x7f";
    struct Case {
        Fields changes;
        std::string message;
    } cases[] = {
        {{{"enable", drop}, {"name", drop}}, "Enable missing."},
        {{{"enable", "yes"}, {"name", drop}}, "Error enable."},
        {{{"name", drop}, {"priority", drop}}, "Record Name should be filled."},
        {{{"name", ""}}, "Record Name should be filled."},
        {{{"name", "a b"}, {"priority", drop}},
         "The Name must be English or Number or following characters : ~!@#$^()_-+={}[].."},
        {{{"name", std::string(1024, 'n')}}, "The length of the Name must be between(include) 1 and 1023."},
        {{{"priority", drop}, {"profile_id", drop}}, "Priority missing."},
        {{{"priority", "3"}}, "Error priority."},
        {{{"profile_id", drop}, {"week", drop}}, "profile_id missing."},
        {{{"profile_id", "0"}}, "Error profile_id."},
        {{{"profile_id", "5"}}, "Error profile_id."},
        {{{"profile_id", "4294967297"}}, "Error profile_id."},
        {{{"profile_id", "x"}}, "Error profile_id."},
        {{{"week", drop}, {"start_time", drop}}, "Week missing."},
        {{{"week", "111111"}}, "Error week."},
        {{{"week", "1111112"}}, "Error week."},
        {{{"start_time", drop}, {"end_time", drop}}, "Start_time missing."},
        {{{"start_time", "8:00"}}, "Error start_time."},
        {{{"start_time", "24:01"}}, "Error start_time."},
        {{{"start_time", "12:60"}}, "Error start_time."},
        {{{"start_time", "1a:00"}}, "Error start_time."},
        {{{"end_time", drop}, {"destination", drop}}, "End_time missing."},
        {{{"end_time", "25:00"}}, "Error end_time."},
        {{{"start_time", "10:00"}, {"end_time", "09:59"}}, "The end_time must more than start_time."},
        {{{"start_time", "10:00"}, {"end_time", "9:00"}}, "The end_time must more than start_time."},
        {{{"start_time", "08:00"}, {"end_time", "9:00"}}, "Error end_time."},
        {{{"destination", drop}, {"file_mode", drop}}, "Destination missing."},
        {{{"destination", "3"}}, "Error destination."},
        {{{"file_mode", drop}, {"prefix", drop}}, "file_mode missing."},
        {{{"file_mode", "2"}}, "Error file_mode."},
        {{{"file_size", drop}}, "file_size missing."},
        {{{"file_size", "9"}}, "file_size must between 10~50."},
        {{{"file_size", "51"}}, "file_size must between 10~50."},
        {{{"file_mode", "1"}}, "File_time missing."},
        {{{"file_mode", "1"}, {"file_time", "5"}}, "file_time must between 10~60."},
        {{{"file_mode", "1"}, {"file_time", "61"}}, "file_time must between 10~60."},
        {{{"prefix", drop}}, "Prefix missing."},
        {{{"prefix", "a/b"}}, "The prefix must be English or Number or following characters : -_.."},
        {{{"prefix", std::string(31, 'p')}}, "The length of the prefix must be between(include) 0 and 30."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(call(cam, with(full_add(), c.changes)), failure(c.message));
        EXPECT_EQ(cam.stored("ContinuousRecording.C1.Name"), "");
        EXPECT_EQ(cam.stored("ContinuousRecording.C1.Enabled"), "no");
        EXPECT_EQ(cam.stored("ContinuousRecording.C1.Starttime"), "0:0");
    }
    ASSERT_EQ(call(cam, with(full_add(), {{"prefix", std::string(30, 'p')}, {"start_time", "10:00"},
                                          {"end_time", "10:00"}})),
              kSuccess)
        << "30 characters and an empty window pass";
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.AllTime"), "no");
    EXPECT_EQ(call(cam, with(full_add(), {{"name", "front"}})), failure("Record Name has been used before."));
}

TEST(RecordingCgi, NumbersAreStoredAsSent)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    ASSERT_EQ(call(cam, with(full_add(), {{"profile_id", "02"}, {"file_mode", "1"}, {"file_time", "030"}})), kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.ProfileNo"), "02");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Duration"), "030");
    nlohmann::json list = parsed(call(cam, {{"act", "list"}}));
    EXPECT_EQ(list[0]["profile_id"], 2);
    EXPECT_EQ(list[0]["file_time"], 30);
}

TEST(RecordingCgi, BothSlotsStayReachableWithOneListed)
{
    KiropCamera cam({"--set", "Properties.DynamicParam.MaxContinuousRecording=1"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    ASSERT_EQ(call(cam, full_add()), kSuccess);
    ASSERT_EQ(call(cam, with(full_add(), {{"name", "Back"}})), kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.Name"), "Back");
    EXPECT_EQ(parsed(call(cam, {{"act", "list"}})).size(), 1u);
    EXPECT_EQ(call(cam, {{"act", "modify"}, {"recording_id", "2"}, {"enable", "0"}}), kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.Enabled"), "no");
    EXPECT_EQ(call(cam, {{"act", "delete"}, {"recording_id", "2"}}), kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.Name"), "");
    EXPECT_EQ(call(cam, {{"act", "delete"}, {"recording_id", "3"}}), failure("The record has not existed."));
}

TEST(RecordingCgi, AModifyChecksOneBoundAgainstTheStoredOther)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    ASSERT_EQ(call(cam, with(full_add(), {{"start_time", "08:00"}, {"end_time", "18:00"}})), kSuccess);
    auto modify = [&](Fields f) {
        f["act"] = "modify";
        f["recording_id"] = "1";
        return call(cam, f);
    };
    EXPECT_EQ(modify({{"end_time", "07:00"}}), failure("The end_time must more than start_time."));
    EXPECT_EQ(modify({{"end_time", "7:00"}}), failure("The end_time must more than start_time."));
    EXPECT_EQ(modify({{"start_time", "19:00"}}), failure("The end_time must more than start_time."));
    ASSERT_EQ(modify({{"end_time", "24:00"}}), kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.AllTime"), "no") << "an 08:00 window is not the whole day";
    ASSERT_EQ(modify({{"start_time", "00:00"}}), kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.AllTime"), "yes");
    ASSERT_EQ(modify({{"end_time", "12:00"}}), kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.AllTime"), "no");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Stoptime"), "12:00");
    EXPECT_EQ(modify({{"week", "abcdefg"}}), failure("Error week."));
    EXPECT_EQ(modify({{"file_mode", "1"}, {"file_size", "20"}}), failure("File_time missing."));
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.MaxFileSize"), "20480") << "nothing of a refusal stays";
}

TEST(RecordingCgi, ShareDirectoriesStayWithinTheMountDirectory)
{
    struct Case {
        const char *folder;
        const char *directory;  // null: refused
    } cases[] = {
        {"", "/mnt/smb/BK3110-3C4D5E/"},
        {"rec/", "/mnt/smb/rec/BK3110-3C4D5E/"},
        {"rec/cam", "/mnt/smb/rec/cam/BK3110-3C4D5E/"},
        {"../etc", nullptr},
        {"rec/../../x", nullptr},
        {"./rec", nullptr},
        {"rec//cam", nullptr},
        {"/", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        KiropCamera cam({"--set", std::string("Storage.S1.Folder=") + c.folder});
        ASSERT_TRUE(cam.ready()) << cam.error();
        ASSERT_EQ(cam.stored("Storage.S1.Folder"), c.folder);
        std::string reply = call(cam, with(full_add(), {{"destination", "2"}}));
        if (!c.directory) {
            EXPECT_EQ(reply, failure("Error destination."));
            EXPECT_EQ(cam.stored("ContinuousRecording.C1.Name"), "");
            continue;
        }
        ASSERT_EQ(reply, kSuccess);
        EXPECT_EQ(cam.stored("ContinuousRecording.C1.RecordPath"), c.directory);
        EXPECT_EQ(parsed(call(cam, {{"act", "list"}}))[0]["destination"], 2);
    }
    KiropCamera no_sd({"--set", "Storage.S0.MountDir="});
    ASSERT_TRUE(no_sd.ready()) << no_sd.error();
    EXPECT_EQ(call(no_sd, full_add()), failure("Error destination.")) << "no mount directory to record in";
}

TEST(RecordingCgi, StoredValuesOfAnyKindListAsValidJson)
{
    KiropCamera cam({"--set", "ContinuousRecording.C2.Name=q\"b\\c\x01\xff", "--set",
                     "ContinuousRecording.C2.ProfileNo=abc", "--set", "ContinuousRecording.C2.Duration=12x",
                     "--set", "ContinuousRecording.C2.Priority=urgent", "--set",
                     "ContinuousRecording.C2.RecordPath=/mnt/sdcard/x"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    std::string reply = call(cam, {{"act", "list"}});
    nlohmann::json list = parsed(reply);
    ASSERT_FALSE(list.is_discarded()) << reply;
    ASSERT_EQ(list.size(), 1u) << reply;
    EXPECT_EQ(list[0]["name"], "q\"b\\c\x01\xef\xbf\xbd");
    EXPECT_EQ(list[0]["profile_id"], 0);
    EXPECT_EQ(list[0]["file_time"], 12);
    EXPECT_EQ(list[0]["priority"], 0);
    EXPECT_EQ(list[0]["destination"], 0) << "a mount directory's name is not a prefix";
}

TEST(RecordingCgi, ViewerAndUnsignedRequestsAreRefused)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    std::string q = "/cgi/admin/recording.cgi?act=delete&recording_id=1";
    ASSERT_EQ(call(cam, full_add()), kSuccess);
    std::optional<HttpResponse> viewer = cam.viewer().get(q);
    std::optional<HttpResponse> unsigned_request = cam.admin().get_as_is(q);
    ASSERT_TRUE(viewer && unsigned_request);
    EXPECT_EQ(viewer->body, "resultcode=unauthorized\r\n\n\r\n");
    EXPECT_EQ(unsigned_request->body, "resultcode=unauthorized\r\n\n\r\n");
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Name"), "Front");
}

}  // namespace
