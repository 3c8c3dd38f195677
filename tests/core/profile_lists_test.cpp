// The stream-profile lists as small templates expand them: the profile selector of the live
// view on each firmware generation, option lists, frame rates and the profile arrays.
#include "core/profile_lists.h"

#include "tests/core/js_check.h"
#include "tests/core/page_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

using testing::HasSubstr;
using testing::Not;

class ProfileListsTest : public PageTest {
protected:
    // Profile 1 an H.264 stream, 2 a switched-off MJPEG one, 3 an MJPEG region of interest;
    // the default stream (0) H.264 too.
    void SetUp() override
    {
        start({{"Properties.Firmware.SoftwareVersion", "6.T.2.4.17"},
               {"Image.I0.Appearance.Format", "h264"}, {"Image.I0.Appearance.Resolution", "1280x720"},
               {"Image.I0.Appearance.Name", "Default"}, {"Image.I0.RateControl.Mode", "cbr"},
               {"Image.I0.RateControl.TargetBitrate", "2000"}, {"Image.I0.Stream.FPS", "25"},
               {"Image.I0.Appearance.Compression", "40"},
               {"Image.I0.Appearance1.Enabled", "yes"}, {"Image.I0.Appearance1.Format", "h264"},
               {"Image.I0.Appearance1.Name", "Main Stream"}, {"Image.I0.Appearance1.Resolution", "1920x1080"},
               {"Image.I0.RateControl1.Mode", "vbr"}, {"Image.I0.RateControl1.TargetBitrate", "4000"},
               {"Image.I0.RateControl1.MaxTargetBitrate", "6000"}, {"Image.I0.RateControl1.ReactionDelay", "5"},
               {"Image.I0.Stream1.FPS", "30"}, {"Image.I0.Appearance1.Compression", "50"},
               {"Image.I0.Appearance1.Fec", "off"}, {"Image.I0.RateControl1.MaxFPS", "30"},
               {"Image.I0.Appearance1.H264Profile", "baseline"},
               {"Image.I0.Appearance2.Enabled", "no"}, {"Image.I0.Appearance2.Format", "mjpeg"},
               {"Image.I0.Appearance2.Name", "Mobile"}, {"Image.I0.Appearance2.Resolution", "VGA"},
               {"Image.I0.RateControl2.MaxFPS", "60"},
               {"Image.I0.Appearance3.Enabled", "yes"}, {"Image.I0.Appearance3.Format", "mjpeg"},
               {"Image.I0.Appearance3.Name", "Corner"}, {"Image.I0.Appearance3.Resolution", "CIF"},
               {"Image.I0.Appearance3.Type", "roi"}, {"Image.I0.Appearance3.ROIPath", "ROI/Path"},
               {"Image.I0.RateControl3.MaxFPS", "15"}});
    }
};

