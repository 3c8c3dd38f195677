// The firmware upgrade sequencer: the start that quiets the camera, the receive-failure step,
// and the end step after the flash writer, with the reboot sequence and the recovery they share.
#include "settings/firmware_sequencer.h"

#include "core/message_pages.h"
#include "core/page_tree.h"
#include "core/template_engine.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/firmware.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/reboot.h"
#include "platform/storage_media.h"
#include "platform/syslog.h"
#include "platform/utc_time.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"
#include "settings/stand_ins.h"
#include "storage/sd_control.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace camcgi {

namespace {

constexpr int kVencStopTries = 101;
constexpr int kMsgStreamReset = 3;  // MSGCMD_STREAMRESET

// What the steps read of the camera, once per step.
struct Camera {
    std::string version;
    int major = 0;
    bool brask = false, vund = false, zelm = false;

    static Camera read()
    {
        Camera c;
        c.version = nvram_safe_get("Properties.Firmware.SoftwareVersion");
        c.major = firmware_major();
        c.brask = stored_is("Brand.Brand", "Brask");
        c.vund = stored_is("Brand.Brand", "Vund");
        c.zelm = stored_is("Brand.Brand", "Zelm");
        return c;
    }
    bool on(const char *code) const { return platform_is(version, code); }
    bool reboots_on_failure() const { return on("6.K") || on("6.V"); }
};

bool yes(const char *key)
{
    return setting_equals(key, "yes");
}

void wait_s(int seconds)
{
    sleep_ms(int64_t{seconds} * 1000);
}

void run(const char *line)
{
    run_command(line);
}

void run_logged(const char *line, const char *log_line)
{
    run_command(line);
    sys_log(LOG_ERR, "%s", log_line);
}

bool pages_given(const httpd_fd *conn, const char *url, const char *language)
{
    return conn && url && language;
}

bool no_redirect(const char *url)
{
    return has_text(url, "redirect=none");
}

// The wait page, and the auto-redirect page unless the url asks for none, of a failed upgrade
// that ends in a reboot.
void show_failed_upgrade_pages(httpd_fd *conn, const char *url, const char *language)
{
    param_cgi_response[0] = '\0';
    add_param_cgi_response("[FIRMWARE_UPGRADEFAIL]");
    send_cgi_message(conn, "[MSG_WAIT_FIRMWAREUPGRADE]", language);
    if (!no_redirect(url))
        do_redirect(conn->stream, param_cgi_response);
}

enum class After { receive_failure, write_failure };

// Whole-number arguments only: the stored alarm values are passed as words of their own.
bool is_number(const std::string &text)
{
    size_t digits = text.find_first_not_of("+-") == 1 ? 1 : 0;
    return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

void start_audio_detector()
{
    std::string level = nvram_safe_get("AudioSource.A0.AlarmLevel");
    std::string offset = nvram_safe_get("AudioSource.A0.AlarmOffset");
    if (is_number(level)) {
        std::vector<std::string> argv = {"adetector", level};
        if (is_number(offset))
            argv.push_back(offset);
        run_argv_background(argv);
    } else {
        sys_log(LOG_ERR, "firmwareupgrade : adetector not started, alarm level '%s' is not a number", level.c_str());
    }
    g_F_n_SendMessageCommand(0);
}

void restart_recorder_watchers(const Camera &cam, int stopped, After after)
{
    bool skip_pnp = false;
    if (stopped == 1 && !yes("ContinuousRecording.Enabled")) {
        nvram_set("ContinuousRecording.Enabled", "yes");
        update_www("asp/continuousrecording.asp", 0);
        skip_pnp = true;
    }
    if (!skip_pnp && yes("Properties.Image.SupportPnP")) {
        if (after == After::receive_failure)
            run("chk_continuousrecord_pnp&");
        make_dirs("/tmp/venc_info", 0755);
        send_file_msg("/tmp/venc_info/ContinuousRecording", " ");
        send_other_pipe_line(OtherPipeLine::rec_reconfig);
    }
    if (cam.brask) {
        if (stopped == 1)
            run("chk_continuousrecord_brask&");
        run("chk_sdstorage_brask&");
        run("chk_smbstorage_brask&");
    } else {
        if (stopped == 1)
            run("chk_continuousrecord&");
        run("chk_sdstorage&");
    }
}

// Brings the camera back into normal operation without a reboot.
void recover(const Camera &cam, int stopped, After after)
{
    const bool receive = after == After::receive_failure;
    const bool recording = yes("Properties.ContinuousRecording.ContinuousRecording");
    if (yes("Properties.SD.SD")) {
        sd_control("umount", 0);
        sd_control("mount", 0);
    }
    send_event_message(EventPipeMessage::Start);
    if (cam.major != 5) {
        bool stopped_encoder = false;
        for (int i = 0; i < kVencStopTries && !stopped_encoder; ++i) {
            stopped_encoder = check_venc_stop() != 0;
            if (!stopped_encoder && i + 1 < kVencStopTries)
                wait_s(1);
        }
        if (!stopped_encoder)
            sys_log(LOG_ERR, "%s", receive ? "venc doesn't be killed when firmware upgrade!(receive error)"
                                           : "venc doesn't be killed when firmware upgrade (checksum error)!");
        wait_s(1);
        g_F_n_SendMessageCommand(kMsgStreamReset);
        sys_log(LOG_ERR, "%s", receive ? "g_S_HanldeFirmwareUpgradeInFail: MSGCMD_STREAMRESET"
                                       : "g_S_HanldeFirmwareUpgradeOut: MSGCMD_STREAMRESET");
    } else {
        send_stream_command(StreamPipeCommand::run);
        sys_log(LOG_ERR, "/tmp/stream run");
    }
    if (!receive) {
        run("attiny167&");
        run("af&");
        run("rec&");
    }
    if (recording && receive)
        restart_recorder_watchers(cam, stopped, after);
    if (yes("Properties.Audio.Detection") && yes("Audio.A0.Enabled") && yes("EventDetection.AudioDetection"))
        start_audio_detector();
    if (yes("Properties.TemperatureSensor.TemperatureSensor"))
        run("tempdetector&");
    if (yes("Properties.Image.SupportPnP"))
        run("sh /scripts/runFast.sh start > /dev/null 2>&1 &");
    if (recording && !receive)
        restart_recorder_watchers(cam, stopped, after);
    if (yes("Properties.Tampering.CameraTampering") && yes("EventDetection.CameraTampering"))
        g_F_n_SendMessageCommand(7);
    if (yes("Properties.Motion.Motion"))
        g_F_n_SendMessageCommand(11);
    if (cam.on("6.S")) {
        if (yes("EventDetection.FaceDetection"))
            g_F_n_SendMessageCommand(20);
        if (yes("EventDetection.PemuriOD"))
            g_F_n_SendMessageCommand(22);
    }
    g_F_n_SendMessageCommand(13);
    if (receive) {
        if (cam.vund)
            run("chk_nfr_vund&");
        run("chk_google_drive&");
        run("chk_ap&");
    } else {
        run("chk_ap&");
    }
}

// The end of every reboot path: the watchdog's last word, then the restart.
void watchdog_reboot(httpd_fd *conn)
{
    send_gpio_command(GpioPipeCommand::WDT_REBOOT);
    run("killall TargetService&");
    run("killall -9 watchdog&");
    wait_s(10);
    REBOOT(conn ? conn->stream : nullptr);
}

// True when the system restarted at once (a squash root file system keeps nothing to wait for).
bool squash_restart()
{
    if (!setting_equals("Properties.System.Rootfs", "squash"))
        return false;
    reboot_system_now();
    return true;
}

void reboot_after_receive_failure(httpd_fd *conn)
{
    if (squash_restart())
        return;
    wait_s(10);
    watchdog_reboot(conn);
}

void reboot_after_upgrade(const Camera &cam, httpd_fd *conn, const char *url)
{
    if (setting_equals("Properties.System.Rootfs", "squash")) {
        sys_log(LOG_ERR, "g_S_HanldeFirmwareUpgradeOut : squash");
        squash_restart();
        return;
    }
    if (cam.brask && !url)
        wait_s(60);
    remove_tree("/mnt/mtd/log");
    sys_log(LOG_ERR, "g_S_HanldeFirmwareUpgradeOut: unlink %s", kFirmwareUpgradeMarker);
    remove_file(kFirmwareUpgradeMarker);
    watchdog_reboot(conn);
}

void stop_continuous_recorder(const Camera &cam, int *stopped)
{
    if (cam.vund)
        g_F_n_SendEventMsg(6, "FirmwareUpgrade");
    if (yes("ContinuousRecording.Enabled")) {
        *stopped = 1;
        run(cam.brask ? "killall chk_continuousrecord_brask&" : "killall chk_continuousrecord&");
        remove_file("/tmp/venc_info/ContinuousRecording1");
        remove_file("/tmp/venc_info/ContinuousRecording2");
        send_stream_command(StreamPipeCommand::reconfig_rec);
        wait_s(5);
    } else if (yes("Properties.Image.SupportPnP")) {
        run("killall chk_continuousrecord_pnp&");
        remove_file("/tmp/venc_info/ContinuousRecording1");
        send_stream_command(StreamPipeCommand::reconfig_rec);
        remove_matching_files("/pnprecord", "");
        wait_s(1);
    }
}

// Major version 6 and later: detectors, encoders and the other daemons, in this order.
void stop_daemons(const Camera &cam)
{
    g_F_n_SendMessageCommand(14);
    if (cam.on("6.S")) {
        g_F_n_SendMessageCommand(21);
        g_F_n_SendMessageCommand(23);
    }
    if (yes("Properties.Motion.Motion"))
        g_F_n_SendMessageCommand(12);
    if (yes("Properties.Tampering.CameraTampering"))
        g_F_n_SendMessageCommand(8);
    if (yes("Properties.Audio.Detection")) {
        g_F_n_SendMessageCommand(1);
        run_logged("killall adetector&", "firmwareupgrade : killall adetector");
    }
    if (yes("Properties.TemperatureSensor.TemperatureSensor"))
        run_logged("killall tempdetector&", "firmwareupgrade : killall tempdetector");
    if (yes("Network.Tunnel.Enabled")) {
        run("killall p2p_watch&");
        run("killall p2p_command&");
    }
    if (cam.brask) {
        run("killall chk_sdstorage_brask&");
        run_logged("killall chk_smbstorage_brask&", "firmwareupgrade : killall chk_sdstorage");
    }
    if (!cam.zelm)
        run_logged("killall chk_sdstorage&", "firmwareupgrade : killall chk_sdstorage");
    run_logged("killall spook&", "firmwareupgrade : killall spook");
    run_logged("killall venc&", "firmwareupgrade : killall venc");
    remove_file("/tmp/venc_info/pid");
    run_logged("killall aenc&", "firmwareupgrade : killall aenc");
    if (!cam.zelm)
        run_logged("killall rec&", "firmwareupgrade : killall rec");
    if (cam.on("6.K")) {
        run("ipcrm -M 0x400");
        run_logged("ipcrm -M 0x401", "firmwareupgrade : clean venc share memory");
        remove_file("/mnt/mtd/nvramdb_bk.zip");
        sys_log(LOG_ERR, "firmwareupgrade : delete nvramdb_bk.zip");
    }
    if (yes("Properties.Image.SupportPnP"))
        run("sh /scripts/runFast.sh stop&");
    if (cam.on("6.V") || cam.on("6.U"))
        run("killall -9 autoscene&");
    run("killall attiny167&");
    run("killall af&");
    run("killall pifocd&");
    run("killall network&");
    run("killall upnpc&");
    remove_tree("/tmp/www");
    if (!cam.on("8.M"))
        wait_s(10);
}

std::string utc_update_time()
{
    struct tm t = {};
    get_utc_system_datetime(&t);
    char text[80];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

}  // namespace

extern "C" {

void g_S_HandleFirmwareUpgradeInStart(int *recorder_stopped)
{
    int stopped_dummy = 0;
    int *stopped = recorder_stopped ? recorder_stopped : &stopped_dummy;
    Camera cam = Camera::read();
    if (cam.brask) {
        nvram_set_no_modify_flag("Brask.TranFile.Status", "2");
        nvram_set_no_modify_flag("Brask.Firmware.Size", "0");
        nvram_set_no_modify_flag("Brask.Firmware.UpdateTime", "");
        nvram_set_no_modify_flag("Brask.Firmware.From", "");
    }
    write_existing_file("/proc/sys/vm/drop_caches", "1\n");
    *stopped = 0;
    run("killall chk_ap&");
    if (cam.vund) {
        run("killall chk_nfr_vund&");
        if (setting_equals("PTZ.SerDrivers.Ser0Driver", "Qelt")) {
            nvram_set("PTZ.PresetPos.P1.Pos", "1~server:1:0:0:0:0:0:0:0:0:true");
            g_F_n_CameraSendMsg("0", 14, 1, 0, 0, 0, 0, 0);
            wait_s(2);
        }
    }
    run("killall chk_google_drive&");
    send_file_msg(kFirmwareUpgradeMarker, "");
    send_gpio_command(GpioPipeCommand::WDT_PAUSE);
    send_wdt_command(WdtFifoCommand::WDT_PAUSE);
    send_other_pipe_line(OtherPipeLine::firmware_upgrade_info);
    send_event_message(EventPipeMessage::Pause);
    if (yes("Properties.ContinuousRecording.ContinuousRecording"))
        stop_continuous_recorder(cam, stopped);
    g_F_n_OpeReleaseStorage();
    if (cam.major <= 3) {
        run_logged("killall spook&", "firmwareupgrade : killall spook");
        run_logged("killall AVControl&", "firmwareupgrade : killall AVControl");
        return;
    }
    if (cam.major <= 5)
        return;
    stop_daemons(cam);
}

void g_S_HanldeFirmwareUpgradeInFail(httpd_fd *conn, const char *url, const char *language, int recorder_stopped)
{
    Camera cam = Camera::read();
    if (cam.brask) {
        std::string status = nvram_safe_get("Brask.TranFile.Status");
        if (status == "2" || status == "3")
            nvram_set_no_modify_flag("Brask.TranFile.Status", "5");
    }
    if (cam.reboots_on_failure()) {
        sys_log(LOG_ERR, "firmwareupgrade : Get firmware fail, reboot!!!!!");
        if (pages_given(conn, url, language))
            show_failed_upgrade_pages(conn, url, language);
        reboot_after_receive_failure(conn);
        return;
    }
    sys_log(LOG_ERR, "firmwareupgrade : Get firmware fail");
    remove_file(kFirmwareUpgradeMarker);
    create_www();
    recover(cam, recorder_stopped, After::receive_failure);
}

void g_S_HanldeFirmwareUpgradeOut(httpd_fd *conn, const char *url, const char *language, int result)
{
    Camera cam = Camera::read();
    if (cam.brask && result == CGI_DONE) {
        nvram_set_no_modify_flag("Brask.TranFile.Status", "4");
        nvram_set_no_modify_flag("Brask.Firmware.UpdateTime", utc_update_time().c_str());
        nvram_force_commit();
    }
    sys_log(LOG_ERR, "g_S_HanldeFirmwareUpgradeOut %d", result);
    if (result == CGI_DONE) {
        reboot_after_upgrade(cam, conn, url);
        return;
    }
    const bool pages = pages_given(conn, url, language);
    if (cam.reboots_on_failure()) {
        sys_log(LOG_ERR, "firmwareupgrade : Firmware checksum error, reboot!!!!!");
        if (pages) {
            show_failed_upgrade_pages(conn, url, language);
            wait_s(20);
        }
        reboot_after_upgrade(cam, conn, url);
        return;
    }
    remove_file(kFirmwareUpgradeMarker);
    send_gpio_command(GpioPipeCommand::WDT_START);
    sys_log(LOG_ERR, "firmware_upgrade fail %d", result);
    create_www();
    int stopped = yes("Properties.ContinuousRecording.ContinuousRecording") && yes("ContinuousRecording.Enabled") ? 1 : 0;
    recover(cam, stopped, After::write_failure);
    if (!pages)
        return;
    if (result == CGI_WRITE_FAILED) {
        if (!no_redirect(url))
            send_cgi_error(conn, "[FWUPGRADEFAIL]", language, nullptr, nullptr, 0);
        sys_log(LOG_ERR, "firmwareupgrade : Firmware upgrade fail");
    } else if (result == CGI_CRC_MISMATCH) {
        if (!no_redirect(url))
            send_cgi_error(conn, "[MSG_FWCHECKSUMERR]", language, nullptr, nullptr, 0);
        sys_log(LOG_ERR, "firmwareupgrade : Firmware checksum error");
    }
    create_www();
}

}  // extern "C"

}  // namespace camcgi
