#include "platform/nvram.h"
#include "platform/nvram_schema.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

const ParamSchemaRow *schema_row(const char *group, const char *name)
{
    for (const ParamSchemaRow *r = variables; r->group; ++r)
        if (std::strcmp(r->group, group) == 0 && r->name && std::strcmp(r->name, name) == 0)
            return r;
    return nullptr;
}

int accept_all(void *, const char *, const ParamSchemaRow *, const char *)
{
    return 1001;
}

TEST(NvramSchema, VariableRowsParseFieldByField)
{
    std::vector<std::string> errors;
    auto rows = parse_variables_text("# comment\n"
                                     "\n"
                                     "HTTPS\tPort\t443\t0x1000000\t0x100000\tvalidate_port\t\n"
                                     "A.B\tC\tline\\none\t16\t0x10\t\t1001\r\n"
                                     "Short\tRow\t\t0x1\t0x2\n",
                                     errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].group, "HTTPS");
    EXPECT_EQ(rows[0].name, std::optional<std::string>("Port"));
    EXPECT_EQ(rows[0].default_value, "443");
    EXPECT_EQ(rows[0].set_level, 0x1000000u);
    EXPECT_EQ(rows[0].get_level, 0x100000u);
    EXPECT_EQ(rows[0].validator, "validate_port");
    EXPECT_EQ(rows[0].empty_rule, 0);
    EXPECT_EQ(rows[1].default_value, "line\none");
    EXPECT_EQ(rows[1].set_level, 16u);
    EXPECT_EQ(rows[1].validator, "");
    EXPECT_EQ(rows[1].empty_rule, 1001);
    EXPECT_EQ(rows[2].validator, "");
}

TEST(NvramSchema, BadVariableRowsAreReportedAndLeftOut)
{
    struct Case {
        const char *line, *error;
    } cases[] = {
        {"A\tB\t\t0x1", "line 1: expected 5 to 7 fields, found 4"},
        {"A\tB\t\t0x1\t0x1\tv\t1\textra", "line 1: expected 5 to 7 fields, found 8"},
        {"\tB\t\t0x1\t0x1", "line 1: empty group"},
        {"A\t\t\t0x1\t0x1", "line 1: empty name"},
        {"A\tB\t\tadmin\t0x1", "line 1: bad access level"},
        {"A\tB\t\t0x1\t-1", "line 1: bad access level"},
        {"A\tB\t\t0x1\t0x1\tv\tyes", "line 1: bad empty rule"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> errors;
        EXPECT_TRUE(parse_variables_text(c.line, errors).empty()) << c.line;
        ASSERT_EQ(errors.size(), 1u) << c.line;
        EXPECT_EQ(errors[0], c.error);
    }
}

TEST(NvramSchema, TemplatesNestChildren)
{
    std::vector<std::string> errors;
    auto t = parse_templates_text("template\t^Event$\tEvent\t\tMax.Event\t0x1000000\n"
                                  "field\tE\tName\t\t0x1000000\t0x100000\tvalidate_text\n"
                                  "  child\t^Event\\.E[0-9]+\\.Actions$\tEvent.E%d.Actions\tEvent.E.Actions\tMax.Action\t0x1000000\n"
                                  "  field\tA\t\tnone\t0x1\t0x1\n"
                                  "  end\n"
                                  "end\n"
                                  "template\t^Motion$\tMotion\t\tMax.Motion\t0x100000\n"
                                  "end\n",
                                  errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].pattern, "^Event$");
    EXPECT_EQ(t[0].request_group, std::nullopt);
    ASSERT_EQ(t[0].fields.size(), 1u);
    ASSERT_TRUE(t[0].child);
    EXPECT_EQ(t[0].child->pattern, "^Event\\.E[0-9]+\\.Actions$");  // patterns keep their backslashes
    EXPECT_EQ(t[0].child->group_name, "Event.E%d.Actions");
    EXPECT_EQ(t[0].child->request_group, std::optional<std::string>("Event.E.Actions"));
    ASSERT_EQ(t[0].child->fields.size(), 1u);
    EXPECT_EQ(t[0].child->fields[0].name, std::nullopt);
    EXPECT_EQ(t[1].list_level, 0x100000u);
    EXPECT_TRUE(t[1].fields.empty());
    EXPECT_FALSE(t[1].child);
}

