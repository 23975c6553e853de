// The daily inquiry calendar on the screen test bed: the picture, tappability
// and grey of each day against the inquiry range, in Basic and Velto mode,
// its months without bound, and the move a tapped day asks for.
#include "Form2Hibetsu1Date.h"
#include "HxClock.h"
#include "InquiryTestSupport.h"
#include "ModeGuard.h"
#include "SettingsScreenSupport.h"

using namespace inquiry;

namespace
{

// One day as drawn.
struct DrawnDay {
    QDate date;
    // The date a tap carries, as yyyyMMdd without the item id's leading character; empty when the
    // day cannot be tapped.
    QString id;
    QString image;
    // Red part of the day text's colour, used alone to tell the text shades apart: 255, 0 or 133
    // in the cases below. -1 marks a value not read.
    int grey = -1;
};

// The 42 days of a drawn month, by date. Days are read back from their place
// and text; the grid's first day is given.
QList<DrawnDay> daysOf(const SentRequest& r, const QDate& gridStart)
{
    QList<DrawnDay> out;
    for (const SentItem& i : r.items) {
        // The size picks the day cells out of the drawn items. Cells of another size would be
        // skipped, which the callers catch by asserting 42 days.
        if (i.w != 105 || i.h != 52)
            continue;
        // Cells lie 107 apart across and 54 down, starting at 27,125: one at 241,179 gives column
        // 2, row 1 and so the date gridStart + 9.
        const int c = (i.x - 27) / 107;
        const int row = (i.y - 125) / 54;
        DrawnDay d;
        d.date = gridStart.addDays(7 * row + c);
        d.id = i.id.isEmpty() ? QString() : i.id.mid(1);
        d.image = i.filename;
        d.grey = i.label.r.toInt();
        // The date was worked out from the position alone, so the drawn number is what proves it.
        // A wrong gridStart fails here, without stopping the reading of the other days.
        EXPECT_EQ(i.label.text, QString::number(d.date.day()));
        EXPECT_EQ(QList<int>({i.label.x, i.label.y}), QList<int>({80 + 107 * c, 134 + 54 * row}));
        out << d;
    }
    return out;
}

QString picture(const char* name)
{
    // An empty name means no picture, which compares equal to an item's empty filename.
    return name[0] ? QStringLiteral("../Parts/カレンダー/%1.png").arg(U(name)) : QString();
}

} // namespace

class Form2Hibetsu1DateTest : public InquiryScreenTest
{
protected:
    void open() { show(new Form2Hibetsu1Date(&board)); }
    void move(const QString& id, int times)
    {
        for (int i = 0; i < times; ++i)
            moveTo(id);
    }
};

