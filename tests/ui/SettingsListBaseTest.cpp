// The settings list base: value texts by key type, selection, and the moves
// to the neighbouring pages, the top menu, the details and the clock screen.
#include "Form4Settei0MenuBase.h"
#include "HxClock.h"
#include "ScreenTestSupport.h"
#include "SettingsScreenSupport.h"

#include <QDateTime>
#include <QMap>
#include <gtest/gtest.h>

namespace
{

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// The reply that reports a touched area; with the id "3Next" it reads
// <gui><id>3Next</id><event>0</event></gui>.
QByteArray touch(const QString& id)
{
    return QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(id).toUtf8();
}

// A list page of three entries over three settings.
class TestMenu : public Form4Settei0MenuBase
{
public:
    // `names` is initialised before the body runs, so getTitle() can already answer while
    // createItems() and updateScreenNew() build the first drawing.
    TestMenu(QObject* parent, MenuMode mode, int prev, int next, QMap<QString, QString> names)
        : Form4Settei0MenuBase(parent, mode)
        , names(names)
    {
        connect(myLabel, &MyLabel::clicked, this, &TestMenu::clickMyLabel);
        title = U("テスト一覧");
        // %1 takes the title of the selected entry, not its caption: selecting entry 00 shows
        // 説明_テスト分.png, although its bar reads 項目ゼロ.
        reportImagePath = U("../Parts/設定系/システム1/説明_%1.png");
        prevPageCode = prev;
        nextPageCode = next;
        shosaiPageCode = 26;
        createItems();
        updateScreenNew();
    }
    QString getTitle(QString id) override { return names.value(id); }
    void createItems() override
    {
        // The second caption is long enough to be drawn in the small size, and the third is
        // missing, which leaves its entry without touch areas. The first page test depends on
        // both.
        const MenuItem list[] = {{QStringLiteral("00"), U("項目ゼロ"), 20, 90},
            {QStringLiteral("01"), U("とても長い項目の見出しです"), 20, 140},
            {QStringLiteral("02"), QString(), 20, 190}};
        // The count has to match the list above.
        appendItems(list, 3);
    }
    QString valueOf(const QString& name) { return loadValue(name); }

    QMap<QString, QString> names;
};

} // namespace

class SettingsListBaseTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The date and clock time cases expect exactly this moment, 2024.05.10 and 09:30.
        HxClock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 30)));
    }
    void TearDown() override
    {
        HxClock::useSystemClock();
        ScreenTest::TearDown();
    }

    // Builds a page and takes its first drawing off the queue, so that the next nextRequest()
    // after a tap returns the answer to that tap. An earlier screen is not deleted here; a caller
    // that opens several has to do that itself.
    TestMenu* open(MenuModes::MenuMode mode, int prev = 25, int next = 44)
    {
        auto* m = new TestMenu(&board, mode, prev, next,
            {{QStringLiteral("00"), U("テスト分")}, {QStringLiteral("01"), U("テスト時刻帯")},
                {QStringLiteral("02"), U("テスト空")}});
        // The board compares the asking screen with this pointer to null it on a move.
        board.screen = m;
        (void)vellum.nextRequest();
        return m;
    }
    // Touch ids carry the current label counter in front, so it is read at the moment of the tap;
    // a value kept from an earlier drawing could be out of date.
    void tap(const QString& id)
    {
        replyAndSettle(touch(QString::number(MyLabelTestAccess::counter()) + id));
    }

    RecordingSwitchboard board;
};

