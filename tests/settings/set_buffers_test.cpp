#include "settings/set_buffers.h"

#include <gtest/gtest.h>

using namespace camcgi;

namespace {

TEST(MaskedUrl, PasswordValuesAreMaskedAndEverythingElseKept)
{
    struct Case {
        const char *url, *shown;
    } cases[] = {
        {"?user.password=x&a=b", "?user.password=********&a=b"},
        {"/cgi-bin/setparam.cgi?a=b&User.Password=secret", "/cgi-bin/setparam.cgi?a=b&User.Password=********"},
        {"?Network.PPPoE.Pass%77ord=x&a=b", "?Network.PPPoE.Pass%77ord=********&a=b"},
        {"?Network.SNMP.ROUser.AuthPwd=y", "?Network.SNMP.ROUser.AuthPwd=********"},
        {"?Network.SNMP.ROUser.AuthPwd=", "?Network.SNMP.ROUser.AuthPwd=********"},
        {"?user.password&a=b", "?user.password&a=b"},
        {"usrgrp.cgi?action=add&user=u&pwd=x", "usrgrp.cgi?action=add&user=u&pwd=********"},
        {"ConfigMng?usr=admin&paswd=x&DNS1=1.2.3.4", "ConfigMng?usr=admin&paswd=********&DNS1=1.2.3.4"},
        {"encrypt.cgi?String=x", "encrypt.cgi?String=********"},
        {"test.cgi?action=http&pass=x&proxypass=y&passive=1",
         "test.cgi?action=http&pass=********&proxypass=********&passive=1"},
        {"?Image.I0.Text.String=x", "?Image.I0.Text.String=x"},
        {"recorder.cgi?user=u&password=s3cret&toSamba=1", "recorder.cgi?user=u&password=********&toSamba=1"},
        {"?a=b&c=d", "?a=b&c=d"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(masked_url(c.url), c.shown);
    }
    EXPECT_EQ(masked_url(nullptr), "");
}

}  // namespace
