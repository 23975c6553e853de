// Corrections on both work inquiries, on the screen test bed: each step of
// each screen's chain of refusals with the fixture that trips it, then what
// a save, a category change and a deletion write into dakoku.db and how the
// cell reads afterwards, and a stamp file that refuses the write.
#include "Form2Hibetsu3Shoukai.h"
#include "Form2Kinmu.h"
#include "ICCardModule.h"
#include "InquiryTestSupport.h"
#include "LogCapture.h"
#include "MasterRows.h"
#include "SettingsScreenSupport.h"

#include <functional>

using namespace inquiry;

namespace
{

// The clock is set to this day in SetUp, so the dates written out in the cases (2, 3, 8 and 11
// April) are past or future relative to it; change one and the others have to move too.
const char* const kToday = "2024-04-10";
// Many different refusals share this text, so a case proves its own step only because its fixture
// leaves every other condition as baseData set it.
const QString kRefused = U("修正は許可されていません");
const QString kFull = U("打刻データ領域がいっぱいのため追加、修正等はできません。");

// Silent means the touch was handled and drew nothing, which differs from a refusal shown in a
// box.
enum class Seen { Keypad, Popup, Silent };

// Words make a failed comparison readable. EXPECT_EQ compares char pointers by address, so both
// sides have to come from this function; a literal typed into a test may lie at another address.
const char* nameOf(Seen s)
{
    return s == Seen::Keypad ? "keypad" : s == Seen::Popup ? "popup" : "silent";
}

// What a touch brought: the keypad, a box, or nothing at all.
struct Answer {
    // Stays Silent unless tap finds a request, so an untouched Answer already describes a touch
    // that drew nothing.
    Seen seen = Seen::Silent;
    QStringList texts; // every text drawn
    QList<SentRequest> requests;
};

// 50,000 unsent stamps of other days.
void fillUnsent(int n = 50000)
{
    // The recursion starts at 1 and stops when i reaches the bound number, giving exactly n rows
    // for n of 1 or more. They belong to users 9000 to 9049 on a day in 1970, so the employee
    // under test gains no stamps; send 0 is what makes them count as unsent.
    execDakoku(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                              "WHERE i < ?) INSERT INTO dakoku (user_id, insert_datetime, date, "
                              "stamptime, kubun, flag, send) SELECT 9000 + i % 50, i, 86400, 86400 + i, "
                              "1, ' ', 0 FROM k"),
        {n});
}

// Every stamp of a day as kind, stamp time (minutes from midnight), flag, send.
QList<QStringList> rowsOf(int user, const char* day)
{
    // Minutes count from the stamp's own day and may pass 24 hours: 09:30 reads as 570 and 53:10
    // as 3190. The order by rowid is the order of insertion, so a row changed in place keeps its
    // position and a new one comes last.
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(QStringLiteral("../DB/dakoku.db"),
        QStringLiteral("SELECT kubun, (stamptime - date) / 60, flag, send FROM dakoku WHERE "
                       "user_id = ? AND date = ? ORDER BY rowid"),
        {user, midnight(day)}, &rows);
    return rows;
}

} // namespace

// Drives a screen by touch ids and judges it by the requests it sends and the rows left in
// dakoku.db. The ids of table cells are C, row, column: C02 is row 0, column 2. Several tests run
// a whole table of cases inside one SetUp, so whatever a case changes has to be undone by baseData
// or by the loop itself.
class WorkCorrectionTest : public InquiryScreenTest
{
protected:
    void SetUp() override
    {
        InquiryScreenTest::SetUp();
        // Set before any screen opens, because the correction range, today and tomorrow in the
        // cases are all measured from it.
        setClock(QDateTime(QDate(2024, 4, 10), QTime(20, 0)));
        masterrows::addGroup(1, U("総務部"));
        masterrows::addEmployee(1, U("社員1"), 1, QStringLiteral("C1"));
        baseData();
    }

