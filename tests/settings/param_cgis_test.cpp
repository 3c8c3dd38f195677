#include "settings/param_cgis.h"
#include "settings/listing_rights.h"
#include "settings/pipeline.h"
#include "tests/settings/pipeline_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using namespace camcgi;

namespace {

using testing::HasSubstr;
using testing::Not;

class ParamCgis : public SettingsPipeline {
protected:
    // The input function parses the url's query into the key table, as the dispatcher calls it.
    int input(cgi_input_fn in, const std::string &url)
    {
        url_ = url;
        return in("GET", url_.c_str(), &conn, nullptr, 0);
    }
    std::string url_;
};

TEST_F(ParamCgis, ListAnswersTheGroupFollowedByTheEndMark)
{
    start({{"Network.UPnP.FriendlyName", "cam"}});
    ASSERT_EQ(input(param_cgi_in, "/param.cgi?action=list&group=Network.UPnP"), CGI_DONE);
    EXPECT_STREQ(conn.reply_content_type, "text/plain");
    param_cgi_out("param.cgi?action=list&group=Network.UPnP", &conn);
    std::string body = reply();
    EXPECT_EQ(body.substr(0, 54), "Network.UPnP.Enabled=yes\r\nNetwork.UPnP.FriendlyName=ca");
    EXPECT_EQ(body.substr(body.size() - 3), "\n\r\n");
    EXPECT_THAT(body, HasSubstr("Network.UPnP.NATTraversal.MinPort=32768\r\n"));
    EXPECT_THAT(body, Not(HasSubstr("Network.PPPoE")));
    EXPECT_EQ(tags(), "");
}

TEST_F(ParamCgis, ListingsShowNoPasswordToACallerNotProvedAdministrator)
{
    start({{"Network.UPnP.Password", "hidden"}, {"Network.UPnP.Zone", "a"}});
    // A value that holds a line break must not leak its tail as a line of its own.
    nvram_set("Network.UPnP.Secret.Pwd", "x\r\nNetwork.UPnP.Fake=leak");
    ASSERT_EQ(input(param_cgi_in, "/param.cgi?action=list&group=Network.UPnP"), CGI_DONE);
    param_cgi_out("param.cgi?action=list&group=Network.UPnP", &conn);
    std::string body = reply();
    EXPECT_THAT(body, Not(HasSubstr("hidden")));
    EXPECT_THAT(body, Not(HasSubstr("Password")));
    EXPECT_THAT(body, Not(HasSubstr("leak")));
    EXPECT_THAT(body, HasSubstr("Network.UPnP.Zone=a\r\n"));

    ASSERT_EQ(input(getparam_cgi_in, "/getparam.cgi?Network.UPnP.Password"), CGI_DONE);
    getparam_cgi_out("getparam.cgi?Network.UPnP.Password", &conn);
    EXPECT_EQ(reply(), "");
}

TEST_F(ParamCgis, PasswordLinesAreDroppedByTheirKeys)
{
    start({{"a.Password", "p1"}, {"b.key", "v"}, {"c.AuthPwd", "p2"}});
    std::string text = "a.Password=p1\r\nb.key=v\r\nc.AuthPwd=p2\r\n";
    int n = drop_password_lines(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(std::string(text.c_str(), n), "b.key=v\r\n");
    // A listing escapes line breaks, so each line is one key: a password line goes by its key.
    std::string changed = "b.key=v\r\na.Password=other\\r\\nb.key=forged\r\nb.key=v\r\n";
    n = drop_password_lines(changed.data(), static_cast<int>(changed.size()));
    EXPECT_EQ(std::string(changed.c_str(), n), "b.key=v\r\nb.key=v\r\n");
}

TEST_F(ParamCgis, AnActionOutsideTheFourAnswersOkAndStoresNothing)
{
    start();
    ASSERT_EQ(input(param_cgi_in, "/param.cgi?action=bogus&System.BoaPort=81"), CGI_DONE);
    param_cgi_out("param.cgi?action=bogus&System.BoaPort=81", &conn);
    EXPECT_EQ(reply(), "OK\r\n");
    EXPECT_EQ(get("System.BoaPort"), "80");
}

TEST_F(ParamCgis, UpdateAnswersTheErrorLinesAndStoresTheValidKeys)
{
    start();
    const std::string url = "/config.cgi?action=update&System.BoaPort=99999&Network.UPnP.FriendlyName=cam";
    ASSERT_EQ(input(param_cgi_in, url), CGI_DONE);
    param_cgi_out(url.c_str() + 1, &conn);
    EXPECT_EQ(reply(), "# Error: Error setting 'System.BoaPort' to '99999'!\n");
    EXPECT_EQ(get("Network.UPnP.FriendlyName"), "cam");
    EXPECT_EQ(get("System.BoaPort"), "80");
}

TEST_F(ParamCgis, EverySetRequestStartsWithoutTheLastOnesTagsAndErrors)
{
    start();
    std::snprintf(setparam_result, SETPARAM_RESULT_SIZE, "%s", "# Error: stale line\n");
    std::snprintf(param_cgi_response, PARAM_CGI_RESPONSE_SIZE, "%s", "[WDRMODE_CHANGE_REBOOT]");
    const std::string url = "/param.cgi?action=update&Network.UPnP.FriendlyName=cam";
    ASSERT_EQ(input(param_cgi_in, url), CGI_DONE);
    param_cgi_out(url.c_str() + 1, &conn);
    EXPECT_EQ(reply(), "OK\r\n");
    EXPECT_EQ(tags(), "[UPNP_SSDP_RESTART]");

    std::snprintf(setparam_result, SETPARAM_RESULT_SIZE, "%s", "# Error: stale line\n");
    const std::string set = "/setparam.cgi?System.BoaPort=99999";
    ASSERT_EQ(input(setparam_cgi_in, set), CGI_DONE);
    setparam_cgi_out(set.c_str() + 1, &conn);
    EXPECT_EQ(reply(), "OK\r\n");  // setparam.cgi answers OK whatever validation found
    EXPECT_STREQ(setparam_result, "# Error: Error setting 'System.BoaPort' to '99999'!\n");
    EXPECT_EQ(tags(), "");
}

TEST_F(ParamCgis, ARequestOfTheCameraToItselfIsMarkedInner)
{
    start();
    ASSERT_EQ(input(innerparam_cgi_in, "/innerconfig.cgi?action=update&Network.UPnP.FriendlyName=inner"), CGI_DONE);
    conn.fd = -1;
    param_cgi_out("innerconfig.cgi?action=update&Network.UPnP.FriendlyName=inner", &conn);
    EXPECT_EQ(get("Network.UPnP.FriendlyName"), "inner");
    EXPECT_THAT(tags(), HasSubstr("[INNER_SETTING]"));
}

TEST_F(ParamCgis, InnerRequestsNeedOneOfTheInnerNames)
{
    start();
    EXPECT_EQ(input(innerparam_cgi_in, "/innerpwdgrp.cgi?user=x"), CGI_FAIL);
    ASSERT_EQ(input(innerparam_cgi_in, "/innerconfigptz.cgi?a=1&b=2"), CGI_DONE);
    EXPECT_STREQ(get_cgi("b"), "2");
    ASSERT_EQ(input(innerparam_cgi_in, "/innerusrgrp.cgiuser=bob"), CGI_DONE);
    EXPECT_STREQ(get_cgi("user"), "bob");
}

TEST_F(ParamCgis, ARedirectIsAPageAndContentTypeFollowsIt)
{
    start();
    const std::string url = "/param.cgi?action=update&Network.UPnP.FriendlyName=x&redirect=none";
    ASSERT_EQ(input(param_cgi_in, url), CGI_DONE);
    EXPECT_STREQ(conn.reply_content_type, "text/html");
    param_cgi_out(url.c_str() + 1, &conn);
    EXPECT_EQ(reply(), "");
    EXPECT_EQ(get("Network.UPnP.FriendlyName"), "x");

    // A page outside the page tree is never sent, also when its ".." is %-escaped once more:
    // the request is answered as for a missing file and changes nothing.
    for (const char *page : {"../../etc/x.asp", "%252e%252e/etc/x.asp"}) {
        SCOPED_TRACE(page);
        const std::string away = std::string("/param.cgi?action=update&Network.UPnP.FriendlyName=y&redirect=") + page;
        ASSERT_EQ(input(param_cgi_in, away), CGI_ERROR_PAGE_SENT);
        EXPECT_EQ(reply().rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u);
        EXPECT_EQ(get_cgi("redirect"), nullptr);
        EXPECT_EQ(conn.taken_over, 0);
        EXPECT_EQ(get("Network.UPnP.FriendlyName"), "x");
    }
}

TEST_F(ParamCgis, AnAddOfAGroupWithoutTemplateIsRefusedPlainly)
{
    start();
    ASSERT_EQ(input(param_cgi_in, "/param.cgi?action=add&group=NoSuchGroup"), CGI_DONE);
    param_cgi_out("param.cgi?action=add&group=NoSuchGroup", &conn);
    EXPECT_EQ(reply(), "# Error: Error setting '' to 'NoSuchGroup'!\n");
}

TEST_F(ParamCgis, GetparamListsAGroupCutAt256BytesAndWithoutAQueryNothing)
{
    start();
    ASSERT_EQ(input(getparam_cgi_in, "/getparam.cgi"), CGI_DONE);
    getparam_cgi_out("getparam.cgi", &conn);
    EXPECT_EQ(reply(), "");

    ASSERT_EQ(input(getparam_cgi_in, "/getparam.cgi?System.BoaPort"), CGI_DONE);
    getparam_cgi_out("getparam.cgi?System.BoaPort", &conn);
    EXPECT_EQ(reply(), "System.BoaPort=80\r\n");

    ASSERT_EQ(input(getparam_cgi_in, "/getparam.cgi?Network"), CGI_DONE);
    getparam_cgi_out("getparam.cgi?Network", &conn);
    std::string cut = reply();
    EXPECT_LE(cut.size(), 255u);
    EXPECT_GT(cut.size(), 150u);
    EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n");
}

}  // namespace
