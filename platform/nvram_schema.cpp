#include "platform/nvram_schema.h"

#include "platform/nvram_format.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

extern const std::pair<std::string_view, std::string_view> camplatform_data_files[];
extern const unsigned camplatform_data_count;

namespace {

std::optional<uint32_t> parse_number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::string s(text);
    errno = 0;
    char *end = nullptr;
    unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || s.front() == '-' || v > 0xFFFFFFFFul)
        return std::nullopt;
    return static_cast<uint32_t>(v);
}

// Fields: group, name, default, set level, get level[, validator[, empty rule]].
std::optional<SchemaRowText> parse_row(const std::vector<std::string_view> &f, bool name_required, std::string &why)
{
    if (f.size() < 5 || f.size() > 7) {
        why = "expected 5 to 7 fields, found " + std::to_string(f.size());
        return std::nullopt;
    }
    SchemaRowText row;
    row.group = std::string(f[0]);
    if (row.group.empty()) {
        why = "empty group";
        return std::nullopt;
    }
    if (!f[1].empty())
        row.name = std::string(f[1]);
    else if (name_required) {
        why = "empty name";
        return std::nullopt;
    }
    row.default_value = unescape_store_text(f[2]);
    auto set = parse_number(f[3]), get = parse_number(f[4]);
    if (!set || !get) {
        why = "bad access level";
        return std::nullopt;
    }
    row.set_level = *set;
    row.get_level = *get;
    if (f.size() > 5)
        row.validator = std::string(f[5]);
    if (f.size() > 6 && !f[6].empty()) {
        auto rule = parse_number(f[6]);
        if (!rule) {
            why = "bad empty rule";
            return std::nullopt;
        }
        row.empty_rule = static_cast<int>(*rule);
    }
    return row;
}

// Strings and row tables that must outlive every caller: never freed, never moved.
class SchemaStorage {
public:
    const char *keep(const std::string &s)
    {
        return strings_.emplace_back(s).c_str();
    }

    ParamSchemaRow *rows(const std::vector<SchemaRowText> &src)
    {
        auto &table = rows_.emplace_back();
        table.reserve(src.size() + 1);
        for (const auto &r : src)
            table.push_back(ParamSchemaRow{keep(r.group), r.name ? keep(*r.name) : nullptr, keep(r.default_value),
                                           r.set_level, r.get_level, nullptr,
                                           r.validator.empty() ? nullptr : keep(r.validator), r.empty_rule});
        table.push_back(ParamSchemaRow{});
        return table.data();
    }

    DynamicParamTemplate *templates(const std::vector<const TemplateText *> &src)
    {
        auto &table = templates_.emplace_back();
        table.reserve(src.size() + 1);
        for (const TemplateText *t : src)
            table.push_back(DynamicParamTemplate{
                keep(t->pattern), nullptr, keep(t->group_name),
                t->request_group ? keep(*t->request_group) : nullptr, rows(t->fields),
                t->child ? templates({t->child.get()}) : nullptr, keep(t->max_count_key), nullptr,
                t->list_level});
        table.push_back(DynamicParamTemplate{});
        return table.data();
    }

private:
    std::deque<std::string> strings_;
    std::deque<std::vector<ParamSchemaRow>> rows_;
    std::deque<std::vector<DynamicParamTemplate>> templates_;
};

ParamSchemaRow g_end_row{};
DynamicParamTemplate g_end_template{};
std::mutex g_load_mutex;
std::atomic<bool> g_loaded{false};

// Function statics, so that a first use from another unit's initialiser finds them built.
SchemaStorage &storage()
{
    static SchemaStorage *s = new SchemaStorage;  // never destroyed: the rows outlive every caller
    return *s;
}

std::vector<std::string> &load_errors()
{
    static auto *e = new std::vector<std::string>;
    return *e;
}

void bind_rows(ParamSchemaRow *rows, const char *name, param_validator_fn fn)
{
    for (ParamSchemaRow *r = rows; r && r->group; ++r)
        if (r->validator_name && std::strcmp(r->validator_name, name) == 0)
            r->validator = fn;
}

void bind_templates(DynamicParamTemplate *t, const char *name, param_validator_fn fn)
{
    for (; t && t->fields; ++t) {
        bind_rows(t->fields, name, fn);
        bind_templates(t->child, name, fn);
    }
}

struct SchemaLoader {
    SchemaLoader() { nvram_schema_ensure_loaded(); }
};

}  // namespace

ParamSchemaRow *variables = &g_end_row;
DynamicParamTemplate *template_params = &g_end_template;

