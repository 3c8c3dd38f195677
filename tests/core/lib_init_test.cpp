#include "camcgi/httpd.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
TEST(LibInit, SecondInitKeepsBuffersAndUninitFreesThem)
{
    ASSERT_EQ(cgi_lib_init(), 0);
    char *buffers[] = {getparam_result, setparam_result, param_cgi_response, do_file_last_error, post_buf};
    for (char *b : buffers)
        ASSERT_NE(b, nullptr);
    std::strcpy(setparam_result, "kept");
    ASSERT_EQ(cgi_lib_init(), 0);
    EXPECT_EQ(setparam_result, buffers[1]);
    EXPECT_STREQ(setparam_result, "kept");

    EXPECT_EQ(cgi_lib_uninit(), 0);
    EXPECT_EQ(getparam_result, nullptr);
    EXPECT_EQ(post_buf, nullptr);

    ASSERT_EQ(cgi_lib_init(), 0);
    EXPECT_NE(post_buf, nullptr);
    EXPECT_EQ(setparam_result[0], '\0');  // a fresh, zero-filled buffer
    EXPECT_EQ(cgi_mutex_lock(), 0);
    EXPECT_EQ(cgi_mutex_unlock(), 0);
    EXPECT_EQ(cgi_snapshot_mutex_lock(), 0);
    EXPECT_EQ(cgi_snapshot_mutex_unlock(), 0);
    cgi_lib_uninit();
}
}

#include "core/file_sender.h"
#include "core/page_tree.h"

#include <atomic>
#include <thread>

using namespace camcgi;

namespace {
// A sender that outlives the shutdown wait still records its failure: it must meet no freed list.
TEST(LibInitThreads, UninitWhileSendersRecordFailures)
{
    for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(cgi_lib_init(), 0);
        std::atomic<bool> go{true};
        std::thread sender([&] {
            while (go.load())
                add_do_file_last_error("js/a.js", "10.0.0.1");
        });
        cgi_lib_uninit();
        go.store(false);
        sender.join();
        EXPECT_EQ(do_file_last_error, nullptr);
    }
}
}
