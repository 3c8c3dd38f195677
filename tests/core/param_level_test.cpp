#include "camcgi/httpd.h"
#include "core/param_level.h"
#include "platform/nvram.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace camcgi;

namespace {
constexpr uint32_t kAnyone = ACCESS_ANYONE, kViewer = ACCESS_VIEWER, kAdmin = ACCESS_ADMIN,
                   kSuper = ACCESS_SUPER, kNever = ACCESS_NEVER;

ParamSchemaRow g_rows[] = {
    {"Test", "Open", "", kAnyone, kAnyone, nullptr, nullptr, 0},
    {"Test", "View", "", kViewer, kViewer, nullptr, nullptr, 0},
    {"Test", "Admin", "", kAdmin, kAdmin, nullptr, nullptr, 0},
    {"Test", "Secret", "", kSuper, kSuper, nullptr, nullptr, 0},
    {"Test", "Locked", "", kNever, kAdmin, nullptr, nullptr, 0},
    {"Vgroup", "A", "", kViewer, kViewer, nullptr, nullptr, 0},
    {"Vgroup", "B", "", kAnyone, kAnyone, nullptr, nullptr, 0},
    {"Neg", "Key", "", kAdmin, 0xFFFFFFFFu, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 0},
};

ParamSchemaRow g_no_fields[] = {{nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 0}};

DynamicParamTemplate g_templates[] = {
    {"^Tmpl$", nullptr, "Tmpl", nullptr, g_no_fields, nullptr, "Properties.Max", nullptr, kViewer},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

class ParamLevel : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_rows_ = variables;
        saved_templates_ = template_params;
        variables = g_rows;
        template_params = g_templates;
    }
    void TearDown() override
    {
        variables = saved_rows_;
        template_params = saved_templates_;
    }
    ParamSchemaRow *saved_rows_ = nullptr;
    DynamicParamTemplate *saved_templates_ = nullptr;
};
}

TEST_F(ParamLevel, LevelsOfSetGetAndListRequests)
{
    struct Case {
        std::string url;
        std::optional<uint32_t> level;
    } cases[] = {
        // Set: the highest set level of the keys named, read from the decoded fields.
        {"/setparam.cgi?Test.View=1", kViewer},
        {"/setparam.cgi?Test.Open=1", kAnyone},
        {"/setparam.cgi?Test.View=1&Test.Secret=2", kSuper},
        {"/setparam.cgi?Test%2ESecret=2", kSuper},
        {"/setparam.cgi?root.Test.Secret=2", kSuper},
        {"/setparam.cgi?Test.Secret=1&Test.Locked=1", kNever},
        {"/setparam.cgi?Other.Key=1", kAdmin},
        {"/config.cgi?action=update&Test.Secret=1", kSuper},
        {"/config.cgi?action=UPDATE&Test.Secret=1", kSuper},
        {"/config.cgi?action=upd%61te&Test.Secret=1", kSuper},
        {"/config.cgi?Test.Open=1", kAdmin},
        // Get: the one key after "?", ignoring case.
        {"/getparam.cgi?Test.Open", kAnyone},
        {"/getparam.cgi?test.view", kViewer},
        {"/getparam.cgi?Test%2EOpen", kAdmin},  // getparam.cgi lists the text undecoded
        // A NUL anywhere, or a control byte in a name, is refused.
        {"/getparam.cgi?Test.Open%00,Test.Secret", kNever},
        {"/getparam.cgi?Test.Open%0A", kNever},
        {"/setparam.cgi?Test.Open=1%00", kNever},
        {"/setparam.cgi?Test.Op%09en=1", kNever},
        {"/setparam.cgi?Test.Open=a%0Ab", kAnyone},
        {"/config.cgi?action=list&group=Vgroup%00,Test.Secret", kNever},
        {"/getparam.cgi?Test", kAdmin},
        {"/getparam.cgi?Test.Open,Test.Secret", kAdmin},
        {"/getparam.cgi?Neg.Key", kAdmin},
        {"/getparam.cgi", kAdmin},
        // List: the groups of the "group" field the handler reads (the first of that name).
        {"/config.cgi?action=list&group=Vgroup", kViewer},
        {"/config.cgi?action=LIST&group=Vgroup", kViewer},
        {"/config.cgi?action=list&group=Test", kAdmin},
        {"/config.cgi?action=list&group=Test.Secret", kSuper},
        {"/config.cgi?action=list&group=Test%2ESecret", kSuper},
        {"/config.cgi?action=list&group=Vgroup,Test.Secret", kSuper},
        {"/config.cgi?action=list&root.group=Test.Secret", kSuper},
        {"/config.cgi?action=list&group=Vgroup&group=Test.Secret", kViewer},
        {"/config.cgi?action=list&group=Tmpl", kViewer},
        {"/config.cgi?action=list&group=Nothing", kAdmin},
        // A CGI name inside the query is where param.cgi starts reading its fields.
        {"/config.cgi?group=Vgroup&x=param.cgi?action=list&group=Test.Secret", kSuper},
        // Only a reading's own "action" field says what it does; every reading counts.
        {"/config.cgi?action=none&z=action=list&group=Vgroup", kAdmin},
        {"/config.cgi?action=none&x=config.cgi?action=list&group=Vgroup", kAdmin},
        {"/config.cgi?action=list&group=Vgroup&x=a.cgi?action=list&group=Test.Secret", kSuper},
        {"/setparam.cgi?Network.Note=Test.Secret", kAdmin},
        {"/config.cgi?action=list&group=" + std::string(1000, ','), std::nullopt},
        {"/onvif.cgi?x=1", kAdmin},
        {"", kAdmin},
    };
    for (const Case &c : cases) {
        std::optional<uint32_t> got = param_auth_level(c.url.c_str());
        EXPECT_EQ(got, c.level) << c.url.substr(0, 80);
    }
    EXPECT_EQ(param_auth_level(nullptr), std::optional<uint32_t>(kAdmin));
}

TEST_F(ParamLevel, ARowThatDoesNotListIsCheckedAtItsOwnLevelWhateverTheAction)
{
    struct Case {
        std::string url;
        uint32_t row_level;
        std::optional<uint32_t> level;
    } cases[] = {
        {"/onvif.cgi?action=list&group=Vgroup", kAdmin, kAdmin},
        {"/onvif.cgi?action=list&group=Vgroup&redirect=asp/x.asp", kViewer, kAdmin},  // no key named: a change
        {"/onvif.cgi?action=update&Test.View=1", kAdmin, kAdmin},
        {"/onvif.cgi?action=list&Test.Secret=1", kAdmin, kSuper},  // its keys' set levels, whatever the action
        {"/onvif.cgi?x=onvif.cgi?Test.Secret=1", kAdmin, kSuper},
        {"/onvif.cgi?action=list&Test.Op%09en=1", kAdmin, kNever},
        {"/innerconfigptz.cgi?action=list&group=Vgroup&osdmenu=open", kAdmin, kAdmin},
        {"/userdeftext.cgi?action=list&group=Vgroup", kSuper, kSuper},
    };
    for (const Case &c : cases)
        EXPECT_EQ(param_fields_level(c.url.c_str(), c.row_level), c.level) << c.url;
    EXPECT_EQ(param_fields_level(nullptr, kAdmin), std::optional<uint32_t>(kAdmin));
}
