#include "kirop/network_cgis.h"

#include "kirop/cgi_pattern.h"
#include "kirop/validators.h"
#include "platform/link_state.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"

#include <string>

namespace camcgi {

namespace {
constexpr char kPPPoEPassword[] = "Network.PPPoE.Password";
constexpr char kDDNSPassword[] = "Network.DNSUpdate.Password";

// "on" and "off" in any case queue "yes" and "no"; other words are ignored.
void queue_switch(const char *field, const char *key)
{
    const char *value = get_cgi(field);
    if (same_nocase(value, "on"))
        g_S_AddStrParam(key, "yes");
    else if (same_nocase(value, "off"))
        g_S_AddStrParam(key, "no");
}

const char *switch_word(const char *key)
{
    return stored_is(key, "yes") ? "on" : "off";
}

void queue_text(const char *field, const char *key)
{
    if (const char *value = get_cgi(field))
        g_S_AddStrParam(key, value);
}

// A non-empty enciphered password that deciphers, and that the validator (when given) accepts.
void queue_password(const httpd_fd *conn, const char *field, const char *key, int (*validator)(const char *))
{
    const char *cipher = get_cgi(field);
    if (!cipher || !*cipher)
        return;
    ReceivedPassword p = kirop_received_password(conn, cipher);
    if (p.state == PasswordField::ok && (!validator || validator(p.text.c_str())))
        g_S_AddStrParam(key, p.text.c_str());
    p.text.assign(p.text.size(), '\0');
}

void queue_provider(const char *field)
{
    if (const char *word = get_cgi(field))
        g_S_AddStrParam("Network.DNSUpdate.Server", ddns_server_for(word).c_str());
}

std::string sent_password(const httpd_fd *conn, const char *key)
{
    std::string plain = nvram_safe_get("%s", key);
    std::string cipher = kirop_sent_password(conn, plain);
    plain.assign(plain.size(), '\0');
    return cipher;
}

void queue_http_port(const char *field)
{
    if (const char *port = get_cgi(field)) {
        g_S_AddStrParam("System.BoaPort", port);
        g_S_AddStrParam("System.AlternateBoaPort", port);
    }
}

// The interface network.cgi configures: the wireless one while the wired link is down.
int chosen_interface()
{
    return stored_is("Properties.Wireless.Wireless", "yes") && check_lan() != 1 ? 1 : 0;
}

std::string interface_key(int k, const char *rest)
{
    return "Network.Interface.I" + std::to_string(k) + "." + rest;
}
}  // namespace

std::string ddns_server_for(std::string_view word)
{
    std::string w(word);
    if (same_nocase(w.c_str(), "braskddns"))
        return kBraskDdnsHost;
    if (same_nocase(w.c_str(), "dyndns"))
        return kDynDnsHost;
    return w;
}

std::string ddns_word_for(std::string_view server)
{
    std::string s(server);
    if (same_nocase(s.c_str(), kBraskDdnsHost))
        return "braskddns";
    if (same_nocase(s.c_str(), kDynDnsHost) || same_nocase(s.c_str(), kOldDynDnsHost))
        return "dyndns";
    return s;
}

extern "C" {

int g_F_n_NetworkCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "network.cgi");
}

