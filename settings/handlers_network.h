// Change handlers that carry network settings to the camera: the network service script, the
// resolver file, the host name, the MAC address and the HTTPS server.
#pragma once

extern "C" {
// Each takes the request's stream or null, and the pending tags; the result is not read.
int handle_mac_restart(void *arg, const char *pending_tags);
int handle_httpd_port_restart(void *arg, const char *pending_tags);
int handle_network_restart(void *arg, const char *pending_tags);
int handle_wireless_restart(void *arg, const char *pending_tags);
int handle_wireless_ip_restart(void *arg, const char *pending_tags);
int handle_wireless_mode_change(void *arg, const char *pending_tags);
int handle_network_wired_only(void *arg, const char *pending_tags);
int handle_ppp_restartoe(void *arg, const char *pending_tags);
int handle_iptables_restart(void *arg, const char *pending_tags);
int handle_ddns_restart(void *arg, const char *pending_tags);
int handle_upnp_ssdp_restart(void *arg, const char *pending_tags);
int handle_upnp_nat_restart(void *arg, const char *pending_tags);
int handle_dns_restart(void *arg, const char *pending_tags);
int handle_send_notify(void *arg, const char *pending_tags);
int handle_https_change(void *arg, const char *pending_tags);
int handle_dips_restart(void *arg, const char *pending_tags);
int handle_bonjour_restart(void *arg, const char *pending_tags);
int handle_hostname_change(void *arg, const char *pending_tags);
int handle_IPv6_change(void *arg, const char *pending_tags);
int handle_SNMP_change(void *arg, const char *pending_tags);
int handle_QoS_change(void *arg, const char *pending_tags);
int handle_CoS_change(void *arg, const char *pending_tags);
int handle_openvnp_change(void *arg, const char *pending_tags);
int handle_8021x_change(void *arg, const char *pending_tags);
int handle_8023x_change(void *arg, const char *pending_tags);
int handle_logserver_change(void *arg, const char *pending_tags);
int handle_NetworkSpeed_change(void *arg, const char *pending_tags);
}
