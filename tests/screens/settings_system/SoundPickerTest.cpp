// The sound picker (page 29): the grid of named sounds, choosing and
// unchoosing, the preview and the store, and that it ends only a sound of
// its own.
#include "Form4Settei2System2.h"
#include "Form4Settei2SystemSound.h"
#include "SoundModule.h"
#include "SystemScreenSupport.h"

namespace
{

// The band drawn behind a chosen sound. An item with this file name is how the tests recognise a
// selected button; an unselected one has no file name.
const QString kSelected = QStringLiteral("../Parts/設定系/システム2/帯選択.png");

// Renames one sound in the database. The row is found by its two-digit number, so n = 5 addresses
// 音源名05. An UPDATE adds no row, so the number has to exist already, and the name has to be set
// before the picker is opened.
void setSoundName(int n, const QString& name)
{
    execSettingDb(QStringLiteral("UPDATE sound SET value = ? WHERE jname = ?"),
        {name, QStringLiteral("音源名%1").arg(n, 2, 10, QLatin1Char('0'))});
}

// The sound buttons drawn selected in a request.
QStringList selectedIn(const SentRequest& r)
{
    // Drawn ids have one more character in front than the ids used for tapping. It is cut off
    // here, so that the result can be compared with plain numbers such as 7.
    QStringList out;
    for (const SentItem& i : r.items)
        if (i.filename == kSelected)
            out << i.id.mid(1);
    return out;
}

} // namespace

// Follows a choice through its three stages: the number the open picker holds, the band in the
// redraw after a tap, and the setting row, which changes on Enter alone. The player commands
// recorded by root show separately what was started or stopped. Tests about playing need
// longPlayers() first, because they look for a player that is still running when the next thing
// happens.
class SoundPickerTest : public SystemScreenTest
{
protected:
    Form4Settei2SystemSound* openPicker(const char* id)
    {
        return open<Form4Settei2SystemSound>([&](QObject* parent) {
            return new Form4Settei2SystemSound(parent, QString::fromLatin1(id));
        });
    }
    // The partial redraw a tap caused.
    SentRequest redrawAfter(const QString& id)
    {
        // One tap has to give one request. What was drawn before must already have been fetched,
        // as drawn() hands over everything since the last look. Without a request the check fails
        // but an empty one is returned, so the caller does not read from an empty list.
        tap(id);
        const QList<SentRequest> r = drawn();
        EXPECT_EQ(r.size(), 1);
        return r.isEmpty() ? SentRequest() : r.last();
    }
    // Keeps the player commands in their order and leaves out beeps and output switching. The
    // prefix also catches hvx_play_chime, so a chime would show up here as well.
    QStringList soundCalls() const
    {
        QStringList out;
        for (const QString& c : root.calls())
            if (c.startsWith(QLatin1String("hvx_play_")) || c == QLatin1String("hvx_stop_sound"))
                out << c;
        return out;
    }
};