TEST_F(SettingsListBaseTest, ValueTextsFollowTheKeyTypeOfTheSetting)
{
    // A value of -1 stands for unset, and each suffix is added to the setting's name, so a band is
    // read from テスト値(開始) and テスト値(終了): 540 and 1080 minutes give 09:00 and 18:00. Hours drop the
    // remainder, so 90 minutes give 1時.
    const struct {
        const char* name;
        const char* keyType; // empty: no key-type row
        QList<QPair<QString, int>> rows; // suffix, value
        const char* text;
    } cases[] = {
        {"hours stored in minutes", "時", {{"", 90}}, "1時"},
        {"hours unset", "時", {{"", -1}}, "0時"},
        {"choice", "するしない", {{"", 1}}, "する"},
        {"minutes", "分", {{"", 5}}, "5分"},
        {"band", "時刻帯", {{"(開始)", 540}, {"(終了)", 1080}}, "09:00～18:00"},
        {"band unset", "時刻帯", {{"(開始)", -1}, {"(終了)", -1}}, "--:--～--:--"},
        {"address", "アドレス", {{"0", 192}, {"1", 168}, {"2", 1}, {"3", 10}}, "192.168.1.10"},
        {"address unset", "アドレス", {{"0", -1}, {"1", -1}, {"2", -1}, {"3", -1}},
            "---.---.---.---"},
        {"date shows today", "年月日設定", {{"1", 2017}}, "2024.05.10"},
        {"clock time shows now", "時刻設定", {{"", 0}}, "09:30"},
        {"clock time unset", "時刻設定", {{"", -1}}, "-1"},
        {"sound unset", "音源", {{"", -1}}, "ﾌﾞｻﾞｰ"},
        {"sound with a name and a file", "音源", {{"", 3}}, "チャイム3"},
        {"password masked", "パスワード", {{"", 123456}}, "******"},
        {"no key type row: the value is not read", "", {{"", 7}}, "0"},
        {"key type with no text: the number", "-", {{"", 7}}, "7"},
        {"key type with no text, unset", "-", {{"", -1}}, ""},
    };
    // One menu serves all cases, since valueOf() looks the setting up by name on each call.
    TestMenu* menu = open(MenuModes::Normal);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = U("テスト値");
        // Removes the key type of the case before; without this the case that has no key type row
        // would still find one.
        execSettingDb(QStringLiteral("DELETE FROM manual WHERE name = ?"), {name});
        // "-" writes a row whose key type is a null string, unlike the empty string, which writes
        // no row. The two differ in the result: a stored 7 comes out as "7" with the row and as
        // "0" without it.
        if (QLatin1String(c.keyType) == QLatin1String("-"))
            setKeyTypeRow(name, QString());
        else if (*c.keyType)
            setKeyTypeRow(name, U(c.keyType));
        for (const auto& r : c.rows)
            setSettingRow(name + r.first, r.second);
        EXPECT_EQ(menu->valueOf(name), U(c.text));
    }
}

TEST_F(SettingsListBaseTest, FirmwareEntryTellsWhetherTheModuleIsUpToDate)
{
    TestMenu* menu = open(MenuModes::Normal);
    setKeyTypeRow(U("無線LAN FW更新"), U("WiFiFW戻る"));
    root.writeFile(QStringLiteral("/tmp/wifi.version"), "v4.8.4a\n");
    EXPECT_EQ(menu->valueOf(U("無線LAN FW更新")), U("更新済み"));
    // The same menu has to change its answer after this rewrite, so a version remembered from the
    // first call would fail here.
    root.writeFile(QStringLiteral("/tmp/wifi.version"), "v4.8.3\n");
    EXPECT_EQ(menu->valueOf(U("無線LAN FW更新")), U("更新可能"));
}

TEST_F(SettingsListBaseTest, FirstPageShowsEveryEntryWithItsValueAndOnlyCaptionedOnesTouchable)
{
    setKeyTypeRow(U("テスト分"), U("分"));
    setSettingRow(U("テスト分"), 5);
    // Built by hand because open() would throw away the first request, which is the one examined
    // here.
    board.screen = new TestMenu(&board, MenuModes::Master, 25, 44,
        {{QStringLiteral("00"), U("テスト分")}, {QStringLiteral("01"), U("テスト時刻帯")},
            {QStringLiteral("02"), U("テスト空")}});
    const SentRequest r = parseRequest(vellum.nextRequest());
    EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"New", "Clear"}));
    EXPECT_TRUE(r.steps.contains(QStringLiteral("Copy")));
    QStringList ids;
    for (const SentItem& i : r.touchAreas())
        if (!i.id.isEmpty())
            ids << i.id.mid(1);
    // The order counts too: the page buttons come first, then a caption bar and a value box for
    // each entry. Entry 02 has no caption and so is absent.
    EXPECT_EQ(ids, (QStringList{"Prev", "Next", "Back", "Bar00", "00", "Bar01", "01"}));
    bool fiveShown = false, longCaptionSmall = false;
    for (const SentItem& i : r.texts()) {
        // The value sits 8 below its entry's y of 90; the long caption below is expected 10 under
        // its entry's 140.
        fiveShown = fiveShown || (i.label.text == U("5分") && i.label.x == 300 && i.label.y == 98);
        longCaptionSmall = longCaptionSmall
            || (i.label.text == U("とても長い項目の見出しです") && i.label.px == QLatin1String("16")
                && i.label.y == 150);
    }
    EXPECT_TRUE(fiveShown);
    EXPECT_TRUE(longCaptionSmall);
}

