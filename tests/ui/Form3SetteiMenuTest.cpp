// The settings top menu: its columns per access level, the level raised by
// the mode codes and by cards, the unsent-stamps line, and its moves.
#include "Form3SetteiMenu.h"
#include "DB.h"
#include "Keypad.h"
#include "ModeGuard.h"
#include "ScreenTestSupport.h"
#include "SettingsScreenSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Decodes UTF-8 text, also where it arrives through a const char* of a case table, which
// QStringLiteral cannot take.
QString U(const char* s)
{
    return QString::fromUtf8(s);
}

QByteArray touch(const QString& id)
{
    return QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(id).toUtf8();
}

// The text may hold several requests one after another; the part from the last "<items>" on is the
// newest drawing.
SentRequest lastOf(const QString& requests)
{
    return parseRequest(requests.mid(requests.lastIndexOf(QStringLiteral("<items>"))));
}

// Entry captions of a drawing with their touch ids: "id caption", "-" for none.
QStringList entries(const SentRequest& r)
{
    QStringList out;
    // The file name of the white bar marks an entry. mid(1) drops the digit sent before the id, so
    // "102" is listed as "02", and an entry with neither id nor caption comes out as "- ".
    for (const SentItem& i : r.items)
        if (i.filename.endsWith(U("バー通常白.png")))
            out << QStringLiteral("%1 %2").arg(
                i.id.isEmpty() ? QStringLiteral("-") : i.id.mid(1), i.label.text);
    return out;
}

QStringList headings(const SentRequest& r)
{
    QStringList out;
    for (const SentItem& i : r.items)
        if (i.filename.endsWith(U("一覧/バー.png")))
            out << i.label.text;
    return out;
}

} // namespace

// open() builds a menu and keeps its first drawing in first; tap() and typeCode() then answer as
// the touched screen would, and the tests read the outcome from the menu, board.moves and
// root.calls(). open() empties both records, so counts cover one menu only.
class Form3SetteiMenuTest : public ScreenTest
{
protected:
    void TearDown() override
    {
        // The menu has to go while the base fixture still stands.
        delete board.screen;
        ScreenTest::TearDown();
    }
    Form3SetteiMenu* open(MenuModes::MenuMode mode)
    {
        delete board.screen;
        auto* m = new Form3SetteiMenu(&board, mode);
        board.screen = m;
        // The menu draws itself on construction, so the operating mode, setting rows and stamps
        // that a test needs must be in place before open().
        first = parseRequest(vellum.nextRequest());
        root.clearCalls();
        board.moves.clear();
        return m;
    }
    void tap(const QString& id)
    {
        // The counter is read afresh for each tap, so the id carries the digit in force at that
        // moment.
        replyAndSettle(touch(QString::number(MyLabelTestAccess::counter()) + id));
    }
    void typeCode(const QString& digits)
    {
        tap(QStringLiteral("Maintenance"));
        for (const QChar& d : digits)
            tap(QStringLiteral("Sel3x4_") + d);
        tap(QStringLiteral("Enter"));
    }
    int beeps(const char* prefix) const
    {
        int n = 0;
        // The prefixes end in a blank so that "Chirpd 1 " does not also match a longer number
        // beginning with 1.
        for (const QString& c : root.calls())
            n += c.startsWith(QLatin1String(prefix)) ? 1 : 0;
        return n;
    }

    RecordingSwitchboard board;
    SentRequest first;
};