TEST_F(SoundPickerTest, TwentyNamedSoundsInNumberOrderAndAGapForAnEmptyName)
{
    // Sound 5 loses its name and 19, the highest number, gets a known one, so that both the gap
    // and the end of the grid can be checked.
    setSoundName(5, QString());
    setSoundName(19, QStringLiteral("最後の音"));
    setSettingRow(U("出勤音"), -1);
    openPicker("05");
    ASSERT_FALSE(first.isEmpty());
    const SentRequest& full = first.first();
    EXPECT_EQ(full.items.first().filename, U("../Parts/設定系/システム2/背景_出勤音.png"));
    QStringList buttons;
    // The size 139 by 41 tells the sound buttons from the background and the picker's own keys.
    for (const SentItem& i : full.items)
        if (i.w == 139 && i.h == 41)
            buttons << i.id.mid(1);
    // The numbers 0 to 19 without 5. The later sounds keep their numbers, so 6 follows 4 directly.
    QStringList want;
    for (int n = 0; n < 20; ++n)
        if (n != 5)
            want << QString::number(n);
    EXPECT_EQ(buttons, want);
    const SentItem* last = full.withId(QStringLiteral("19"));
    ASSERT_TRUE(last);
    EXPECT_EQ(QList<int>({last->x, last->y}), QList<int>({475, 284}));
    EXPECT_EQ(last->label.text, QStringLiteral("最後の音"));
    // The text starts 20 to the right of and 10 below the button's corner: 475 + 20 and 284 + 10.
    EXPECT_EQ(QList<int>({last->label.x, last->label.y}), QList<int>({495, 294}));
    EXPECT_EQ(last->label.r, QStringLiteral("0"));
    EXPECT_TRUE(last->filename.isEmpty());
    // The picker's two keys.
    const SentItem* play = full.withId(QStringLiteral("Snd_Sound"));
    const SentItem* enter = full.withId(QStringLiteral("Snd_Enter"));
    ASSERT_TRUE(play);
    ASSERT_TRUE(enter);
    EXPECT_EQ(QList<int>({play->x, play->y, enter->x, enter->y}), QList<int>({640, 105, 640, 170}));
    // All requests sent on opening are searched, because a selection is not in the first, full one
    // but in a later one.
    for (const SentRequest& r : first)
        EXPECT_TRUE(selectedIn(r).isEmpty()) << "no sound chosen";
}

TEST_F(SoundPickerTest, ChoosingAndUnchoosingStoresOnlyOnEnter)
{
    // Starting from a stored 7 makes the first tap on 7 an unchoosing.
    setSettingRow(U("カード読取OK音"), 7);
    Form4Settei2SystemSound* s = openPicker("03");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(selectedIn(first.last()), QStringList{QStringLiteral("7")});
    const SentItem* seven = first.last().withId(QStringLiteral("7"));
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->label.r, QStringLiteral("255"));

    // A tap on the chosen sound takes the choice back to -1, a tap on another moves it. From 7 the
    // taps give -1, 3, 12, -1, 7 and -1, with at most one button selected at a time.
    const struct {
        const char* touch;
        int choice;
        QStringList selected;
    } steps[] = {
        {"7", -1, {}},
        {"3", 3, {"3"}},
        {"12", 12, {"12"}},
        {"12", -1, {}},
        {"7", 7, {"7"}},
        {"7", -1, {}},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.touch);
        const SentRequest r = redrawAfter(QString::fromLatin1(st.touch));
        // A tap redraws only a part, seen by Clear and Past at the start.
        EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"Clear", "Past"}));
        EXPECT_EQ(selectedIn(r), st.selected);
        EXPECT_EQ(s->getChoice(), st.choice);
        EXPECT_EQ(settingValue(U("カード読取OK音")), 7) << "nothing stored yet";
        EXPECT_TRUE(soundCalls().isEmpty()) << "a tapped sound is not played";
    }
    tap(QStringLiteral("Snd_Enter"));
    // No choice is a value too: it is stored as -1 and does not leave the old 7 in place.
    EXPECT_EQ(settingValue(U("カード読取OK音")), -1);
    EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 27 mode 0"}));

    // The list shows the buzzer for the item now.
    open<Form4Settei2System2>(
        [](QObject* parent) { return new Form4Settei2System2(parent, MenuModes::Normal); });
    // The picker was opened with 03, and the same id finds that item's value in the list.
    const SentItem* value = lastWithId(first, QStringLiteral("03"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->label.text, U("ﾌﾞｻﾞｰ"));
}

TEST_F(SoundPickerTest, BackLeavesTheStoredSoundWhateverWasTapped)
{
    setSettingRow(U("退勤音"), 4);
    openPicker("06");
    tap(QStringLiteral("9"));
    // Drops the beep of the tap on 9, so that the one expected below belongs to the back button.
    root.clearCalls();
    tap(QStringLiteral("_BG_Back"));
    EXPECT_EQ(settingValue(U("退勤音")), 4);
    // Leaving this way reports no changeSettings.
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToMenu 27 mode 0")});
    EXPECT_EQ(beeps(), QStringList{"Chirpd 1 80"});
}

