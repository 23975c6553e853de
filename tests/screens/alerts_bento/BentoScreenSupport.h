#pragma once

// The lunch-box ordering screen's test bed: a Tuesday morning on the settable
// clock, two order windows, a menu of seven lunch boxes, an employee with a
// card, beeps told apart by volume (touch 60, buzzer 128), and the screen on
// a recording switchboard.

#include "BeepModule.h"
#include "DB.h"
#include "Form2Bento.h"
#include "Form2BentoCalendar.h"
#include "HxClock.h"
#include "ICCardModule.h"
#include "MasterRows.h"
#include "MyTimer.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"
#include "SettingRows.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

// What the tests read inside the screen.
class Form2BentoTestAccess
{
public:
    explicit Form2BentoTestAccess(Form2Bento* s)
        : s(s)
    {
    }
    bool active() const { return s->active; }
    int mode() const { return s->bentoMode; }
    int currentPage() const { return s->currentPage; }
    uint orderDate() const { return s->orderDate; }
    QStringList selection() const { return s->selectedList; }
    bool existsBentoClose(int window) const { return s->existsBentoClose(window); }
    bool isOutOfOrderTime() const { return s->isOutOfOrderTime(); }
    bool currentPageClosed() const { return s->currentPageClosed; }
    QString closerName() const { return s->closerName; }
    QMap<QString, int> orderCounts() const { return s->orderCount; }
    QMap<QString, int> cancelCounts() const { return s->cancelCount; }
    Form2BentoCalendar* calendar() const { return s->calendar; }
    void closeBoxNow() { s->onTimeoutClose(); }
    bool closeTimerRunning() const { return s->closeTimer->isActive(); }

private:
    Form2Bento* s;
};

