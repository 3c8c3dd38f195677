#include "settings/certificates.h"

#include "core/file_sender.h"
#include "core/message_pages.h"
#include "core/page_tree.h"
#include "core/template_engine.h"
#include "core/upload.h"
#include "platform/certificates.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/private_files.h"
#include "settings/admin_replies.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/param_validators.h"

#include <cstring>
#include <optional>
#include <string>

namespace camcgi {

namespace {
constexpr char kCertFolder[] = "/etc/certs";
constexpr char kRequestFile[] = "/etc/certs/server.csr";
constexpr char kCertificateFile[] = "/etc/certs/server-cert.pem";

struct SubjectField {
    const char *field;    // query key
    const char *setting;  // where it is stored
};
// In the order they are stored; validity is the last, and a request leaves it out.
const SubjectField kSubject[] = {
    {"country", "HTTPS.CertificateCountry"}, {"state", "HTTPS.CertificateState"},
    {"local", "HTTPS.CertificateLocality"},  {"org", "HTTPS.CertificateOrg"},
    {"unit", "HTTPS.CertificateUnit"},       {"common", "HTTPS.CertificateCommon"},
    {"validity", "HTTPS.CertificateValidity"},
};

const char *flavour_name(const char *url, const char *second, const char *first)
{
    return url && std::strstr(url, second) ? second : first;
}

bool checked(const char *value, bool (*form)(std::string_view))
{
    return value && form(value);
}

// A subject field is stored and listed: a control byte (a line break) would add lines of its own.
bool without_control_bytes(const char *value)
{
    for (const char *c = value ? value : ""; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f)
            return false;
    return true;
}

// The subject fields a create of this kind needs, present and within their limits.
bool subject_acceptable(bool with_validity)
{
    for (const SubjectField &f : kSubject)
        if ((with_validity || std::strcmp(f.field, "validity") != 0) && !get_cgi(f.field))
            return false;
    for (const SubjectField &f : kSubject)
        if (!without_control_bytes(get_cgi(f.field)))
            return false;
    if (!checked(get_cgi("country"), is_certificate_country))
        return false;
    for (const char *field : {"state", "local", "org"})
        if (!checked(get_cgi(field), is_certificate_field))
            return false;
    return !with_validity ||
           (checked(get_cgi("unit"), is_certificate_field) && checked(get_cgi("validity"), is_certificate_validity));
}

void refresh_brask_page()
{
    if (brand_is("Brask"))
        update_www("asp/var.js", 0);
}

// A create request: the subject stored (all but an automatic one) and the tool started.
const char *create()
{
    if (stored_is("HTTPS.Enabled", "yes"))
        return "Fail\r\n";
    const char *type = get_cgi("type");
    bool automatic = same_nocase(type, "auto"), manual = same_nocase(type, "manual");
    bool request = same_nocase(type, "request");
    if (!automatic && !manual && !request)
        return "Fail\r\n";
    if (!automatic && !subject_acceptable(manual))
        return "Fail\r\n";
    nvram_set_no_modify_flag("Openssl.CreateStatus", "Start");
    for (const SubjectField &f : kSubject)
        if (!automatic && (manual || std::strcmp(f.field, "validity") != 0))
            nvram_set(f.setting, get_cgi(f.field));
    run_command(request ? "sslcertificate_control csr&" : "sslcertificate_control ssc&");
    return "OK\r\n";
}

// The readable dump of a file followed by the file itself, sent and then deleted.
void export_dump(httpd_fd *conn, const char *file, const char *work_prefix,
                 std::optional<std::string> (*dump)(std::string_view))
{
    std::optional<std::string> pem = read_file(file);
    std::optional<std::string> text = pem ? dump(*pem) : std::nullopt;
    if (!text)
        return;
    std::optional<std::string> work = write_temp_file(work_prefix, *text + *pem);
    if (work)
        do_file_with_thread_delete_after(work->c_str(), conn);
}

bool can_create()
{
    return !stored_is("Properties.HTTPS.SupportCreateCertificate", "no");
}

int refuse_upload(httpd_fd *conn, const char *identifier, const std::string &language)
{
    send_page_head(conn);
    send_cgi_error(conn, identifier, language.c_str(), nullptr, nullptr, 0);
    release_upload(conn);
    return CGI_ERROR_PAGE_SENT;
}
}  // namespace

extern "C" {

int sslcertificate_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, flavour_name(url, "sslcertificated.cgi", "sslcertificate.cgi"));
}