void g_S_NetworkCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("network.cgi"))
        return;
    const int k = chosen_interface();
    const std::string boot_proto = interface_key(k, "Link.BootProto");
    kirop_begin_set();
    const char *dhcp = get_cgi("dhcp");
    bool manual = !stored_is(boot_proto.c_str(), "dhcp");
    if (same_nocase(dhcp, "on")) {
        g_S_AddStrParam(boot_proto.c_str(), "dhcp");
        g_S_AddStrParam("Network.Resolver.ObtainFromDHCP", "yes");
        manual = false;
    } else if (same_nocase(dhcp, "off")) {
        g_S_AddStrParam(boot_proto.c_str(), "none");
        g_S_AddStrParam("Network.Resolver.ObtainFromDHCP", "no");
        manual = true;
    }
    if (manual) {
        queue_text("ip", interface_key(k, "Manual.IPAddress").c_str());
        queue_text("netmask", interface_key(k, "Manual.SubnetMask").c_str());
        queue_text("gateway", interface_key(k, "Manual.DefaultRouter").c_str());
        queue_text("dns1", "Network.Resolver.NameServer1");
        queue_text("dns2", "Network.Resolver.NameServer2");
    }
    // No user-name or password validator here; the schema rows still keep control bytes out.
    queue_switch("pppoe", "Network.PPPoE.Enabled");
    queue_text("pppoeuser", "Network.PPPoE.Username");
    queue_password(conn, "pppoepass", kPPPoEPassword, nullptr);
    queue_switch("ddns", "Network.DNSUpdate.Enabled");
    queue_provider("ddnsprovider");
    queue_text("ddnshost", "Network.DNSUpdate.DNSName");
    queue_text("ddnsuser", "Network.DNSUpdate.Username");
    queue_password(conn, "ddnspass", kDDNSPassword, nullptr);
    queue_switch("upnp", "Network.UPnP.Enabled");
    queue_http_port("httpport");
    if (const char *port = get_cgi("httpexternalport")) {
        g_S_AddStrParam("Network.UPnP.NATTraversal.MinPort", port);
        g_S_AddStrParam("Network.UPnP.NATTraversal.MaxPort", port);
    }
    queue_text("rtspport", "Network.RTSP.Port");
    if (const char *port = get_cgi("rtspexternalport")) {
        g_S_AddStrParam("Network.UPnP.NATTraversal.RtspMinPort", port);
        g_S_AddStrParam("Network.UPnP.NATTraversal.RtspMaxPort", port);
    }
    kirop_apply_set();

    KiropReply r;
    r.line("dhcp", stored_is(boot_proto.c_str(), "dhcp") ? "on" : "off");
    r.line("ip", nvram_safe_get("%s", interface_key(k, "Manual.IPAddress").c_str()));
    r.line("netmask", nvram_safe_get("%s", interface_key(k, "Manual.SubnetMask").c_str()));
    r.line("gateway", nvram_safe_get("%s", interface_key(k, "Manual.DefaultRouter").c_str()));
    r.line("dns1", nvram_safe_get("Network.Resolver.NameServer1"));
    r.line("dns2", nvram_safe_get("Network.Resolver.NameServer2"));
    r.line("pppoe", switch_word("Network.PPPoE.Enabled"));
    r.line("pppoeuser", nvram_safe_get("Network.PPPoE.Username"));
    r.line("pppoepass", sent_password(conn, kPPPoEPassword));
    r.line("ddns", switch_word("Network.DNSUpdate.Enabled"));
    r.line("ddnsprovider", ddns_word_for(nvram_safe_get("Network.DNSUpdate.Server")));
    r.line("ddnshost", nvram_safe_get("Network.DNSUpdate.DNSName"));
    r.line("ddnsuser", nvram_safe_get("Network.DNSUpdate.Username"));
    r.line("ddnspass", sent_password(conn, kDDNSPassword));
    r.line("upnp", switch_word("Network.UPnP.Enabled"));
    r.line("httpport", nvram_safe_get("System.BoaPort"));
    r.line("httpexternalport", nvram_safe_get("Network.UPnP.NATTraversal.MinPort"));
    r.line("rtspport", nvram_safe_get("Network.RTSP.Port"));
    r.line("rtspexternalport", nvram_safe_get("Network.UPnP.NATTraversal.RtspMinPort"));
    r.send(conn);
    kirop_end();
}

int g_F_n_PPPoECGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "pppoe.cgi");
}

void g_S_PPPoECGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("pppoe.cgi"))
        return;
    kirop_begin_set();
    queue_switch("pppoe", "Network.PPPoE.Enabled");
    if (const char *user = get_cgi("user"); user && g_F_b_ValidatePPPoEUser(user))
        g_S_AddStrParam("Network.PPPoE.Username", user);
    queue_password(conn, "pass", kPPPoEPassword, g_F_b_ValidatePPPoEPwd);
    kirop_apply_set();
    KiropReply r;
    r.line("pppoe", switch_word("Network.PPPoE.Enabled"));
    r.line("user", nvram_safe_get("Network.PPPoE.Username"));
    r.line("pass", sent_password(conn, kPPPoEPassword));
    r.send(conn);
    kirop_end();
}

