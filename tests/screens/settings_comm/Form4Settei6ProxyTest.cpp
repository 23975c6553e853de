// The proxy settings (page 39) on the screen test bed: the mode and buttons
// the stored rows make, the mode bars, the address and port keypads with
// their checks, the user id and password on the keyboard, failed stores,
// and leaving.
#include "Form4Settei6Proxy.h"
#include "CommScreenSupport.h"
#include "DBProxy.h"
#include "Form4Settei0MenuBase.h"
#include "Keypad.h"
#include "ProxyRules.h"

using namespace comm_test;

namespace
{

// Builds the touch reply for one button. The id goes in unescaped, so it must hold no markup
// characters.
QByteArray touchBytes(const QString& id)
{
    return QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(id).toUtf8();
}

// Asks the database and not the screen, so that a change which was merely drawn does not pass for
// a stored one.
QString proxyId()
{
    QString id, pass;
    DBProxy::getAuth(U("プロキシ認証"), &id, &pass);
    return id;
}

QString proxyPassword()
{
    QString id, pass;
    DBProxy::getAuth(U("プロキシ認証"), &id, &pass);
    return pass;
}

} // namespace

// Each test stores rows, opens the screen on the recording board, sends touches as replies to its
// drawings, and then compares four things: the stored rows, the drawn texts, the beeps and the
// page moves. Drawings and calls pile up until they are read or cleared, so tests drop the old
// ones right before the touch they look at.
class Form4Settei6ProxyTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The mode is static and would carry over from an earlier test in the same process; the
        // expected move to menu 36 names mode 0.
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Normal;
    }
    void TearDown() override
    {
        // The screen goes first, while the test bed and the board it reports to still exist. After
        // leaving, the pointer is null and the delete does nothing.
        delete board.screen;
        ScreenTest::TearDown();
    }

    // Writes a complete starting state, with -1 for an unset octet or port. The defaults overwrite
    // the id and password too, so nothing of an earlier case in a loop remains.
    void setStored(int proxy, int auth, QList<int> address, int port, const QString& id = QString(),
        const QString& password = QString())
    {
        setSettingRow(U("プロキシ設定"), proxy);
        setSettingRow(U("プロキシ認証"), auth);
        setAddress(U("プロキシアドレス"), address);
        setSettingRow(U("プロキシポート番号"), port);
        ASSERT_TRUE(DBProxy::setId(U("プロキシ認証"), id));
        ASSERT_TRUE(DBProxy::setPass(U("プロキシ認証"), password));
    }
    Form4Settei6Proxy* open()
    {
        // Deleting the old screen records a changeSettings on the board, so the moves are cleared
        // after the new screen stands.
        delete board.screen;
        auto* s = new Form4Settei6Proxy(&board, QStringLiteral("20"));
        board.screen = s;
        board.moves.clear();
        return s;
    }
    // The screen's first drawing.
    SentRequest openAndRead()
    {
        open();
        // The first request is the one returned; the second is taken off the queue so that it does
        // not turn up in a later read.
        const SentRequest r = parseRequest(vellum.nextRequest());
        (void)vellum.nextRequest();
        return r;
    }
    void tap(const QString& id)
    {
        // A button's id carries the label counter in front: with the counter at 12, ProxyOn is
        // sent as 12ProxyOn. The counter is read anew for each touch, so ids must not be prepared
        // beforehand with a number in them.
        replyAndSettle(touchBytes(QString::number(MyLabelTestAccess::counter()) + id));
    }
    void tapAll(const QStringList& ids)
    {
        for (const QString& id : ids)
            tap(id);
    }
    void type(const char* digits)
    {
        // Turns "172" into touches on Sel3x4_1, Sel3x4_7 and Sel3x4_2, each settled before the
        // next.
        for (const char* k = digits; *k; ++k)
            tap(QStringLiteral("Sel3x4_") + QLatin1Char(*k));
    }
    // Everything drawn since the last look, read up to a marker.
    QString drawn() { return vellum.strayBeforeMarker(label); }
    // The last full drawing of the main view in `requests`.
    static SentRequest lastFull(const QString& requests)
    {
        SentRequest last;
        for (const QString& one : requests.split(QStringLiteral("</items>"), Qt::SkipEmptyParts)) {
            const SentRequest r = parseRequest(one + QStringLiteral("</items>"));
            if (r.steps.value(0) == QLatin1String("New"))
                last = r;
        }
        return last;
    }
    // Counts since the last clearCalls. The blank after the 4 keeps longer numbers that begin with
    // 4 from matching.
    int ngBeeps() const { return root.calls().filter(QStringLiteral("Chirpd 4 ")).size(); }

    RecordingSwitchboard board;
};

