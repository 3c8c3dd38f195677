#include "platform/platform.h"
#include "platform/syslog.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/simulated_motor.h"

namespace {

// Directories the system expects to find on a camera.
const char *const kBaseDirs[] = {"/tmp", "/tmp/www", "/mnt/mtd", "/etc", "/var/run"};

bool fail(std::string *error, const std::string &why)
{
    if (error)
        *error = why;
    return false;
}

}  // namespace

bool platform_start(const PlatformOptions &options, std::string *error)
{
    set_path_root(options.root);
    set_command_backend(options.simulate ? CommandBackend::simulated : CommandBackend::real);
    set_syslog_forwarding(!options.simulate);  // the simulated camera keeps its log in the ring only
    for (const char *dir : kBaseDirs)
        if (!make_dirs(dir))
            return fail(error, "cannot create " + root_path(dir));
    if (options.simulate && !make_dirs("/.sim"))
        return fail(error, "cannot create " + root_path("/.sim"));

    StoreOptions store;
    if (!options.product_file.empty()) {
        auto profile = load_product_profile(options.product_file);
        if (!profile)
            return fail(error, "cannot load product profile " + options.product_file);
        store.properties = std::move(*profile);
    }
    store.settings = options.settings;
    simulated_motor_reset();
    if (!nvram_open(store))
        return fail(error, "cannot open the settings store " + root_path(store.file));
    return true;
}

void platform_stop()
{
    syslog_flush_repeats();
    nvram_close();
}