void sslcertificate_cgi_out(const char *, httpd_fd *conn)
{
    const char *action = get_cgi("action");
    const char *answer = nullptr;
    if (!can_create()) {
        answer = "Fail\r\n";
    } else if (same_nocase(action, "create")) {
        answer = create();
        if (std::strcmp(answer, "OK\r\n") == 0 && !same_nocase(get_cgi("type"), "auto"))
            refresh_brask_page();
    } else if (same_nocase(action, "check")) {
        answer = stored_is("Openssl.CreateStatus", "Stop") ? "OK\r\n" : "WAIT\r\n";
    } else if (same_nocase(action, "remove")) {
        if (stored_is("HTTPS.Enabled", "yes")) {
            answer = "Fail\r\n";
        } else {
            nvram_set("HTTPS.CertificateStatus", "emptystatus");
            nvram_set("Openssl.CreateStatus", "Stop");
            remove_matching_files(kCertFolder, "");
            answer = "OK\r\n";
            refresh_brask_page();
        }
    } else if (same_nocase(action, "refresh")) {
        refresh_brask_page();
    }
    if (answer)
        write_answer(conn, answer);
    init_cgi(nullptr);
}

int exportcsr_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    cgi_in(method, url, conn, content_length, flavour_name(url, "exportcsrd.cgi", "exportcsr.cgi"));
    return CGI_DONE;
}

void exportcsr_cgi_out(const char *, httpd_fd *conn)
{
    if (can_create() && !stored_is("HTTPS.CertificateStatus", "emptystatus") && file_exists(kRequestFile))
        export_dump(conn, kRequestFile, "/tmp/csrinfo_tmp", request_text);
    init_cgi(nullptr);
}

int exportcert_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    cgi_in(method, url, conn, content_length, flavour_name(url, "exportcertd.cgi", "exportcert.cgi"));
    return CGI_DONE;
}

void exportcert_cgi_out(const char *, httpd_fd *conn)
{
    if (can_create() && stored_is("HTTPS.CertificateStatus", "crtstatus") && file_exists(kCertificateFile))
        export_dump(conn, kCertificateFile, "/tmp/certinfo_tmp", certificate_text);
    init_cgi(nullptr);
}

int sslcert_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (!conn)
        return CGI_FAIL;
    std::string language = language_from_url(url);
    if (!stored_is("Properties.HTTPS.SupportCreateCertificate", "yes") || !stored_is("Properties.HTTPS.HTTPS", "yes"))
        return refuse_upload(conn, "[MSG_CREATECERTIFICATENOTSUPPORT]", language);
    if (!stored_is("HTTPS.CertificateStatus", "reqstatus"))
        return refuse_upload(conn, "[MSG_CREATECERTIFICATEMODEERR]", language);
    int result = cgi_file_in(method, url, conn, content_length);
    if (conn->cgi_file_size > 0)
        return result;
    return refuse_upload(conn, "[MSG_FILELENGTHERR]", language);
}

void sslcert_cgi_out(const char *path, httpd_fd *conn)
{
    if (!conn)
        return;
    std::string certificate(uploaded_file(conn));
    release_upload(conn);
    std::optional<std::string> request = read_file(kRequestFile);
    // Only a certificate that parses and carries the request's own public key is installed.
    if (!request || !certificate_matches_request(certificate, *request) || !make_private_dir(kCertFolder) ||
        !write_private_file(kCertificateFile, certificate)) {
        send_cgi_error(conn, "[MSG_CERTIFICATENOTMATCH]", language_from_url(path).c_str(), nullptr, nullptr, 0);
        return;
    }
    nvram_set("HTTPS.CertificateStatus", "crtstatus");
    if (brand_is("Brask")) {
        write_answer(conn, "OK\r\n");
        update_www("asp/var.js", 0);
    } else {
        do_file_with_thread("asp/https.asp", conn);
    }
}

}  // extern "C"

}  // namespace camcgi
