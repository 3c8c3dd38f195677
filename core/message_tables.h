// The message tables: one exported table per message, holding its text in each web language.
// The page writers and the template engine's page generators read them.
#pragma once
#include "camcgi/export.h"

#define MSG_LANGUAGE_COUNT 23

extern "C" {
// One (language name, UTF-8 text) pair; a pair of two nulls ends a table.
struct MsgEntry {
    const char *language;
    const char *text;
};

// The languages in this order: English, Croatian, Czech, Ex-YU, Finnish, French, German, Greek,
// Hungarian, Japanese, Korean, Persian, Polish, Portuguese, Russian, Spanish, SC, TC,
// Japanese_Morik, Danish, Portuguese_Br, Turkish, Korean_Teskar; then the end pair.
typedef MsgEntry MsgTable[MSG_LANGUAGE_COUNT + 1];

CAMCGI_EXPORT extern const MsgTable msg_CERTIFICATE_NOTMATCH;
CAMCGI_EXPORT extern const MsgTable msg_OVERLAYIMG_FILEERR;
CAMCGI_EXPORT extern const MsgTable msg_OVERLAYIMG_SIZE_ERR;
CAMCGI_EXPORT extern const MsgTable msg_OVERLAYIMG_GIF_FILE_ERR;
CAMCGI_EXPORT extern const MsgTable msg_OVERLAYIMG_NOTSUPPORT;
CAMCGI_EXPORT extern const MsgTable msg_DDNS_TIMEOUT;
CAMCGI_EXPORT extern const MsgTable msg_SERVER_OFFLINE;
CAMCGI_EXPORT extern const MsgTable msg_FAIL_UNKNOW;
CAMCGI_EXPORT extern const MsgTable msg_SUCCESS;
CAMCGI_EXPORT extern const MsgTable msg_EXIST_DIFFMAC;
CAMCGI_EXPORT extern const MsgTable msg_EXIST_SAMEMAC;
CAMCGI_EXPORT extern const MsgTable msg_CONFLICT_MAC;
CAMCGI_EXPORT extern const MsgTable msg_INVALID_OI;
CAMCGI_EXPORT extern const MsgTable msg_INVALID_DC;
CAMCGI_EXPORT extern const MsgTable msg_INVALID_IP;
CAMCGI_EXPORT extern const MsgTable msg_NOTALLOW_MAC;
CAMCGI_EXPORT extern const MsgTable msg_INVALID_MAC;
CAMCGI_EXPORT extern const MsgTable msg_INVALID_NAME;
CAMCGI_EXPORT extern const MsgTable msg_WirelessMAC;
CAMCGI_EXPORT extern const MsgTable msg_LanMAC;
CAMCGI_EXPORT extern const MsgTable msg_DeviceTitle;
CAMCGI_EXPORT extern const MsgTable msg_IPWizard;
CAMCGI_EXPORT extern const MsgTable msg_InsertLan;
CAMCGI_EXPORT extern const MsgTable msg_RemoveLan;
CAMCGI_EXPORT extern const MsgTable msg_Reconnection;
CAMCGI_EXPORT extern const MsgTable msg_ChangeProfile;
CAMCGI_EXPORT extern const MsgTable msg_ChangeProfileMotionMaskAOI;
CAMCGI_EXPORT extern const MsgTable msg_ChangeProfileMaskAOI;
CAMCGI_EXPORT extern const MsgTable msg_ChangeProfileMotionAOI;
CAMCGI_EXPORT extern const MsgTable msg_ChangeProfileMotionMask;
CAMCGI_EXPORT extern const MsgTable msg_ChangeProfileAOI;
CAMCGI_EXPORT extern const MsgTable msg_ChangeProfileMask;
CAMCGI_EXPORT extern const MsgTable msg_ChangeProfileMotion;
CAMCGI_EXPORT extern const MsgTable msg_ChangePPPoE;
CAMCGI_EXPORT extern const MsgTable msg_ChangePort;
CAMCGI_EXPORT extern const MsgTable msg_WirelessConfig;
CAMCGI_EXPORT extern const MsgTable msg_WiredOnly;
CAMCGI_EXPORT extern const MsgTable msg_ChangeConfig;
CAMCGI_EXPORT extern const MsgTable msg_FWUpgrade;
CAMCGI_EXPORT extern const MsgTable msg_ChangeIP;
CAMCGI_EXPORT extern const MsgTable msg_ChangeMAC;
CAMCGI_EXPORT extern const MsgTable msg_RestoreParam;
CAMCGI_EXPORT extern const MsgTable msg_HardFactoryDefault;
CAMCGI_EXPORT extern const MsgTable msg_FactoryDefault;
CAMCGI_EXPORT extern const MsgTable msg_WirelessErr;
CAMCGI_EXPORT extern const MsgTable msg_WirelessReady;
CAMCGI_EXPORT extern const MsgTable msg_Seconds;
CAMCGI_EXPORT extern const MsgTable msg_PleaseWait;
CAMCGI_EXPORT extern const MsgTable msg_SystReboot;
CAMCGI_EXPORT extern const MsgTable msg_BackBtn;
CAMCGI_EXPORT extern const MsgTable msg_BockSelfErr;
CAMCGI_EXPORT extern const MsgTable msg_SysBusy;
CAMCGI_EXPORT extern const MsgTable msg_FWChecksumErr;
CAMCGI_EXPORT extern const MsgTable msg_FWUpgradeErr;
CAMCGI_EXPORT extern const MsgTable msg_ModelNameErr;
CAMCGI_EXPORT extern const MsgTable msg_FileLengthErr;
CAMCGI_EXPORT extern const MsgTable msg_wait_FWUpgrade;
CAMCGI_EXPORT extern const MsgTable msg_wait_verifyFW;
}

namespace camcgi {
// The text of the first pair whose language name equals language exactly (case counts);
// "" when none does.
const char *msg_text(const MsgTable &table, const char *language);
}  // namespace camcgi
