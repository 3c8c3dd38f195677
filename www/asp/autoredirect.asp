<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8">
<meta http-equiv="Cache-Control" content="no-cache">
<title>Please wait</title>
<script type="text/javascript" src="/js/function.js"></script>
<style type="text/css">
<% auto_redirect(css); %>
</style>
</head>
<body>
<p class="text18" id="reason"></p>
<p class="text18" id="countdown"></p>
<p class="text18" id="hint"></p>
<p id="device"></p>
<script type="text/javascript">
var host_ip = new Array(location.host);
<% auto_redirect(language); %>
var redirect_action = "<% auto_redirect(action); %>";
var redirect_time = parseInt("<% auto_redirect(time); %>", 10);
var redirect_ip = [<% auto_redirect(ip); %>][0] || host_ip[0];
var redirect_response = "<% auto_redirect(response); %>";
var redirect_message = "<% auto_redirect(message); %>";
var device_title = "<% auto_redirect(devicetitle); %>";
var lan_mac = "<% auto_redirect(lanMAC); %>";
var wireless_mac = "<% auto_redirect(wirelessMAC); %>";

function text_of(table) {
    return (typeof table != "undefined" && table[lng_index]) ? table[lng_index] : "";
}

function reason_text(action) {
    var reasons = {
        "[SYSTEM_RESTART]": msg_SystReboot, "[BRAND_RESTART]": msg_SystReboot,
        "[FACTORY_DEFAULT]": msg_FactoryDefault, "[HARD_FACTORY_DEFAULT]": msg_HardFactoryDefault,
        "[RESTORE_PARAM]": msg_RestoreParam, "[MAC_RESTART]": msg_ChangeMAC,
        "[NETWORK_RESTART]": msg_ChangeIP, "[MSG_CHANGEIP]": msg_ChangeIP,
        "[FIRMWARE_UPGRADE]": msg_FWUpgrade,
        "[FIRMWARE_UPGRADEFAIL]": window.msg_FWUpgradeErr, "[FIRMWARE_CHECKSUMERR]": window.msg_FWChecksumErr,
        "[CONFIG_CHANGE]": msg_ChangeConfig, "[DDNS_RESTART]": msg_ChangeConfig,
        "[STREAMING_RESTART]": msg_ChangeConfig, "[MSG_WIREONLY]": msg_WiredOnly,
        "[WIRELESS_RESTART]": msg_WirelessConfig, "[HTTPD_PORT_RESTART]": msg_ChangePort,
        "[PPPOE_RESTART]": msg_ChangePPPoE,
        "[MSG_MEGAMODE_CHANGE]": msg_ChangeProfile,
        "[MSG_MEGAMODE_CHANGE_WITH_M]": msg_ChangeProfileMotion,
        "[MSG_MEGAMODE_CHANGE_WITH_P]": msg_ChangeProfileMask,
        "[MSG_MEGAMODE_CHANGE_WITH_A]": msg_ChangeProfileAOI,
        "[MSG_MEGAMODE_CHANGE_WITH_M_AND_P]": msg_ChangeProfileMotionMask,
        "[MSG_MEGAMODE_CHANGE_WITH_M_AND_A]": msg_ChangeProfileMotionAOI,
        "[MSG_MEGAMODE_CHANGE_WITH_P_AND_A]": msg_ChangeProfileMaskAOI,
        "[MSG_MEGAMODE_CHANGE_WITH_M_P_AND_A]": msg_ChangeProfileMotionMaskAOI
    };
    return text_of(reasons[action]);
}

function finish() {
    if (redirect_response == "reload") {
        location.replace(document.referrer || "/");
    } else if (redirect_response == "close") {
        document.getElementById("countdown").innerHTML = text_of(msg_IPWizard);
        window.close();
    } else {
        location.replace(location.protocol + "//" + redirect_ip + "/");
    }
}

function tick() {
    if (redirect_time <= 0) {
        document.getElementById("countdown").innerHTML = text_of(msg_Reconnection);
        finish();
        return;
    }
    document.getElementById("countdown").innerHTML =
        text_of(msg_PleaseWait) + redirect_time + text_of(msg_Seconds);
    redirect_time--;
    setTimeout(tick, 1000);
}

document.getElementById("reason").innerHTML = reason_text(redirect_action);
if (redirect_message == "[MSG_REMOVELANCABLE]")
    document.getElementById("hint").innerHTML = text_of(msg_RemoveLan);
else if (redirect_message == "[MSG_INSERTLANCABLE]")
    document.getElementById("hint").innerHTML = text_of(msg_InsertLan);
if (device_title != "")
    document.getElementById("device").textContent = device_title + (lan_mac != "" ? "  " + lan_mac : "");
if (isNaN(redirect_time))
    redirect_time = 30;
tick();
</script>
</body>
</html>
