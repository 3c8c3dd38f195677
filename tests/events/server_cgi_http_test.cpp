// server.cgi through camcgi-host on a BK3110 with signed sessions: replies parsed as JSON and
// compared byte for byte where their form is fixed, the stored servers read back through
// configd.cgi, the event daemon's lines from the simulated pipes.
#include "tests/kirop/kirop_camera.h"

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace {

const char kSuccess[] = "{\r\n \"result\":{\r\n  \"code\":0\r\n  }\r\n}";
const char kEmptyList[] = "[\r\n\r\n]\r\n";

std::string failure(const std::string &message)
{
    return "{\r\n \"result\":{\r\n  \"code\":-1,\r\n  \"message\":" + nlohmann::json(message).dump() + "\r\n  }\r\n}";
}

// Five FTP servers, an SD card mounted at /mnt/sd and a share at /mnt/smb.
std::vector<std::string> five_ftp(std::vector<std::string> extra = {})
{
    std::vector<std::string> a = {"--set", "Properties.DynamicParam.MaxEventServerFTP=5"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

std::string server(KiropCamera &cam, const std::string &query)
{
    return cam.body("/cgi/admin/server.cgi?" + query);
}

nlohmann::json parsed(const std::string &text)
{
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << text;
    return j;
}

const std::string kSmtpFields = "&smtp_server=mail.example.com&smtp_user=u1&smtp_port=25&smtp_enable_tls=1"
                                "&smtp_sender=cam@example.com&smtp_recipients=a@x.com;b@x.com";

TEST(ServerCgi, EmptyListUnknownActsAndRefusedCallers)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(server(cam, "act=list"), kEmptyList);
    EXPECT_EQ(server(cam, "act=LIST"), kEmptyList) << "acts in any case";
    EXPECT_EQ(server(cam, "type=0"), failure("Command not found."));
    EXPECT_EQ(server(cam, "act=purge"), failure("Act:purge error."));
    EXPECT_EQ(server(cam, "act=add&type=7"), failure("The type has not existed."));
    EXPECT_EQ(server(cam, "act=modify"), failure("The type has not existed."));
    for (const char *id : {"0", "9", "1", "x"})
        EXPECT_EQ(server(cam, std::string("act=delete&server_id=") + id), failure("The server has not existed.")) << id;

    std::optional<HttpResponse> viewer = cam.viewer().get("/cgi/admin/server.cgi?act=add&type=3&name=v&keep_space=1&cyclic=1");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->body.rfind("resultcode=unauthorized", 0), 0u) << viewer->body;
    std::optional<HttpResponse> unsigned_get = cam.admin().get_as_is("/cgi/admin/server.cgi?act=add&type=3&name=v&keep_space=1&cyclic=1");
    ASSERT_TRUE(unsigned_get);
    EXPECT_EQ(unsigned_get->body.rfind("resultcode=unauthorized", 0), 0u) << unsigned_get->body;
    EXPECT_EQ(server(cam, "act=list"), kEmptyList) << "neither was stored";
}

TEST(ServerCgi, EveryKindAddedListedWithEncipheredPasswordsAndDeleted)
{
    KiropCamera cam(five_ftp());
    ASSERT_TRUE(cam.ready()) << cam.error();
    KiropClient &a = cam.admin();
    EXPECT_EQ(server(cam, "act=add&type=3&name=card&keep_space=2&cyclic=1"), kSuccess);
    EXPECT_EQ(server(cam, "act=add&type=2&name=nas&keep_space=500&cyclic=0&networkstorage_user=nu&networkstorage_password=" +
                              a.encipher("np") + "&networkstorage_location=" + query_escape("\\\\host1\\share1\\rec")),
              kSuccess);
    EXPECT_EQ(server(cam, "act=add&type=0&name=mail&smtp_password=" + a.encipher("sp") + kSmtpFields), kSuccess);
    EXPECT_EQ(server(cam, "act=add&type=1&name=up&ftp_server=ftp.example.com&ftp_port=2121&ftp_folder=in/cam"
                          "&ftp_passive_mode=1&ftp_login_type=2&ftp_user=fu&ftp_password=" + a.encipher("fp")),
              kSuccess);
    EXPECT_EQ(server(cam, "act=add&type=1&name=anon&ftp_server=ftp2.example.com&ftp_port=21&ftp_folder=x"
                          "&ftp_passive_mode=0&ftp_login_type=0"),
              kSuccess);

    EXPECT_EQ(cam.stored("Storage.S1.Address"), "host1");
    EXPECT_EQ(cam.stored("Storage.S1.Path"), "share1");
    EXPECT_EQ(cam.stored("Storage.S1.Folder"), "rec");
    EXPECT_EQ(cam.stored("Storage.S1.RecordMaxFreeSpace"), "500");
    EXPECT_EQ(cam.stored("SMTP.ToMail"), "a@x.com,b@x.com");
    EXPECT_EQ(cam.stored("SMTP.SSL"), "yes");
    EXPECT_EQ(cam.stored("EventServers.FTP.F1.Login"), "Anonymous");

    std::string list = server(cam, "act=list");
    nlohmann::json j = parsed(list);
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 5u) << list;
    EXPECT_EQ(list.rfind("[\r\n{\r\n \"server_id\":1,\r\n \"name\":\"card\",\r\n \"type\":3,\r\n \"cyclic\":1,\r\n"
                         " \"keep_space\":2\r\n},\r\n{\r\n \"server_id\":2,",
                         0),
              0u)
        << list;
    EXPECT_EQ(j[1]["networkstorage_location"], "host1");
    EXPECT_EQ(a.decipher(j[1]["networkstorage_password"]), "np");
    EXPECT_EQ(j[2]["server_id"], 3);
    EXPECT_EQ(j[2]["smtp_port"], 25);
    EXPECT_EQ(j[2]["smtp_enable_tls"], 1);
    EXPECT_EQ(a.decipher(j[2]["smtp_password"]), "sp");
    EXPECT_EQ(j[3]["server_id"], 4);
    EXPECT_EQ(j[3]["ftp_login_type"], 2);
    EXPECT_EQ(j[3]["ftp_passive_mode"], 1);
    EXPECT_EQ(j[3]["ftp_folder"], "in/cam");
    EXPECT_EQ(a.decipher(j[3]["ftp_password"]), "fp");
    EXPECT_EQ(j[4]["server_id"], 5);
    EXPECT_EQ(j[4]["ftp_login_type"], 0);
    EXPECT_EQ(j[4]["ftp_passive_mode"], 0);

    for (int id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(server(cam, "act=delete&server_id=" + std::to_string(id)), kSuccess);
    }
    EXPECT_EQ(server(cam, "act=list"), kEmptyList);
    EXPECT_EQ(cam.stored("EventServers.FTP.F0.Name"), "(none)") << "the FTP group is removed";
    EXPECT_EQ(cam.stored("SMTP.MailServer1"), "mail.example.com") << "only the name goes";
}

