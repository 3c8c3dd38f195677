// The settings schema (variables) and the indexed-group templates (template_params), read at
// library load from the data files compiled into the platform layer.
//
// platform/data/variables.txt, one schema row a line, fields separated by TABs:
//   group  name  default  set-level  get-level  validator  empty-rule
// Levels are numbers (0x1000000); an empty validator means none; an empty rule field is 0.
// The default may use the settings file's escapes ("\n", "\\"). "#" starts a comment line.
//
// platform/data/template_params.txt, one block a template:
//   template  pattern  group-name  request-group  max-count-key  list-level
//   field     prefix  name  default  set-level  get-level  validator  empty-rule
//   child     pattern  group-format  request-group  max-count-key  list-level
//   end
// "child" opens the template of the enclosing one (at most one each); every "template" and
// "child" is closed by "end". Fields belong to the innermost open block; an empty field name or
// request group stands for none (null).
#pragma once
#include "platform/nvram.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SchemaRowText {
    std::string group;
    std::optional<std::string> name;
    std::string default_value;
    uint32_t set_level = 0;
    uint32_t get_level = 0;
    std::string validator;
    int empty_rule = 0;
};

struct TemplateText {
    std::string pattern;
    std::string group_name;
    std::optional<std::string> request_group;
    std::string max_count_key;
    uint32_t list_level = 0;
    std::vector<SchemaRowText> fields;
    std::unique_ptr<TemplateText> child;
};

// Each bad line adds "line N: why" to errors and is left out.
std::vector<SchemaRowText> parse_variables_text(std::string_view text, std::vector<std::string> &errors);
std::vector<TemplateText> parse_templates_text(std::string_view text, std::vector<std::string> &errors);

// A data file compiled into the platform layer, by file name.
std::optional<std::string_view> platform_data_file(std::string_view name);
// The fields of a line of a data file, split at its TABs.
std::vector<std::string_view> split_tabs(std::string_view line);

// Calls fn(line number, line) for every line of a data file that is neither blank nor a comment.
template <typename Fn>
void for_each_data_line(std::string_view text, Fn fn)
{
    int number = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        fn(number, line);
    }
}
// Loads the embedded schema unless done: at library load when the data is ready by then, else
// at the first use of the store.
void nvram_schema_ensure_loaded();
// Problems met loading the embedded schema ("variables.txt line 3: ..."); empty when clean.
const std::vector<std::string> &nvram_schema_errors();
