// The editor of system settings 1 (page 26): each entry's check before it
// stores, what a refusal does (NG beep, message box, nothing stored, the
// entry kept for another try) and what a save does.
#include "Form4Settei1Shosai.h"
#include "Keypad.h"
#include "LogCapture.h"
#include "SystemScreenSupport.h"

// Types into one entry's editor, presses Enter and compares the setting rows, the message, the
// beeps and the board's moves with what the rows before it allow. Some entries are checked against
// others, so a case sets up the neighbouring rows as well as its own before the editor is opened.
// A save ends in changeSettings and a move to page 25. A refusal leaves the same editor object in
// place under a message box, and the user goes on from the digits already typed.
class System1EditorTest : public SystemScreenTest
{
protected:
    Form4Settei1Shosai* openEditor(const QString& id)
    {
        return open<Form4Settei1Shosai>(
            [&](QObject* parent) { return new Form4Settei1Shosai(parent, id); });
    }
};

TEST_F(System1EditorTest, EachEntryIsCheckedBeforeItIsStored)
{
    // Times are minutes since midnight. The two day changes may differ by exactly the limit: from
    // 300, 10:00 is 600 and differs by 300, which is stored, while 10:01 differs by 301 and is
    // refused. With the limit's row missing, even 05:01 against 05:00 is too much.
    const struct {
        const char* name;
        const char* id;
        // Bands may touch, as 480 to 600 and 600 to 720 do, and may run past midnight: 1260 to 420
        // is 21:00 to 07:00, which overlaps 22:00 to 06:00. A disabled band may have no length but
        // not end before it starts, so 10:00 to 09:59 is refused.
        QList<QPair<const char*, int>> rows; // -2: row removed
        // The first key replaces the value the editor opened with: 45 typed over 10 gives 45, and
        // a single C empties all eight digits of a band.
        const char* keys;
        // The rows to look at after Enter. For a refusal they have to hold what they held before,
        // both ends of a band included.
        QList<QPair<const char*, int>> after;
        const char* message; // empty: stored
    } cases[] = {
        {"clock-in day change within the limit", "00",
            {{"出勤日替時刻", 300}, {"退勤日替時刻", 300}, {"出勤退勤日替時刻差範囲", 300}}, "1000",
            {{"出勤日替時刻", 600}}, ""},
        {"clock-in day change beyond the limit", "00",
            {{"出勤日替時刻", 300}, {"退勤日替時刻", 300}, {"出勤退勤日替時刻差範囲", 300}}, "1001",
            {{"出勤日替時刻", 300}}, "出勤日替時刻と退勤日替時刻の差は05:00までです。"},
        {"clock-out day change against the clock-in one", "01",
            {{"出勤日替時刻", 30}, {"退勤日替時刻", 300}, {"出勤退勤日替時刻差範囲", 1380}}, "2330",
            {{"退勤日替時刻", 1410}}, ""},
        {"limit missing counts as 0", "01",
            {{"出勤日替時刻", 300}, {"退勤日替時刻", 300}, {"出勤退勤日替時刻差範囲", -2}}, "0501",
            {{"退勤日替時刻", 300}}, "出勤日替時刻と退勤日替時刻の差は00:00までです。"},
        {"touching mode bands", "04",
            {{"出勤モード(開始)", -1}, {"出勤モード(終了)", -1}, {"退勤モード(開始)", 600},
                {"退勤モード(終了)", 720}},
            "08001000", {{"出勤モード(開始)", 480}, {"出勤モード(終了)", 600}}, ""},
        {"overlapping mode bands", "05",
            {{"出勤モード(開始)", 1260}, {"出勤モード(終了)", 420}, {"退勤モード(開始)", -1},
                {"退勤モード(終了)", -1}},
            "22000600", {{"退勤モード(開始)", -1}, {"退勤モード(終了)", -1}},
            "出勤・退勤モードの時間帯が重なっています。"},
        {"an unset band is stored without comparison", "04",
            {{"出勤モード(開始)", 480}, {"出勤モード(終了)", 600}, {"退勤モード(開始)", 480},
                {"退勤モード(終了)", 600}},
            "C", {{"出勤モード(開始)", -1}, {"出勤モード(終了)", -1}}, ""},
        {"clock-in disabled band of no length", "06",
            {{"出勤無効時間帯(開始)", -1}, {"出勤無効時間帯(終了)", -1}}, "10001000",
            {{"出勤無効時間帯(開始)", 600}, {"出勤無効時間帯(終了)", 600}}, ""},
        {"clock-in disabled band past midnight", "06",
            {{"出勤無効時間帯(開始)", -1}, {"出勤無効時間帯(終了)", -1}}, "10000959",
            {{"出勤無効時間帯(開始)", -1}, {"出勤無効時間帯(終了)", -1}},
            "日付(午前零時)を跨ぐ設定はできません。"},
        {"other entries are stored at once", "12", {{"第1画面に戻る秒数", 10}}, "45",
            {{"第1画面に戻る秒数", 45}}, ""},
        {"the range comes first", "12", {{"第1画面に戻る秒数", 10}}, "C",
            {{"第1画面に戻る秒数", 10}}, "入力が不足しています。"},
        {"out of range", "10", {{"タッチ選択優先秒数", 10}}, "0", {{"タッチ選択優先秒数", 10}},
            "入力可能範囲は1秒～99秒です。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& r : c.rows) {
            // Removes the row instead of writing -2. The real mark for an unset time is -1, which
            // is stored like any other number.
            if (r.second == -2)
                dropSettingRow(U(r.first));
            else
                setSettingRow(U(r.first), r.second);
        }
        // Opened after the rows are written, because the keypad starts from the stored value.
        openEditor(QString::fromLatin1(c.id));
        type(c.keys);
        (void)drawn();
        // From here on only Enter is recorded; the typed keys have beeped too.
        root.clearCalls();
        tap(QStringLiteral("Enter"));
        for (const auto& r : c.after)
            EXPECT_EQ(settingValue(U(r.first)), r.second) << r.first;
        if (*c.message) {
            EXPECT_TRUE(shownTexts().contains(U(c.message)));
            EXPECT_TRUE(board.moves.isEmpty());
            // The key's touch beep, then the NG pattern.
            EXPECT_EQ(beeps(), (QStringList{"Chirpd 1 80", "Chirpd 4 80"}));
        } else {
            EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 25 mode 0"}));
            EXPECT_EQ(beeps(), QStringList{"Chirpd 1 80"});
        }
        // A refused case leaves its message box open, and the next one has to start from a new
        // editor.
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(System1EditorTest, ARefusalKeepsTheEntryAndTheBoxButtonReturnsToIt)
{
    // The clock-in band ends at 600, where the stored clock-out band begins. The 09:00 typed below
    // is 540 and reaches 60 minutes into it.
    setSettingRow(U("出勤モード(開始)"), 480);
    setSettingRow(U("出勤モード(終了)"), 600);
    setSettingRow(U("退勤モード(開始)"), 600);
    setSettingRow(U("退勤モード(終了)"), 720);
    Form4Settei1Shosai* s = openEditor(QStringLiteral("05"));
    type("09001200");
    (void)drawn();
    // Begins after the typing, so that the lines caught belong to Enter.
    LogCapture log;
    tap(QStringLiteral("Enter"));
    // The first pair is the stored clock-in band, the second the typed one, and true is the answer
    // that they overlap.
    EXPECT_TRUE(log.stderrLines().join('\n').contains(
        QStringLiteral("val1-> 480 val2-> 600 myval1-> 540 myval2-> 720 true")))
        << log.stderrLines().join('\n').toStdString();
    // Kept in a variable, because the texts and the ids below have to be read from the same
    // drawing and drawn() gives it out once.
    const QList<SentRequest> box = drawn();
    const QStringList texts = textsOf(box);
    EXPECT_TRUE(texts.contains(U("出勤・退勤モードの時間帯が重なっています。")));
    // While the box is up only its button acts: the keypad's keys and the
    // back button carry no area.
    EXPECT_FALSE(s->isActive());
    EXPECT_TRUE(idsOf(box).contains(QStringLiteral("Pop_Err")));
    EXPECT_FALSE(idsOf(box).contains(QStringLiteral("Enter")));
    EXPECT_FALSE(idsOf(box).contains(QStringLiteral("_BG_Back")));
    EXPECT_EQ(settingValue(U("退勤モード(開始)")), 600);
    EXPECT_EQ(settingValue(U("退勤モード(終了)")), 720);

    tap(QStringLiteral("Pop_Err"));
    EXPECT_TRUE(s->isActive());
    // The editor still holds the eight digits as typed, so the user corrects them and does not
    // start over from the stored band.
    EXPECT_EQ(s->getKeypad()->value, QStringLiteral("09001200"));
    // The redraw has to give the keys and the back button their touch areas again; without it the
    // screen would stay dead after the box.
    const QList<SentRequest> again = drawn();
    EXPECT_TRUE(idsOf(again).contains(QStringLiteral("Enter")));
    EXPECT_TRUE(idsOf(again).contains(QStringLiteral("_BG_Back")));
    EXPECT_TRUE(board.moves.isEmpty());

    // Corrected (C takes back one digit) to touch the clock-in band: stored.
    type("CCCCCCCC10001200");
    // The eight C keys use up the eight digits and leave room for 1000 and 1200, which are 600 and
    // 720. The start now equals the end of the clock-in band, which counts as touching.
    tap(QStringLiteral("Enter"));
    EXPECT_EQ(settingValue(U("退勤モード(開始)")), 600);
    EXPECT_EQ(settingValue(U("退勤モード(終了)")), 720);
    // The rows held 600 and 720 before as well, so it is changeSettings that shows the save went
    // through.
    EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 25 mode 0"}));
}

TEST_F(System1EditorTest, CancelAndBackLeaveTheSettingAsItWas)
{
    for (const char* leave : {"Cancel", "_BG_Back"}) {
        SCOPED_TRACE(leave);
        // Written in each pass, so that both ways out are tried from the same value.
        setSettingRow(U("時計画面に戻る時間"), 1);
        openEditor(QStringLiteral("11"));
        type("5");
        tap(QString::fromLatin1(leave));
        EXPECT_EQ(settingValue(U("時計画面に戻る時間")), 1);
        // The move comes alone: without a save there is no changeSettings before it.
        EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToMenu 25 mode 0")});
    }
}

TEST_F(System1EditorTest, TheEditorDrawsTheEntrysPictureAndKeypad)
{
    setSettingRow(U("出勤モード(開始)"), 480);
    setSettingRow(U("出勤モード(終了)"), 600);
    openEditor(QStringLiteral("04"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(
        first.first().items.first().filename, U("../Parts/設定系/システム1/背景_出勤モード.png"));
    const QStringList ids = idsOf(first);
    // A sample of the areas: the back button, the first and last digit, the correction key and the
    // two keys that end the editing.
    for (const char* key : {"_BG_Back", "Sel3x4_0", "Sel3x4_9", "Sel3x4_C", "Cancel", "Enter"})
        EXPECT_TRUE(ids.contains(QLatin1String(key))) << key;
    // Searched in the joined texts, because the time may be a part of a longer label. The stored
    // 480 is shown as 08:00.
    EXPECT_TRUE(textsOf(first).join('|').contains(QStringLiteral("08:00")))
        << textsOf(first).join('|').toStdString();
}