TEST_F(SoundPickerTest, PlayPreviewsTheChoiceAndTheNextTouchEndsIt)
{
    longPlayers();
    // Opens the picker with no choice, which is the case where a preview has to be refused.
    setSettingRow(U("カード読取NG音"), -1);
    openPicker("04");
    // Nothing chosen: the NG beep, nothing played.
    tap(QStringLiteral("Snd_Sound"));
    EXPECT_EQ(beeps(), (QStringList{"Chirpd 1 80", "Chirpd 4 80"}));
    EXPECT_TRUE(soundCalls().isEmpty());

    tap(QStringLiteral("12"));
    root.clearCalls();
    tap(QStringLiteral("Snd_Sound"));
    // The player is started in the background and may take a moment to appear, hence the wait with
    // a limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed("hvx_play_sound"); }, kPatienceMs));
    // The stop command comes before the start. The chosen number is the name of the file, 12
    // giving 12.wav.
    EXPECT_EQ(
        soundCalls(), (QStringList{"hvx_stop_sound", "hvx_play_sound /HVX/app/Sound/12.wav"}));
    // Both outputs.
    EXPECT_TRUE(root.calls().contains(QStringLiteral("hvx_gpio_value 3 1")));
    EXPECT_TRUE(root.calls().contains(QStringLiteral("hvx_gpio_value 192 1")));

    root.clearCalls();
    // The tap ends the preview of 12 and chooses 3 without playing it.
    tap(QStringLiteral("3"));
    EXPECT_EQ(soundCalls(), QStringList{"hvx_stop_sound"});
    // Checked without waiting: the player has to be gone when the tap returns.
    EXPECT_FALSE(listed("hvx_play_sound"));
    // Nothing of its own plays any more: the next touch stops nothing.
    root.clearCalls();
    tap(QStringLiteral("5"));
    EXPECT_TRUE(soundCalls().isEmpty());
}

TEST_F(SoundPickerTest, APreviewEndsWhenThePickerIsLeft)
{
    longPlayers();
    // The stored 2 is the choice from the start, so the preview key works without a tap on a sound
    // first.
    setSettingRow(U("出勤音"), 2);
    openPicker("05");
    tap(QStringLiteral("Snd_Sound"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed("hvx_play_sound"); }, kPatienceMs));
    // Deleted by the switchboard (the return-to-clock deadline, say).
    delete board.screen;
    board.screen = nullptr;
    // No event loop runs between the delete and this check, so the screen's destruction itself has
    // to end the player.
    EXPECT_FALSE(listed("hvx_play_sound"));
}

TEST_F(SoundPickerTest, ARingingChimeSurvivesThePicker)
{
    longPlayers();
    // The chime is started outside the picker, before it is opened, and has to be running for the
    // rest to mean anything.
    ASSERT_EQ(SoundModule::playChime(U("/HVX/app/Sound/3.wav"), SoundModule::DistInternal), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed("hvx_play_chime"); }, kPatienceMs));
    // With 2 stored the taps below give -1, 8, then the preview key, -1, 1 and the save. Sound 8
    // is chosen when the preview is asked for, so the refusal comes from the ringing chime and not
    // from an empty choice.
    setSettingRow(U("出勤音"), 2);
    openPicker("05");
    // Opening, choosing, a refused preview, storing.
    for (const char* id : {"2", "8", "Snd_Sound", "8", "1", "Snd_Enter"})
        tap(QString::fromLatin1(id));
    EXPECT_FALSE(root.calls().contains(QStringLiteral("hvx_stop_sound")));
    // The calls are joined because a play command carries its file path; looking for the bare name
    // in the list would match whole entries only.
    EXPECT_FALSE(root.calls().join('|').contains(QStringLiteral("hvx_play_sound")));
    EXPECT_TRUE(listed("hvx_play_chime"));
    EXPECT_EQ(settingValue(U("出勤音")), 1);
}
