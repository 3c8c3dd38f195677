// camcgi-host: the development host web server that serves the library on loopback.
#include "camcgi/httpd.h"
#include "host/event_loop.h"
#include "host/host_options.h"
#include "host/http_server.h"
#include "host/library_dispatch.h"
#include "host/simulated_camera.h"
#include "host/stdout_flusher.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "sim/audio_daemon.h"
#include "sim/camera_tools.h"
#include "sim/encoder.h"
#include "sim/hls_recorder.h"
#include "sim/streaming_daemon.h"
#include "streams/viewer_counts.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {
// The development host serves the project's own web root unless the root brings one.
void provide_web_root(const std::filesystem::path &root)
{
    std::error_code ec;
    std::filesystem::path www = root / "www";
    if (!std::filesystem::exists(www, ec))
        std::filesystem::create_directory_symlink(CAMCGI_SOURCE_DIR "/www", www, ec);
}

int fail(const std::string &why, int status)
{
    fprintf(stderr, "camcgi-host: %s\n", why.c_str());
    return status;
}
}

int main(int argc, char **argv)
{
    HostOptionsResult parsed = parse_host_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        fprintf(stderr, "camcgi-host: %s\n%s", parsed.error.c_str(), kHostUsage);
        return 2;
    }
    const HostOptions &opt = parsed.options;
    if (opt.help) {
        fputs(kHostUsage, stdout);
        return 0;
    }

    // The library's progress lines reach a log or a test within 100 ms, without a write each.
    stdout_flusher_start();
    PlatformOptions platform;
    platform.simulate = opt.simulate;
    platform.settings = opt.settings;
    platform.product_file = product_profile_path(CAMCGI_SOURCE_DIR, opt.product);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(platform.product_file, ec))
        return fail("unknown product '" + opt.product + "' (no profile " + platform.product_file + ")", 2);
    std::filesystem::create_directories(opt.root, ec);
    std::filesystem::path root = std::filesystem::absolute(opt.root, ec);
    if (ec || !std::filesystem::is_directory(root, ec))
        return fail("cannot use root directory " + opt.root, 1);
    platform.root = root.lexically_normal().string();

    std::string error;
    if (!platform_start(platform, &error))
        return fail("platform start failed: " + error, 1);
    SimStreamingDaemon streaming_daemon;
    SimCameraTools camera_tools;
    SimAudioDaemon audio_daemon;
    SimHlsRecorder hls_recorder;
    if (opt.simulate) {
        script_reply_files();  // before the built-in answers, so a test's reply wins
        script_simulated_camera(CAMCGI_SOURCE_DIR "/sim");
        provide_firmware_test_key(CAMCGI_SOURCE_DIR "/sim");
        camera_tools.start();
        if (!streaming_daemon.start(&error))
            fprintf(stderr, "camcgi-host: warning: %s\n", error.c_str());
        if (!audio_daemon.start(&error))
            fprintf(stderr, "camcgi-host: warning: %s\n", error.c_str());
        hls_recorder.start(CAMCGI_SOURCE_DIR "/sim/hls");
        if (!sim_encoder_start(&error)) {
            camera_tools.stop();
            streaming_daemon.stop();
            platform_stop();
            return fail("simulated encoder: " + error, 1);
        }
        // The encoder answers the snapshot lines the one reader of the daemons' pipes hears.
        if (opt.simulated_pipes && !start_simulated_pipes(CAMCGI_SOURCE_DIR "/sim", &error, sim_encoder_pipe_line)) {
            sim_encoder_stop();
            camera_tools.stop();
            streaming_daemon.stop();
            platform_stop();
            return fail("the simulated camera's pipes: " + error, 1);
        }
    }
    clock_skip_sleeps(opt.fast_waits);
    if (cgi_lib_init() != 0) {
        camera_tools.stop();
        stop_simulated_pipes();
        sim_encoder_stop();
        streaming_daemon.stop();
        platform_stop();
        return fail("library start failed (cgi_lib_init)", 1);
    }
    if (message_init() != 0)
        fprintf(stderr, "camcgi-host: warning: the viewer-count reader did not start\n");
    int status = 0;
    if (!event_loop_open(&error)) {
        status = fail(error, 1);
    } else if (!event_loop_stop_on_signal(SIGINT) || !event_loop_stop_on_signal(SIGTERM)) {
        status = fail("cannot watch SIGINT and SIGTERM", 1);
    } else {
        Flavour flavour = opt.flavour == Flavour::automatic ? brand_flavour() : opt.flavour;
        HttpServerOptions server_options;
        server_options.host = opt.listen_host;
        server_options.port = opt.listen_port;
        server_options.local_tls_front = opt.local_tls_front;
        HttpServer server(library_dispatch(flavour), server_options);
        if (!server.start(&error)) {
            status = fail(error, 1);
        } else {
            printf("camcgi-host: listening on http://%s:%u\n", opt.listen_host.c_str(), unsigned(server.port()));
            fflush(stdout);
            // Requests wait in the listen queue until the page tree is built.
            provide_web_root(root);
            create_www();
            fflush(stdout);
            if (event_loop_run() != 0)
                status = fail("the event loop failed", 1);
        }
        server.close();
    }
    stop_simulated_pipes();
    sim_encoder_stop();
    cgi_lib_uninit();
    audio_daemon.stop();
    hls_recorder.stop();
    camera_tools.stop();
    streaming_daemon.stop();
    platform_stop();
    event_loop_close();
    stdout_flusher_stop();
    return status;
}
