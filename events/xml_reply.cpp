#include "events/xml_reply.h"

#include "events/event_checks.h"
#include "platform/timed_io.h"

#include <cstring>
#include <string>

namespace camcgi {
namespace {
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr int kReplyTimeoutMs = 4000;

bool xml_carries(unsigned char c)
{
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}
}  // namespace

XmlReply::XmlReply() : root_(doc_.add("root")) {}

void XmlReply::result(const char *code)
{
    root_.add("result").add("code", code);
}

XmlElement XmlReply::element(XmlElement parent, const char *name)
{
    return parent.add(name);
}

void XmlReply::text(XmlElement parent, const char *name, std::string_view value)
{
    std::string kept;
    for (char c : value.substr(0, xml_escape_kept(value)))
        if (xml_carries(static_cast<unsigned char>(c)))
            kept.push_back(c);
    if (kept.empty())
        parent.add(name);
    else
        parent.add(name, kept);
}

void XmlReply::number(XmlElement parent, const char *name, long value)
{
    parent.add(name, std::to_string(value));
}

std::string XmlReply::printed() const
{
    return doc_.print(kDeclaration, EmptyElements::closed);
}

void XmlReply::send(httpd_fd *conn) const
{
    if (!getparam_result)
        return;
    std::memset(getparam_result, 0, GETPARAM_RESULT_SIZE);
    std::string out = printed();
    size_t n = std::min(out.size(), static_cast<size_t>(GETPARAM_RESULT_SIZE - 1));
    std::memcpy(getparam_result, out.data(), n);
    if (conn)
        write_with_timeout(conn->fd, getparam_result, static_cast<int>(n), kReplyTimeoutMs);
}

}  // namespace camcgi