TEST(NvramSchema, BadTemplateBlocksAreReported)
{
    struct Case {
        const char *text, *error;
        size_t kept;
    } cases[] = {
        {"field\tE\tN\t\t0x1\t0x1\n", "line 1: field outside a template", 0},
        {"child\tp\tg\t\tm\t0x1\nend\n", "line 1: child outside a template", 0},
        {"template\tp\tg\t\tm\t0x1\ntemplate\tq\th\t\tm\t0x1\nend\nend\n", "line 2: template inside a block", 1},
        {"template\tp\tg\t\tm\t0x1\nchild\tq\th\t\tm\t0x1\nend\nchild\tr\ti\t\tm\t0x1\nend\nend\n",
         "line 4: second child of one template", 1},
        {"template\tp\tg\t\tm\tlevel\nend\n", "line 1: bad list level", 0},
        {"template\tp\tg\nend\n", "line 1: expected pattern, group, request group, max-count key and list level", 0},
        {"template\tp\tg\t\tm\t0x1\n", "line 1: block not closed by end", 0},
        {"end\n", "line 1: end without a block", 0},
        {"tempalte\tp\n", "line 1: unknown word 'tempalte'", 0},
    };
    for (const auto &c : cases) {
        std::vector<std::string> errors;
        auto t = parse_templates_text(c.text, errors);
        EXPECT_EQ(t.size(), c.kept) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_EQ(errors[0], c.error);
    }
}

TEST(NvramSchema, EmbeddedDataLoadsCleanly)
{
    EXPECT_TRUE(nvram_schema_errors().empty()) << nvram_schema_errors().front();
    const ParamSchemaRow *password = schema_row("user", "password");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->set_level, 0x10000000u);
    EXPECT_EQ(password->get_level, 0x10000000u);  // the super user's to read
    const ParamSchemaRow *port = schema_row("HTTPS", "Port");
    ASSERT_NE(port, nullptr);
    EXPECT_STREQ(port->default_value, "443");
    EXPECT_EQ(port->get_level, 0x100000u);
    for (const char *key : {"Brand.Brand", "Brand.ProdNbr", "System.BoaPort", "Network.UPnP.Enabled", "HTTPS.Enabled",
                            "System.BoaProtViewer", "System.ConnectMode", "user.username", "user.group",
                            "user.ptzcontrol", "user.superusername"}) {
        std::string k(key);
        size_t dot = k.rfind('.');
        EXPECT_NE(schema_row(k.substr(0, dot).c_str(), k.substr(dot + 1).c_str()), nullptr) << key;
    }

    ASSERT_NE(template_params->fields, nullptr);
    EXPECT_STREQ(template_params->group_name, "Event");
    ASSERT_NE(template_params->child, nullptr);
    EXPECT_STREQ(template_params->child->group_name, "Event.E%d.Actions");
    EXPECT_EQ(template_params->child[1].fields, nullptr);  // the child table has its end row
    const DynamicParamTemplate *t = template_params;
    while (t->fields)
        ++t;
    EXPECT_EQ(t->pattern, nullptr);
}

TEST(NvramSchema, RegisteredValidatorsBindEveryRowNamingThem)
{
    nvram_register_validator("validate_port", accept_all);
    EXPECT_EQ(schema_row("HTTPS", "Port")->validator, &accept_all);
    EXPECT_EQ(schema_row("HTTPS", "Enabled")->validator, nullptr);
    const ParamSchemaRow *ftp_port = nullptr;
    for (const DynamicParamTemplate *t = template_params; t->fields; ++t)
        for (const ParamSchemaRow *r = t->fields; r->group; ++r)
            if (r->name && std::strcmp(r->name, "Port") == 0)
                ftp_port = r;
    ASSERT_NE(ftp_port, nullptr);
    EXPECT_EQ(ftp_port->validator, &accept_all);
    nvram_register_validator("validate_port", nullptr);
}

}  // namespace
