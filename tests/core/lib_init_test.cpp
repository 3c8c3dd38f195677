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