    // The panel and settings every case starts from; no stamp.
    void baseData()
    {
        // Cases call this again at their start, since panel, settings and stamps outlive the
        // screen. A new case that alters some other setting needs that setting reset here too, or
        // it leaks into the cases after it.
        execDakoku(QStringLiteral("DELETE FROM dakoku"));
        execDakoku(QStringLiteral("DELETE FROM shinsei"));
        DBPanel::deleteAllPanel();
        // The second number is the kind a stamp gets: 4001 and 4002 are work categories, 2001 and
        // 2002 reasons, 3001 and 3002 time items. Cases that leave out one family depend on this
        // split.
        addPanelButton(QStringLiteral("3000"), 4001, U("日勤"));
        addPanelButton(QStringLiteral("3001"), 4002, U("夜勤"));
        addPanelButton(QStringLiteral("4000"), 2001, U("有休"));
        addPanelButton(QStringLiteral("4001"), 2002, U("遅刻"));
        addPanelButton(QStringLiteral("5000"), 3001, U("残業"));
        // The trailing 1 makes this time item need a master card; the C09 and C99 cases rest on
        // it.
        addPanelButton(QStringLiteral("5001"), 3002, U("深夜"), 1);
        setSettingRow(U("照会画面で時刻修正許可"), 1);
        setSettingRow(U("作業別時間集計"), 0);
        // Seven days back from 10 April makes 3 April the oldest day open to correction and 2
        // April the first one refused.
        setSettingRow(U("修正データの入力範囲"), 7);
        // At 0 the personal inquiry opens times without a card; the cases that set 1 test the
        // opposite.
        setSettingRow(U("時刻修正の操作制限"), 0);
        setSettingRow(U("個人別届出"), 1);
        setSettingRow(U("データ照会日数"), 31);
    }

public:
    // The stamp file taken away once the screen is open.
    bool hideAfterOpening = false;

protected:
    // Emits the card module's signal directly, so no reader and no card row are needed. A signal
    // reaches just the objects connected at that moment, so call it after show.
    void masterCardRead()
    {
        Q_EMIT ICCardModule::getInstance()->cardTouch(true, QStringLiteral("ABCD"), 2, 0, QString());
    }

    // A touch and everything it drew, once handled.
    Answer tap(const QString& id)
    {
        // Capturing starts before the touch, otherwise a quick handler could log its line before
        // anyone listens and the wait would run out.
        LogCapture log;
        vellum.touch(id);
        // The handler's log line is the sign that the touch was processed; without it, a silent
        // touch could not be told from one still waiting in the queue.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return log.syslogContains(QStringLiteral("WorkInquiryScreen::clickMyLabel")); },
            kPatienceMs));
        Answer a;
        // Collects what was drawn ahead of a marker, so a touch without any drawing gives an empty
        // answer instead of a long wait for a request.
        const QString stray = vellum.strayBeforeMarker(label);
        // Several requests can arrive as one text. Splitting at the closing tag removes that tag,
        // so it is put back before parsing; a remainder without an opening tag is no request and
        // is skipped.
        for (const QString& r : stray.split(QStringLiteral("</items>"), Qt::SkipEmptyParts)) {
            if (!r.contains(QStringLiteral("<items>")))
                continue;
            const SentRequest req = parseRequest(r + QStringLiteral("</items>"));
            a.requests << req;
            for (const SentItem& i : req.items) {
                // The keypad is recognised by the picture it draws. Once seen it stays the result,
                // whatever other items or requests came with the same touch.
                if (i.filename.contains(U("キーパット")))
                    a.seen = Seen::Keypad;
                if (i.label.present)
                    a.texts << i.label.text;
            }
        }
        // Any drawing without a keypad counts as a popup, even a plain redraw, which is why the
        // cases also look for the box's text.
        if (a.seen != Seen::Keypad && !a.requests.isEmpty())
            a.seen = Seen::Popup;
        return a;
    }

    // Requests up to the table of a full redraw.
    SentRequest nextTable()
    {
        // A save may send other requests before the page, so up to six are read. A full redraw is
        // known by its first two steps, Clear and then Past; the ones passed over are gone for
        // later reads.
        for (int i = 0; i < 6; ++i) {
            const QString r = vellum.nextRequest();
            if (r.isEmpty())
                break;
            const SentRequest req = parseRequest(r);
            if (req.steps.mid(0, 2) == QStringList{"Clear", "Past"})
                return req;
        }
        // This failure does not stop the test; the caller goes on with an empty request and its
        // own cell checks run against that.
        ADD_FAILURE() << "no table was drawn";
        return SentRequest();
    }

    // Digits on the ten-key pad, each redrawing the entry.
    void type(const QString& keys)
    {
        // Waiting for the redraw after each key keeps the keys in order and uses up their
        // requests, so the next request read belongs to the touch that follows. An empty string
        // presses nothing, as the category cases need; "C" presses the clearing key.
        for (const QChar k : keys) {
            vellum.touch(QStringLiteral("Sel3x4_") + k);
            EXPECT_FALSE(vellum.nextRequest().isEmpty()) << "key " << QString(k).toStdString();
        }
    }
};

