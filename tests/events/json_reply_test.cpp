// The JSON reply forms byte for byte, their values and messages, and the space remover.
#include "events/json_reply.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

TEST(JsonReply, ResultObjectsAndListsAreTheFixedBytes)
{
    EXPECT_EQ(camcgi::json_success(), "{\r\n \"result\":{\r\n  \"code\":0\r\n  }\r\n}");
    EXPECT_EQ(camcgi::json_success(true), "{\n \"result\":{\r\n  \"code\":0\r\n  }\r\n}");
    EXPECT_EQ(camcgi::json_failure("Error act."),
              "{\r\n \"result\":{\r\n  \"code\":-1,\r\n  \"message\":\"Error act.\"\r\n  }\r\n}");
    EXPECT_EQ(camcgi::json_list({}), "[\r\n\r\n]\r\n");
    EXPECT_EQ(camcgi::json_list({"{}", "{}"}), "[\r\n{},\r\n{}\r\n]\r\n");
    nlohmann::json failure = nlohmann::json::parse(camcgi::json_failure("x"));
    EXPECT_EQ(failure["result"].size(), 2u);
    EXPECT_EQ(failure["result"]["code"], -1);
}

TEST(JsonReply, MessagesAreBuiltAsTheirChecksName)
{
    EXPECT_EQ(camcgi::act_error_message("copy"), "Act:copy error.");
    EXPECT_EQ(camcgi::profile_range_message("3"), "Profile_id must between 1~3");
    EXPECT_EQ(camcgi::charset_message("Name", camcgi::kJsonNameSet), camcgi::kMsgNameCharset);
    EXPECT_EQ(camcgi::charset_message("Folder", camcgi::kJsonFolderSet),
              "The Folder must be English or Number or following characters : -_\\./.");
    EXPECT_EQ(camcgi::length_message("Smtp_server", 1, 64),
              "The length of the Smtp_server must be between(include) 1 and 64.");
    EXPECT_EQ(camcgi::missing_message("Smtp_server"), "Smtp_server missing.");
    std::string printable = camcgi::charset_message("Password", camcgi::kJsonPrintableSet);
    nlohmann::json reply = nlohmann::json::parse(camcgi::json_failure(printable));
    EXPECT_EQ(reply["result"]["message"], printable);
    EXPECT_TRUE(camcgi::json_charset_ok("a[b]", camcgi::kJsonNameSet));
    EXPECT_FALSE(camcgi::json_charset_ok("a b", camcgi::kJsonNameSet));
}

TEST(JsonReply, StringsAndStoredNumbersAlwaysMakeValidJson)
{
    struct Case {
        std::string text, written;
    } strings[] = {
        {"cam", "\"cam\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\x01\n", 2), "\"\\u0001\\n\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"bad\xff", "\"bad\xef\xbf\xbd\""},
    };
    for (const Case &c : strings) {
        EXPECT_EQ(camcgi::json_string(c.text), c.written);
        EXPECT_TRUE(nlohmann::json::accept(c.written));
    }
    struct Number {
        const char *text;
        long value;
    } numbers[] = {
        {"21", 21}, {" -5", -5}, {"+7x", 7}, {"", 0}, {"abc", 0}, {"99999999999999999999", 2147483647},
        {"-99999999999999999999", -2147483648L},
    };
    for (const Number &n : numbers)
        EXPECT_EQ(camcgi::json_stored_number(n.text), n.value) << n.text;
}

TEST(JsonReply, DeleteSpaceDropsEveryWhiteSpaceByte)
{
    char out[64];
    g_S_DeleteSpace(" {\"name\" :\t\"my cam\",\r\n\v\f}", out);
    EXPECT_STREQ(out, "{\"name\":\"mycam\",}");
    g_S_DeleteSpace("", out);
    EXPECT_STREQ(out, "");
}

}  // namespace
