#include "tests/support/inproc_host.h"
#include "test_paths.h"

#include "host/event_loop.h"
#include "host/host_options.h"
#include "platform/platform.h"

#include <stdexcept>

InprocHost::InprocHost(DispatchFn dispatch, InprocOptions options)
{
    PlatformOptions platform;
    platform.root = root_.dir();
    platform.simulate = true;
    platform.settings = options.settings;
    if (!options.product.empty())
        platform.product_file = product_profile_path(CAMCGI_SOURCE_DIR, options.product);
    std::string error;
    auto fail = [this](const std::string &why) {
        teardown();
        throw std::runtime_error(why);
    };
    if (!(platform_ = platform_start(platform, &error)))
        fail("platform_start: " + error);
    if (!(library_ = cgi_lib_init() == 0))
        fail("cgi_lib_init failed");
    if (!(loop_open_ = event_loop_open(&error)))
        fail("event loop: " + error);
    HttpServerOptions server_options;
    server_options.local_tls_front = options.local_tls_front;
    server_ = std::make_unique<HttpServer>(std::move(dispatch), server_options);
    if (!server_->start(&error))
        fail("server: " + error);
    loop_ = std::thread([] { event_loop_run(); });
}

InprocHost::~InprocHost()
{
    teardown();
}

void InprocHost::teardown()
{
    if (loop_.joinable()) {
        event_loop_stop();
        loop_.join();
    }
    if (server_)
        server_->close();
    server_.reset();
    if (library_)
        cgi_lib_uninit();
    library_ = false;
    if (platform_)
        platform_stop();
    platform_ = false;
    if (loop_open_)
        event_loop_close();
    loop_open_ = false;
}