int g_F_n_DDNSCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "ddns.cgi");
}

void g_S_DDNSCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("ddns.cgi"))
        return;
    kirop_begin_set();
    queue_switch("ddns", "Network.DNSUpdate.Enabled");
    queue_provider("provider");
    queue_text("host", "Network.DNSUpdate.DNSName");
    if (const char *user = get_cgi("user"); user && g_F_b_ValidateDDNSUser(user))
        g_S_AddStrParam("Network.DNSUpdate.Username", user);
    queue_password(conn, "pass", kDDNSPassword, g_F_b_ValidateDDNSPwd);
    kirop_apply_set();
    KiropReply r;
    r.line("ddns", switch_word("Network.DNSUpdate.Enabled"));
    r.line("provider", ddns_word_for(nvram_safe_get("Network.DNSUpdate.Server")));
    r.line("host", nvram_safe_get("Network.DNSUpdate.DNSName"));
    r.line("user", nvram_safe_get("Network.DNSUpdate.Username"));
    r.line("pass", sent_password(conn, kDDNSPassword));
    r.send(conn);
    kirop_end();
}

int g_F_n_UPnPCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "upnp.cgi");
}

void g_S_UPnPCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("upnp.cgi"))
        return;
    kirop_begin_set();
    queue_switch("upnpav", "Network.UPnP.Enabled");
    queue_switch("upnpcp", "Network.UPnP.NATTraversal.Enabled");
    kirop_apply_set();
    KiropReply r;
    r.line("upnpav", switch_word("Network.UPnP.Enabled"));
    r.line("upnpcp", switch_word("Network.UPnP.NATTraversal.Enabled"));
    r.send(conn);
    kirop_end();
}

int g_F_n_HTTPPortCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "httpport.cgi");
}

void g_S_HTTPPortCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("httpport.cgi"))
        return;
    kirop_begin_set();
    queue_http_port("httpport");
    kirop_apply_set();
    KiropReply r;
    r.line("httpport", nvram_safe_get("System.BoaPort"));
    r.send(conn);
    kirop_end();
}

int g_F_n_HTTPSCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "https.cgi");
}

void g_S_HTTPSCGIOut(const char *, httpd_fd *conn)
{
    static const struct {
        const char *field;
        const char *key;
    } kCertificate[] = {
        {"certificate_country", "HTTPS.CertificateCountry"},
        {"certificate_state", "HTTPS.CertificateState"},
        {"certificate_locality", "HTTPS.CertificateLocality"},
        {"certificate_organization", "HTTPS.CertificateOrg"},
        {"certificate_organization_unit", "HTTPS.CertificateUnit"},
        {"certificate_common_name", "HTTPS.CertificateCommon"},
        {"certificate_validity", "HTTPS.CertificateValidity"},
    };
    if (!kirop_output_start("https.cgi"))
        return;
    kirop_begin_set();
    queue_text("https_enable", "HTTPS.Enabled");
    const char *only = get_cgi("https_only");
    if (same_nocase(only, "yes"))
        g_S_AddStrParam("System.BoaGroupPolicy", "https");
    else if (same_nocase(only, "no"))
        g_S_AddStrParam("System.BoaGroupPolicy", "both");
    for (const auto &c : kCertificate)
        queue_text(c.field, c.key);
    kirop_apply_set();
    KiropReply r;
    r.line("https_enable", nvram_safe_get("HTTPS.Enabled"));
    r.line("https_only", stored_is("System.BoaGroupPolicy", "https") ? "yes" : "no");
    for (const auto &c : kCertificate)
        r.line(c.field, nvram_safe_get("%s", c.key));
    r.send(conn);
    kirop_end();
}

}  // extern "C"

}  // namespace camcgi
