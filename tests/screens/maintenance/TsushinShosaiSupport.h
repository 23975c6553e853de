#pragma once

// The USB exchange screen (page 13) on the test bed: a USB memory in the
// mount table, the card sockets open, the screen's period shortened, and the
// steps a person takes: Run, a code typed on the keypad, Enter, the boxes.

#include "BoundedProgram.h"
#include "CardSocket.h"
#include "DB.h"
#include "Form2TsushinShosai.h"
#include "HxClock.h"
#include "MaintenanceTestSupport.h"
#include "MasterRows.h"
#include "ModeGuard.h"

#include <QDir>
#include <QFile>
#include <optional>

class TsushinShosaiTest : public MaintenanceScreenTest
{
protected:
    static constexpr int ShortTickMs = 40;
    static constexpr const char* MasterCard = "0123456789ABCF00";
    static constexpr const char* DayKey = "hx-backup-key";

    void SetUp() override
    {
        MaintenanceScreenTest::SetUp();
        Form2TsushinShosai::setTickMs(ShortTickMs);
        CardModuleTestAccess::reopenIcServer();
        CardModuleTestAccess::reopenMagServer();
        setUsbMemory(true);
        masterrows::exec(QStringLiteral("INSERT INTO card_auth (card_id, card_type, id_length, "
                                        "reg_datetime, auth) VALUES (?, 'FeliCa', 8, 0, 2)"),
            {QString::fromLatin1(MasterCard)});
        setDayKey(QString::fromLatin1(DayKey));
        HxClock::set(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        root.writeFile(QStringLiteral("/sys/class/gpio/gpio44/value"), "0\n");
    }
    void TearDown() override
    {
        MaintenanceScreenTest::TearDown();
        // A program a test held past its bound ends with its hold.
        for (const QString& held : QDir(root.path(QStringLiteral("/sim")))
                                       .entryList({QStringLiteral("*.hold")}, QDir::Files))
            QFile::remove(root.path(QStringLiteral("/sim/") + held));
        EXPECT_TRUE(QTest::qWaitFor([] { return !BoundedProgram::stillRunning(); }, kPatienceMs));
        Form2TsushinShosai::setTickMs(0);
        Form2TsushinShosai::setProgramBoundMs(0);
        CardModuleTestAccess::closeIcServer();
        CardModuleTestAccess::closeMagServer();
        HxClock::useSystemClock();
        mode.reset();
    }

    void setUsbMemory(bool present)
    {
        root.writeFile(QStringLiteral("/sim/mount"),
            present ? "/dev/sda1 on /mnt/usbmemA type vfat (rw)\n"
                    : "tmpfs on /tmp type tmpfs (rw)\n");
    }
    void setDayKey(const QString& key)
    {
        execSettingDb(QStringLiteral("INSERT INTO setting (item, value, update_time, jname) "
                                     "VALUES ('', ?, 0, 'バックアップ暗証キー') ON CONFLICT(jname) "
                                     "DO UPDATE SET value = excluded.value"),
            {key});
    }
    // The outcome of the next run of a platform program; "hold" keeps it
    // running until release().
    void setProgramEnd(const QString& program, const QByteArray& status)
    {
        root.writeFile(QStringLiteral("/sim/%1.status").arg(program), status + '\n');
        if (status == "hold")
            root.writeFile(QStringLiteral("/sim/%1.hold").arg(program), "");
        QFile::remove(root.path(QStringLiteral("/sim/%1.ended").arg(program)));
    }
    // A held program is let go; true once it has ended by itself (a program
    // that was killed never notes its end) and no program runs any more.
    bool release(const QString& program)
    {
        QFile::remove(root.path(QStringLiteral("/sim/%1.hold").arg(program)));
        return waitFor([&] { return endedByItself(program); })
            && waitFor([] { return !BoundedProgram::stillRunning(); });
    }
    bool endedByItself(const QString& program) const
    {
        return QFile::exists(root.path(QStringLiteral("/sim/%1.ended").arg(program)));
    }

    Form2TsushinShosai* screen() const { return static_cast<Form2TsushinShosai*>(board.screen); }

    SentRequest openKey(XSystem::_xmode m, const char* key)
    {
        mode.emplace(m);
        const QString k = QString::fromLatin1(key);
        return open([k](QObject* p) { return new Form2TsushinShosai(p, k); });
    }

    // The next request that shows `text`, or an empty request.
    SentRequest waitForText(const QString& text, int waitMs = kPatienceMs)
    {
        const QString r = vellum.nextRequestWhere(
            [&](const QString& q) { return textsOf(parseRequest(q)).contains(text); }, waitMs);
        EXPECT_FALSE(r.isEmpty()) << "never shown: " << text.toStdString();
        return parseRequest(r);
    }
    bool waitFor(const std::function<bool()>& condition, int waitMs = kPatienceMs)
    {
        return QTest::qWaitFor(condition, waitMs);
    }
    int callsStartingWith(const QString& prefix) const
    {
        int n = 0;
        for (const QString& c : root.calls())
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }

    void openKeypad()
    {
        vellum.touch(QStringLiteral("Run"));
        ASSERT_TRUE(waitFor([&] { return screen() && screen()->isKeypadOpen(); }));
        vellum.drain();
    }
    void typeDigits(const QString& digits)
    {
        for (const QChar d : digits)
            vellum.touch(QStringLiteral("Sel3x4_") + d);
    }
    // Digits and Enter; true when the confirmation came, false when the
    // touch NG sound did (the keypad then stays open).
    bool enterCode(const QString& digits)
    {
        const int ngBefore = callsStartingWith(QStringLiteral("Chirpd 4 "));
        typeDigits(digits);
        vellum.touch(QStringLiteral("Enter"));
        const QString confirm = QStringLiteral("よろしければ「はい」をタッチしてください。");
        bool confirmed = false;
        (void)waitFor([&] {
            for (const QString& r : vellum.drain())
                confirmed = confirmed || textsOf(parseRequest(r)).contains(confirm);
            return confirmed || callsStartingWith(QStringLiteral("Chirpd 4 ")) > ngBefore;
        });
        return confirmed;
    }
    QString dayCodeText() const
    {
        return QStringLiteral("%1").arg(
            TsushinShosaiRules::dayCode(HxClock::now().date(), QByteArray(DayKey)), 8, 10,
            QLatin1Char('0'));
    }
    QString codeFor(const QString& title) const
    {
        switch (TsushinShosaiRules::codeOf(title)) {
        case TsushinShosaiRules::UsbTransferCode:
            return QStringLiteral("604917");
        case TsushinShosaiRules::MasterCode:
            return QStringLiteral("731468");
        case TsushinShosaiRules::DayCode:
            return dayCodeText();
        default:
            return QString();
        }
    }
    // Run, the right code, Enter and "はい": the operation starts.
    void startOperation()
    {
        openKeypad();
        ASSERT_TRUE(enterCode(codeFor(screen()->title())));
        vellum.touch(QStringLiteral("Pop_Yes"));
    }

    qint64 tsushinOf(const QString& title) const
    {
        int t = 0;
        DBSetting::getTsushin(title, &t);
        return t;
    }
    QString gpio44() const
    {
        return QString::fromLatin1(root.readFile(QStringLiteral("/sys/class/gpio/gpio44/value")))
            .trimmed();
    }
    bool fileExists(const QString& abs) const { return QFile::exists(root.path(abs)); }

    std::optional<ModeGuard> mode;
};
