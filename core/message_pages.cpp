#include "core/message_pages.h"
#include "core/escape.h"
#include "core/message_tables.h"
#include "platform/layout_color.h"
#include "platform/nvram.h"
#include "platform/timed_io.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

namespace camcgi {

namespace {
constexpr int kPageTimeoutMs = 2000;

enum class PageKind { error, message };

constexpr const char *kHistoryBack = "javascript:history.back();";
constexpr const char *kOsdPage = "javascript:window.location='/asp/osd.asp';";
constexpr const char *kOverlayPage = "javascript:window.location='/asp/overlayimage.asp';";

struct MessageRow {
    const char *identifier;
    const MsgTable *table;
    PageKind writer;
    const char *back_action;  // error pages only
    bool formatted;           // the text takes the two format texts for its "%s"
};

const MessageRow kMessageRows[] = {
    {"[MSG_FILELENGTHERR]", &msg_FileLengthErr, PageKind::error, kHistoryBack, false},
    {"[MSG_OSDFILEERR]", &msg_FileLengthErr, PageKind::error, kOsdPage, false},
    {"[MSG_MODELNAMEERR]", &msg_ModelNameErr, PageKind::error, kHistoryBack, true},
    {"[FWUPGRADEFAIL]", &msg_FWUpgradeErr, PageKind::error, kHistoryBack, false},
    {"[MSG_FWCHECKSUMERR]", &msg_FWChecksumErr, PageKind::error, kHistoryBack, false},
    {"[MSG_SYSBUSY]", &msg_SysBusy, PageKind::error, kHistoryBack, false},
    {"[MSG_BLOCKSELFERR]", &msg_BockSelfErr, PageKind::error, kHistoryBack, false},
    {"[MSG_OVERLAYIMGNOTSUPPORT]", &msg_OVERLAYIMG_NOTSUPPORT, PageKind::error, kOverlayPage, false},
    {"[MSG_OVERLAYIMGFILEERR]", &msg_OVERLAYIMG_FILEERR, PageKind::error, kOverlayPage, false},
    {"[MSG_OVERLAYIMG_GIF_FILE_ERR]", &msg_OVERLAYIMG_GIF_FILE_ERR, PageKind::error, kOverlayPage, false},
    {"[MSG_OVERLAYIMG_SIZE_ERR]", &msg_OVERLAYIMG_SIZE_ERR, PageKind::error, kHistoryBack, false},
    {"[MSG_CERTIFICATENOTMATCH]", &msg_CERTIFICATE_NOTMATCH, PageKind::error, kHistoryBack, false},
    {"[MSG_WAIT_VERIFYFIRMWARE]", &msg_wait_verifyFW, PageKind::message, nullptr, false},
    {"[MSG_WAIT_FIRMWAREUPGRADE]", &msg_wait_FWUpgrade, PageKind::message, nullptr, false},
};

constexpr std::string_view kPageHead = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";

constexpr std::string_view kErrorPage =
    "<html>\n<head>\n<meta http-equiv='Content-Type' content='text/html; charset=UTF-8'/> </head>\n"
    "<body bgcolor=\"#%s\">\n"
    "<font id=\"msg1\" style=\"color:#%s; font-size: 14pt; font-weight: bold; position: absolute;"
    "left:100px;top:120px\"></font>\n"
    "<input style=\"position: absolute;left:100px;top:150px\" type=button value='%s' onclick=\"%s\">"
    "</input>\n</body>\n"
    "<script>document.getElementById('msg1').innerHTML = \"%s\";</script>\n</html>\n";

constexpr std::string_view kMessagePage =
    "<html>\n<head>\n<meta http-equiv='Content-Type' content='text/html; charset=UTF-8'/> </head>\n"
    "<body bgcolor=\"#%s\">\n"
    "<font id=\"msg\" style=\"color:#%s; font-size: 14pt; font-weight: bold; position: absolute;"
    "left:100px;top:90px\"></font>\n</body>\n"
    "<script>\ndocument.getElementById('msg').innerHTML = '%s';\n</script>\n</html>\n";

// Each "%s" of format, in order, replaced by the next argument (empty once they run out);
// no other conversion is read, so a text can never act as a printf format.
std::string fill(std::string_view format, std::initializer_list<std::string_view> args)
{
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "%s") == 0) {
            if (next != args.end())
                out += *next++;
            ++i;
            continue;
        }
        out += format[i];
    }
    return out;
}

const MessageRow *find_row(const char *identifier, PageKind writer)
{
    if (!identifier)
        return nullptr;
    for (const MessageRow &row : kMessageRows)
        if (row.writer == writer && strcmp(row.identifier, identifier) == 0)
            return &row;
    return nullptr;
}

struct Colours {
    std::string bg, font;
};

Colours layout_colours()
{
    std::string style = nvram_safe_get("Layout.DefaultLayoutStyle");
    return {escape_html(get_layout_color(style.c_str(), "bg")),
            escape_html(get_layout_color(style.c_str(), "font"))};
}

// The message as HTML for innerHTML: the table's own "<br/>" stay line breaks, the format
// texts (model names from a backup file and the settings) are plain text.
std::string message_html(const MessageRow *row, const char *language, const char *first, const char *second)
{
    if (!row)
        return {};
    std::string text = escape_html_keep_breaks(msg_text(*row->table, language));
    if (!row->formatted)
        return text;
    return fill(text, {escape_html(first ? first : ""), escape_html(second ? second : "")});
}

void write_page(int fd, const std::string &page)
{
    write_with_timeout(fd, page.data(), static_cast<int>(page.size()), kPageTimeoutMs);
}
}

void send_cgi_error(httpd_fd *conn, const char *identifier, const char *language, const char *first,
                    const char *second, int with_head)
{
    if (!conn || conn->fd < 0)
        return;
    const MessageRow *row = find_row(identifier, PageKind::error);
    std::string message = escape_js_string(message_html(row, language, first, second));
    std::string label = escape_html(msg_text(msg_BackBtn, language));
    Colours colours = layout_colours();
    if (with_head == 1)
        send_cgi_page_head(conn);
    std::string page = fill(kErrorPage, {colours.bg, colours.font, label, row ? row->back_action : kHistoryBack, message});
    write_page(conn->fd, page);
}

void send_cgi_message(httpd_fd *conn, const char *identifier, const char *language)
{
    if (!conn || conn->fd < 0)
        return;
    const MessageRow *row = find_row(identifier, PageKind::message);
    std::string message = escape_js_string(message_html(row, language, nullptr, nullptr));
    Colours colours = layout_colours();
    write_page(conn->fd, fill(kMessagePage, {colours.bg, colours.font, message}));
}

void send_cgi_page_head(httpd_fd *conn)
{
    if (!conn || conn->fd < 0)
        return;
    write_page(conn->fd, std::string(kPageHead));
}

std::string language_from_url(const char *url)
{
    if (!url)
        return "English";
    std::string_view u(url);
    for (size_t at = u.find("lng="); at != std::string_view::npos; at = u.find("lng=", at + 1)) {
        if (at > 0 && u[at - 1] != '?' && u[at - 1] != '&')
            continue;  // the tail of another field's name
        std::string_view value = u.substr(at + 4);
        value = value.substr(0, value.find('&')).substr(0, kLanguageMax);
        if (!value.empty())
            return std::string(value);
        break;
    }
    return "English";
}

}  // namespace camcgi