// Each case opens the page for one date with a single clock-in at 09:00, then touches one cell.
// Apart from the first case, all read the master card, since this inquiry refuses corrections
// without one.
TEST_F(WorkCorrectionTest, TheDailyChainRefusesStepByStep)
{
    struct Case {
        const char* name;
        const char* date;
        // Runs after baseData and before the screen opens, so it overrides the defaults and the
        // screen starts with the changed data.
        std::function<void()> fixture;
        bool master;
        // Moves to the second set of columns, where C08 and C09 are time items; in the first set
        // the same ids mean other cells.
        bool columnSet1;
        const char* touch; // row 0 of the page
        Seen seen;
        // Empty where no box is expected; the text check is then left out.
        QString box;
    };
    const auto none = [] {};
    // Most cases come in pairs on either side of a limit, such as 2 and 3 April for the range. C50
    // is row 5 of a page with one employee, so there is no cell there; on 2 April it still gives a
    // box, which shows that the date is checked first.
    const Case cases[] = {
        {"no master card, even on a good cell", kToday, none, false, false, "C02", Seen::Popup, kRefused},
        {"a master card opens a time", kToday, none, true, false, "C02", Seen::Keypad, {}},
        {"a date past the range", "2024-04-02", none, true, false, "C02", Seen::Popup, kRefused},
        {"the oldest date in range", "2024-04-03", none, true, false, "C02", Seen::Keypad, {}},
        {"an old date refuses before a touch is known to be a cell", "2024-04-02", none, true,
            false, "C50", Seen::Popup, kRefused},
        {"no cell: nothing", kToday, none, true, false, "C50", Seen::Silent, {}},
        {"a time item without its panel button: nothing", kToday,
            [] {
                // Keeps just the button for 3001, so column 9, which belonged to 3002, has nothing
                // to open.
                DBPanel::deleteAllPanel();
                addPanelButton("5000", 3001, U("残業"));
            },
            true, true, "C09", Seen::Silent, {}},
        {"a time item needing a master card is open with one", kToday, none, true, true, "C09",
            Seen::Keypad, {}},
        {"a pending application", kToday,
            [] { execDakoku("INSERT INTO shinsei VALUES (1, ?, 2)", {midnight(kToday)}); }, true,
            false, "C02", Seen::Popup, kRefused},
        {"times summed by task: no time", kToday, [] { setSettingRow(U("作業別時間集計"), 1); },
            true, false, "C02", Seen::Popup, kRefused},
        {"times summed by task: categories still", kToday,
            [] { setSettingRow(U("作業別時間集計"), 1); }, true, false, "C00", Seen::Keypad, {}},
        {"time correction not permitted", kToday,
            [] { setSettingRow(U("照会画面で時刻修正許可"), 0); }, true, false, "C02", Seen::Popup,
            kRefused},
        {"a future date: no time", "2024-04-11", none, true, false, "C02", Seen::Popup, kRefused},
        {"a future date: a category", "2024-04-11", none, true, false, "C00", Seen::Keypad, {}},
        {"no work category on the panel", kToday,
            [] {
                // A reason is the one button left, so the category list would have no entry and
                // the touch on column 0 is refused.
                DBPanel::deleteAllPanel();
                addPanelButton("4000", 2001, U("有休"));
            },
            true, false, "C00", Seen::Popup, kRefused},
        {"no reason on the panel", kToday,
            [] {
                // The reverse of the case above: a category remains, and the touch on the reason
                // column is refused.
                DBPanel::deleteAllPanel();
                addPanelButton("3000", 4001, U("日勤"));
            },
            true, false,
            "C01", Seen::Popup, kRefused},
        {"50,000 unsent stamps do not stop the daily inquiry", kToday, [] { fillUnsent(); }, true,
            false, "C02", Seen::Keypad, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        baseData();
        // 540 minutes is 09:00. It is stored on the case's own date, so the touched row holds a
        // stamp even when that date is not today.
        addStamp({1, c.date, 540, 1});
        c.fixture();
        // The screen takes the date without dashes: 2024-04-10 becomes 20240410.
        show(new Form2Hibetsu3Shoukai(&board, QString::fromLatin1(c.date).remove('-'), "1"));
        if (c.master)
            masterCardRead();
        if (c.columnSet1)
            moveTo(QStringLiteral("Act_Right"));
        const Answer a = tap(QString::fromLatin1(c.touch));
        EXPECT_EQ(nameOf(a.seen), nameOf(c.seen)) << a.texts.join('|').toStdString();
        if (!c.box.isEmpty())
            EXPECT_TRUE(a.texts.contains(c.box)) << a.texts.join('|').toStdString();
        close();
    }
}

// The rows here are days, not employees: row r is April r + 1, so C22 is 3 April, the oldest day
// in range, and C12 is 2 April. After Act_Down row 0 is 11 April, tomorrow. No stamps are added,
// so fillUnsent alone decides the unsent total and 49,999 really is one below the limit.
TEST_F(WorkCorrectionTest, ThePersonalChainRefusesStepByStep)
{
    // The starting page: 1 April in row 0 to today, 10 April, in row 9.
    struct Case {
        const char* name;
        // Receives the test object because one case sets hideAfterOpening, which the loop acts on
        // later.
        std::function<void(WorkCorrectionTest&)> fixture;
        bool master;
        const char* move; // a page or column move first, or ""
        const char* touch;
        Seen seen;
        QString box;
    };
    const auto none = [](WorkCorrectionTest&) {};
    const Case cases[] = {
        {"a time of today", none, false, "", "C92", Seen::Keypad, {}},
        {"no cell: nothing", none, false, "", "C0A", Seen::Silent, {}},
        {"50,000 unsent stamps: the store is full", [](WorkCorrectionTest&) { fillUnsent(); },
            false, "", "C92", Seen::Popup, kFull},
        {"49,999 unsent stamps", [](WorkCorrectionTest&) { fillUnsent(49999); }, false, "", "C92",
            Seen::Keypad, {}},
        {"an unsent count that fails counts as full",
            [](WorkCorrectionTest& t) { t.hideAfterOpening = true; }, false, "", "C92", Seen::Popup,
            kFull},
        {"a time item without its panel button: nothing",
            [](WorkCorrectionTest&) {
                DBPanel::deleteAllPanel();
                addPanelButton("5000", 3001, U("残業"));
            },
            false, "Act_Right", "C99", Seen::Silent, {}},
        {"a time item needing a master card, none read", none, false, "Act_Right", "C99",
            Seen::Popup, kRefused},
        {"a time item needing a master card, one read", none, true, "Act_Right", "C99",
            Seen::Keypad, {}},
        {"a pending application",
            [](WorkCorrectionTest&) {
                // The last value is 1 here and 2 in the daily table; both inquiries refuse the
                // touch.
                execDakoku("INSERT INTO shinsei VALUES (1, ?, 1)", {midnight(kToday)});
            },
            false, "", "C92", Seen::Popup, kRefused},
        {"times summed by task: no time",
            [](WorkCorrectionTest&) { setSettingRow(U("作業別時間集計"), 1); }, false, "", "C92",
            Seen::Popup, kRefused},
        {"times summed by task: categories still",
            [](WorkCorrectionTest&) { setSettingRow(U("作業別時間集計"), 1); }, false, "", "C90",
            Seen::Keypad, {}},
        {"a day past the range", none, false, "", "C12", Seen::Popup, kRefused},
        {"a day past the range: no category either", none, false, "", "C10", Seen::Popup, kRefused},
        {"the oldest day in range", none, false, "", "C22", Seen::Keypad, {}},
        {"range 0: today", [](WorkCorrectionTest&) { setSettingRow(U("修正データの入力範囲"), 0); },
            false, "", "C92", Seen::Keypad, {}},
        {"range 0: yesterday", [](WorkCorrectionTest&) { setSettingRow(U("修正データの入力範囲"), 0); },
            false, "", "C82", Seen::Popup, kRefused},
        {"tomorrow: no time", none, false, "Act_Down", "C02", Seen::Popup, kRefused},
        {"tomorrow: a category", none, false, "Act_Down", "C00", Seen::Keypad, {}},
        {"time correction not permitted",
            [](WorkCorrectionTest&) { setSettingRow(U("照会画面で時刻修正許可"), 0); }, false, "",
            "C92", Seen::Popup, kRefused},
        {"times need a master card, none read",
            [](WorkCorrectionTest&) { setSettingRow(U("時刻修正の操作制限"), 1); }, false, "", "C92",
            Seen::Popup, kRefused},
        {"times need a master card, one read",
            [](WorkCorrectionTest&) { setSettingRow(U("時刻修正の操作制限"), 1); }, true, "", "C92",
            Seen::Keypad, {}},
        {"categories not permitted", [](WorkCorrectionTest&) { setSettingRow(U("個人別届出"), 0); },
            false, "", "C90", Seen::Popup, kRefused},
        {"categories not permitted: times still",
            [](WorkCorrectionTest&) { setSettingRow(U("個人別届出"), 0); }, false, "", "C92",
            Seen::Keypad, {}},
        {"no work category on the panel",
            [](WorkCorrectionTest&) {
                DBPanel::deleteAllPanel();
                addPanelButton("4000", 2001, U("有休"));
            },
            false, "", "C90", Seen::Popup, kRefused},
        {"no reason on the panel",
            [](WorkCorrectionTest&) {
                DBPanel::deleteAllPanel();
                addPanelButton("3000", 4001, U("日勤"));
            },
            false, "", "C91", Seen::Popup, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        baseData();
        // A member keeps its value from case to case, so it is cleared before the fixture may set
        // it.
        hideAfterOpening = false;
        c.fixture(*this);
        show(new Form2Kinmu(&board, "1"));
        // Done after show, so the page opens from a readable store and the failure falls on the
        // unsent count made at the touch.
        if (hideAfterOpening)
            hideDakokuFile(root);
        if (c.master)
            masterCardRead();
        if (*c.move)
            moveTo(QString::fromLatin1(c.move));
        const Answer a = tap(QString::fromLatin1(c.touch));
        EXPECT_EQ(nameOf(a.seen), nameOf(c.seen)) << a.texts.join('|').toStdString();
        if (!c.box.isEmpty())
            EXPECT_TRUE(a.texts.contains(c.box)) << a.texts.join('|').toStdString();
        close();
        if (hideAfterOpening) {
            // The file has to be back before the next baseData, which deletes from it. ASSERT ends
            // the test if the rename fails, as the cases after it would all run without their
            // store.
            const QString path = root.path(QStringLiteral("/HVX/app/DB/dakoku.db"));
            ASSERT_TRUE(QFile::rename(path + QStringLiteral(".away"), path));
        }
    }
}

// Each case enters one value on the daily inquiry, then checks both the redrawn cell and the
// stored rows. Flag A marks a stamp set by a correction and C one cancelled by it; cancelled rows
// stay in the table and the cell reads empty.
TEST_F(WorkCorrectionTest, SavesWriteTheStampAndTheCellReadsItBack)
{
    struct Case {
        const char* name;
        // The day's stamps before the screen opens; none means the touched cell starts empty.
        QList<Stamp> stamps;
        bool columnSet1;
        const char* touch; // a cell of row 0
        const char* keys; // ten-key presses before the last key
        const char* last; // "Enter", "Delete" or a pick of the category list
        QList<QStringList> rows; // kind, minutes, flag, send of the day's stamps afterwards
        // Can differ from the touched cell: a going-out typed at C08 with both earlier pairs empty
        // is stored as kind 123, yet the page shows it in column 3 as the first one.
        QPair<int, int> cell; // where the result shows
        const char* text;
        bool red;
        // When set, the case expects a box and the rows must still be as they were stored.
        const char* box; // a refusal instead of a save, "" for none
        const char* entryAgain; // what the keypad shows again after the box
    };
    auto at = [](int minutes, int kind, const char* flag = " ") { return Stamp{1, kToday, minutes, kind, flag}; };
    // Stored minutes follow from the typed digits: 0845 gives 8 × 60 + 45 = 525, and 5259 gives
    // 3179, the last value the clock columns take. Time items go further, up to 99:59, or 5999.
    const Case cases[] = {
        {"a time into an empty clock-in adds a stamp", {}, false, "C02", "0930", "Enter",
            {{"1", "570", "A", "0"}}, {0, 2}, "09:30", true, "", ""},
        {"a clock-in moved keeps its kind", {at(540, 11)}, false, "C02", "0845", "Enter",
            {{"11", "525", "A", "0"}}, {0, 2}, "08:45", true, "", ""},
        {"52:59 is taken", {}, false, "C05", "5259", "Enter", {{"102", "3179", "A", "0"}}, {0, 5},
            "52:59", true, "", ""},
        {"a stored 53:10 is out of range", {at(3190, 102)}, false, "C05", "", "Enter",
            {{"102", "3190", " ", "5"}}, {0, 5}, "", false, "入力可能範囲は00:00～52:59です。", "53:10"},
        {"three digits are too few", {}, false, "C02", "093", "Enter", {}, {0, 2}, "", false,
            "入力が不足しています。", "09:3"},
        {"99:59 on a time item", {}, true, "C08", "9959", "Enter", {{"3001", "5999", "A", "0"}},
            {0, 8}, "99:59", true, "", ""},
        {"an emptied time cancels its stamp", {at(540, 1)}, false, "C02", "C", "Enter",
            {{"1", "540", "C", "0"}}, {0, 2}, "", false, "", ""},
        {"an emptied empty cell changes nothing", {}, false, "C02", "C", "Enter", {}, {0, 2}, "",
            false, "", ""},
        {"a going-out in the second pair after an empty first is the first", {}, false, "C06",
            "1000", "Enter", {{"121", "600", "A", "0"}}, {0, 3}, "10:00", true, "", ""},
        {"a going-out in the third pair after two empty ones moves down one pair", {}, false,
            "C08", "1500", "Enter", {{"123", "900", "A", "0"}}, {0, 3}, "15:00", true, "", ""},
        {"a going-out in the second pair after a filled first",
            {at(540, 121), at(570, 22)}, false, "C06", "1200", "Enter",
            {{"121", "540", " ", "5"}, {"22", "570", " ", "5"}, {"123", "720", "A", "0"}}, {0, 6},
            "12:00", true, "", ""},
        {"and its re-entry", {at(540, 121), at(570, 22), at(720, 123)}, false, "C07", "1300",
            "Enter",
            {{"121", "540", " ", "5"}, {"22", "570", " ", "5"}, {"123", "720", " ", "5"},
                {"24", "780", "A", "0"}},
            {0, 7}, "13:00", true, "", ""},
        {"a category change cancels the old and sets the new at midnight", {at(0, 4001)}, false,
            "C00", "", "Sel2x5_4002", {{"4001", "0", "C", "0"}, {"4002", "0", "A", "0"}}, {0, 0},
            "夜勤", true, "", ""},
        {"a category on an empty cell", {}, false, "C00", "", "Sel2x5_4001",
            {{"4001", "0", "A", "0"}}, {0, 0}, "日勤", true, "", ""},
        {"a deleted category", {at(0, 4001)}, false, "C00", "", "Delete", {{"4001", "0", "C", "0"}},
            {0, 0}, "", false, "", ""},
        {"a deleted reason", {at(0, 2002)}, false, "C01", "", "Delete", {{"2002", "0", "C", "0"}},
            {0, 1}, "", false, "", ""},
        {"a deleted empty category changes nothing", {}, false, "C00", "", "Delete", {}, {0, 0}, "",
            false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        baseData();
        addStamps(c.stamps);
        // Sets every stamp to a value no save writes here. Afterwards 0 shows a row the save added
        // or changed, and 5 one it left alone, as with the first pair when a second going-out is
        // added.
        execDakoku(QStringLiteral("UPDATE dakoku SET send = 5"));
        show(new Form2Hibetsu3Shoukai(&board, QStringLiteral("20240410"), "1"));
        masterCardRead();
        if (c.columnSet1)
            moveTo(QStringLiteral("Act_Right"));
        // ASSERT, because without a keypad the keys and the last touch would have nothing to act
        // on.
        ASSERT_EQ(nameOf(tap(QString::fromLatin1(c.touch)).seen), nameOf(Seen::Keypad));
        type(QString::fromLatin1(c.keys));
        vellum.touch(QString::fromLatin1(c.last));
        if (*c.box) {
            // The page under the box is sent first and the box second; the first is read to get to
            // the second.
            const SentRequest under = parseRequest(vellum.nextRequest());
            const SentRequest box = parseRequest(vellum.nextRequest());
            EXPECT_TRUE(showsText(box, U(c.box)));
            // The box's button brings the keypad back with the entry.
            vellum.touch(QStringLiteral("Pop_Err"));
            // The entry has to survive the refusal: 093 comes back as 09:3, so the user can finish
            // it instead of starting again.
            const SentRequest again = parseRequest(vellum.nextRequest());
            EXPECT_TRUE(showsText(again, U(c.entryAgain)));
            EXPECT_TRUE(again.withId(QStringLiteral("Enter")) != nullptr);
        } else {
            // After a save the whole table is drawn again from the store, so this checks what was
            // written and not just what was typed.
            const DrawnTable cells = cellsOf(nextTable());
            EXPECT_EQ(cells.value(c.cell).text, U(c.text));
            EXPECT_EQ(cells.value(c.cell).red, c.red);
            EXPECT_TRUE(cells.value(c.cell).image.isEmpty()) << "the selection is cleared";
        }
        // Runs for refusals as well, where it shows that the box came without any write.
        EXPECT_EQ(rowsOf(1, kToday), c.rows);
        close();
    }
}

// The triggers make writes fail while reads still work, so the page can open and be redrawn. Each
// case then expects the box, one NG sound, the old cells and unchanged rows.
TEST_F(WorkCorrectionTest, AStampFileThatRefusesTheWriteChangesNothing)
{
    const struct {
        const char* name;
        const char* touch;
        const char* keys;
        const char* last;
    } cases[] = {
        {"a time", "C02", "0930", "Enter"},
        {"an emptied time", "C02", "C", "Enter"},
        {"a category", "C00", "", "Sel2x5_4002"},
        {"a deleted category", "C00", "", "Delete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        baseData();
        // A clock-in at 09:00 and a category at midnight, so time and category cases each have an
        // existing stamp to change.
        addStamps({{1, kToday, 540, 1}, {1, kToday, 0, 4001}});
        execDakoku(QStringLiteral("UPDATE dakoku SET send = 5"));
        // Taken after send is set to 5, so the comparison at the end would also notice a row that
        // was merely marked for sending again.
        const QList<QStringList> before = rowsOf(1, kToday);
        // Has to follow the stamps and the UPDATE above, which the triggers would refuse as well.
        execDakoku(QStringLiteral("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON dakoku BEGIN "
                                  "SELECT RAISE(ABORT, 'read-only'); END"));
        execDakoku(QStringLiteral("CREATE TRIGGER refuseInsert BEFORE INSERT ON dakoku BEGIN "
                                  "SELECT RAISE(ABORT, 'read-only'); END"));
        show(new Form2Hibetsu3Shoukai(&board, QStringLiteral("20240410"), "1"));
        masterCardRead();
        ASSERT_EQ(nameOf(tap(QString::fromLatin1(c.touch)).seen), nameOf(Seen::Keypad));
        type(QString::fromLatin1(c.keys));
        // Forgets the sounds of the card and the keys, so the count below covers just the last
        // touch.
        root.clearCalls();
        vellum.touch(QString::fromLatin1(c.last));
        SentRequest under;
        SentRequest box;
        // The page as the store holds it under the box.
        for (int i = 0; i < 4 && !showsText(box, U("保存できませんでした。")); ++i) {
            under = box;
            box = parseRequest(vellum.nextRequest());
        }
        EXPECT_TRUE(showsText(box, U("保存できませんでした。")));
        EXPECT_EQ(cellsOf(under).value({0, 2}).text, QStringLiteral("09:00"));
        EXPECT_EQ(cellsOf(under).value({0, 0}).text, U("日勤"));
        EXPECT_EQ(ngSounds(), 1);
        EXPECT_EQ(rowsOf(1, kToday), before);
        // The box's button: the screen without a keypad.
        vellum.touch(QStringLiteral("Pop_Err"));
        const SentRequest after = nextTable();
        EXPECT_EQ(after.withId(QStringLiteral("Enter")), nullptr);
        close();
        // Left in place, the triggers would refuse the stamps of the next case, and creating them
        // again under the same names would fail.
        execDakoku(QStringLiteral("DROP TRIGGER refuseUpdate"));
        execDakoku(QStringLiteral("DROP TRIGGER refuseInsert"));
    }
}

// Two saves on one open screen, both on a day that is not today, so the second works on the page
// redrawn after the first. No card is read, since the base settings do not ask for one here.
TEST_F(WorkCorrectionTest, ThePersonalInquirySavesOnTheRowsDay)
{
    // 8 April (row 7): an empty clock-in, then its re-entry numbered after
    // the going-out already there.
    addStamps({{1, "2024-04-08", 720, 103}});
    // With send at 5, the 0 expected for the going-out below shows that saving touched that row
    // too.
    execDakoku(QStringLiteral("UPDATE dakoku SET send = 5"));
    show(new Form2Kinmu(&board, "1"));
    ASSERT_EQ(nameOf(tap(QStringLiteral("C72")).seen), nameOf(Seen::Keypad));
    type(QStringLiteral("0910"));
    vellum.touch(QStringLiteral("Enter"));
    EXPECT_EQ(cellsOf(nextTable()).value({7, 2}).text, QStringLiteral("09:10"));
    // Column 4 is the re-entry of the first pair; the going-out at 12:00 is already in column 3.
    ASSERT_EQ(nameOf(tap(QStringLiteral("C74")).seen), nameOf(Seen::Keypad));
    type(QStringLiteral("1300"));
    vellum.touch(QStringLiteral("Enter"));
    const DrawnTable cells = cellsOf(nextTable());
    EXPECT_EQ(cells.value({7, 3}).text, QStringLiteral("12:00"));
    EXPECT_EQ(cells.value({7, 4}).text, QStringLiteral("13:00"));
    // The going-out stored as 103 ends as 121, keeping its time and blank flag, and the re-entry
    // gets 22 to pair with it. 09:10 is 550 minutes and 13:00 is 780.
    EXPECT_EQ(rowsOf(1, "2024-04-08"),
        (QList<QStringList>{{"121", "720", " ", "0"}, {"1", "550", "A", "0"}, {"22", "780", "A", "0"}}));
    // A save that used the clock's date instead of the row's would leave stamps here.
    EXPECT_TRUE(rowsOf(1, kToday).isEmpty());
}