TEST_F(SettingsListBaseTest, CaptionBarsToggleTheSelectionAndItsPicture)
{
    open(MenuModes::Normal);
    // The steps share one screen and build on each other, so their order matters: the last one
    // clears only because Bar01 is still selected from the step before.
    const struct {
        const char* name;
        const char* bar;
        bool selected;
        const char* picture; // empty: none
    } steps[] = {
        {"select the first", "Bar00", true, "../Parts/設定系/システム1/説明_テスト分.png"},
        {"move to the second", "Bar01", true, "../Parts/設定系/システム1/説明_テスト時刻帯.png"},
        {"same bar again clears", "Bar01", false, ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        tap(QLatin1String(s.bar));
        const SentRequest r = parseRequest(vellum.nextRequest());
        // A redraw after a tap begins with Clear and Past, where the first drawing of a page
        // begins with New and Clear.
        EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"Clear", "Past"}));
        QStringList pictures;
        for (const SentItem& i : r.images())
            pictures << i.filename;
        if (s.selected) {
            EXPECT_TRUE(pictures.contains(U(s.picture)));
            EXPECT_TRUE(pictures.contains(U("../Parts/設定系/説明付/バー選択赤.png")));
        } else {
            // With nothing selected, neither the red bar nor a description picture may remain.
            EXPECT_TRUE(pictures.isEmpty());
        }
    }
}

TEST_F(SettingsListBaseTest, ButtonsMoveWithTheModeHandedOn)
{
    // The modes show up as numbers in the recorded lines: Normal is not printed by these moves,
    // Master is 1 and Maintenance is 2.
    const struct {
        const char* name;
        MenuModes::MenuMode mode;
        int prev, next;
        const char* id;
        QStringList moves;
    } cases[] = {
        {"next page", MenuModes::Maintenance, 25, 44, "Next", {"moveToMenu 44 mode 2"}},
        {"previous page", MenuModes::Master, 25, 44, "Prev", {"moveToMenu 25 mode 1"}},
        {"no previous page: nothing", MenuModes::Master, 0, 44, "Prev", {}},
        {"back to the top menu", MenuModes::Master, 25, 44, "Back", {"moveToMenu 24 mode 1"}},
        {"value box opens the detail", MenuModes::Normal, 25, 44, "01", {"moveToShosai 26 01"}},
        {"entry 00 opens the detail too", MenuModes::Normal, 25, 44, "00", {"moveToShosai 26 00"}},
        {"exit to the clock screen", MenuModes::Normal, 25, 44, "Exit", {"returnPage release"}},
        {"unknown id: nothing", MenuModes::Normal, 25, 44, "Foo", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board.moves.clear();
        // A case without a move leaves its screen alive, and it would otherwise stay connected and
        // hear the next tap too. After a move the pointer is null and this does nothing.
        delete board.screen;
        // Deleting the screen directly bypasses the board's own reset of the pointer.
        board.screen = nullptr;
        open(c.mode, c.prev, c.next);
        // Constructing the page is enough to publish its mode; no tap has happened yet.
        EXPECT_EQ(Form4Settei0MenuBase::StaticMenuMode, c.mode);
        tap(QLatin1String(c.id));
        EXPECT_EQ(board.moves, c.moves);
        // The board deletes the screen on each of these moves, so the screen is gone exactly when
        // a move was recorded.
        EXPECT_EQ(board.screen == nullptr, !c.moves.isEmpty());
    }
    delete board.screen;
}

TEST_F(SettingsListBaseTest, ThreePagesWalkedForwardAndBackKeepTheMode)
{
    // Each move creates the page it names, as the switchboard would.
    const int pages[] = {25, 27, 44};
    // Takes the mode from StaticMenuMode instead of naming it, so the walk fails if a page loses
    // it. A neighbour code of 0 marks an end: pageAt(1) gets 25 and 44, pageAt(2) gets 27 and 0.
    auto pageAt = [&](int i) {
        auto* m = new TestMenu(&board, Form4Settei0MenuBase::StaticMenuMode,
            i > 0 ? pages[i - 1] : 0, i < 2 ? pages[i + 1] : 0, {});
        board.screen = m;
        (void)vellum.nextRequest();
    };
    // The only page that is given its mode outright; the later ones inherit Maintenance from it.
    new TestMenu(&board, MenuModes::Maintenance, 0, 27, {});
    (void)vellum.nextRequest();
    // pageAfter is an index into pages, and -1 means the walk has left the list, so no page is
    // built. The empty moves at both ends keep the current screen, which has to go on answering
    // taps.
    const struct {
        const char* id;
        int pageAfter;
        const char* move; // empty: none
    } walk[] = {
        {"Prev", 0, ""},
        {"Next", 1, "moveToMenu 27 mode 2"},
        {"Next", 2, "moveToMenu 44 mode 2"},
        {"Next", 2, ""},
        {"Prev", 1, "moveToMenu 27 mode 2"},
        {"Back", -1, "moveToMenu 24 mode 2"},
    };
    // The first page was created without keeping its pointer; it is the board's only child at this
    // point.
    board.screen = board.children().value(0);
    for (const auto& w : walk) {
        SCOPED_TRACE(std::string(w.id) + " to " + std::to_string(w.pageAfter));
        board.moves.clear();
        tap(QLatin1String(w.id));
        EXPECT_EQ(board.moves, *w.move ? QStringList{U(w.move)} : QStringList{});
        if (*w.move && w.pageAfter >= 0)
            pageAt(w.pageAfter);
    }
}