// Each level adds a column of eight entries, giving 8, 16 and 24. The operating mode changes the
// entries within the first column: in the fourth place Basic has 02 where Cloud and Velto have 03.
TEST_F(Form3SetteiMenuTest, ColumnsFollowTheAccessLevelAndColumnOneTheOperatingMode)
{
    const struct {
        const char* name;
        XSystem::_xmode op;
        MenuModes::MenuMode mode;
        QStringList headings;
        int entries;
        const char* fourth; // the fourth entry of column 1
        const char* last; // the last entry drawn
    } cases[] = {
        {"Basic, Normal", XSystem::Basic, MenuModes::Normal, {"初期設定"}, 8, "02 弁当設定",
            "06 チャイムと時刻合わせ"},
        {"Cloud, Normal", XSystem::Cloud, MenuModes::Normal, {"初期設定"}, 8, "03 照会印刷設定",
            "- "},
        {"Basic, Master", XSystem::Basic, MenuModes::Master, {"初期設定", "管理者操作"}, 16,
            "02 弁当設定", "- "},
        {"Velto, Maintenance", XSystem::Velto, MenuModes::Maintenance,
            {"初期設定", "管理者操作", "メンテナンス"}, 24, "03 照会印刷設定", "- "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard op(c.op);
        open(c.mode);
        EXPECT_EQ(headings(first), c.headings);
        const QStringList e = entries(first);
        ASSERT_EQ(e.size(), c.entries);
        // Rows are drawn across the columns: column 1's entries are every
        // (number of columns)th.
        EXPECT_EQ(e.at(3 * c.headings.size()), U(c.fourth));
        // With several columns this is the bottom entry of the last one; "- " stands for an empty
        // entry.
        EXPECT_EQ(e.last(), U(c.last));
    }
}

// Of the five rows inserted, three have send = 0. Both 1 and 1700000000 count as sent, so the line
// must say 3件. The table is emptied first because rows left in it would add to the count.
TEST_F(Form3SetteiMenuTest, UnsentStampsLineCountsTheStampsNotYetSent)
{
    QList<QVariant> unused;
    ASSERT_TRUE(DB::getInstance()->execQueryBase(
        QStringLiteral("../DB/dakoku.db"), QStringLiteral("DELETE FROM dakoku"), {}, &unused));
    for (int send : {0, 0, 0, 1, 1700000000})
        ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/dakoku.db"),
            QStringLiteral("INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, kubun, "
                           "flag, send) VALUES (1, 0, 20240510, 0, 1, ' ', ?)"),
            {send}, &unused));
    open(MenuModes::Normal);
    bool found = false;
    for (const SentItem& i : first.texts())
        found = found
            || (i.label.text == U("未送信データ 3件") && i.label.x == 47 && i.label.y == 438);
    EXPECT_TRUE(found);
}

// A code works only from the level just below its own: the master code fails in Master, the
// maintenance code in Normal. A wrong entry shows an error and beeps once; when the error has gone
// by itself, the keypad is still open and empty for another try. Success closes the keypad and
// makes the page active again.
TEST_F(Form3SetteiMenuTest, ModeCodesRaiseTheLevelOneStepFromTheirOwnLevelOnly)
{
    const struct {
        const char* name;
        MenuModes::MenuMode from;
        const char* code;
        bool dropRows;
        MenuModes::MenuMode to;
        bool wrong;
    } cases[] = {
        {"master code in Normal", MenuModes::Normal, "731468", false, MenuModes::Master, false},
        {"maintenance code in Master", MenuModes::Master, "592736", false, MenuModes::Maintenance,
            false},
        {"master code in Master", MenuModes::Master, "731468", false, MenuModes::Master, true},
        {"maintenance code in Normal", MenuModes::Normal, "592736", false, MenuModes::Normal, true},
        {"too short", MenuModes::Normal, "7314", false, MenuModes::Normal, true},
        {"wrong code", MenuModes::Normal, "111111", false, MenuModes::Normal, true},
        {"codes without rows open nothing", MenuModes::Normal, "731468", true, MenuModes::Normal,
            true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are written or dropped for each case, since a dropped row would otherwise carry
        // over into the next.
        if (c.dropRows) {
            dropSettingRow(U("マスターモード暗証番号"));
            dropSettingRow(U("メンテナンスモード暗証番号"));
        } else {
            setSettingRow(U("マスターモード暗証番号"), 731468);
            setSettingRow(U("メンテナンスモード暗証番号"), 592736);
        }
        Form3SetteiMenu* m = open(c.from);
        typeCode(QLatin1String(c.code));
        EXPECT_EQ(m->getCurrentMode(), c.to);
        EXPECT_EQ(m->isShowingError(), c.wrong);
        EXPECT_EQ(beeps("Chirpd 4 "), c.wrong ? 1 : 0);
        if (c.wrong) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !m->isShowingError(); }, kPatienceMs));
            EXPECT_TRUE(m->getKeypad()->active());
            EXPECT_EQ(m->getKeypad()->value, QString());
        } else {
            EXPECT_TRUE(m->isActive());
            EXPECT_FALSE(m->getKeypad()->active());
        }
    }
}