TEST_F(ProfileListsTest, TheSelectorOnFirmwareSixIsInCapitalsAndItsPathsKeepTheName)
{
    EXPECT_EQ(expand("<% write_profile(x); %>"),
              "<select name=\"profile\" id=\"profile\" size=\"1\" "
              "onChange=\"change_profile(this.options[this.selectedIndex].value);\" class=\"view_profile_select\">\n"
              "<OPTION VALUE=\"1\">MAIN STREAM H264 / 1920X1080</OPTION>\n"
              "<OPTION VALUE=\"3\">CORNER MJPEG / CIF</OPTION>\n"
              "</select>\n<script>\nvar profile_path = new Array();\nvar profile_resolution = new Array();\n"
              "var profile_quality = new Array();\nvar profile_bitrate = new Array();\n"
              "var profile_max_bitrate = new Array();\nvar profile_max_bitrate_duration = new Array();\n"
              "var profile_fps = new Array();\nvar profile_fec = new Array();\nvar profile_ratecontrol = new Array();\n"
              "var multicast_profile = new Array();\nvar profile_codec = new Array();\n"
              "profile_ratecontrol[0] = \"cbr\";\nprofile_bitrate[0] = \"2000\";\nprofile_max_bitrate[0] = \"0\";\n"
              "profile_max_bitrate_duration[0] = \"0\";\nprofile_resolution[0] = \"1280x720\";\n"
              "profile_codec[0] = \"h264\";\nprofile_fps[0] = \"25\";\nprofile_fec[0] = \"\";\n"
              "profile_quality[0] = \"40\";\nmulticast_profile[0] = \"\";\n"
              "profile_path[0] = \"/media.amp?streamprofile=Default\";\n"
              "profile_ratecontrol[1] = \"vbr\";\nprofile_bitrate[1] = \"4000\";\nprofile_max_bitrate[1] = \"6000\";\n"
              "profile_max_bitrate_duration[1] = \"5\";\nprofile_resolution[1] = \"1920x1080\";\n"
              "profile_codec[1] = \"h264\";\nprofile_fps[1] = \"30\";\nprofile_fec[1] = \"off\";\n"
              "profile_quality[1] = \"50\";\nmulticast_profile[1] = \"1\";\n"
              "profile_path[1] = \"/media.amp?streamprofile=Main Stream\";\n"
              "profile_ratecontrol[3] = \"\";\nprofile_bitrate[3] = \"0\";\nprofile_max_bitrate[3] = \"0\";\n"
              "profile_max_bitrate_duration[3] = \"0\";\nprofile_resolution[3] = \"CIF\";\n"
              "profile_codec[3] = \"mjpeg\";\nprofile_fps[3] = \"0\";\nprofile_fec[3] = \"\";\n"
              "profile_quality[3] = \"0\";\nmulticast_profile[3] = \"3\";\n"
              "profile_path[3] = \"/media.amp?streamprofile=Corner\";\n</script>");
}

TEST_F(ProfileListsTest, OlderFirmwareShowsRegionsAndSizesAndLowerCasePaths)
{
    set("Properties.Firmware.SoftwareVersion", "5.2.1");
    set("ImageSource.I0.Video.DetectedType", "pal");  // CIF is 352x288
    std::string page = expand("<% write_profile(x); %>");
    EXPECT_THAT(page, HasSubstr("<OPTION VALUE=\"1\"> H264 / 1920X1080</OPTION>\n"));  // the size is the name
    EXPECT_THAT(page, HasSubstr("<OPTION VALUE=\"3\">ROI/PATH MJPEG / CIF (352X288)</OPTION>\n"));
    EXPECT_THAT(page, HasSubstr("profile_path[0] = \"/media.amp?videocodec=h264&resolution=1280x720\";\n"));
    EXPECT_THAT(page, HasSubstr("profile_path[3] = \"/roi/path\";\n"));

    set("Image.I0.Appearance1.Format", "MPEG4");
    set("Image.I0.Appearance1.Resolution", "D1");
    EXPECT_THAT(expand("<% write_profile(x); %>"),
                HasSubstr("profile_path[1] = \"/media.amp?videocodec=mpeg4&resolution=d1\";\n"));

    set("Properties.Firmware.SoftwareVersion", "4.0");
    page = expand("<% write_profile(x); %>");
    EXPECT_THAT(page, HasSubstr("<OPTION VALUE=\"3\">MJPEG / QVGA</OPTION>\n"));
    EXPECT_THAT(page, HasSubstr("<OPTION VALUE=\"1\">MPEG4 / D1</OPTION>\n"));
    EXPECT_THAT(page, HasSubstr("profile_path[3] = \"/roi/path\";\n"));
}

TEST_F(ProfileListsTest, WithoutProfilesOnlyTheDefaultStreamIsInTheScript)
{
    for (int n = 1; n <= 3; ++n)
        set(("Image.I0.Appearance" + std::to_string(n) + ".Format").c_str(), "");
    std::string page = expand("<% write_profile(x); %>");
    EXPECT_THAT(page, HasSubstr("class=\"view_profile_select\">\n</select>\n<script>\n"));
    EXPECT_THAT(page, HasSubstr("profile_path[0] = "));
    EXPECT_THAT(page, Not(HasSubstr("[1]")));
    EXPECT_EQ(expand("<% get_max_fps(); %>|<% has_mjpeg_profile(); %>|<% setting_profile_name(); %>|"
                     "<% write_profile_option(); %>"),
              "<script>var maxfps = 0;</script>|no|Main Stream|");
}