// Outside Velto mode the days run in this order: red and not tappable before today minus the
// setting, pale yellow up to yesterday, yellow for today, plain to the end of next month, then
// pink and not tappable. In Velto mode the open stretch ends with today, and later days have grey
// 133. The probes sit on both sides of these borders: with 31 days and a clock at 10 April, 9
// March is closed and 10 March open.
TEST_F(Form2Hibetsu1DateTest, EachDayIsDrawnByWhereItLiesAgainstTheRange)
{
    struct Probe {
        QDate date;
        const char* image;
        bool tappable;
        int grey;
    };
    struct Case {
        const char* name;
        QDate today;
        int pastDays; // INT_MIN: no setting row
        bool velto;
        int months; // Right (+) or Left (-) presses
        const char* heading;
        // The Sunday before the first of the month: 25 February for March 2024, whose first is a
        // Friday. daysOf counts its dates from here.
        QDate gridStart;
        QList<Probe> probes;
    };
    const QDate wed(2024, 4, 10);
    const Case cases[] = {
        {"31 days: the earliest tappable day is today - 31", wed, 31, false, -1, "2024年03月",
            QDate(2024, 2, 25),
            {{QDate(2024, 2, 25), "背景赤", false, 255}, {QDate(2024, 3, 9), "背景赤", false, 255},
                {QDate(2024, 3, 10), "背景薄黄", true, 0},
                // The bottom corners take their corner pictures.
                {QDate(2024, 3, 31), "背景薄黄左下", true, 0},
                {QDate(2024, 4, 6), "背景薄黄右下", true, 0}}},
        {"no setting row: the past is red, today to the end of next month open", wed, INT_MIN,
            false, 0, "2024年04月", QDate(2024, 3, 31),
            {{QDate(2024, 3, 31), "背景赤", false, 255}, {QDate(2024, 4, 9), "背景赤", false, 255},
                {QDate(2024, 4, 10), "背景黄", true, 0}, {QDate(2024, 4, 11), "", true, 0},
                {QDate(2024, 5, 11), "", true, 0}}},
        {"0 days, next month: white to its last day, then pink", wed, 0, false, 1, "2024年05月",
            QDate(2024, 4, 28),
            {{QDate(2024, 4, 28), "", true, 0}, {QDate(2024, 5, 31), "", true, 0},
                {QDate(2024, 6, 1), "背景桃", false, 0}, {QDate(2024, 6, 2), "背景桃左下", false, 0},
                {QDate(2024, 6, 8), "背景桃右下", false, 0}}},
        {"Velto: today and the past only; every later day grey", wed, 5, true, 0, "2024年04月",
            QDate(2024, 3, 31),
            {{QDate(2024, 4, 4), "背景赤", false, 255}, {QDate(2024, 4, 5), "背景薄黄", true, 0},
                {QDate(2024, 4, 10), "背景黄", true, 0}, {QDate(2024, 4, 11), "", false, 133},
                {QDate(2024, 5, 11), "", false, 133}}},
        {"a month whose first is a Sunday starts a week early", QDate(2024, 9, 10), 31, false, 0,
            "2024年09月", QDate(2024, 8, 25),
            {{QDate(2024, 8, 25), "背景薄黄", true, 0}, {QDate(2024, 8, 31), "背景薄黄", true, 0},
                {QDate(2024, 9, 1), "背景薄黄", true, 0}, {QDate(2024, 9, 10), "背景黄", true, 0},
                {QDate(2024, 10, 5), "", true, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard mode(c.velto ? XSystem::Velto : XSystem::Basic);
        setClock(QDateTime(c.today, QTime(15, 0)));
        // The row set by an earlier case stays in the table, so a case without a setting has to
        // remove it, or it would test the old number of days. 0 is a real setting, hence INT_MIN
        // as the mark.
        if (c.pastDays == INT_MIN)
            dropSettingRow(U("データ照会日数"));
        else
            setSettingRow(U("データ照会日数"), c.pastDays);
        open();
        // With 0 months the button chosen is Right, but nothing is pressed and the month of the
        // clock stays.
        move(c.months < 0 ? QStringLiteral("Left") : QStringLiteral("Right"), qAbs(c.months));
        EXPECT_TRUE(showsText(fg, U(c.heading)));
        const QList<DrawnDay> days = daysOf(fg, c.gridStart);
        ASSERT_EQ(days.size(), 42);
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(p.date.toString(Qt::ISODate).toStdString());
            // Without this flag a probe dated outside the 42 days would match nothing and pass.
            bool found = false;
            for (const DrawnDay& d : days) {
                if (d.date != p.date)
                    continue;
                found = true;
                EXPECT_EQ(d.image, picture(p.image));
                EXPECT_EQ(d.id, p.tappable ? p.date.toString(QStringLiteral("yyyyMMdd")) : QString());
                EXPECT_EQ(d.grey, p.grey);
            }
            EXPECT_TRUE(found);
        }
        close();
    }
}

TEST_F(Form2Hibetsu1DateTest, MonthsFarAwayHaveNoTappableDay)
{
    struct Case {
        const char* name;
        bool velto;
        const char* id;
        int presses;
        const char* image; // of a day that is not a bottom corner
        int grey;
    };
    const Case cases[] = {
        {"two years back: all red", false, "Left", 24, "背景赤", 255},
        {"half a year ahead: all pink", false, "Right", 6, "背景桃", 0},
        {"half a year ahead in Velto mode: all grey", true, "Right", 6, "", 133},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard mode(c.velto ? XSystem::Velto : XSystem::Basic);
        setClock(QDateTime(QDate(2024, 4, 10), QTime(15, 0)));
        setSettingRow(U("データ照会日数"), 31);
        open();
        move(QString::fromLatin1(c.id), c.presses);
        const QDate first = QDate(2024, 4, 1).addMonths(c.id[0] == 'L' ? -c.presses : c.presses);
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a month starting on a Sunday steps
        // back a whole week. October 2024 starts on a Tuesday, 2, and its grid on 29 September.
        const QList<DrawnDay> days = daysOf(fg, first.addDays(-first.dayOfWeek()));
        ASSERT_EQ(days.size(), 42);
        for (int i = 0; i < days.size(); ++i) {
            const DrawnDay& d = days.at(i);
            EXPECT_TRUE(d.id.isEmpty()) << d.date.toString().toStdString();
            EXPECT_EQ(d.grey, c.grey);
            QString want = picture(c.image);
            // 35 is the first and 41 the last cell of the sixth row, where the coloured pictures
            // have a corner form. The grey days have no picture and so no corner either.
            if (!want.isEmpty() && i == 35)
                want = picture((std::string(c.image) + "左下").c_str());
            else if (!want.isEmpty() && i == 41)
                want = picture((std::string(c.image) + "右下").c_str());
            EXPECT_EQ(d.image, want) << i;
        }
        close();
    }
}

TEST_F(Form2Hibetsu1DateTest, ATappedDayGoesToTheGroupChoice)
{
    setClock(QDateTime(QDate(2024, 4, 10), QTime(15, 0)));
    setSettingRow(U("データ照会日数"), 31);
    open();
    EXPECT_EQ(bg.items.first().filename, U("../Parts/カレンダー/背景.png"));
    const SentItem* back = bg.withId(QStringLiteral("Back"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->filename, U("../Parts/右上ボタン/終了.png"));
    EXPECT_EQ(QList<int>({back->x, back->y, back->w, back->h}), QList<int>({680, 32, 84, 51}));
    ASSERT_TRUE(fg.withId(QStringLiteral("20240408")));
    touchForMove(QStringLiteral("20240408"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToShokai 17 NitibetuKinmu 20240408")});
    EXPECT_EQ(board.screen, nullptr);

    // The board collects moves, and the first move has left it without a screen, so the list is
    // emptied and the screen opened anew before Back is tried.
    board.moves.clear();
    open();
    touchForMove(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
}