// The add checks in their order: the first failed one answers, nothing is stored.
TEST(ServerCgi, AddChecksAnswerTheFirstFailureInOrder)
{
    KiropCamera cam(five_ftp({"--set", "EventServers.FTP.F0.Name=Taken"}));
    ASSERT_TRUE(cam.ready()) << cam.error();
    const std::string pw = "&smtp_password=" + cam.admin().encipher("sp");
    struct Case {
        std::string query, message;
    } cases[] = {
        {"type=0" + kSmtpFields + pw, "Server Name should be filled."},
        {"type=0&name=a%25b&smtp_server=mail@x" + pw, "The Name must be English or Number or following characters : ~!@#$^()_-+={}[].."},
        {"type=0&name=TAKEN" + kSmtpFields + pw, "Server Name has been used before."},
        {"type=0&name=m&smtp_server=mail@x" + pw, "The Smtp_server must be English or Number or following characters : -_.."},
        {"type=0&name=m&smtp_server=" + std::string(61, 'a') + pw, "The length of the Smtp_server must be between(include) 1 and 60."},
        {"type=0&name=m&smtp_server=a", "Smtp_user missing."},
        {"type=0&name=m&smtp_server=a&smtp_user=u", "Smtp_password missing."},
        {"type=0&name=m&smtp_server=a&smtp_user=u&smtp_password=nothex", "The length of the Smtp_password must be between(include) 1 and 30."},
        {"type=0&name=m&smtp_server=a&smtp_user=u&smtp_port=0" + pw, "Port number must between 1~65535."},
        {"type=0&name=m&smtp_server=a&smtp_user=u&smtp_port=65536" + pw, "Port number must between 1~65535."},
        {"type=0&name=m&smtp_server=a&smtp_user=u&smtp_port=99999999999999999999" + pw, "Port number must between 1~65535."},
        {"type=0&name=m&smtp_server=a&smtp_user=u&smtp_port=25" + pw, "Smtp_enable_tls missing."},
        {"type=0&name=m&smtp_server=a&smtp_user=u&smtp_port=25&smtp_enable_tls=0" + pw, "Server sender should be filled."},
        {"type=0&name=m&smtp_server=a&smtp_user=u&smtp_port=25&smtp_enable_tls=0&smtp_sender=s" + pw, "Server recipient should be filled."},
        {"type=1&name=f&ftp_user=u&ftp_login_type=2", "Ftp_password missing."},
        {"type=1&name=f&ftp_login_type=1", "Ftp_user missing."},
        {"type=1&name=taken&ftp_login_type=0", "Server Name has been used before."},
        {"type=1&name=f&ftp_login_type=0", "Ftp_server missing."},
        {"type=1&name=f&ftp_server=s&ftp_port=21&ftp_folder=a%20b", "The Ftp_folder must be English or Number or following characters : -_\\./."},
        {"type=1&name=f&ftp_server=s&ftp_port=21&ftp_folder=a", "Ftp_passive_mode missing."},
        {"type=1&name=f&ftp_server=s&ftp_port=21&ftp_folder=a&ftp_passive_mode=1", "Ftp_login_type missing."},
        {"type=2&name=n&keep_space=1", "Cyclic missing."},
        {"type=2&name=n&keep_space=1&cyclic=1", "Networkstorage_location missing."},
        {"type=2&name=n&keep_space=1&cyclic=1&networkstorage_location=" + query_escape("\\\\host\\share"),
         "The length of the Networkstorage_folder must be between(include) 1 and 30."},
        {"type=2&name=n&keep_space=1&cyclic=1&networkstorage_location=" + query_escape("\\\\host\\share\\a\\..\\b"),
         "The Networkstorage_folder must be English or Number or following characters : -_\\./."},
        {"type=2&name=n&keep_space=1&cyclic=1&networkstorage_location=" + query_escape("\\\\host\\share\\a\\\\b"),
         "The Networkstorage_folder must be English or Number or following characters : -_\\./."},
        {"type=2&name=n&keep_space=1&cyclic=1&networkstorage_location=" + query_escape("\\\\ho st\\share\\a"),
         "The Networkstorage_location must be English or Number or following characters : -_.."},
        {"type=2&name=n&keep_space=1&cyclic=1&networkstorage_location=" + query_escape("\\\\host\\share\\a"),
         "Networkstorage_user missing."},
        {"type=3&name=s", "Keep_space missing."},
        {"type=3&name=s&keep_space=5", "Cyclic missing."},
        // Values the settings schema refuses after the checks here passed: nothing of them stays.
        {"type=0&name=m&smtp_server=mail_1.example.com&smtp_user=u&smtp_port=25&smtp_enable_tls=0&smtp_sender=s"
         "&smtp_recipients=r" + pw,
         "Error setting 'SMTP.MailServer1' to 'mail_1.example.com'."},
        {"type=3&name=s&keep_space=lots&cyclic=1", "Error setting 'Storage.S0.RecordMaxFreeSpace' to 'lots'."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        std::string reply = server(cam, "act=add&" + c.query);
        EXPECT_EQ(reply, failure(c.message));
        EXPECT_TRUE(parsed(reply)["result"].contains("message"));
    }
    nlohmann::json list = parsed(server(cam, "act=list"));
    ASSERT_EQ(list.size(), 1u) << "only the FTP server set at start";
    EXPECT_EQ(list[0]["name"], "Taken");
    EXPECT_EQ(cam.stored("SMTP.Name"), "");
    EXPECT_EQ(cam.stored("Storage.S1.Address"), "");
}

// The parameter queue holds no value of 1,024 characters or more: such a value is refused like
// one the settings refuse, and nothing else of its change is stored.
TEST(ServerCgi, AValueTooLongToQueueRefusesTheWholeChange)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    const std::string long_name(1100, 'a');
    EXPECT_EQ(server(cam, "act=add&type=3&name=" + long_name + "&keep_space=2&cyclic=1"),
              failure("Error setting 'Storage.S0.Name' to '" + long_name + "'."));
    EXPECT_EQ(server(cam, "act=list"), kEmptyList);
    EXPECT_EQ(cam.stored("Storage.S0.RecordRecycle"), "no") << "the fields after the name";

    ASSERT_EQ(server(cam, "act=add&type=3&name=card&keep_space=2&cyclic=1"), kSuccess);
    EXPECT_EQ(server(cam, "act=modify&type=3&server_id=1&name=" + long_name + "&keep_space=9"),
              failure("Error setting 'Storage.S0.Name' to '" + long_name + "'."));
    EXPECT_EQ(cam.stored("Storage.S0.Name"), "card");
    EXPECT_EQ(cam.stored("Storage.S0.RecordMaxFreeSpace"), "2");
}

