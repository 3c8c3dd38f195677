// The image setters as the settings pipeline reaches them: keys set on a simulated camera, the
// lines the sensor, GPIO and streaming daemons receive in order, and the keys stored after.
#include "camera/image_setters.h"
#include "platform/syslog.h"
#include "tests/settings/sensor_fixture.h"

#include <gmock/gmock.h>

namespace {

// A fixed dome on platform 6.T with an ICR filter and white-balance offsets.
const Settings kDome = {
    {"Properties.Firmware.SoftwareVersion", "6.T.2.4.17"},
    {"Properties.ImageSource.Sensor", "sony_imx"},
    {"Properties.ImageSource.ICR", "yes"},
    {"Properties.ImageSource.AWBOffset", "yes"},
    {"Properties.ImageSource.NightMode", "yes"},
    {"Properties.ImageSource.MirrorEnable", "1"},
    {"Properties.ImageSource.MirrorDisable", "0"},
    {"Properties.ImageSource.FlipEnable", "1"},
    {"Properties.ImageSource.FlipDisable", "0"},
    {"Properties.Image.Rotation", "0,90,180,270"},
};


const Settings kNight = {{"ImageSource.I0.Sensor.NightModeEnabled", "yes"},
                         {"ImageSource.I0.Sensor.NightModeStatus", "on"}};

struct SetterCase {
    const char *name;
    Settings settings;  // over kDome
    KeyValues keys;
    Sent sent;
    Settings stored;
};

void PrintTo(const SetterCase &c, std::ostream *os)
{
    *os << c.name;
}

const SetterCase kSetterCases[] = {
    // Picture settings and their twin keys.
    {"video brightness stores both keys", {}, {{"ImageSource.I0.Video.Brightness", "60"}},
     {.sensor = {"SENSOR:brightness:set:60"}},
     {{"ImageSource.I0.Sensor.Brightness", "60"}, {"ImageSource.I0.Video.Brightness", "60"}}},
    {"sensor contrast and sharpness store their twins", {},
     {{"ImageSource.I0.Sensor.Contrast", "41"}, {"ImageSource.I0.Video.Sharpness", "42"}},
     {.sensor = {"SENSOR:contrast:set:41", "SENSOR:sharpness:set:42"}},
     {{"ImageSource.I0.Video.Contrast", "41"}, {"ImageSource.I0.Sensor.Sharpness", "42"}}},
    {"either hue key stores both", {}, {{"ImageSource.I0.Video.Hue", "30"}}, {.sensor = {"SENSOR:hue:set:30"}},
     {{"ImageSource.I0.Sensor.Hue", "30"}, {"ImageSource.I0.Video.Hue", "30"}}},
    {"night brightness at night is sent and stores no day key", with(kNight, {{"ImageSource.I0.Video.Brightness", "40"}}),
     {{"ImageSource.I0.Sensor.NightBrightness", "20"}}, {.sensor = {"SENSOR:brightness:set:20"}},
     {{"ImageSource.I0.Sensor.Brightness", "50"}, {"ImageSource.I0.Video.Brightness", "40"},
      {"ImageSource.I0.Sensor.NightBrightness", "20"}}},
    {"day brightness at night is only stored", kNight, {{"ImageSource.I0.Sensor.Brightness", "70"}}, {},
     {{"ImageSource.I0.Sensor.Brightness", "70"}, {"ImageSource.I0.Video.Brightness", "50"}}},
    {"night key by day is only stored", {}, {{"ImageSource.I0.Sensor.NightContrast", "10"}}, {},
     {{"ImageSource.I0.Sensor.NightContrast", "10"}}},
    {"night noise keys at night", kNight,
     {{"ImageSource.I0.Sensor.Night2DNR_Strength", "7"}, {"ImageSource.I0.Sensor.NightNR_Strength", "8"}},
     {.sensor = {"SENSOR:2dnr:set:7", "SENSOR:anr_pwr:set:8"}}, {}},

    // Colour level and the day-and-night switch.
    {"colour level by day stores both keys", {}, {{"ImageSource.I0.Sensor.ColorLevel", "70"}},
     {.sensor = {"SENSOR:saturation:set:70"}},
     {{"ImageSource.I0.Sensor.ColorLevel", "70"}, {"ImageSource.I0.Video.ColorLevel", "70"}}},
    {"colour level with the ICR switched to night automatically", {{"Image.NightMode", "yes"}},
     {{"ImageSource.I0.Video.ColorLevel", "70"}}, {},
     {{"ImageSource.I0.Sensor.ColorLevel", "70"}, {"ImageSource.I0.Video.ColorLevel", "70"}}},
    {"colour level with the ICR fixed at night", {{"ImageSource.I0.DayNight.ICR", "night"}},
     {{"ImageSource.I0.Sensor.ColorLevel", "70"}}, {}, {}},
    {"colour level with the ICR scheduled, by day", {{"ImageSource.I0.DayNight.ICR", "schedule"}},
     {{"ImageSource.I0.Sensor.ColorLevel", "71"}}, {.sensor = {"SENSOR:saturation:set:71"}}, {}},
    {"colour level of a black and white picture", {{"ImageSource.I0.DayNight.ImageColor", "bw"}},
     {{"ImageSource.I0.Sensor.ColorLevel", "70"}}, {}, {}},
    {"colour level on a dcm220 skips the day-and-night test",
     {{"Properties.ImageSource.Sensor", "dcm220"}, {"ImageSource.I0.DayNight.ICR", "night"}},
     {{"ImageSource.I0.Sensor.ColorLevel", "72"}}, {.sensor = {"SENSOR:saturation:set:72"}}, {}},
    {"colour level on a dcm220 in black and white",
     {{"Properties.ImageSource.Sensor", "dcm220"}, {"ImageSource.I0.DayNight.ImageColor", "BW"}},
     {{"ImageSource.I0.Sensor.ColorLevel", "72"}}, {}, {}},
    {"image control is asked only without an ICR",
     {{"Properties.ImageSource.ICR", "no"}, {"Properties.ImageSource.ImgCtrl", "yes"},
      {"ImageSource.I0.DayNight.ImgCtrl", "bw"}, {"ImageSource.I0.DayNight.ICR", "day"}},
     {{"ImageSource.I0.Sensor.ColorLevel", "73"}}, {}, {}},
    {"IR filter fixed on", {{"Properties.ImageSource.ICR", "no"}, {"Properties.IR.IR", "yes"},
                            {"ImageSource.I0.DayNight.IrCutFilter", "yes"}},
     {{"ImageSource.I0.Sensor.ColorLevel", "74"}}, {}, {}},
    {"IR filter fixed off", {{"Properties.ImageSource.ICR", "no"}, {"Properties.IR.IR", "yes"},
                             {"ImageSource.I0.DayNight.IrCutFilter", "no"}},
     {{"ImageSource.I0.Sensor.ColorLevel", "75"}}, {.sensor = {"SENSOR:saturation:set:75"}}, {}},
    {"night colour level at night is sent, nothing stored", with(kNight, {{"ImageSource.I0.Video.ColorLevel", "60"}}),
     {{"ImageSource.I0.Sensor.NightColorLevel", "30"}}, {.sensor = {"SENSOR:saturation:set:30"}},
     {{"ImageSource.I0.Sensor.ColorLevel", "50"}, {"ImageSource.I0.Video.ColorLevel", "60"}}},

    // Switches: the word that turns each on, and any other value.
    {"switches", {},
     {{"ImageSource.I0.Sensor.WDR", "YES"},
      {"ImageSource.I0.Sensor.AntiBlooming", "yes"},
      {"ImageSource.I0.Sensor.Outdoor", "yes"},
      {"ImageSource.I0.Sensor.HLC", "On"},
      {"ImageSource.I0.Sensor.PFC", "on"},
      {"ImageSource.I0.Sensor.DDPC", "yes"},
      {"ImageSource.I0.Sensor.NightVision", "on"}},
     {.sensor = {"SENSOR:hdr:set:1", "SENSOR:amtiblooming:set:1", "SENSOR:outdoor:set:1", "SENSOR:hlc:set:1",
                 "SENSOR:pfc:set:1", "SENSOR:ddpc:set:1", "SENSOR:night:set:1"}},
     {}},
    {"switches off",
     {{"ImageSource.I0.Sensor.WDR", "yes"}, {"ImageSource.I0.Sensor.HLC", "on"}, {"ImageSource.I0.Sensor.NightVision", "on"}},
     {{"ImageSource.I0.Sensor.WDR", "no"}, {"ImageSource.I0.Sensor.HLC", "off"}, {"ImageSource.I0.Sensor.NightVision", "off"}},
     {.sensor = {"SENSOR:hdr:set:0", "SENSOR:hlc:set:0", "SENSOR:night:set:0"}}, {}},
    {"night vision on platform 6.N", {{"Properties.Firmware.SoftwareVersion", "6.N.1.0"}},
     {{"ImageSource.I0.Sensor.NightVision", "ON"}}, {.sensor = {"SENSOR:night:set:2"}}, {}},
    {"GPIO switches", {},
     {{"ImageSource.I0.Sensor.AES", "on"},
      {"ImageSource.I0.Sensor.Flickless", "on"},
      {"ImageSource.I0.Sensor.D-Brightness", "auto"},
      {"ImageSource.I0.Sensor.LowLuxEnhance", "auto"},
      {"ImageSource.I0.Sensor.LocalOutput", "yes"}},
     {.gpio = {"AES Enabled", "FL Enabled", "D-Brightness Enabled", "Lowlux Enabled", "VideoOut Enabled"},
      .stream = {"reconfig"}},
     {}},
    {"GPIO switches off",
     {{"ImageSource.I0.Sensor.AES", "on"}, {"ImageSource.I0.Sensor.D-Brightness", "auto"}},
     {{"ImageSource.I0.Sensor.AES", "off"}, {"ImageSource.I0.Sensor.D-Brightness", "off"}},
     {.gpio = {"AES Disabled", "D-Brightness Disabled"}}, {}},
    {"back light on platform 6.T goes to the sensor", {}, {{"ImageSource.I0.Sensor.BLC", "on"}},
     {.sensor = {"SENSOR:acc_bk:set:1"}}, {}},
    {"back light on platform 6.S goes to the GPIO daemon", {{"Properties.Firmware.SoftwareVersion", "6.S.3.1"}},
     {{"ImageSource.I0.Sensor.BLC", "on"}}, {.gpio = {"Backlight Enabled"}}, {}},

    // Settings sent in more than one line.
    {"manual noise reduction", {{"ImageSource.I0.Sensor.NR_Strength", "33"}}, {{"ImageSource.I0.Sensor.NR", "manual"}},
     {.sensor = {"SENSOR:anr:set:0", "SENSOR:anr_pwr:set:33"}, .stream = {"reconfig"}}, {}},
    {"automatic noise reduction", {{"ImageSource.I0.Sensor.NR", "manual"}}, {{"ImageSource.I0.Sensor.NR", "auto"}},
     {.sensor = {"SENSOR:anr:set:1"}, .stream = {"reconfig"}}, {}},
    {"colour compensation on", {{"ImageSource.I0.Sensor.ACC_Strength", "90"}}, {{"ImageSource.I0.Sensor.ACC", "yes"}},
     {.sensor = {"SENSOR:acc:set:1", "SENSOR:acc_pwr:set:90"}}, {}},
    {"colour compensation off", {{"ImageSource.I0.Sensor.ACC", "yes"}}, {{"ImageSource.I0.Sensor.ACC", "no"}},
     {.sensor = {"SENSOR:acc:set:0"}}, {}},
    {"de-noise on platform 6 reconfigures the encoder", {}, {{"ImageSource.I0.Sensor.De-Noise", "centerweight_3"}},
     {.stream = {"reconfig"}}, {{"ImageSource.I0.Sensor.De-Noise", "centerweight_3"}}},
    {"wide dynamic range strength", {{"ImageSource.I0.Sensor.ATREX", "on"}},
     {{"ImageSource.I0.Sensor.ATREX_Strength", "77"}}, {.sensor = {"SENSOR:acc_pwr:set:77"}}, {}},
    {"wide dynamic range off", {{"ImageSource.I0.Sensor.ATREX", "on"}, {"ImageSource.I0.Sensor.ATREX_Strength", "77"}},
     {{"ImageSource.I0.Sensor.ATREX", "off"}}, {.sensor = {"SENSOR:acc_pwr:set:0"}}, {}},

    // Levels pass through as stored, one line each, in the order of the keys.
    {"levels", {},
     {{"ImageSource.I0.Sensor.ExposureValue", "66"},
      {"ImageSource.I0.Sensor.WdrExposureRatio", "8"},
      {"ImageSource.I0.Sensor.Defog", "3"},
      {"ImageSource.I0.Sensor.AntiFalseColor", "4"},
      {"ImageSource.I0.Video.XOffset", "-20"},
      {"ImageSource.I0.Video.YOffset", "20"},
      {"ImageSource.I0.Sensor.BLC_Strength", "5"},
      {"ImageSource.I0.Sensor.FLC_Strength", "6"},
      {"ImageSource.I0.Sensor.YGamma", "2"},
      {"ImageSource.I0.Sensor.LDC", "9"},
      {"ImageSource.I0.Sensor.IrisOffset", "-3"},
      {"ImageSource.I0.Sensor.2DNR_Strength", "11"},
      {"ImageSource.I0.Sensor.NR_Strength", "12"},
      {"ImageSource.I0.Sensor.ANR_StartLevel", "13"},
      {"ImageSource.I0.Sensor.ANR_StartStrength", "14"},
      {"ImageSource.I0.Sensor.ACC_Strength", "15"},
      {"ImageSource.I0.Sensor.ACC_Speed", "16"},
      {"ImageSource.I0.Sensor.ACC_BackLight", "17"},
      {"ImageSource.I0.Sensor.AEPhotometry", "2"},
      {"ImageSource.I0.Sensor.Gamma", "18"},
      {"ImageSource.I0.Sensor.WBTemperature", "4300"}},
     {.sensor = {"SENSOR:aetarget:set:66", "SENSOR:acc_ratio:set:8", "SENSOR:afog:set:3", "SENSOR:afc:set:4",
                 "SENSOR:xoffset:set:-20", "SENSOR:yoffset:set:20", "SENSOR:blc_pwr:set:5", "SENSOR:flc_pwr:set:6",
                 "SENSOR:preset:set:2", "SENSOR:ldc:set:9", "SENSOR:ai_cntval:set:-3", "SENSOR:2dnr:set:11",
                 "SENSOR:anr_pwr:set:12", "SENSOR:anr_str:set:13", "SENSOR:anr_pwr:set:14", "SENSOR:acc_pwr:set:15",
                 "SENSOR:acc_speed:set:16", "SENSOR:acc_bk:set:17", "SENSOR:ae_mode:set:2", "SENSOR:gamma:set:18",
                 "SENSOR:awb_temperature:set:4300"}},
     {{"ImageSource.I0.Sensor.ExposureValue", "66"}}},
    {"motion-vector noise strength reconfigures first", {}, {{"ImageSource.I0.Sensor.NR_MVStrength", "21"}},
     {.sensor = {"SENSOR:anr_mv:set:21"}, .stream = {"reconfig"}}, {}},
    {"scenes", {},
     {{"ImageSource.I0.Sensor.Scn", "Casino Table (Top View 1)"}, {"ImageSource.I0.Sensor.Scn", "casino table"},
      {"ImageSource.I0.Sensor.Scn", "Off"}},
     {.sensor = {"SENSOR:scn:set:103", "SENSOR:scn:set:100", "SENSOR:scn:set:0"}}, {}},

    // Groups applied as a whole by their change handler.
    {"manual white balance with an empty red gain",
     {{"ImageSource.I0.Sensor.GGain", "20"}, {"ImageSource.I0.Sensor.BGain", "30"}},
     {{"ImageSource.I0.Sensor.WhiteBalance", "manual"}},
     {.sensor = {"SENSOR:awb:set:2", "SENSOR:ggain:set:20", "SENSOR:bgain:set:30"}}, {}},
    {"manual white balance without gains", {}, {{"ImageSource.I0.Sensor.WhiteBalance", "manual"}},
     {.sensor = {"SENSOR:awb:set:2"}}, {}},
    {"automatic white balance with offsets", {{"ImageSource.I0.Sensor.AWBBOffset", "-4"}},
     {{"ImageSource.I0.Sensor.AWBROffset", "5"}},
     {.sensor = {"SENSOR:awb:set:1", "SENSOR:awb_offset_r:set:5", "SENSOR:awb_offset_b:set:-4"}}, {}},
    {"automatic white balance on a model without offsets", {{"Properties.ImageSource.AWBOffset", "no"}},
     {{"ImageSource.I0.Sensor.AWBROffset", "5"}}, {.sensor = {"SENSOR:awb:set:1"}}, {}},
    {"temperature white balance is the fluorescent number", {{"ImageSource.I0.Sensor.RGain", "9"}},
     {{"ImageSource.I0.Sensor.WhiteBalance", "temperature"}}, {.sensor = {"SENSOR:awb:set:3"}}, {}},
    {"push-hold white balance", {}, {{"ImageSource.I0.Sensor.WhiteBalance", "push-hold"}},
     {.sensor = {"SENSOR:awb:set:8"}}, {}},
    {"gains of a manual white balance are sent once", {{"ImageSource.I0.Sensor.WhiteBalance", "manual"}},
     {{"ImageSource.I0.Sensor.RGain", "1"}, {"ImageSource.I0.Sensor.GGain", "2"}, {"ImageSource.I0.Sensor.BGain", "3"}},
     {.sensor = {"SENSOR:awb:set:2", "SENSOR:rgain:set:1", "SENSOR:ggain:set:2", "SENSOR:bgain:set:3"}}, {}},
    {"manual colour matrix", {{"ImageSource.I0.Sensor.CCMRB", "-2"}, {"ImageSource.I0.Sensor.CCMBG", "6"}},
     {{"ImageSource.I0.Sensor.CCM", "manual"}, {"ImageSource.I0.Sensor.CCMRG", "1"}},
     {.sensor = {"SENSOR:ccm:set:0", "SENSOR:ccm_rg:set:1", "SENSOR:ccm_rb:set:-2", "SENSOR:ccm_gr:set:0",
                 "SENSOR:ccm_gb:set:0", "SENSOR:ccm_br:set:0", "SENSOR:ccm_bg:set:6"}},
     {}},
    {"automatic colour matrix", {{"ImageSource.I0.Sensor.CCM", "manual"}}, {{"ImageSource.I0.Sensor.CCM", "auto"}},
     {.sensor = {"SENSOR:ccm:set:1"}}, {}},
    {"stabiliser", {{"Properties.ImageSource.DIS", "yes"}}, {{"ImageSource.I0.Sensor.DIS", "yes"}},
     {.stream = {"reconfig"}}, {}},
    {"stabiliser on 6.S restarts the analytics", {{"Properties.ImageSource.DIS", "yes"}, {"Properties.Firmware.SoftwareVersion", "6.S.3.1"}},
     {{"ImageSource.I0.Sensor.DIS", "yes"}}, {.stream = {"reconfig"}, .messages = {"g_S_VARestart"}}, {}},
    {"stabiliser on a model without one", {}, {{"ImageSource.I0.Sensor.DIS", "yes"}}, {}, {}},
    {"automatic scene follows every sensor key", {{"Properties.ImageSource.AutoScene", "yes"}},
     {{"ImageSource.I0.Sensor.Defog", "3"}}, {.sensor = {"SENSOR:afog:set:3"}, .autoscene = {"reconfig"}}, {}},

    // Orientation by mirror and flip.
    {"rotation 90", {}, {{"Image.I0.Appearance.Rotation", "90"}},
     {.sensor = {"SENSOR:mirror:set:1", "SENSOR:flip:set:0"}}, {{"Properties.FaceDetection.Flip", "no"}}},
    {"rotation 180", {}, {{"Image.I0.Appearance.Rotation", "180"}},
     {.sensor = {"SENSOR:mirror:set:1", "SENSOR:flip:set:1"}}, {{"Properties.FaceDetection.Flip", "yes"}}},
    {"rotation 270 with the model's own texts",
     {{"Properties.ImageSource.MirrorDisable", "M0"}, {"Properties.ImageSource.FlipEnable", "F1"}},
     {{"Image.I0.Appearance.Rotation", "270"}}, {.sensor = {"SENSOR:mirror:set:M0", "SENSOR:flip:set:F1"}},
     {{"Properties.FaceDetection.Flip", "no"}}},
    {"rotation 0 flips when the model's flip-off text is 1",
     {{"Image.I0.Appearance.Rotation", "90"}, {"Properties.ImageSource.FlipDisable", "1"}},
     {{"Image.I0.Appearance.Rotation", "0"}}, {.sensor = {"SENSOR:mirror:set:0", "SENSOR:flip:set:1"}},
     {{"Properties.FaceDetection.Flip", "yes"}}},
    {"an orientation outside the four", {}, {{"Image.I0.Appearance.Rotation", "45"}}, {},
     {{"Properties.FaceDetection.Flip", ""}}},

    // Values that would break the line never reach the daemon, whatever is stored.
    {"a value with a line feed or a colon", {},
     {{"ImageSource.I0.Sensor.Defog", "3\nSENSOR:INIT:SET"}, {"ImageSource.I0.Sensor.LDC", "1:2"},
      {"ImageSource.I0.Sensor.Gamma", "5\r"}},
     {}, {}},
};

class ImageSetters : public ImageDaemons, public testing::WithParamInterface<SetterCase> {};

TEST_P(ImageSetters, SendTheirLinesInOrderAndStoreTheirTwins)
{
    const SetterCase &c = GetParam();
    camera(with(kDome, c.settings));
    set_keys(c.keys);
    EXPECT_EQ(sent(), c.sent);
    for (const auto &[key, value] : c.stored)
        EXPECT_EQ(get(key.c_str()), value) << key;
}

INSTANTIATE_TEST_SUITE_P(Keys, ImageSetters, testing::ValuesIn(kSetterCases), [](const auto &info) { return case_name(info.param.name); });

class SensorLines : public ImageDaemons {};

TEST_F(SensorLines, DeNoiseOnOlderFirmwareWritesBothDriverFilesAndStoresNothingElse)
{
    const struct {
        const char *value, *text;
    } cases[] = {{"none", "0"}, {"standard", "1 0x000"}, {"centerweight_3", "1 0x100"}, {"CenterWeight_5", "1 0x200"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        camera(with(kDome, {{"Properties.Firmware.SoftwareVersion", "5.1.0.2"}, {"ImageSource.I0.Sensor.De-Noise", ""}}));
        put_file("/proc/fcap/fcap_dev0/denoise", "old");
        put_file("/proc/fcap/fcap_dev1/denoise", "old");
        set_keys({{"ImageSource.I0.Sensor.De-Noise", c.value}});
        EXPECT_EQ(read_file("/proc/fcap/fcap_dev0/denoise").value_or("(none)"), c.text);
        EXPECT_EQ(read_file("/proc/fcap/fcap_dev1/denoise").value_or("(none)"), c.text);
        EXPECT_EQ(sent(), Sent{});
    }
    // Without the driver's files nothing is created in their place.
    camera(with(kDome, {{"Properties.Firmware.SoftwareVersion", "5.1.0.2"}}));
    set_keys({{"ImageSource.I0.Sensor.De-Noise", "standard"}});
    EXPECT_FALSE(file_exists("/proc/fcap/fcap_dev0/denoise"));
}

TEST_F(SensorLines, PrivacyMaskSwitchCarriesItsIndex)
{
    camera(kDome);
    g_F_n_SetPrivacyMaskEnable(3);
    g_F_n_SetPrivacyMaskEnable(0);
    EXPECT_EQ(sent(), (Sent{.sensor = {"SENSOR:mask3_enable:set:0", "SENSOR:mask0_enable:set:0"}}));
}

TEST_F(SensorLines, WhiteBalanceAndColourTemperatureLinesAreAlsoLogged)
{
    camera(with(kDome, {{"ImageSource.I0.Sensor.WhiteBalance", "manual"}, {"ImageSource.I0.Sensor.RGain", "4"}}));
    set_keys({{"ImageSource.I0.Sensor.BGain", "5"}, {"ImageSource.I0.Sensor.WBTemperature", "3200"}});
    EXPECT_EQ(sent().sensor, (Lines{"SENSOR:awb_temperature:set:3200", "SENSOR:awb:set:2", "SENSOR:rgain:set:4",
                                    "SENSOR:bgain:set:5"}));
    EXPECT_THAT(syslog_ring(), testing::IsSupersetOf({testing::HasSubstr("SENSOR:awb_temperature:set:3200\n"),
                                                      testing::HasSubstr("SENSOR:awb:set:2\n"),
                                                      testing::HasSubstr("SENSOR:bgain:set:5\n")}));
}

TEST_F(SensorLines, ALineWithoutAReaderFailsAtOnceAndTheValueIsStillStored)
{
    start(kDome);  // no daemon listens
    int64_t before = monotonic_ms();
    EXPECT_EQ(g_F_n_SetHue("ImageSource.I0.Sensor.Hue", "44"), -1);
    EXPECT_EQ(monotonic_ms(), before);
    EXPECT_EQ(get("ImageSource.I0.Video.Hue"), "44");
}

}  // namespace
