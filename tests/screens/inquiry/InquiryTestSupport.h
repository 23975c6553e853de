#pragma once

// What the inquiry screens' tests share: stamp rows written straight into the
// test root's dakoku.db, panel rows for the categories and time items, and
// reading a drawn table back from a request.

#include "DB.h"
#include "DBPanel.h"
#include "HxClock.h"
#include "MyTimer.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"
#include "SettingRows.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

namespace inquiry
{

inline QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// Local midnight of "yyyy-MM-dd".
inline qint64 midnight(const char* date)
{
    return QDateTime(QDate::fromString(QString::fromLatin1(date), QStringLiteral("yyyy-MM-dd")), QTime(0, 0))
        .toSecsSinceEpoch();
}

inline void execDakoku(const QString& sql, const QVariantList& values = {})
{
    QList<QVariant> unused;
    ASSERT_TRUE(
        DB::getInstance()->execQueryBase(QStringLiteral("../DB/dakoku.db"), sql, values, &unused))
        << sql.toStdString();
}

// One stamp of a user filed under the business date `date` ("yyyy-MM-dd"),
// `minutes` after its midnight (1470 is 00:30 of the next day). Stamps are
// stored in the order of the calls: the insert time grows with each.
struct Stamp {
    int user = 0;
    const char* date = "";
    int minutes = 0;
    int kind = 0;
    const char* flag = " ";
};

inline void addStamp(const Stamp& s)
{
    static qint64 insert = 1700000000;
    const qint64 day = midnight(s.date);
    execDakoku(QStringLiteral("INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, "
                              "kubun, flag, send) VALUES (?, ?, ?, ?, ?, ?, 0)"),
        {s.user, ++insert, day, day + qint64(s.minutes) * 60, s.kind, QString::fromLatin1(s.flag)});
}

inline void addStamps(const QList<Stamp>& stamps)
{
    for (const Stamp& s : stamps)
        addStamp(s);
}

// A button of the stamp panel: work categories on screen 3, reasons on 4,
// the time items "5000" and "5001".
inline void addPanelButton(const QString& code, int kind, const QString& name, int needMaster = 0)
{
    ASSERT_TRUE(DBPanel::setPanel(code, kind, name, needMaster, QString()));
}

// The stamp file out of reach: every query on it fails from now on.
inline void hideDakokuFile(TestRoot& root)
{
    const QString path = root.path(QStringLiteral("/HVX/app/DB/dakoku.db"));
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".away")));
}

// The texts of a drawn table, by cell position: row 0 to 9, column 0 to 9.
struct DrawnCell {
    QString touchId; // without the screen digit; empty: no touch area
    QString text;
    bool red = false;
    QString image;
};
using DrawnTable = QMap<QPair<int, int>, DrawnCell>;

inline DrawnTable cellsOf(const SentRequest& r)
{
    DrawnTable out;
    for (const SentItem& i : r.items) {
        if (i.w != 64 || i.h != 29 || !i.hasSize)
            continue;
        const int c = (i.x - 130) / 65;
        const int row = (i.y - 119) / 30;
        if (i.x != 130 + 65 * c || i.y != 119 + 30 * row)
            continue;
        DrawnCell cell;
        cell.touchId = i.id.isEmpty() ? QString() : i.id.mid(1);
        cell.text = i.label.text;
        cell.red = i.label.r == QLatin1String("255");
        cell.image = i.filename;
        out.insert({row, c}, cell);
    }
    return out;
}

// The row labels of a drawn table (x 75, below the headings), top to bottom.
inline QStringList rowLabelsOf(const SentRequest& r)
{
    QStringList out;
    for (const SentItem& i : r.texts())
        if (i.label.x == 75 && i.label.y >= 123 && !i.hasSize)
            out << i.label.text;
    return out;
}

// Whether a texts of the request holds `text`.
inline bool showsText(const SentRequest& r, const QString& text)
{
    for (const SentItem& i : r.texts())
        if (i.label.text == text)
            return true;
    return false;
}

} // namespace inquiry

// An inquiry screen on the test bed, the switchboard recording its moves.
// The backlight stays lit: the settable clock jumps between days, and a
// deadline it passed would darken the screen, so that the next touch only
// woke it.
class InquiryScreenTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        setSettingRow(QStringLiteral("バックライト点灯時間"), 0);
        MyTimer::getInstance()->stopBacklight();
        MyTimer::getInstance()->stopClockModori();
    }
    void TearDown() override
    {
        close();
        ScreenTest::TearDown();
    }
    void setClock(const QDateTime& t)
    {
        HxClock::set(t);
        MyTimer::getInstance()->stopBacklight();
        MyTimer::getInstance()->stopClockModori();
    }
    // A screen made: its first two requests, background and table.
    void show(QObject* screen)
    {
        board.screen = screen;
        bg = parseRequest(vellum.nextRequest());
        fg = parseRequest(vellum.nextRequest());
    }
    void close()
    {
        delete board.screen;
        board.screen = nullptr;
    }
    // A touch that redraws the whole screen: background and table.
    void moveTo(const QString& id)
    {
        vellum.touch(id);
        const QString b = vellum.nextRequest();
        ASSERT_FALSE(b.isEmpty()) << id.toStdString();
        bg = parseRequest(b);
        fg = parseRequest(vellum.nextRequest());
    }
    // A touch that is refused: the NG sound and nothing drawn.
    void refused(const QString& id)
    {
        root.clearCalls();
        vellum.touch(id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ngSounds() > 0; }, kPatienceMs))
            << id.toStdString() << ": no NG sound";
        EXPECT_EQ(vellum.strayBeforeMarker(label), QString()) << id.toStdString() << " drew";
    }
    int ngSounds() const { return root.calls().filter(QStringLiteral("Chirpd 4 ")).size(); }
    // A touch, once the move it asks for is recorded.
    void touchForMove(const QString& id)
    {
        const int before = board.moves.size();
        vellum.touch(id);
        (void)QTest::qWaitFor([&] { return board.moves.size() > before; }, kPatienceMs);
    }

    RecordingSwitchboard board;
    SentRequest bg;
    SentRequest fg;
};
