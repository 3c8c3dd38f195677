#include "kirop/identity_cgis.h"

#include "core/template_engine.h"
#include "kirop/cgi_pattern.h"
#include "platform/files.h"
#include "settings/applier_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace camcgi {

namespace {

constexpr const char *kIdentityFile = "/mnt/mtd/KIROPS.info";
constexpr size_t kValueMax = 63;

struct IdentityItem {
    const char *get_act;
    const char *set_act;
    const char *field;  // the request's field and the reply's name
    const char *key;    // the line's start in the file
};
constexpr IdentityItem kItems[] = {
    {"get_sn", "set_sn", "sn", "sn:"},
    {"get_hwv", "set_hwv", "hwv", "hwv:"},
};

const IdentityItem *item_of(const char *act, bool set)
{
    for (const IdentityItem &item : kItems)
        if (same_nocase(act, set ? item.set_act : item.get_act))
            return &item;
    return nullptr;
}

bool value_ok(std::string_view v)
{
    if (v.size() > kValueMax)
        return false;
    for (unsigned char c : v)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

std::string quoted(std::string_view v)
{
    std::string out = "\"";
    for (char c : v) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

void reply_success(httpd_fd *conn, const IdentityItem &item, std::string_view value)
{
    KiropReply r;
    r.text("{\r\n\"result\" : {\r\n\"code\" : \"0\"\r\n},\r\n" + quoted(item.field) + " : " + quoted(value) +
           "\r\n}\r\n");
    r.send(conn);
}

void reply_refusal(httpd_fd *conn)
{
    KiropReply r;
    r.text("{\r\n\"result\" : {\r\n\"code\" : \"-1\",\r\n\"message\" : \"invalid command\"\r\n}\r\n}\r\n");
    r.send(conn);
}

// The lines of the file, each without its "\n".
template <typename Fn>
void for_each_line(std::string_view text, Fn fn)
{
    while (!text.empty()) {
        size_t nl = text.find('\n');
        fn(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
}

// The value of the first line starting with key, without a trailing "\r".
std::optional<std::string> stored_value(std::string_view text, const IdentityItem &item)
{
    std::optional<std::string> found;
    for_each_line(text, [&](std::string_view line) {
        if (found || !line.starts_with(item.key))
            return;
        line.remove_prefix(std::string_view(item.key).size());
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        found = std::string(line);
    });
    return found;
}

// The file with every line of key replaced by the new one, or the line appended.
std::string rewritten(std::string_view text, const IdentityItem &item, std::string_view value)
{
    std::string out;
    std::string fresh = std::string(item.key) + std::string(value) + "\n";
    bool replaced = false;
    for_each_line(text, [&](std::string_view line) {
        if (line.starts_with(item.key)) {
            out += fresh;
            replaced = true;
        } else {
            out.append(line).push_back('\n');
        }
    });
    if (!replaced)
        out += fresh;
    return out;
}

}  // namespace

}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_GreeceZeusCGIIn(const char *method, const char *url, httpd_fd *conn,
                                     const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "zeus");
}

extern "C" void g_F_n_GreeceZeusCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("zeus"))
        return;
    const IdentityItem *item = item_of(get_cgi("act"), false);
    std::optional<std::string> value;
    if (item) {
        std::optional<std::string> file = read_file(kIdentityFile);
        value = file ? stored_value(*file, *item).value_or("") : "";
    }
    if (item && value_ok(*value))
        reply_success(conn, *item, *value);
    else
        reply_refusal(conn);
    init_cgi(nullptr);
}

extern "C" int g_F_n_GreeceRheaCGIIn(const char *method, const char *url, httpd_fd *conn,
                                     const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "rhea");
}

extern "C" void g_F_n_GreeceRheaCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("rhea"))
        return;
    const IdentityItem *item = item_of(get_cgi("act"), true);
    const char *value = item ? get_cgi(item->field) : nullptr;
    if (!value || !value_ok(value)) {
        reply_refusal(conn);
        init_cgi(nullptr);
        return;
    }
    std::optional<std::string> file = read_file(kIdentityFile);
    std::string text = file ? rewritten(*file, *item, value) : std::string(item->key) + value + "\n";
    if (write_file_atomic(kIdentityFile, text)) {
        reply_success(conn, *item, value);
    } else {
        std::string stored = file ? stored_value(*file, *item).value_or("") : "";
        if (value_ok(stored))
            reply_success(conn, *item, stored);
        else
            reply_refusal(conn);
    }
    init_cgi(nullptr);
}