namespace {

SchemaLoader g_loader;

// The embedded files are filled by their own initialiser, which may run after this unit's.
bool embedded_data_ready()
{
    return camplatform_data_count == 0 || !camplatform_data_files[0].first.empty();
}

void load_embedded_schema()
{
    std::vector<std::string> &all_errors = load_errors();
    SchemaStorage &store = storage();
    auto prefix = [&](const char *file, std::vector<std::string> &errors) {
        for (auto &e : errors)
            all_errors.push_back(std::string(file) + " " + e);
    };
    if (auto text = platform_data_file("variables.txt")) {
        std::vector<std::string> errors;
        variables = store.rows(parse_variables_text(*text, errors));
        prefix("variables.txt", errors);
    } else {
        all_errors.push_back("variables.txt missing");
    }
    if (auto text = platform_data_file("template_params.txt")) {
        std::vector<std::string> errors;
        auto parsed = parse_templates_text(*text, errors);
        std::vector<const TemplateText *> all;
        for (const auto &t : parsed)
            all.push_back(&t);
        template_params = store.templates(all);
        prefix("template_params.txt", errors);
    } else {
        all_errors.push_back("template_params.txt missing");
    }
}

}  // namespace

std::vector<SchemaRowText> parse_variables_text(std::string_view text, std::vector<std::string> &errors)
{
    std::vector<SchemaRowText> rows;
    for_each_data_line(text, [&](int number, std::string_view line) {
        std::string why;
        if (auto row = parse_row(split_tabs(line), true, why))
            rows.push_back(std::move(*row));
        else
            errors.push_back("line " + std::to_string(number) + ": " + why);
    });
    return rows;
}

std::vector<TemplateText> parse_templates_text(std::string_view text, std::vector<std::string> &errors)
{
    std::vector<TemplateText> out;
    TemplateText current;
    std::vector<TemplateText *> open;  // innermost last; null while inside a block that was refused
    int last = 0;
    for_each_data_line(text, [&](int number, std::string_view line) {
        last = number;
        auto fail = [&](const std::string &why) { errors.push_back("line " + std::to_string(number) + ": " + why); };
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);  // blanks may indent a nested block
        auto f = split_tabs(line);
        std::string_view word = f.front();
        f.erase(f.begin());
        if (word == "template" || word == "child") {
            bool top = word == "template";
            if (top != open.empty()) {
                fail(top ? "template inside a block" : "child outside a template");
                open.push_back(nullptr);
                return;
            }
            TemplateText *parent = top ? nullptr : open.back();
            if (!top && parent && parent->child) {
                fail("second child of one template");
                parent = nullptr;
            }
            if (f.size() != 5 || f[0].empty() || f[1].empty()) {
                fail("expected pattern, group, request group, max-count key and list level");
                open.push_back(nullptr);
                return;
            }
            auto level = parse_number(f[4]);
            if (!level) {
                fail("bad list level");
                open.push_back(nullptr);
                return;
            }
            if (!top && !parent) {
                open.push_back(nullptr);
                return;
            }
            TemplateText *t = &current;
            if (top) {
                current = TemplateText{};
            } else {
                parent->child = std::make_unique<TemplateText>();
                t = parent->child.get();
            }
            t->pattern = std::string(f[0]);
            t->group_name = std::string(f[1]);
            if (!f[2].empty())
                t->request_group = std::string(f[2]);
            t->max_count_key = std::string(f[3]);
            t->list_level = *level;
            open.push_back(t);
        } else if (word == "field") {
            if (open.empty()) {
                fail("field outside a template");
                return;
            }
            std::string why;
            auto row = parse_row(f, false, why);
            if (!row)
                fail(why);
            else if (open.back())
                open.back()->fields.push_back(std::move(*row));
        } else if (word == "end") {
            if (open.empty()) {
                fail("end without a block");
                return;
            }
            bool refused = open.back() == nullptr;
            open.pop_back();
            if (open.empty() && !refused)
                out.push_back(std::move(current));
        } else {
            fail("unknown word '" + std::string(word) + "'");
        }
    });
    if (!open.empty())
        errors.push_back("line " + std::to_string(last) + ": block not closed by end");
    return out;
}

std::vector<std::string_view> split_tabs(std::string_view line)
{
    std::vector<std::string_view> out;
    for (;;) {
        size_t tab = line.find('\t');
        out.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return out;
        line.remove_prefix(tab + 1);
    }
}

std::optional<std::string_view> platform_data_file(std::string_view name)
{
    for (unsigned i = 0; i < camplatform_data_count; ++i)
        if (camplatform_data_files[i].first == name)
            return camplatform_data_files[i].second;
    return std::nullopt;
}

void nvram_schema_ensure_loaded()
{
    if (g_loaded.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_load_mutex);
    if (g_loaded.load(std::memory_order_relaxed) || !embedded_data_ready())
        return;
    load_embedded_schema();
    g_loaded.store(true, std::memory_order_release);
}

const std::vector<std::string> &nvram_schema_errors()
{
    nvram_schema_ensure_loaded();
    return load_errors();
}

void nvram_register_validator(const char *name, param_validator_fn fn)
{
    nvram_schema_ensure_loaded();
    if (!name)
        return;
    bind_rows(variables, name, fn);
    bind_templates(template_params, name, fn);
}
