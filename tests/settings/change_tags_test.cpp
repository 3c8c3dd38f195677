#include "core/table_fill.h"
#include "platform/syslog.h"
#include "settings/pipeline.h"
#include "tests/settings/applier_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace camcgi;

namespace {

using testing::HasSubstr;
using testing::Not;

class ChangeTags : public SimulatedCamera {
protected:
    static bool built(const char *tag)
    {
        for (const ParamChangeHandlerRow *row = param_cgi_handlers; row->tag; ++row)
            if (std::strcmp(row->tag, tag) == 0)
                return !camcgi::not_built(row->handler);
        return false;
    }
};

TEST_F(ChangeTags, ATagIsQueuedOnceAndANullTagIsRefused)
{
    start();
    EXPECT_EQ(add_param_cgi_response(nullptr), -1);
    EXPECT_EQ(add_param_cgi_response("[DNS_RESTART]"), 0);
    EXPECT_EQ(add_param_cgi_response("[TIME_RESTART]"), 0);
    EXPECT_EQ(add_param_cgi_response("[DNS_RESTART]"), 0);
    EXPECT_EQ(tags(), "[DNS_RESTART][TIME_RESTART]");
}

TEST_F(ChangeTags, TheQueueNeverOverrunsItsBufferAndSaysWhatItDropped)
{
    start();
    syslog_ring_clear();
    int queued = 0;
    int refused = -1;
    for (int i = 0; i < 200; ++i) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "[TAG_%04d]", i);
        if (add_param_cgi_response(tag) == 0) {
            ++queued;
        } else if (refused < 0) {
            refused = i;
        }
    }
    EXPECT_EQ(queued, (PARAM_CGI_RESPONSE_SIZE - 1) / 10);
    EXPECT_LT(std::strlen(param_cgi_response), size_t(PARAM_CGI_RESPONSE_SIZE));
    EXPECT_EQ(tags().back(), ']');  // no tag is cut
    bool logged = false;
    for (const std::string &line : syslog_ring())
        logged = logged || line.find("no room for [TAG_") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ChangeTags, WithoutTheQueueNoHandlerRuns)
{
    start();
    char *saved = param_cgi_response;
    param_cgi_response = nullptr;
    EXPECT_EQ(parameter_change_handler(nullptr), -1);
    EXPECT_EQ(add_param_cgi_response("[DNS_RESTART]"), -1);
    param_cgi_response = saved;
}

TEST_F(ChangeTags, TheAddressNoticeWaitsWhileTheNetworkRestarts)
{
    start();
    add_param_cgi_response("[SEND_NOTIFY]");
    add_param_cgi_response("[NETWORK_RESTART]");
    testing::internal::CaptureStdout();
    EXPECT_EQ(parameter_change_handler(nullptr), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("parameter_change_handler [NETWORK_RESTART]\n"));
    EXPECT_THAT(out, Not(HasSubstr("parameter_change_handler [SEND_NOTIFY]")));
    EXPECT_EQ(tags(), "[SEND_NOTIFY][NETWORK_RESTART]");  // the next set request clears them

    clear_tags();
    add_param_cgi_response("[SEND_NOTIFY]");
    add_param_cgi_response("[SEND_NOTIFY]");
    testing::internal::CaptureStdout();
    parameter_change_handler(nullptr);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("parameter_change_handler [SEND_NOTIFY]\n"), out.rfind("parameter_change_handler [SEND_NOTIFY]\n"));
    EXPECT_NE(out.find("parameter_change_handler [SEND_NOTIFY]\n"), std::string::npos);
}

TEST_F(ChangeTags, ATagWhoseHandlerIsNotBuiltStaysPendingAndIsNamed)
{
    const char *unbuilt = nullptr;  // a tag whose row is still marked
    for (const camcgi::MarkedFunction &m : camcgi::marked_functions())
        if (m.table == "param_cgi_handlers") {
            unbuilt = m.row.c_str();
            break;
        }
    if (!unbuilt)
        GTEST_SKIP() << "every change handler is built";
    ASSERT_FALSE(built(unbuilt));
    start();
    add_param_cgi_response(unbuilt);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(parameter_change_handler(nullptr), 0);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(out, Not(HasSubstr(unbuilt)));
    EXPECT_THAT(err, HasSubstr(std::string(unbuilt) + " has no handler yet"));
    EXPECT_EQ(tags(), unbuilt);
}

}  // namespace
