// The settings the main bar keeps in memory, read once at start-up: the
// general options and passwords of the server key, the rate table and
// billing options of its "计费管理" subkey. Only when the server key exists
// are they read (each with its default when absent); on a new computer
// Server runs on its initial values, with all rates and periods zero.
//
// Passwords are kept as password hashes ("$argon2id$…"); a value stored by an
// older version (scrambled) is read as the plain password it was, matched
// once and replaced by its hash (PasswordHash).
#pragma once

#include "common/Money.h"
#include "server/settings/RateTable.h"

#include <QHostAddress>
#include <QString>
#include <QTime>

namespace brenvik {

class Clock;
class Registry;

struct ServerSettings
{
    // The server key.
    qint32 handleColor = 0;            // "手柄颜色" (14658722 when the key exists)
    qint32 slideStep = 10;             // "收缩动画速度"
    bool warnBeforeEnd = true;         // "拦截所有消息"
    bool lockOperatorDesktop = false;  // "大图标": written, never read
    bool checkForUpdates = false;      // "自动监测" (yes when the key exists)
    bool oneCardOnce = false;          // "回复"
    bool unlockMenu = true;            // "unlockmenu"
    bool taskMenu = true;              // "TaskMenu"
    bool runMenu = true;               // "runmenu"
    bool mustPay = false;              // "MustPay"
    bool showMinutes = false;          // "IsTimes"
    qint32 afterClientCheckout = 0;    // "Smodes": 0 lock, 1 restart, 2 shut down
    bool allowOwnerLogin = false;      // "AllowLogin"
    QString ownerLoginName;            // "LoginName" (scrambled)
    QString ownerLoginPassword;        // "LoginPwd" (hash)
    qint32 backupReminder = 0;         // "Backup"
    qint32 lastBackupDay = 0;          // "LastDate"
    qint32 fixedFeeMinutes = 60;       // "Chong"
    qint32 graceMinutes = 0;           // "xishu" (5 when the key exists)
    QString directoryAddress;          // "DirIP"
    bool logOnToDirectory = false;     // "LoginToDir"
    QString programUnlockPassword;     // "开机密码"
    QString computerUnlockPassword;    // "锁定密码"
    QString exitPassword;              // "清空密码"
    QString dataDeletionPassword;      // "退出密码"
    QString settingsPassword;          // "设置密码"
    QString addMoneyPassword;          // "AddMoney"
    bool checkoutDialog = false;       // "显示下机对话框"
    qint32 listedComputersPercent = 0; // "计算机打折" (80 when the key exists)
    bool forFree = false;              // "ForFree"
    QTime freeTime1{10, 0};            // "FreeTime1"
    QTime freeTime2{15, 0};            // "FreeTime2"
    quint16 localPort = 11011;         // "LPort"
    quint16 remotePort = 11011;        // "RPort"
    QString cafeName;                  // "CafeName": printed on receipts and reports
    bool clockChangeLocked = false;    // "NoClockChange": stored for the settings dialog; no effect here

    // The billing key.
    RateTable rates;
    bool settleFromCard = false;                 // "结算方式": "刷卡", else cash ("现金")
    bool cardNeedsPassword = false;              // "需要密码"
    qint32 minimumMinutes = 1;                   // "最小计费单位" (10 when the key exists)
    Money roundingUnit = Money::fromCount(5000); // "最小收费单位"; 0 means 0.10
    Money overnightFee;                          // "通宵" (12.00 when the key exists)
    qint32 tokenCount = 0;                       // "卡数" (20 when the key exists)
    bool tokenPerComputer = false;               // "刷卡方式"
    bool longSessionDiscount = false;            // "是否折扣"
    qint32 longSessionPercent = 0;               // "折扣" (80)
    qint32 longSessionMinutes = 0;               // "超时间" (120)

    // Where datagrams go (setting "BroadcastAddress", or BRENVIK_BROADCAST).
    QHostAddress broadcastAddress{QHostAddress::Broadcast};

    static ServerSettings load(const Registry& registry);
    // Writes both tables, passwords as hashes; false when the file could not
    // be saved.
    bool save(Registry& registry, const Clock& clock) const;

    // The rounding unit as the fee computation uses it (0 counts as 0.10).
    Money effectiveRoundingUnit() const;

    // True when the time of day lies strictly inside the free period; a
    // period whose start is not before its end never matches.
    bool inFreePeriod(const QTime& timeOfDay) const;

    bool operator==(const ServerSettings&) const = default;
};

} // namespace brenvik