// Card value 2 leads from Normal to Master and 1 from Master to Maintenance; the other pairs tried
// below Maintenance beep the error. In Maintenance there is no step left, and neither of the two
// beeps sounds.
TEST_F(Form3SetteiMenuTest, CardsRaiseTheLevelOrBeepTheError)
{
    const struct {
        const char* name;
        MenuModes::MenuMode from;
        int auth;
        MenuModes::MenuMode to;
        int ok, ng;
    } cases[] = {
        {"master card in Normal", MenuModes::Normal, 2, MenuModes::Master, 1, 0},
        {"master card in Master", MenuModes::Master, 2, MenuModes::Master, 0, 1},
        {"data-entry card in Normal", MenuModes::Normal, 1, MenuModes::Normal, 0, 1},
        {"data-entry card in Master", MenuModes::Master, 1, MenuModes::Maintenance, 1, 0},
        {"ordinary card", MenuModes::Normal, 0, MenuModes::Normal, 0, 1},
        {"any card in Maintenance: silent", MenuModes::Maintenance, 2, MenuModes::Maintenance, 0,
            0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form3SetteiMenu* m = open(c.from);
        m->onCardTouch(true, QStringLiteral("01"), c.auth, 1, U("山田"));
        EXPECT_EQ(m->getCurrentMode(), c.to);
        EXPECT_EQ(beeps("Chirpd 1 "), c.ok);
        EXPECT_EQ(beeps("Chirpd 4 "), c.ng);
    }
}

// The first digit of an id is the column counted from 0, so 13 lies in the admin column and 24 in
// the maintenance one. The number after "mode" is the level at the moment of the tap: a menu
// opened in Normal and raised by a card hands on 1.
TEST_F(Form3SetteiMenuTest, EntriesOpenTheirListWithTheCurrentLevel)
{
    const struct {
        const char* name;
        MenuModes::MenuMode mode;
        int raiseBy; // card authority presented first; 0: none
        const char* id;
        QStringList moves;
    } cases[] = {
        {"system settings 1 in Normal", MenuModes::Normal, 0, "00", {"moveToMenu 25 mode 0"}},
        {"raised by master card, handed on", MenuModes::Normal, 2, "00", {"moveToMenu 25 mode 1"}},
        {"admin column in Master", MenuModes::Master, 0, "13", {"moveToMenu 52 mode 1"}},
        {"admin column not shown in Normal", MenuModes::Normal, 0, "13", {}},
        {"maintenance column", MenuModes::Maintenance, 0, "24", {"moveToMenu 62 mode 2"}},
        {"empty entry", MenuModes::Maintenance, 0, "27", {}},
        {"back to the clock screen", MenuModes::Master, 0, "Back", {"returnPage release"}},
        {"mode button in Maintenance only beeps", MenuModes::Maintenance, 0, "Maintenance", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form3SetteiMenu* m = open(c.mode);
        if (c.raiseBy)
            m->onCardTouch(true, QString(), c.raiseBy, 0, QString());
        tap(QLatin1String(c.id));
        EXPECT_EQ(board.moves, c.moves);
    }
    // open() clears the calls, so this counts the last case alone, the mode button in Maintenance.
    EXPECT_EQ(beeps("Chirpd 4 "), 1);
}

TEST_F(Form3SetteiMenuTest, KeypadOpensOverTheDarkenedPageAndCancelClosesIt)
{
    Form3SetteiMenu* m = open(MenuModes::Normal);
    (void)vellum.strayBeforeMarker(label);
    tap(QStringLiteral("Maintenance"));
    EXPECT_FALSE(m->isActive());
    EXPECT_TRUE(m->getKeypad()->active());
    // The call before the tap has drained what was already sent, so the text taken here belongs to
    // the tap.
    const QString sent = vellum.strayBeforeMarker(label);
    EXPECT_TRUE(sent.contains(QStringLiteral("<action>FadeIn</action>")));
    EXPECT_TRUE(entries(lastOf(sent)).isEmpty());
    tap(QStringLiteral("Cancel"));
    EXPECT_TRUE(m->isActive());
    EXPECT_FALSE(m->getKeypad()->active());
}