TEST_F(ProfileListsTest, OptionListsAndProfileChoices)
{
    const struct {
        const char *call, *page;
    } cases[] = {
        {"write_profile_option()",
         "document.write(\"<option value='1'>Main Stream h264 / 1920x1080</option>\");\n"
         "document.write(\"<option value='3'>Corner mjpeg / CIF</option>\");\n"},
        {"timelapse_write_profile_option()",
         "document.write(\"<option value='1'>Main Stream 1920x1080</option>\");\n"
         "document.write(\"<option value='3'>Corner CIF</option>\");\n"},
        {"write_H264Baseline_profile_option()",
         "document.write(\"<option value='1'>Main Stream h264 / 1920x1080</option>\");\n"},
        {"setting_profile_name()", "media.amp?streamprofile=Main Stream"},
        {"has_mjpeg_profile()", "no"},  // the MJPEG profiles are off or a region
        {"get_max_fps()", "<script>var maxfps = 60;</script>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expand(std::string("<% ") + c.call + "; %>"), c.page) << c.call;

    set("Image.I0.Appearance2.Enabled", "yes");
    EXPECT_EQ(expand("<% has_mjpeg_profile(); %>"), "yes");
    set("Image.I0.Appearance1.Type", "ROI");
    set("Image.I0.Appearance2.Type", "ROI");
    EXPECT_EQ(expand("<% setting_profile_name(); %>"), "Main Stream");  // no usable profile: the first name
    set("Image.I0.Appearance1.H264Profile", "main");
    EXPECT_EQ(expand("<% write_H264Baseline_profile_option(); %>"), "");
}

TEST_F(ProfileListsTest, FrameRatesSelectTheSmallestListedRateNotBelowTheStoredOne)
{
    auto selected = [](const std::string &options) {
        size_t at = options.find(" selected>");
        if (at == std::string::npos)
            return std::string("none");
        size_t from = options.rfind('=', at) + 1;
        return options.substr(from, at - from);
    };
    set("ImageSource.I0.Video.DetectedType", "ntsc");
    set("Image.I0.Stream1.FPS", "25");
    EXPECT_EQ(expand("<% fps(1); %>"),
              "<option value=30 selected>30</option><option value=20>20</option><option value=15>15</option>"
              "<option value=10>10</option><option value=7>7</option><option value=6>6</option>"
              "<option value=5>5</option><option value=4>4</option><option value=3>3</option>"
              "<option value=2>2</option><option value=1>1</option>");
    set("Image.I0.Stream1.FPS", "20");
    EXPECT_EQ(selected(expand("<% fps(1); %>")), "20");
    set("Image.I0.Stream1.FPS", "0");
    EXPECT_EQ(selected(expand("<% fps(1); %>")), "none");
    set("Image.I0.Stream1.FPS", "45");
    EXPECT_EQ(selected(expand("<% fps(1); %>")), "30");

    set("Image.I0.Stream5.FPS", "8");
    EXPECT_EQ(expand("<% fps(5); %>"),
              "<option value=15>15</option><option value=10 selected>10</option><option value=7>7</option>"
              "<option value=5>5</option><option value=4>4</option><option value=3>3</option>"
              "<option value=2>2</option><option value=1>1</option>");

    set("ImageSource.I0.Video.DetectedType", "pal");
    set("Properties.ImageSource.SensorType", "CCD");
    set("Image.I0.Stream1.FPS", "20");
    std::string pal = expand("<% fps(1); %>");
    EXPECT_EQ(pal.rfind("<option value=25>25</option><option value=20 selected>20</option>"
                        "<option value=12>12</option><option value=6>6</option>", 0), 0u) << pal;
    set("Image.I0.Stream1.FPS", "25");
    EXPECT_EQ(selected(expand("<% fps(1); %>")), "25");
}

TEST_F(ProfileListsTest, ProfileArraysSkipAnEmptySwitchButNotAnOffOne)
{
    set("StreamProfile.MaxGroups", "3");
    set("Image.I0.Appearance3.Enabled", "");
    std::string page = expand("<% profile(); %>");
    EXPECT_EQ(page.rfind("\n\tvar profile_enable = new Array();\n\tvar profile_format = new Array();\n", 0), 0u);
    EXPECT_THAT(page, HasSubstr("\tvar multicast_profile = new Array();\n\n\tprofile_enable[1] = \"yes\";\n"));
    EXPECT_THAT(page, HasSubstr("\tprofile_enable[2] = \"no\";\n\tprofile_format[2] = \"mjpeg\";\n"
                                "\tprofile_ratecontrol[2] = \"\";\n\tprofile_bitrate[2] = \"\";\n"
                                "\tprofile_max_bitrate[2] = \"\";\n\tprofile_max_bitrate_duration[2] = \"\";\n"
                                "\tprofile_resolution[2] = \"VGA\";\n\tprofile_fps[2] = \"\";\n"
                                "\tprofile_maxfps[2] = \"60\";\n\tprofile_gop[2] = \"\";\n\tprofile_quality[2] = \"\";\n"
                                "\tprofile_roi[2] = \"\";\n\tprofile_name[2] = \"Mobile\";\n\tprofile_default[2] = \"\";\n"
                                "\tprofile_default_resolution[2] = \"\";\n\tprofile_default_codec[2] = \"\";\n"
                                "\tprofile_support_roi[2] = \"\";\n\tprofile_fec[2] = \"\";\n"
                                "\tmulticast_always[2] = \"no\";\n\tmulticast_video_address[2] = \"\";\n"
                                "\tmulticast_video_port[2] = \"\";\n\tmulticast_audio_address[2] = \"\";\n"
                                "\tmulticast_audio_port[2] = \"\";\n\tmulticast_ttl[2] = \"5\";\n"
                                "\tmulticast_profile[2] = \"2\";\n\n"));
    EXPECT_THAT(page, Not(HasSubstr("[3]")));
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 1 + 25 + 1 + 2 * 26);
}

TEST_F(ProfileListsTest, ANameThatCouldEndTheScriptStaysText)
{
    const std::string name = "Cam \"1\" 'a' </script><b>";
    set("Image.I0.Appearance1.Name", name);
    std::string page = "<script>\n" + expand("<% write_profile_option(); %><% profile(); %>") + "</script>" +
                       expand("<% write_profile(x); %>");
    for (const std::string &script : inline_scripts(page))
        EXPECT_EQ(js_check_script(script), "") << script;
    EXPECT_THAT(page, HasSubstr("<OPTION VALUE=\"1\">CAM &quot;1&quot; &#39;A&#39; &lt;/SCRIPT&gt;&lt;B&gt; H264"));
    // The option text a script writes decodes to the escaped HTML.
    size_t at = page.find("document.write(\"") + 15;
    std::optional<std::string> written = js_read_string(page, at);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, "<option value='1'>Cam &quot;1&quot; &#39;a&#39; &lt;/script&gt;&lt;b&gt; h264 / 1920x1080</option>");
    // A plain name comes out byte for byte.
    set("Image.I0.Appearance1.Name", "Cam 1: a/b~c,d");
    EXPECT_THAT(expand("<% write_profile_option(); %>"), HasSubstr("'1'>Cam 1: a/b~c,d h264"));
}

TEST_F(ProfileListsTest, TheArgumentTakersSayWhenTheArgumentIsMissing)
{
    for (EjFunction fn : {fps, write_profile}) {
        int result = 0;
        EXPECT_EQ(call_page(fn, {}, &result), "Insufficient args\n");
        EXPECT_EQ(result, -1);
    }
}

}  // namespace