namespace bentotest
{

inline QString U(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kCard = QStringLiteral("0102030405060708");
const QString kTouchOK = QStringLiteral("Chirpd 1 60");
const QString kTouchNG = QStringLiteral("Chirpd 4 60");
const QString kBuzzerOK = QStringLiteral("Chirpd 1 128");
const QString kBuzzerNG = QStringLiteral("Chirpd 4 128");

// The test day: Tuesday 2026-03-10.
const QDate kToday(2026, 3, 10);
inline QDateTime at(int h, int m, int s = 0, int days = 0)
{
    return QDateTime(kToday.addDays(days), QTime(h, m, s));
}
inline uint midnight(int days = 0)
{
    return uint(QDateTime(kToday.addDays(days), QTime(0, 0)).toSecsSinceEpoch());
}

inline void exec(const QString& file, const QString& sql, const QVariantList& values = {})
{
    QList<QVariant> unused;
    ASSERT_TRUE(DB::getInstance()->execQueryBase(file, sql, values, &unused)) << sql.toStdString();
}
inline QList<QStringList> rows(const QString& file, const QString& sql, const QVariantList& values = {})
{
    QList<QStringList> out;
    DB::getInstance()->selectQueryBase(file, sql, values, &out);
    return out;
}

// A lunch-box button: panel row of screen 2.
inline void addBento(const QString& code, int window, int pos, int kind, const QString& name,
    const QString& caption = QString())
{
    exec(QStringLiteral("../DB/panel.db"),
        QStringLiteral("INSERT INTO panel (button_code, gamen_code, page_code, pos_code, kubun, "
                       "name, need_mastercard, touch_caption) VALUES (?, 2, ?, ?, ?, ?, 0, ?)"),
        {code, window, pos, kind, name, caption});
}

inline void setWindow(int window, int start, int end)
{
    setSettingRow(U("弁当受付時間帯%1(開始)").arg(window + 1), start);
    setSettingRow(U("弁当受付時間帯%1(終了)").arg(window + 1), end);
}

// Orders: button, date, window, pos, user, kind, order, print, close, dakoku.
inline QList<QStringList> orders()
{
    return rows(QStringLiteral("../DB/bento.db"),
        QStringLiteral("SELECT button_code, date, page_code, pos_code, user_id, kubun, "
                       "timestamp_order, timestamp_print, timestamp_close, timestamp_dakoku "
                       "FROM [order] WHERE button_code <> '0000' ORDER BY rowid"));
}
// Stamps: user, insert time, date, stamp time, kind, flag, send.
inline QList<QStringList> stamps()
{
    return rows(QStringLiteral("../DB/dakoku.db"),
        QStringLiteral("SELECT user_id, insert_datetime, date, stamptime, kubun, flag, send "
                       "FROM dakoku ORDER BY rowid"));
}

inline QString n(qint64 v)
{
    return QString::number(v);
}

} // namespace bentotest

class BentoScreenTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        using namespace bentotest;
        HxClock::set(at(9, 0));
        // The process's scheduler takes the settable clock's moves for clock
        // jumps; it starts counting from here.
        MyTimer::getInstance()->unlockTimer();
        ScreenTest::SetUp();
        setSettingRow(U("タッチ音量"), 1);
        setSettingRow(U("ブザー音量"), 3);
        BeepModule::setSystemVolume();
        // The backlight stays lit whatever the clock jumps do: a touch on a
        // dark screen would only wake it.
        setSettingRow(U("バックライト点灯時間"), 0);
        MyTimer::getInstance()->stopBacklight();
        setWindow(0, 8 * 60, 10 * 60 + 30);
        setWindow(1, 11 * 60, 13 * 60);
        exec(QStringLiteral("../DB/panel.db"), QStringLiteral("DELETE FROM panel"));
        // Window 0: six boxes in panel order (not position order); window 1: one.
        addBento(QStringLiteral("2001"), 0, 1, 502, U("のり弁"), U("のり弁当です"));
        addBento(QStringLiteral("2000"), 0, 0, 501, U("幕の内"), U("幕の内弁当です"));
        addBento(QStringLiteral("2002"), 0, 2, 503, U("唐揚げ"), U("唐揚げ弁当です"));
        addBento(QStringLiteral("2003"), 0, 3, 504, U("焼き魚"), U("焼き魚弁当です"));
        addBento(QStringLiteral("2004"), 0, 4, 505, U("カレー"), U("カレーです"));
        addBento(QStringLiteral("2005"), 0, 5, 506, U("親子丼"), U("親子丼です"));
        addBento(QStringLiteral("2100"), 1, 0, 511, U("そば"), U("そばです"));
        masterrows::addEmployee(7, U("山田"), 1, kCard);
        masterrows::addEmployee(8, U("佐藤"), 1, QStringLiteral("0102030405060709"));
        root.clearCalls();
    }
    void TearDown() override
    {
        delete board.screen;
        board.screen = nullptr;
        ScreenTest::TearDown();
        HxClock::useSystemClock();
        MyTimer::getInstance()->unlockTimer();
    }

    // Opens the screen; its first drawing read back.
    SentRequest open()
    {
        auto* screen = new Form2Bento(&board);
        board.screen = screen;
        access = std::make_unique<Form2BentoTestAccess>(screen);
        return next();
    }
    // The next drawing the screen sent.
    SentRequest next()
    {
        const QString r = vellum.nextRequest();
        EXPECT_FALSE(r.isEmpty()) << "the screen drew nothing";
        return parseRequest(r);
    }
    // A touch and the drawing it brings.
    SentRequest tap(const QString& id)
    {
        vellum.touch(id);
        return next();
    }
    // Nothing was drawn since the last read.
    void expectNothingDrawn()
    {
        EXPECT_TRUE(vellum.strayBeforeMarker(label).isEmpty());
    }
    // An identification as the IC card module announces it.
    static void identify(bool ok, int user, const QString& name, int auth = 0)
    {
        Q_EMIT ICCardModule::getInstance()->cardTouch(
            ok, QStringLiteral("0102030405060708"), auth, user, name);
    }
    static void yamada() { identify(true, 7, bentotest::U("山田")); }

    QStringList beeps() const
    {
        QStringList out;
        for (const QString& c : root.calls())
            if (c.startsWith(QLatin1String("Chirpd")))
                out << c;
        return out;
    }
    // Every text of a drawing, in order.
    static QStringList textsOf(const SentRequest& r)
    {
        QStringList out;
        for (const SentItem& i : r.texts())
            out << i.label.text;
        return out;
    }
    // The three texts of the box in a drawing (title, line 1, line 2), empty
    // when it shows none.
    static QStringList boxOf(const SentRequest& r)
    {
        QStringList out;
        bool inBox = false;
        for (const SentItem& i : r.items) {
            if (i.filename == bentotest::U("../Parts/弁当/ポップアップ.png")) {
                inBox = true;
                continue;
            }
            if (inBox && i.label.present && i.label.y < 300)
                out << i.label.text;
        }
        return out;
    }

    XSystemReadsSettingTable settingsReader;
    RecordingSwitchboard board;
    std::unique_ptr<Form2BentoTestAccess> access;
};
