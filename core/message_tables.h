// The message tables: one exported table per message, holding its text in each web language.
// The page writers and the template engine's page generators read them.
#pragma once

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

extern const MsgTable msg_CERTIFICATE_NOTMATCH;
extern const MsgTable msg_OVERLAYIMG_FILEERR;
extern const MsgTable msg_OVERLAYIMG_SIZE_ERR;
extern const MsgTable msg_OVERLAYIMG_GIF_FILE_ERR;
extern const MsgTable msg_OVERLAYIMG_NOTSUPPORT;
extern const MsgTable msg_DDNS_TIMEOUT;
extern const MsgTable msg_SERVER_OFFLINE;
extern const MsgTable msg_FAIL_UNKNOW;
extern const MsgTable msg_SUCCESS;
extern const MsgTable msg_EXIST_DIFFMAC;
extern const MsgTable msg_EXIST_SAMEMAC;
extern const MsgTable msg_CONFLICT_MAC;
extern const MsgTable msg_INVALID_OI;
extern const MsgTable msg_INVALID_DC;
extern const MsgTable msg_INVALID_IP;
extern const MsgTable msg_NOTALLOW_MAC;
extern const MsgTable msg_INVALID_MAC;
extern const MsgTable msg_INVALID_NAME;
extern const MsgTable msg_WirelessMAC;
extern const MsgTable msg_LanMAC;
extern const MsgTable msg_DeviceTitle;
extern const MsgTable msg_IPWizard;
extern const MsgTable msg_InsertLan;
extern const MsgTable msg_RemoveLan;
extern const MsgTable msg_Reconnection;
extern const MsgTable msg_ChangeProfile;
extern const MsgTable msg_ChangeProfileMotionMaskAOI;
extern const MsgTable msg_ChangeProfileMaskAOI;
extern const MsgTable msg_ChangeProfileMotionAOI;
extern const MsgTable msg_ChangeProfileMotionMask;
extern const MsgTable msg_ChangeProfileAOI;
extern const MsgTable msg_ChangeProfileMask;
extern const MsgTable msg_ChangeProfileMotion;
extern const MsgTable msg_ChangePPPoE;
extern const MsgTable msg_ChangePort;
extern const MsgTable msg_WirelessConfig;
extern const MsgTable msg_WiredOnly;
extern const MsgTable msg_ChangeConfig;
extern const MsgTable msg_FWUpgrade;
extern const MsgTable msg_ChangeIP;
extern const MsgTable msg_ChangeMAC;
extern const MsgTable msg_RestoreParam;
extern const MsgTable msg_HardFactoryDefault;
extern const MsgTable msg_FactoryDefault;
extern const MsgTable msg_WirelessErr;
extern const MsgTable msg_WirelessReady;
extern const MsgTable msg_Seconds;
extern const MsgTable msg_PleaseWait;
extern const MsgTable msg_SystReboot;
extern const MsgTable msg_BackBtn;
extern const MsgTable msg_BockSelfErr;
extern const MsgTable msg_SysBusy;
extern const MsgTable msg_FWChecksumErr;
extern const MsgTable msg_FWUpgradeErr;
extern const MsgTable msg_ModelNameErr;
extern const MsgTable msg_FileLengthErr;
extern const MsgTable msg_wait_FWUpgrade;
extern const MsgTable msg_wait_verifyFW;
}

// The text of the first pair whose language name equals language exactly (case counts);
// "" when none does.
const char *msg_text(const MsgTable &table, const char *language);
