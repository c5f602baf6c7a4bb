/*
 * Maps ServerSettings to and from two registry keys, the server key and the billing key, one named
 * value per field. load starts from the struct's defaults, resolves the broadcast address first,
 * and returns those defaults when the server key does not exist. Otherwise each value is read with
 * its own fallback. save writes the fields inside one Registry::Batch and reports whether the
 * commit succeeded. Passwords go out hashed, and load hands what it finds to
 * PasswordHash::fromSetting. load and save pair each field with the same value name, so a name
 * must change in both together.
 */
#include "server/settings/ServerSettings.h"

#include "common/DateTime.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/Scramble.h"
#include "common/net/BroadcastAddress.h"

namespace brenvik {

namespace {

// Missing, zero, negative or above-65535 values give the fallback: 70000 and 0 both fall back.
quint16 portValue(const Registry& registry, const QString& name, quint16 fallback)
{
    const std::optional<qint32> value = registry.readInteger(RegistryKeys::server(), name);
    if (!value || *value <= 0 || *value > 65535) {
        return fallback;
    }
    return static_cast<quint16>(*value);
}

// A password as stored: a hash, or (from an older version) scrambled digits.
QString passwordValue(const Registry& registry, const QString& name)
{
    return PasswordHash::fromSetting(registry.readText(RegistryKeys::server(), name, QString()));
}

// Empty stays empty and a value that is already a hash is written unchanged, so saving settings
// that were loaded does not hash a hash. Any other text is hashed.
QString storedPassword(const QString& value)
{
    return value.isEmpty() || PasswordHash::isHash(value) ? value : PasswordHash::hash(value);
}

// Prefixes of the billing value names; the digit 1 to 3 is appended, as in "费率2".
const QString Rate = QStringLiteral("费率");
const QString MemberRate = QStringLiteral("会员费率");
const QString GameRate = QStringLiteral("游戏费率");
const QString MemberGameRate = QStringLiteral("游戏会员费率");

} // namespace

ServerSettings ServerSettings::load(const Registry& registry)
{
    ServerSettings s;
    const QString key = RegistryKeys::server();
    // Resolved before the key check, so the address is set even when the server key is missing.
    s.broadcastAddress = BroadcastAddress::resolve(registry, key);
    // Without the server key the billing key is not read either; rates keep periodCount 0 and zero
    // prices.
    if (!registry.keyExists(key)) {
        return s;
    }
    // Table 1, in its order.
    s.handleColor = registry.readInteger(key, QStringLiteral("手柄颜色"), 14658722);
    s.slideStep = registry.readInteger(key, QStringLiteral("收缩动画速度"), 10);
    s.warnBeforeEnd = registry.readBool(key, QStringLiteral("拦截所有消息"), true);
    s.lockOperatorDesktop = registry.readBool(key, QStringLiteral("大图标"), false);
    s.checkForUpdates = registry.readBool(key, QStringLiteral("自动监测"), true);
    s.oneCardOnce = registry.readBool(key, QStringLiteral("回复"), false);
    s.unlockMenu = registry.readBool(key, QStringLiteral("unlockmenu"), true);
    s.taskMenu = registry.readBool(key, QStringLiteral("TaskMenu"), true);
    s.runMenu = registry.readBool(key, QStringLiteral("runmenu"), true);
    s.mustPay = registry.readBool(key, QStringLiteral("MustPay"), false);
    s.showMinutes = registry.readBool(key, QStringLiteral("IsTimes"), false);
    s.afterClientCheckout = registry.readInteger(key, QStringLiteral("Smodes"), 0);
    s.allowOwnerLogin = registry.readBool(key, QStringLiteral("AllowLogin"), false);
    // The name is kept scrambled in the registry and read back through Unscramble.
    s.ownerLoginName = Unscramble(registry.readText(key, QStringLiteral("LoginName"), QString()));
    s.ownerLoginPassword = passwordValue(registry, QStringLiteral("LoginPwd"));
    s.backupReminder = registry.readInteger(key, QStringLiteral("Backup"), 0);
    s.lastBackupDay = registry.readInteger(key, QStringLiteral("LastDate"), 0);
    s.fixedFeeMinutes = registry.readInteger(key, QStringLiteral("Chong"), 60);
    s.graceMinutes = registry.readInteger(key, QStringLiteral("xishu"), 5);
    s.directoryAddress = registry.readText(key, QStringLiteral("DirIP"), QString());
    s.logOnToDirectory = registry.readBool(key, QStringLiteral("LoginToDir"), false);
    s.programUnlockPassword = passwordValue(registry, QStringLiteral("开机密码"));
    s.computerUnlockPassword = passwordValue(registry, QStringLiteral("锁定密码"));
    s.exitPassword = passwordValue(registry, QStringLiteral("清空密码"));
    s.dataDeletionPassword = passwordValue(registry, QStringLiteral("退出密码"));
    s.settingsPassword = passwordValue(registry, QStringLiteral("设置密码"));
    s.addMoneyPassword = passwordValue(registry, QStringLiteral("AddMoney"));
    s.checkoutDialog = registry.readBool(key, QStringLiteral("显示下机对话框"), false);
    s.listedComputersPercent = registry.readInteger(key, QStringLiteral("计算机打折"), 80);
    // The free period is read only when ForFree exists; otherwise forFree and both times keep the
    // struct's defaults.
    if (const std::optional<bool> forFree = registry.readBool(key, QStringLiteral("ForFree"))) {
        s.forFree = *forFree;
        // The fallbacks are fractions of a day: 10.0 / 24 is 10:00 and 15.0 / 24 is 15:00.
        // timeOfDay keeps only the time.
        s.freeTime1 = DateTime::timeOfDay(registry.readDateTime(key, QStringLiteral("FreeTime1"), 10.0 / 24));
        s.freeTime2 = DateTime::timeOfDay(registry.readDateTime(key, QStringLiteral("FreeTime2"), 15.0 / 24));
    }
    // The fallback is the field's current value, the struct's default.
    s.localPort = portValue(registry, QStringLiteral("LPort"), s.localPort);
    s.remotePort = portValue(registry, QStringLiteral("RPort"), s.remotePort);
    s.cafeName = registry.readText(key, QStringLiteral("CafeName"), QString());
    s.clockChangeLocked = registry.readBool(key, QStringLiteral("NoClockChange"), false);

    // Table 2.
    const QString billing = RegistryKeys::billing();
    // The stored slots are read as they are, without fromRows; 0 periods means the table was never
    // set.
    s.rates.periodCount = registry.readInteger(billing, QStringLiteral("时间段数"), 0);
    for (int i = 0; i < 3; ++i) {
        const auto n = static_cast<size_t>(i);
        const QString digit = QString::number(i + 1);
        s.rates.periodStarts[n] = registry.readInteger(billing, QStringLiteral("时间段") + digit, 0);
        s.rates.netRates[n] = registry.readMoney(billing, Rate + digit, Money::fromYuan(4));
        s.rates.memberRates[n] = registry.readMoney(billing, MemberRate + digit, Money::fromYuan(3));
        s.rates.gameRates[n] = registry.readMoney(billing, GameRate + digit, Money::fromYuan(3));
        s.rates.memberGameRates[n] = registry.readMoney(billing, MemberGameRate + digit, Money::fromYuan(2));
    }
    // Only the exact text "刷卡" means settling from the card; any other or missing text means cash.
    s.settleFromCard = registry.readText(billing, QStringLiteral("结算方式"), QString()) == QStringLiteral("刷卡");
    s.cardNeedsPassword = registry.readBool(billing, QStringLiteral("需要密码"), false);
    s.minimumMinutes = registry.readInteger(billing, QStringLiteral("最小计费单位"), 10);
    s.roundingUnit = registry.readMoney(billing, QStringLiteral("最小收费单位"), Money::fromCount(5000));
    s.overnightFee = registry.readMoney(billing, QStringLiteral("通宵"), Money::fromYuan(12));
    s.tokenCount = registry.readInteger(billing, QStringLiteral("卡数"), 20);
    s.tokenPerComputer = registry.readBool(billing, QStringLiteral("刷卡方式"), false);
    // The three discount values are read only when "是否折扣" exists; otherwise all three keep the
    // struct's defaults.
    if (const std::optional<bool> discount = registry.readBool(billing, QStringLiteral("是否折扣"))) {
        s.longSessionDiscount = *discount;
        s.longSessionPercent = registry.readInteger(billing, QStringLiteral("折扣"), 80);
        s.longSessionMinutes = registry.readInteger(billing, QStringLiteral("超时间"), 120);
    }
    return s;
}

bool ServerSettings::save(Registry& registry, const Clock& clock) const
{
    // The writes below are grouped in one batch, and the result of commit() is what save returns.
    Registry::Batch batch(registry);
    const QString key = RegistryKeys::server();
    registry.writeInteger(key, QStringLiteral("手柄颜色"), handleColor);
    registry.writeInteger(key, QStringLiteral("收缩动画速度"), slideStep);
    registry.writeBool(key, QStringLiteral("拦截所有消息"), warnBeforeEnd);
    registry.writeBool(key, QStringLiteral("大图标"), lockOperatorDesktop);
    registry.writeBool(key, QStringLiteral("自动监测"), checkForUpdates);
    registry.writeBool(key, QStringLiteral("回复"), oneCardOnce);
    registry.writeBool(key, QStringLiteral("unlockmenu"), unlockMenu);
    registry.writeBool(key, QStringLiteral("TaskMenu"), taskMenu);
    registry.writeBool(key, QStringLiteral("runmenu"), runMenu);
    registry.writeBool(key, QStringLiteral("MustPay"), mustPay);
    registry.writeBool(key, QStringLiteral("IsTimes"), showMinutes);
    registry.writeInteger(key, QStringLiteral("Smodes"), afterClientCheckout);
    registry.writeBool(key, QStringLiteral("AllowLogin"), allowOwnerLogin);
    // Stored scrambled, matching the Unscramble in load.
    registry.writeText(key, QStringLiteral("LoginName"), Scramble(ownerLoginName, clock));
    registry.writeText(key, QStringLiteral("LoginPwd"), storedPassword(ownerLoginPassword));
    registry.writeInteger(key, QStringLiteral("Backup"), backupReminder);
    registry.writeInteger(key, QStringLiteral("LastDate"), lastBackupDay);
    registry.writeInteger(key, QStringLiteral("Chong"), fixedFeeMinutes);
    registry.writeInteger(key, QStringLiteral("xishu"), graceMinutes);
    registry.writeText(key, QStringLiteral("DirIP"), directoryAddress);
    registry.writeBool(key, QStringLiteral("LoginToDir"), logOnToDirectory);
    registry.writeText(key, QStringLiteral("开机密码"), storedPassword(programUnlockPassword));
    registry.writeText(key, QStringLiteral("锁定密码"), storedPassword(computerUnlockPassword));
    registry.writeText(key, QStringLiteral("清空密码"), storedPassword(exitPassword));
    registry.writeText(key, QStringLiteral("退出密码"), storedPassword(dataDeletionPassword));
    registry.writeText(key, QStringLiteral("设置密码"), storedPassword(settingsPassword));
    registry.writeText(key, QStringLiteral("AddMoney"), storedPassword(addMoneyPassword));
    registry.writeBool(key, QStringLiteral("显示下机对话框"), checkoutDialog);
    registry.writeInteger(key, QStringLiteral("计算机打折"), listedComputersPercent);
    registry.writeBool(key, QStringLiteral("ForFree"), forFree);
    // The free times are written even when forFree is off, so they survive switching it off and
    // on.
    registry.writeDateTime(key, QStringLiteral("FreeTime1"), DateTime::dayFraction(freeTime1));
    registry.writeDateTime(key, QStringLiteral("FreeTime2"), DateTime::dayFraction(freeTime2));
    registry.writeText(key, QStringLiteral("CafeName"), cafeName);
    registry.writeBool(key, QStringLiteral("NoClockChange"), clockChangeLocked);

    const QString billing = RegistryKeys::billing();
    registry.writeInteger(billing, QStringLiteral("时间段数"), rates.periodCount);
    for (int i = 0; i < 3; ++i) {
        const auto n = static_cast<size_t>(i);
        const QString digit = QString::number(i + 1);
        registry.writeInteger(billing, QStringLiteral("时间段") + digit, rates.periodStarts[n]);
        registry.writeMoney(billing, Rate + digit, rates.netRates[n]);
        registry.writeMoney(billing, MemberRate + digit, rates.memberRates[n]);
        registry.writeMoney(billing, GameRate + digit, rates.gameRates[n]);
        registry.writeMoney(billing, MemberGameRate + digit, rates.memberGameRates[n]);
    }
    // Written as "刷卡" or "现金"; load treats anything but "刷卡" as cash.
    registry.writeText(billing, QStringLiteral("结算方式"),
                       settleFromCard ? QStringLiteral("刷卡") : QStringLiteral("现金"));
    registry.writeBool(billing, QStringLiteral("需要密码"), cardNeedsPassword);
    registry.writeInteger(billing, QStringLiteral("最小计费单位"), minimumMinutes);
    registry.writeMoney(billing, QStringLiteral("最小收费单位"), roundingUnit);
    registry.writeMoney(billing, QStringLiteral("通宵"), overnightFee);
    registry.writeInteger(billing, QStringLiteral("卡数"), tokenCount);
    registry.writeBool(billing, QStringLiteral("刷卡方式"), tokenPerComputer);
    // Always written, so the next load finds "是否折扣" and reads all three discount values.
    registry.writeBool(billing, QStringLiteral("是否折扣"), longSessionDiscount);
    registry.writeInteger(billing, QStringLiteral("折扣"), longSessionPercent);
    registry.writeInteger(billing, QStringLiteral("超时间"), longSessionMinutes);
    return batch.commit();
}

Money ServerSettings::effectiveRoundingUnit() const
{
    // A zero unit falls back to Money::fromCount(1000); any other unit is used as it is.
    return roundingUnit == Money() ? Money::fromCount(1000) : roundingUnit;
}

bool ServerSettings::inFreePeriod(const QTime& timeOfDay) const
{
    // Both bounds are exclusive. With 10:00 to 15:00, 10:00 itself is false and 12:00 is true.
    return forFree && freeTime1 < timeOfDay && timeOfDay < freeTime2;
}

} // namespace brenvik