TEST(ServerCgi, KindsAreLimitedAndModifiesCheckTheirServer)
{
    KiropCamera cam(five_ftp());
    ASSERT_TRUE(cam.ready()) << cam.error();
    const std::string pw = "&smtp_password=" + cam.admin().encipher("sp");
    EXPECT_EQ(server(cam, "act=modify&type=0&server_id=3&smtp_server=b"), failure("The server has not existed."));
    ASSERT_EQ(server(cam, "act=add&type=0&name=mail" + kSmtpFields + pw), kSuccess);
    EXPECT_EQ(server(cam, "act=add&type=0&name=mail2" + kSmtpFields + pw), failure("Only one smtp server can set."));
    EXPECT_EQ(server(cam, "act=modify&type=0&smtp_server=b"), failure("Sever ID Error."));
    EXPECT_EQ(server(cam, "act=modify&type=0&server_id=2&smtp_server=b"), failure("Sever ID Error."));
    EXPECT_EQ(server(cam, "act=modify&type=0&server_id=3&smtp_sender=" + std::string(61, 's')),
              failure("The length of the Smtp sender must be between(include) 1 and 60."));
    EXPECT_EQ(server(cam, "act=modify&type=0&server_id=3&smtp_server=other.host"),
              "{\n \"result\":{\r\n  \"code\":0\r\n  }\r\n}")
        << "the SMTP modify's first line ends in LF alone";
    EXPECT_EQ(cam.stored("SMTP.MailServer1"), "other.host");
    EXPECT_EQ(cam.stored("SMTP.FromEmail"), "cam@example.com") << "fields left out stay";

    for (int k = 0; k < 5; ++k)
        ASSERT_EQ(server(cam, "act=add&type=1&name=f" + std::to_string(k) +
                                  "&ftp_server=s&ftp_port=21&ftp_folder=a&ftp_passive_mode=0&ftp_login_type=0"),
                  kSuccess)
            << k;
    EXPECT_EQ(server(cam, "act=add&type=1&name=f9&ftp_server=s&ftp_port=21&ftp_folder=a&ftp_passive_mode=0&ftp_login_type=0"),
              failure("Only 5 ftp server can set."));
    EXPECT_EQ(server(cam, "act=modify&type=1&server_id=3&name=x"), failure("Sever ID Error."));
    EXPECT_EQ(server(cam, "act=modify&type=1&server_id=9&name=x"), failure("The server has not existed."));
    EXPECT_EQ(server(cam, "act=modify&type=1&server_id=5&name=F0"), failure("Server Name has been used before."));
    EXPECT_EQ(server(cam, "act=modify&type=1&server_id=5&ftp_login_type=2"), failure("Miss ftp_user."));
    EXPECT_EQ(server(cam, "act=modify&type=1&server_id=5&ftp_user=joe&ftp_login_type=2"), failure("Miss ftp_password."));
    EXPECT_EQ(server(cam, "act=modify&type=1&server_id=5&ftp_server=a@b"),
              failure("The ftp_server must be English or Number or following characters : -_.."));
    EXPECT_EQ(server(cam, "act=modify&type=1&server_id=5&name=F1&ftp_user=joe&ftp_password=" + cam.admin().encipher("pw") +
                              "&ftp_login_type=2"),
              kSuccess)
        << "a server may keep its own name";
    nlohmann::json list = parsed(server(cam, "act=list"));
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[2]["ftp_user"], "joe");
    EXPECT_EQ(list[2]["ftp_login_type"], 2);
    EXPECT_EQ(list[3]["ftp_login_type"], 0);

    ASSERT_EQ(server(cam, "act=add&type=3&name=card&keep_space=2&cyclic=1"), kSuccess);
    EXPECT_EQ(server(cam, "act=add&type=3&name=card2&keep_space=2&cyclic=1"), failure("Only one SD card server can set."));
    EXPECT_EQ(server(cam, "act=modify&type=3&server_id=1&name=MAIL"), failure("Server Name has been used before."));
    EXPECT_EQ(server(cam, "act=modify&type=3&server_id=1&keep_space=7&cyclic=0"), kSuccess);
    EXPECT_EQ(cam.stored("Storage.S0.RecordMaxFreeSpace"), "7");
    EXPECT_EQ(cam.stored("Storage.S0.RecordRecycle"), "no");
}

