// A fresh path root per test for the settings-store tests; the store is closed afterwards.
#pragma once
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>

class StoreRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "nvram-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        set_path_root(dir_);
    }

    void TearDown() override
    {
        nvram_close();
        files_fail_next_rename(false);
        set_path_root("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Options with a flush delay long enough that only the test decides when the file is written.
    static StoreOptions options(int flush_delay_ms = 600000)
    {
        StoreOptions o;
        o.flush_delay_ms = flush_delay_ms;
        return o;
    }

    static std::string settings_file() { return read_file("/mnt/mtd/settings.conf").value_or("<missing>"); }
    std::string host_path(const std::string &system_path) const { return root_path(system_path); }

    std::string dir_;
};
