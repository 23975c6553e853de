// The editor of system settings 3 (page 45): the reboot band edited in whole
// hours with the reboot time in force shown beneath, the switches whose save
// changes the list's greying, and the refusals.
#include "Form4Settei8Shosai.h"
#include "Form4Settei8System3.h"
#include "Keypad.h"
#include "System3Rules.h"
#include "SystemScreenSupport.h"

#include <optional>

// Opens the editor and the list in turn over the same setting rows. The reboot band is the unusual
// entry: its row holds minutes while the keypad shows and takes whole hours, so the tests compare
// both sides of that conversion. For the switches the way back matters, since a saved value has to
// show in the list opened afterwards.
class System3EditorTest : public SystemScreenTest
{
protected:
    Form4Settei8Shosai* openEditor(const char* id)
    {
        return open<Form4Settei8Shosai>([&](QObject* parent) {
            return new Form4Settei8Shosai(parent, QString::fromLatin1(id));
        });
    }
    // Opens a new list each time and so replaces what first holds. A caller that still needs the
    // editor's drawing has to read it before.
    QStringList listIds()
    {
        open<Form4Settei8System3>(
            [](QObject* parent) { return new Form4Settei8System3(parent, MenuModes::Normal); });
        return idsOf(first);
    }
};

TEST_F(System3EditorTest, TheRebootBandIsShownAndTypedInHours)
{
    // Opening divides by 60 and drops the rest, saving multiplies by 60. A stored 90 therefore
    // shows as 1, and Enter without typing writes 60; 180 comes through unchanged. The hour 23
    // gives 1380.
    const struct {
        int stored;
        const char* shown;
        const char* keys;
        int written;
    } cases[] = {
        {180, "3", "4", 240},
        {180, "3", "", 180},
        {90, "1", "", 60},
        {0, "0", "23", 1380},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " then '" << c.keys << "'");
        setSettingRow(U("リブート時間帯"), c.stored);
        Form4Settei8Shosai* s = openEditor("04");
        EXPECT_EQ(s->getKeypad()->value, QString::fromLatin1(c.shown));
        EXPECT_TRUE(textsOf(first).contains(QString::fromLatin1(c.shown) + U(" 時")))
            << textsOf(first).join('|').toStdString();
        // The typed digit replaces the hour shown: 4 over 3 is saved as 240 and not as hour 34.
        type(c.keys);
        tap(QStringLiteral("Enter"));
        EXPECT_EQ(settingValue(U("リブート時間帯")), c.written);
        EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 44 mode 0"}));
    }
}

TEST_F(System3EditorTest, TheRebootTimeInForceIsShownBeneathTheRebootBandOnly)
{
    setSettingRow(U("リブート時間帯"), 180);
    // Worked out after the row is set, because the time in force follows the band. The editor has
    // to show this same text.
    const QString line = System3Rules::rebootTimeText(XSystem::rebootTime());
    // The hour of the band plus this terminal's own offset (under an hour).
    EXPECT_TRUE(line.startsWith(U("リブート時刻 3:"))) << line.toStdString();
    Form4Settei8Shosai* s = openEditor("04");
    EXPECT_EQ(s->getResultText(), line);
    // texts() builds its list anew at each call: keep a copy of the item.
    std::optional<SentItem> shown;
    // The request that carries the line is not fixed, so all of them are searched. If the line
    // occurs more than once, the last one is kept.
    for (const SentRequest& r : first)
        for (const SentItem& i : r.texts())
            if (i.label.text == line)
                shown = i;
    ASSERT_TRUE(shown);
    EXPECT_EQ(QList<int>({shown->label.x, shown->label.y}), QList<int>({480, 435}));
    EXPECT_EQ(shown->label.px, QStringLiteral("20"));
    // Three strings put together, each colour part being 0, which is black.
    EXPECT_EQ(shown->label.r + shown->label.g + shown->label.b, QStringLiteral("000"));
    for (const char* other : {"00", "01", "02", "03"}) {
        SCOPED_TRACE(other);
        Form4Settei8Shosai* o = openEditor(other);
        EXPECT_TRUE(o->getResultText().isEmpty());
        EXPECT_FALSE(textsOf(first).join('|').contains(U("リブート時刻")));
    }
}

TEST_F(System3EditorTest, ASavedSwitchChangesTheGreyingOfTheListThatComesBack)
{
    const struct {
        const char* name;
        const char* switchId;
        const char* setting;
        const char* choice;
        const char* dependent;
        bool enabled;
    } cases[] = {
        {"reboot on", "03", "リブート機能", "Sel2_1", "04", true},
        {"reboot off", "03", "リブート機能", "Sel2_0", "04", false},
        {"interval notice on", "00", "インターバル通知機能", "Sel2_1", "01", true},
        {"interval notice off", "00", "インターバル通知機能", "Sel2_0", "01", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the opposite value, so that the save has something to change. For reboot on,
        // the row is 0 and entry 04 has no id; after Sel2_1 and Enter the row is 1 and 04 is
        // there.
        setSettingRow(U(c.setting), c.enabled ? 0 : 1);
        // The list before the save is checked too, which shows that the greying really turned
        // round.
        EXPECT_EQ(listIds().contains(QLatin1String(c.dependent)), !c.enabled);
        openEditor(c.switchId);
        tap(QString::fromLatin1(c.choice));
        tap(QStringLiteral("Enter"));
        EXPECT_EQ(settingValue(U(c.setting)), c.enabled ? 1 : 0);
        EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 44 mode 0"}));
        EXPECT_EQ(listIds().contains(QLatin1String(c.dependent)), c.enabled);
    }
}

TEST_F(System3EditorTest, AnHourOutsideTheRangeIsRefusedAndNothingStored)
{
    // The keypad itself takes no hour above 23; the row's bounds may be
    // narrower.
    setSettingRowWithRange(U("リブート時間帯"), 180, 1, 23);
    Form4Settei8Shosai* s = openEditor("04");
    // Empties the entry, which is refused for being empty before the bounds are looked at.
    type("C");
    tap(QStringLiteral("Enter"));
    EXPECT_TRUE(shownTexts().contains(U("入力が不足しています。")));
    // Closes the box and brings the keypad back; until then the next digit would not be taken.
    tap(QStringLiteral("Pop_Err"));
    EXPECT_TRUE(s->isActive());
    // The keypad accepts hour 0, and it is the row's lower bound of 1 that refuses it.
    type("0");
    (void)drawn();
    root.clearCalls();
    tap(QStringLiteral("Enter"));
    EXPECT_TRUE(shownTexts().contains(U("入力可能範囲は1時～23時です。")));
    EXPECT_EQ(beeps(), (QStringList{"Chirpd 1 80", "Chirpd 4 80"}));
    // Neither of the two refusals has touched the row.
    EXPECT_EQ(settingValue(U("リブート時間帯")), 180);
    EXPECT_TRUE(board.moves.isEmpty());
}