TEST_F(Form4Settei6ProxyTest, StoredRowsGiveTheModeTheButtonsAndTheValues)
{
    // The two stored switches make one of three modes: 0 off, 1 on, 2 with authentication. The
    // authentication row decides first, so proxy 0 with auth 1 still gives 2.
    const struct {
        const char* name;
        int proxy, auth;
        QList<int> address;
        int port;
        int mode;
        QStringList buttons; // the four change buttons' pictures: 通常 or 禁止
        // In the order address, port, user id, password. One octet of -1 is enough to make the
        // whole address read 未設定, as the last case shows with 10, 0, -1, 8.
        QStringList values;
    } cases[] = {
        {"off", 0, 0, {-1, -1, -1, -1}, -1, 0, {"禁止", "禁止", "禁止", "禁止"},
            {"未設定", "未設定", "未設定", "未設定"}},
        {"on", 1, 0, {10, 0, 0, 8}, 8080, 1, {"通常", "通常", "禁止", "禁止"},
            {"10.0.0.8", "8080", "未設定", "未設定"}},
        {"authentication stored alone shows 有効＋認証", 0, 1, {10, 0, 0, 8}, 3128, 2,
            {"通常", "通常", "通常", "通常"}, {"10.0.0.8", "3128", "未設定", "未設定"}},
        {"on with authentication", 1, 1, {10, 0, -1, 8}, 3128, 2, {"通常", "通常", "通常", "通常"},
            {"未設定", "3128", "未設定", "未設定"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setStored(c.proxy, c.auth, c.address, c.port);
        const SentRequest r = openAndRead();
        // The chosen mode's bar is red with white text.
        for (int k = 0; k < 3; ++k) {
            // The three bars stand 125 apart, at x 258, 383 and 508. The picture is checked for
            // the unchosen bars too, so two red bars would fail.
            const bool chosen = k == c.mode;
            bool bar = false;
            for (const SentItem& i : r.images())
                bar = bar
                    || (i.x == 258 + 125 * k && i.y == 89
                        && i.filename.endsWith(
                            chosen ? U("バー選択赤WIFI.png") : U("バー通常白WIFI.png")));
            EXPECT_TRUE(bar) << k;
        }
        for (const SentItem& t : r.texts())
            if (t.label.text == ProxyRules::modeText(c.mode)) {
                EXPECT_EQ(t.label.r, "255");
            }
        QStringList buttons;
        // Going through the rows by y gives the list from top to bottom whatever the order of
        // drawing. The word is cut out between ボタン and the dot: ボタン禁止.png gives 禁止.
        for (int y : {132, 177, 222, 267})
            for (const SentItem& i : r.images())
                if (i.x == 620 && i.y == y)
                    buttons << i.filename.section(U("ボタン"), 1).section(QLatin1Char('.'), 0, 0);
        EXPECT_EQ(buttons, c.buttons);
        QStringList values;
        // The values stand 45 apart at x 245. A missing or doubled text changes the length of the
        // list and fails the comparison.
        for (int y : {140, 185, 230, 275})
            for (const SentItem& t : r.texts())
                if (t.label.x == 245 && t.label.y == y)
                    values << t.label.text;
        EXPECT_EQ(values, c.values);
        // Every touch area is there in every mode.
        for (const char* id :
            {"ProxyOff", "ProxyOn", "ProxyAuth", "ModeAddr", "ModePort", "ModeId", "ModePass"})
            EXPECT_TRUE(r.withId(QLatin1String(id))) << id;
    }
}

TEST_F(Form4Settei6ProxyTest, AChangeTheModeDoesNotAllowSoundsTheNgBeep)
{
    const struct {
        const char* name;
        int proxy, auth;
        const char* id;
        bool opens;
        // The upper hex digit names the open editor: 1 address, 2 port, 4 user id, 8 password. The
        // lower digit belongs to the keyboard and is 1 when it opens; the keypads leave it 0.
        int state;
    } cases[] = {
        {"address with the proxy off", 0, 0, "ModeAddr", false, 0},
        {"port with the proxy off", 0, 0, "ModePort", false, 0},
        {"user id without authentication", 1, 0, "ModeId", false, 0},
        {"password without authentication", 1, 0, "ModePass", false, 0},
        {"address with the proxy on", 1, 0, "ModeAddr", true, 0x10},
        {"port with the proxy on", 1, 0, "ModePort", true, 0x20},
        {"user id with authentication", 1, 1, "ModeId", true, 0x41},
        {"password with authentication", 0, 1, "ModePass", true, 0x81},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setStored(c.proxy, c.auth, {-1, -1, -1, -1}, -1);
        Form4Settei6Proxy* s = open();
        (void)drawn();
        // Cleared after opening, so that the count below holds just the beep of this one touch.
        root.clearCalls();
        tap(QLatin1String(c.id));
        EXPECT_EQ(ngBeeps(), c.opens ? 0 : 1);
        EXPECT_EQ(s->getScreenState(), c.state);
        // The user id and password open the keyboard, which is no keypad, so the pointer stays
        // null for them although the screen is in an editing state.
        EXPECT_EQ(s->getKeypad() != nullptr, c.state == 0x10 || c.state == 0x20);
    }
}

TEST_F(Form4Settei6ProxyTest, AModeBarStoresBothSwitchesAtOnce)
{
    // The cases run on one screen and build on each other: the rows go from 0/1 to 1/0, then 1/1,
    // then 0/0.
    const struct {
        const char* id;
        int proxy, auth, mode;
    } cases[] = {{"ProxyOn", 1, 0, 1}, {"ProxyAuth", 1, 1, 2}, {"ProxyOff", 0, 0, 0}};
    // Starting from authentication alone, the first touch on ProxyOn has to change both rows, one
    // up and one down.
    setStored(0, 1, {-1, -1, -1, -1}, -1);
    Form4Settei6Proxy* s = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        tap(QLatin1String(c.id));
        EXPECT_EQ(settingValue(U("プロキシ設定")), c.proxy);
        EXPECT_EQ(settingValue(U("プロキシ認証")), c.auth);
        EXPECT_EQ(s->getMode(), c.mode);
        EXPECT_TRUE(s->isActive());
    }
    // Changing the mode must not leave the page.
    EXPECT_TRUE(board.moves.isEmpty());
}

TEST_F(Form4Settei6ProxyTest, ARefusedModeLeavesBothRowsAndShowsTheStoredModeOnceTheBoxIsRead)
{
    setStored(1, 0, {-1, -1, -1, -1}, -1);
    // Going from 1/0 to the authentication mode needs this row, so its refusal makes the whole
    // change fail.
    refuseWrites(QStringLiteral("setting"), U("プロキシ認証"));
    Form4Settei6Proxy* s = open();
    (void)drawn();
    tap(QStringLiteral("ProxyAuth"));
    allowWrites(QStringLiteral("setting"));
    EXPECT_EQ(settingValue(U("プロキシ設定")), 1);
    EXPECT_EQ(settingValue(U("プロキシ認証")), 0);
    const QString box = drawn();
    EXPECT_TRUE(textsOf(box).contains(U("保存できませんでした。")));
    EXPECT_EQ(ngBeeps(), 1);
    // The box stays: no redraw of the screen follows it.
    EXPECT_FALSE(
        box.section(U("保存できませんでした。"), 1).contains(QStringLiteral("<action>New")));
    // The open box makes the screen inactive. Writes are allowed again by now, so the proxy row
    // staying at 1 after the next touch shows that the touch was ignored, not refused by the
    // database.
    EXPECT_FALSE(s->isActive());
    tap(QStringLiteral("ProxyOff"));
    EXPECT_EQ(settingValue(U("プロキシ設定")), 1);
    tap(QStringLiteral("Pop_Err"));
    EXPECT_TRUE(s->isActive());
    // Closing the box brings back the mode that the rows hold, not the one that was touched.
    EXPECT_EQ(s->getMode(), 1);
}

// The keypads themselves take no octet above 255 and no port above 65535;
// the range check refuses what they let through.
TEST_F(Form4Settei6ProxyTest, KeypadEntriesAreCheckedThenStoredWhole)
{
    const struct {
        const char* name;
        const char* open;
        // Three digits fill an octet, so 172 016 001 009 is stored as 172.16.1.9. C empties the
        // port before typing. Delete stores the unset value at once, without Enter.
        QStringList keys;
        const char* message; // empty: stored
        QList<int> address;
        int port;
        const char* shown;
    } cases[] = {
        {"address", "ModeAddr",
            {"Sel3x4_1", "Sel3x4_7", "Sel3x4_2", "Sel3x4_0", "Sel3x4_1", "Sel3x4_6", "Sel3x4_0",
                "Sel3x4_0", "Sel3x4_1", "Sel3x4_0", "Sel3x4_0", "Sel3x4_9", "Enter"},
            "", {172, 16, 1, 9}, 8080, "172.16.1.9"},
        {"address incomplete", "ModeAddr", {"Sel3x4_1", "Sel3x4_7", "Sel3x4_2", "Enter"},
            "入力が不足しています。", {10, 0, 0, 8}, 8080, nullptr},
        {"address deleted", "ModeAddr", {"Delete"}, "", {-1, -1, -1, -1}, 8080, "未設定"},
        {"port", "ModePort", {"Sel3x4_C", "Sel3x4_3", "Sel3x4_1", "Sel3x4_2", "Sel3x4_8", "Enter"},
            "", {10, 0, 0, 8}, 3128, "3128"},
        {"port 0", "ModePort", {"Sel3x4_C", "Sel3x4_0", "Enter"}, "入力可能範囲は1～65535です。",
            {10, 0, 0, 8}, 8080, nullptr},
        {"port emptied", "ModePort", {"Sel3x4_C", "Enter"}, "入力が不足しています。", {10, 0, 0, 8},
            8080, nullptr},
        {"port deleted", "ModePort", {"Delete"}, "", {10, 0, 0, 8}, -1, "未設定"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored anew for each case, since the cases before may have changed or deleted the
        // values.
        setStored(1, 0, {10, 0, 0, 8}, 8080);
        Form4Settei6Proxy* s = open();
        tap(QLatin1String(c.open));
        (void)drawn();
        root.clearCalls();
        tapAll(c.keys);
        // The address lies in four rows, numbered 0 to 3 after the name.
        QList<int> stored;
        for (int i = 0; i < 4; ++i)
            stored << settingValue(U("プロキシアドレス") + QString::number(i));
        EXPECT_EQ(stored, c.address);
        EXPECT_EQ(settingValue(U("プロキシポート番号")), c.port);
        const QString after = drawn();
        if (*c.message) {
            EXPECT_TRUE(textsOf(after).contains(U(c.message)));
            EXPECT_EQ(ngBeeps(), 1);
            // The box's button brings the keypad back with its entry; the
            // main view's buttons do not react meanwhile.
            ASSERT_TRUE(s->getKeypad());
            // Taken while the box is up, to compare with what the keypad holds after the box is
            // closed.
            const QString entry = s->getKeypad()->value;
            tap(QStringLiteral("Pop_Err"));
            ASSERT_TRUE(s->getKeypad());
            EXPECT_TRUE(s->getKeypad()->active());
            EXPECT_EQ(s->getKeypad()->value, entry);
            // ProxyOff would store 0 and the back button would record a move, so the two checks
            // below show that neither got through behind the keypad.
            tap(QStringLiteral("ProxyOff"));
            tap(QStringLiteral("_BG_Back"));
            EXPECT_EQ(settingValue(U("プロキシ設定")), 1);
            EXPECT_TRUE(board.moves.isEmpty());
            tap(QStringLiteral("Cancel"));
            EXPECT_EQ(s->getScreenState(), 0);
            EXPECT_FALSE(s->getKeypad());
        } else {
            // A stored entry closes the keypad, makes no NG beep and draws the new value in the
            // list.
            EXPECT_EQ(ngBeeps(), 0);
            EXPECT_EQ(s->getScreenState(), 0);
            EXPECT_FALSE(s->getKeypad());
            EXPECT_TRUE(textsOf(after).contains(U(c.shown)));
        }
    }
}

// An unset value reads the same on its keypad as in the list: never the
// stored -1.
TEST_F(Form4Settei6ProxyTest, AnUnsetValueOnItsKeypadReadsAsTheListShowsIt)
{
    const struct {
        const char* open;
        int listY; // the value's row in the main view, at x 245
        const char* list;
        // These come to (400, 101) for the port and (430, 107) for the address.
        int keypadX, keypadY; // the keypad's value display on the keypad at (270, 81)
        const char* keypad;
    } cases[] = {
        {"ModePort", 185, "未設定", 270 + 130, 81 + 20, "未設定"},
        {"ModeAddr", 140, "未設定", 270 + 160, 81 + 26, "---.---.---.---"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        // The proxy must be on, or the touch would only beep and no keypad would open.
        setStored(1, 0, {-1, -1, -1, -1}, -1);
        open();
        (void)drawn();
        tap(QLatin1String(c.open));
        // The main view with the keypad's picture, then the keypad's value.
        QStringList listed, keypad;
        // Splitting takes the closing tag away, so it is put back before each piece is parsed as a
        // request of its own.
        for (const QString& one : drawn().split(QStringLiteral("</items>"), Qt::SkipEmptyParts)) {
            for (const SentItem& t : parseRequest(one + QStringLiteral("</items>")).texts()) {
                if (t.label.x == 245 && t.label.y == c.listY)
                    listed << t.label.text;
                if (t.label.x == c.keypadX && t.label.y == c.keypadY)
                    keypad << t.label.text;
            }
        }
        // A value may be drawn more than once, so repeats are dropped. Comparing with a list of
        // one then fails both when the text is missing and when a second, different text such as
        // -1 was drawn at the same place.
        listed.removeDuplicates();
        keypad.removeDuplicates();
        EXPECT_EQ(listed, QStringList{U(c.list)});
        EXPECT_EQ(keypad, QStringList{U(c.keypad)});
    }
}

TEST_F(Form4Settei6ProxyTest, AMissingAddressRowLeavesAllFourUnchanged)
{
    setStored(1, 0, {10, 0, 0, 8}, 8080);
    // Takes away the third of the four rows, so that a store going row by row would meet the gap
    // after two octets.
    dropSettingRow(U("プロキシアドレス2"));
    Form4Settei6Proxy* s = open();
    tap(QStringLiteral("ModeAddr"));
    (void)drawn();
    type("172016001009");
    tap(QStringLiteral("Enter"));
    // The rows before and after the gap keep their old values; 172, 16 and 9 must not appear in
    // them.
    EXPECT_EQ(settingValue(U("プロキシアドレス0")), 10);
    EXPECT_EQ(settingValue(U("プロキシアドレス1")), 0);
    EXPECT_EQ(settingValue(U("プロキシアドレス3")), 8);
    EXPECT_TRUE(textsOf(drawn()).contains(U("保存できませんでした。")));
    // The keypad is still open after the failed store, unlike the keyboard after a refused user
    // id.
    EXPECT_EQ(s->getScreenState(), 0x10);
    // The missing row reads as -1 and the other three as stored.
    EXPECT_EQ(s->getAddress(), (QList<int>{10, 0, -1, 8}));
}

TEST_F(Form4Settei6ProxyTest, UserIdAndPasswordAreStoredAsTyped)
{
    setStored(1, 1, {10, 0, 0, 8}, 8080, QStringLiteral("old"), QStringLiteral("pw"));
    // One screen runs through the cases, so each starts from what the one before stored: the
    // o'Brien of the first is still expected in the second. The password shows one star per
    // character, six for p'w{1} and five for a:b"c.
    const struct {
        const char* name;
        const char* open;
        const char* typed; // after the stored text is deleted
        QString id;
        QString password;
        const char* shown;
    } cases[] = {
        {"user id with an apostrophe", "ModeId", "o'Brien", "o'Brien", "pw", "o'Brien"},
        {"password with an apostrophe", "ModePass", "p'w{1}", "o'Brien", "p'w{1}", "******"},
        {"emptied user id", "ModeId", "", "", "p'w{1}", "未設定"},
        {"password with a colon and quotes", "ModePass", "a:b\"c", "", "a:b\"c", "*****"},
    };
    Form4Settei6Proxy* s = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tap(QLatin1String(c.open));
        // The caret stands behind the stored text, so one Full_Del per character empties the
        // field.
        EXPECT_EQ(s->getKeyboard().caret(), s->getKeyboard().typedText().size());
        for (int i = s->getKeyboard().typedText().size(); i > 0; --i)
            tap(QStringLiteral("Full_Del"));
        tapAll(keyboardKeys(QString::fromUtf8(c.typed)));
        EXPECT_EQ(s->getKeyboard().typedText(), QString::fromUtf8(c.typed));
        (void)drawn();
        tap(QStringLiteral("Full_Enter"));
        // Both values are read each time, so that storing one cannot quietly change the other.
        EXPECT_EQ(proxyId(), c.id);
        EXPECT_EQ(proxyPassword(), c.password);
        EXPECT_EQ(s->getScreenState(), 0);
        EXPECT_TRUE(textsOf(drawn()).contains(U(c.shown)));
    }
}

TEST_F(Form4Settei6ProxyTest, AUserIdOrPasswordTheTimeSyncWouldSplitIsRefusedOnTheKeyboard)
{
    // Blanks are refused in both fields, also inside quotes or at the end. The colon is a case for
    // the user id alone: the test above stores one in a password.
    const struct {
        const char* name;
        const char* open;
        const char* typed;
        int keyboard; // the screen state's keyboard bit
    } cases[] = {
        {"password with blanks", "ModePass", "pw --insecure -o /HVX/app/DB/setting.db", 0x80},
        {"quoted password with a blank", "ModePass", "\"p w\"", 0x80},
        {"password ending in a blank", "ModePass", "pw ", 0x80},
        {"user id with a blank", "ModeId", "ta ro", 0x40},
        {"quoted user id with a blank", "ModeId", "'ta ro'", 0x40},
        {"user id with a colon", "ModeId", "taro:x", 0x40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setStored(1, 1, {10, 0, 0, 8}, 8080, QStringLiteral("user"), QStringLiteral("secret"));
        Form4Settei6Proxy* s = open();
        tap(QLatin1String(c.open));
        for (int i = s->getKeyboard().typedText().size(); i > 0; --i)
            tap(QStringLiteral("Full_Del"));
        const QString typed = QString::fromUtf8(c.typed);
        tapAll(keyboardKeys(typed));
        ASSERT_EQ(s->getKeyboard().typedText(), typed);
        (void)drawn();
        // Cleared after the typing, so that the one beep counted below belongs to Full_Enter.
        root.clearCalls();
        tap(QStringLiteral("Full_Enter"));
        EXPECT_EQ(proxyId(), QStringLiteral("user"));
        EXPECT_EQ(proxyPassword(), QStringLiteral("secret"));
        EXPECT_TRUE(textsOf(drawn()).contains(U("使用できない文字が含まれています。")));
        EXPECT_EQ(ngBeeps(), 1);
        EXPECT_FALSE(s->isActive());
        // The box read, the keyboard is back with the text to mend.
        tap(QStringLiteral("Pop_Err"));
        EXPECT_TRUE(s->isActive());
        // The mask drops the lower digit, which changes with the keyboard's layout: 0x84 and 0x81
        // both give 0x80.
        EXPECT_EQ(s->getScreenState() & 0xf0, c.keyboard);
        EXPECT_EQ(s->getKeyboard().typedText(), typed);
        // Cancelling after the refusal must leave the stored pair as it was.
        tap(QStringLiteral("Full_Cancel"));
        EXPECT_EQ(s->getScreenState(), 0);
        EXPECT_EQ(proxyId(), QStringLiteral("user"));
        EXPECT_EQ(proxyPassword(), QStringLiteral("secret"));
    }
}

TEST_F(Form4Settei6ProxyTest, TheKeyboardsLimitsMaskAndCancel)
{
    // Authentication alone already gives mode 2, in which both keyboards open.
    setStored(0, 1, {-1, -1, -1, -1}, -1, QStringLiteral("user"), QStringLiteral("secret"));
    Form4Settei6Proxy* s = open();
    tap(QStringLiteral("ModeId"));
    EXPECT_EQ(s->getKeyboard().maxLength(), 32);
    EXPECT_FALSE(s->getKeyboard().isSecret());
    // The back button is ignored while the keyboard is open.
    tap(QStringLiteral("_BG_Back"));
    EXPECT_TRUE(board.moves.isEmpty());
    // Typed and then cancelled, so the stored id must not gain these letters.
    tapAll(keyboardKeys(QStringLiteral("XYZ")));
    tap(QStringLiteral("Full_Cancel"));
    EXPECT_EQ(proxyId(), QStringLiteral("user"));
    EXPECT_EQ(s->getScreenState(), 0);
    tap(QStringLiteral("ModePass"));
    // The keyboard holds the real text; the stars exist only in what is drawn.
    EXPECT_EQ(s->getKeyboard().typedText(), QStringLiteral("secret"));
    EXPECT_EQ(s->getKeyboard().maxLength(), 64);
    EXPECT_TRUE(s->getKeyboard().isSecret());
    tap(QStringLiteral("Mode_Pad_Sym"));
    // The symbol layout turns the lower digit from 1 to 4, while the 8 for the password stays.
    EXPECT_EQ(s->getScreenState(), 0x84);
    (void)drawn();
    // Adds one character to the six of the stored password, which makes seven stars with the caret
    // bar behind them.
    tap(QStringLiteral("Full_AT"));
    const QStringList line = textsOf(drawn());
    EXPECT_TRUE(line.contains(QStringLiteral("*******|")));
    for (const QString& t : line)
        EXPECT_FALSE(t.contains(QStringLiteral("secret")));
}

TEST_F(Form4Settei6ProxyTest, LongTextsAreSetSmallAndCut)
{
    // The keyboard stops at 32 characters, so an id of 45 has to be put into the database
    // directly.
    const QString id(45, QLatin1Char('u'));
    setStored(1, 1, {-1, -1, -1, -1}, -1, id, QString(21, QLatin1Char('p')));
    const SentRequest r = openAndRead();
    // The position and size checks run only for a text that is found. These flags make the test
    // fail when it is not drawn at all.
    bool idShown = false, passwordShown = false;
    for (const SentItem& t : r.texts()) {
        // The first 40 characters stay and three dots follow. The 21 stars of the password are set
        // small as well but not cut.
        if (t.label.text == QString(40, QLatin1Char('u')) + QStringLiteral("...")) {
            idShown = true;
            // The small text stands 4 lower than the usual rows: 234 instead of 230, and 279
            // instead of 275 for the password.
            EXPECT_EQ(QList<int>({t.label.x, t.label.y}), QList<int>({245, 234}));
            EXPECT_EQ(t.label.px, QStringLiteral("12"));
        }
        if (t.label.text == QString(21, QLatin1Char('*'))) {
            passwordShown = true;
            EXPECT_EQ(QList<int>({t.label.x, t.label.y}), QList<int>({245, 279}));
            EXPECT_EQ(t.label.px, QStringLiteral("12"));
        }
    }
    EXPECT_TRUE(idShown);
    EXPECT_TRUE(passwordShown);
}

TEST_F(Form4Settei6ProxyTest, ARefusedUserIdShowsTheStoredOneOnceTheBoxIsRead)
{
    setStored(1, 1, {-1, -1, -1, -1}, -1, QStringLiteral("user"));
    refuseWrites(QStringLiteral("proxy"), U("プロキシ認証"));
    Form4Settei6Proxy* s = open();
    tap(QStringLiteral("ModeId"));
    // The letters go behind the stored text, so the refused entry is "userother".
    tapAll(keyboardKeys(QStringLiteral("other")));
    (void)drawn();
    tap(QStringLiteral("Full_Enter"));
    allowWrites(QStringLiteral("proxy"));
    EXPECT_EQ(proxyId(), QStringLiteral("user"));
    EXPECT_TRUE(textsOf(drawn()).contains(U("保存できませんでした。")));
    EXPECT_FALSE(s->isActive());
    tap(QStringLiteral("Pop_Err"));
    // A failed store gives the keyboard up and shows the list with the stored id, whereas a
    // refused character brings the keyboard back.
    EXPECT_EQ(s->getScreenState(), 0);
    EXPECT_TRUE(textsOf(drawn()).contains(QStringLiteral("user")));
}

TEST_F(Form4Settei6ProxyTest, LeavingMarksTheSettingsChangedWhateverDeletesTheScreen)
{
    open();
    tap(QStringLiteral("_BG_Back"));
    // The order shows that the change is reported after the move has been asked for.
    EXPECT_EQ(board.moves, (QStringList{"moveToMenu 36 mode 0", "changeSettings"}));
    EXPECT_EQ(board.screen, nullptr);
    open();
    // Here the board closes the screen without any touch, and the change is reported all the same.
    // The second open() cleared the moves of the first half.
    board.returnPage(board.screen, false);
    EXPECT_EQ(board.moves, (QStringList{"returnPage release", "changeSettings"}));
}
