// A simulated camera under a fresh root for a benchmark program, removed when it ends.
#pragma once
#include "platform/platform.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace bench {
struct Camera {
    std::string root;
    explicit Camera(std::map<std::string, std::string> settings)
    {
        char tmpl[] = "/tmp/camcgi-bench-XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        root = tmpl;
        PlatformOptions options;
        options.root = root;
        options.simulate = true;
        options.settings = std::move(settings);
        if (!platform_start(options))
            std::abort();
    }
    ~Camera()
    {
        platform_stop();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    Camera(const Camera &) = delete;
    Camera &operator=(const Camera &) = delete;
};
}  // namespace bench