TEST(ServerCgi, TheShareIsModifiedUnderItsOwnLabelsAndFtpIdsFollowTheirSlots)
{
    KiropCamera cam(five_ftp({"--set", "EventServers.FTP.F2.Name=third"}));
    ASSERT_TRUE(cam.ready()) << cam.error();
    KiropClient &a = cam.admin();
    nlohmann::json list = parsed(server(cam, "act=list"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["server_id"], 6);
    EXPECT_EQ(server(cam, "act=modify&type=1&server_id=4&name=x"), failure("The server has not existed."));

    ASSERT_EQ(server(cam, "act=add&type=2&name=nas&keep_space=1&cyclic=0&networkstorage_user=nu&networkstorage_password=" +
                              a.encipher("np") + "&networkstorage_location=" + query_escape("\\\\host1\\share1\\rec\\day")),
              kSuccess);
    EXPECT_EQ(cam.stored("Storage.S1.Folder"), "rec/day") << "a folder of two levels";

    const std::string printable = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    struct Case {
        std::string query, message;
    } refused[] = {
        {"", "Sever ID Error."},
        {"&server_id=1", "Sever ID Error."},
        {"&server_id=2&networkstorage_location=" + query_escape("\\\\host2\\share2"),
         "The length of the networkstorage_folder must be between(include) 1 and 30."},
        {"&server_id=2&networkstorage_location=" + query_escape("\\\\ho st\\share2\\a"),
         "The networkstorage_location must be English or Number or following characters : -_.."},
        {"&server_id=2&networkstorage_user=a%20b", "The networkstorage_user must be English or Number or following characters : " + printable + "."},
        {"&server_id=2&networkstorage_password=nothex", "The length of the networkstorage_password must be between(include) 1 and 30."},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(server(cam, "act=modify&type=2&keep_space=9" + c.query), failure(c.message));
    }
    EXPECT_EQ(cam.stored("Storage.S1.RecordMaxFreeSpace"), "1") << "nothing of a refused modify";

    EXPECT_EQ(server(cam, "act=modify&type=2&server_id=2&keep_space=3&cyclic=1&networkstorage_user=nv&networkstorage_password=" +
                              a.encipher("nq") + "&networkstorage_location=" + query_escape("\\\\host2\\share2\\a\\b")),
              kSuccess);
    EXPECT_EQ(cam.stored("Storage.S1.Path"), "share2");
    EXPECT_EQ(cam.stored("Storage.S1.Folder"), "a/b");
    EXPECT_EQ(cam.stored("Storage.S1.KeepSpaceSize"), "MB");
    list = parsed(server(cam, "act=list"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["networkstorage_location"], "host2");
    EXPECT_EQ(list[0]["networkstorage_user"], "nv");
    EXPECT_EQ(list[0]["keep_space"], 3);
    EXPECT_EQ(list[0]["cyclic"], 1);
    EXPECT_EQ(a.decipher(list[0]["networkstorage_password"]), "nq");
}

// Names have no length bound of their own: the list is sent whole however long it grows.
TEST(ServerCgi, AListLongerThanFourKilobytesIsSentWhole)
{
    const std::string name(900, 'n');
    std::vector<std::string> extra;
    for (int k = 0; k < 5; ++k)
        extra.insert(extra.end(), {"--set", "EventServers.FTP.F" + std::to_string(k) + ".Name=" + name + std::to_string(k)});
    KiropCamera cam(five_ftp(extra));
    ASSERT_TRUE(cam.ready()) << cam.error();
    std::string text = server(cam, "act=list");
    EXPECT_GT(text.size(), 4096u);
    nlohmann::json list = parsed(text);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[4]["name"], name + "4");
}

TEST(ServerCgi, ListShowsGigabytesAndStaysValidJsonWhateverIsStored)
{
    KiropCamera cam({"--set", "Storage.S0.Name=q\"uo\\te\x01", "--set", "Storage.S0.KeepSpaceSize=gb", "--set",
                     "Storage.S0.RecordMaxFreeSpace=2", "--set", "SMTP.Name=bad\xff" "utf", "--set", "SMTP.Port=x25",
                     "--set", "EventServers.FTP.F0.Name=solo", "--set", "EventServers.FTP.F0.Password=secret"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    nlohmann::json j = parsed(server(cam, "act=list"));
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0]["name"], "q\"uo\\te\x01");
    EXPECT_EQ(j[0]["keep_space"], 2048);
    EXPECT_EQ(j[1]["smtp_port"], 0) << "a stored non-number";
    EXPECT_EQ(j[2]["server_id"], 4);
    EXPECT_EQ(j[2]["ftp_login_type"], 2);
    EXPECT_NE(j[2]["ftp_password"], "secret");
    EXPECT_EQ(cam.admin().decipher(j[2]["ftp_password"]), "secret");
}

TEST(ServerCgi, DeletesClearTheRulesAndRecordingsThatPointedAtTheServer)
{
    KiropCamera cam(five_ftp({"--set", "Storage.S0.Name=card", "--set", "Storage.S1.Name=nas", "--set", "SMTP.Name=mail",
                              "--set", "EventServers.FTP.F1.Name=up", "--set", "Event.E0.Name=rule",
                              "--set", "Event.E0.Actions.A9.Protocol=RECORD", "--set", "Event.E0.Actions.A9.RecorderNo=2",
                              "--set", "Event.E0.Actions.A7.Protocol=FTP", "--set", "Event.E0.Actions.A7.Server=F1",
                              "--set", "Event.E1.Name=listed", "--set", "Event.E1.Actions.A7.Protocol=FTP",
                              "--set", "Event.E1.Actions.A7.Server=F1",
                              "--set", "Event.E0.Actions.A5.Protocol=SMTP", "--set", "Event.E0.Actions.A5.Attached=no",
                              "--set", "ContinuousRecording.C1.RecordPath=/mnt/sd/BK3110-3C4D5E",
                              "--set", "ContinuousRecording.C2.RecordPath=/mnt/smb/BK3110-3C4D5E"}));
    ASSERT_TRUE(cam.ready()) << cam.error();
    // Rule 1's media elements as event_rule.cgi lists them: server_id to enable.
    auto rule_servers = [&cam] {
        std::map<int, int> out;
        nlohmann::json rules = parsed(cam.body("/cgi/admin/event_rule.cgi?act=list"));
        for (const nlohmann::json &rule : rules)
            if (rule.value("name", "") == "listed")
                for (const nlohmann::json &e : rule["media_action"])
                    out[e["server_id"].get<int>()] = e["enable"].get<int>();
        return out;
    };
    EXPECT_EQ(rule_servers()[5], 1) << "the rule sends to F1";
    size_t from = cam.mark("messages.log");
    EXPECT_EQ(server(cam, "act=delete&server_id=1"), kSuccess);
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/event eventReset", from));
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.RecordPath"), "");
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.RecordPath"), "/mnt/smb/BK3110-3C4D5E");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A9.Protocol"), "");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A9.RecorderNo"), "0");

    EXPECT_EQ(server(cam, "act=delete&server_id=5"), kSuccess);
    EXPECT_EQ(cam.stored("EventServers.FTP.F1.Name"), "(none)");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A7.Protocol"), "");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A7.Server"), "");
    EXPECT_EQ(rule_servers().count(5), 0u) << "nor does event_rule.cgi list it";

    EXPECT_EQ(server(cam, "act=delete&server_id=3"), kSuccess);
    EXPECT_EQ(cam.stored("Event.E0.Actions.A5.Protocol"), "");
    EXPECT_EQ(cam.stored("Event.E0.Actions.A5.Attached"), "yes");

    EXPECT_EQ(server(cam, "act=delete&server_id=2"), kSuccess);
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.RecordPath"), "");
    nlohmann::json j = parsed(server(cam, "act=list"));
    EXPECT_TRUE(j.is_array() && j.empty()) << j.dump();
}

}  // namespace
