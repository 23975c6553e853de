// The contactless card module through its real socket: which messages give
// which events, the card lookups, the backlight, the log lines, the touch
// sounds and the reader's version.
#include "CardTestSupport.h"

#include <QSignalSpy>

using namespace cards;

namespace
{

// Both numbers are in upper case because events carry them so, while most messages below send them
// in lower case.
const QString kFeliCaCard = QStringLiteral("0123456789ABCDEF");
const QString kTypeACard = QStringLiteral("04A1B2C3D4000000");

// The length is sent as given and is not derived from idHex, so a case can pair a length of 8 with
// 15 digits.
QByteArray ic(const std::string& type, int len, const std::string& idHex)
{
    return bytes(CardMessage::writeIcCard(0x33, 0x0113, type, len, idHex));
}

// `message` followed by a comment that makes it `bytes` long.
QByteArray padded(const QByteArray& message, int bytes)
{
    // The 7 is the comment's own marks, four characters before the filling and three after it. A
    // message of 100 bytes padded to 200 gets 93 x's. The wanted size must be at least
    // message.size() + 7.
    const int pad = bytes - message.size() - 7;
    return message + "<!--" + QByteArray(pad, 'x') + "-->";
}

// The employee result and the authority are independent: a card can have ret false and user 0 and
// still carry authority 2.
QString touchOf(bool ret, const QString& id, int auth, int user, const QString& name)
{
    return CardEvents::touch(ret, id, auth, user, name);
}

} // namespace

using ICCardModuleTest = CardTest;

TEST_F(ICCardModuleTest, MessagesThroughTheSocketGiveTheirEvents)
{
    const QString taro = QStringLiteral("山田太郎");
    const QString hanako = QStringLiteral("佐藤花子");
    const QByteArray felica = ic("FeliCa", 8, "0123456789abcdef");
    // The raw event has the id in upper case, the type as sent and the length as text, so a
    // missing length can be told apart as an empty string.
    const QString felicaRaw = CardEvents::raw(kFeliCaCard, "FeliCa", "8");
    const QString felicaTouch = touchOf(true, kFeliCaCard, 0, 1001, taro);
    struct Case {
        const char* name;
        QByteArray message;
        QStringList events;
        bool silent = false;
    };
    // A readable message gives a raw event, and a touch event follows when id, type and length are
    // all non-empty. The type's value does not matter, nor does len have to agree with the number
    // of digits. An empty event list means that the message was refused before even the raw event.
    const Case cases[] = {
        {"FeliCa card of an employee", felica, {felicaRaw, felicaTouch}},
        {"Type A card of an employee", ic("TypeA", 4, "04a1b2c3d4000000"),
            {CardEvents::raw(kTypeACard, "TypeA", "4"),
                touchOf(true, kTypeACard, 0, 1002, hanako)}},
        {"unknown card type is looked up all the same", ic("Mifare", 7, "0123456789abcdef"),
            {CardEvents::raw(kFeliCaCard, "Mifare", "7"), felicaTouch}},
        {"upper-case id as sent", ic("FeliCa", 8, "0123456789ABCDEF"), {felicaRaw, felicaTouch}},
        {"20 hex digits: another card, not registered", ic("TypeA", 10, "0123456789abcdef0123"),
            {CardEvents::raw("0123456789ABCDEF0123", "TypeA", "10"),
                touchOf(false, "0123456789ABCDEF0123", 0, 0, "")}},
        {"15 hex digits: not the card that begins with them", ic("FeliCa", 8, "0123456789abcde"),
            {CardEvents::raw("0123456789ABCDE", "FeliCa", "8"),
                touchOf(false, "0123456789ABCDE", 0, 0, "")}},
        {"empty id: raw event only", ic("FeliCa", 8, ""), {CardEvents::raw("", "FeliCa", "8")}},
        {"empty type: raw event only", ic("", 8, "0123456789abcdef"),
            {CardEvents::raw(kFeliCaCard, "", "8")}},
        {"no len element: raw event only",
            "<iccard><type>FeliCa</type><id>0123456789abcdef</id></iccard>",
            {CardEvents::raw(kFeliCaCard, "FeliCa", "")}},
        {"elements at other depths and repeated: the last wins",
            "<iccard><type>TypeA</type><card><type>FeliCa</type><len>8</len>"
            "<id>ffffffffffffffff</id></card><id>0123456789abcdef</id></iccard>",
            {felicaRaw, felicaTouch}},
        {"XML declaration and blanks around", "<?xml version=\"1.0\"?>\n" + felica + "\n",
            {felicaRaw, felicaTouch}},
        // Read as far as the XML is readable: what came before the first
        // error counts, whatever follows it.
        {"garbage: every field empty, raw event only", "not a message at all",
            {CardEvents::raw("", "", "")}},
        {"garbage XML: what came before the error", "<iccard><type>FeliCa</len></iccard>",
            {CardEvents::raw("", "FeliCa", "")}},
        {"cut off after the id", "<iccard><type>FeliCa</type><len>8</len><id>0123456789abcdef</id>",
            {felicaRaw, felicaTouch}},
        {"cut off inside the id: no id", "<iccard><type>FeliCa</type><len>8</len><id>0123456",
            {CardEvents::raw("", "FeliCa", "8")}},
        {"another root element", "<magcard><type>FeliCa</type><len>8</len><id>01</id></magcard>",
            {CardEvents::raw("01", "FeliCa", "8"), touchOf(false, "01", 0, 0, "")}},
        {"two messages in one connection: the first", felica + ic("TypeA", 4, "04a1b2c3d4000000"),
            {felicaRaw, felicaTouch}},
        {"an element inside the id: the text before it",
            "<iccard><type>FeliCa</type><len>8</len><id>01<b/>23</id></iccard>",
            {CardEvents::raw("01", "FeliCa", "8"), touchOf(false, "01", 0, 0, "")}},
        // Refused, with no event at all.
        {"id that is not hexadecimal", ic("FeliCa", 8, "0123456789abcdeg"), {}},
        {"id of 34 hex digits", ic("FeliCa", 17, std::string(34, 'a')), {}},
        {"document type declaration",
            "<!DOCTYPE iccard [<!ENTITY x \"0123456789abcdef\">]>"
            "<iccard><type>FeliCa</type><len>8</len><id>&x;</id></iccard>",
            {}},
        {"4 KB: read", padded(felica, CardMessage::MaxMessageBytes), {felicaRaw, felicaTouch}},
        {"4 KB and one byte: refused", padded(felica, CardMessage::MaxMessageBytes + 1), {}},
        {"a peer that sends nothing", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        addEmployee(1001, taro, kFeliCaCard);
        addEmployee(1002, hanako, kTypeACard);
        // Made anew for each row and destroyed at the end of it. A module opens no server while
        // another one holds it, so one that outlived its row would leave the next row's module
        // without messages.
        ICCardModule module;
        CardEvents events;
        // Connected before the peer sends, since a signal emitted earlier would be missed.
        events.listen(&module);
        CardPeer peer(CardMessage::IcSocketPath);
        // The marker is a message of its own, sent besides the case's message. Its events are not
        // in the returned list, so a refused message compares equal to an empty list.
        EXPECT_EQ(exchange(peer, events, icMarker(), c.message, c.silent), c.events);
    }
}

TEST_F(ICCardModuleTest, CardIsLookedUpByItsWholeNumberWithLetterCaseIgnored)
{
    // Two lookups are set up separately. The card row and the employee row decide ret, user and
    // name; the authority row decides auth. A card may be found by both, by one or by neither.
    struct Case {
        const char* name;
        QString cardRow; // card table row of employee 7, none when empty
        bool employeeExists; // master row of employee 7
        QString authRow; // card_auth row, none when empty
        int storedAuth;
        QString touch; // for the card 00112233AABBCCDD
    };
    // Contains letters as well as digits, so the rows stored in lower case really differ from the
    // upper-case number.
    const QString card = QStringLiteral("00112233AABBCCDD");
    const QString ken = QStringLiteral("鈴木健");
    // The rows with longer or shorter numbers guard against matching by prefix. With
    // 00112233AABBCCDD presented, a stored 00112233AABBCCDDEE or 00112233 must count as another
    // card.
    const Case cases[] = {
        {"registered card", card, true, "", 0, touchOf(true, card, 0, 7, ken)},
        {"card stored in lower case", card.toLower(), true, "", 0, touchOf(true, card, 0, 7, ken)},
        {"card not registered", "", true, "", 0, touchOf(false, card, 0, 0, "")},
        {"card of a deleted employee", card, false, "", 0, touchOf(false, card, 0, 0, "")},
        {"stored card longer than the one presented", card + "EE", true, "", 0,
            touchOf(false, card, 0, 0, "")},
        {"unassigned master card", "", true, card, 2, touchOf(false, card, 2, 0, "")},
        {"data-entry card stored in lower case", "", true, card.toLower(), 1,
            touchOf(false, card, 1, 0, "")},
        {"employee's card that is also a master card", card, true, card, 2,
            touchOf(true, card, 2, 7, ken)},
        {"authority stored as 0", "", true, card, 0, touchOf(false, card, 0, 0, "")},
        {"other stored authority passes unchanged", "", true, card, 5,
            touchOf(false, card, 5, 0, "")},
        {"authority row of a longer number that begins with the card", "", true, card + "99", 2,
            touchOf(false, card, 0, 0, "")},
        {"authority row of the card's beginning only", "", true, card.left(8), 2,
            touchOf(false, card, 0, 0, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        // When this is false the card row is still written for employee 7, which leaves a card
        // pointing at nobody. The lookup must then report the card as not registered.
        if (c.employeeExists) {
            ASSERT_TRUE(DBMaster::setUser(7, ken, 0));
        }
        if (!c.cardRow.isEmpty()) {
            // The setup is asserted because some rows expect the same event as with no card row.
            // If storing the longer number failed, for example, its row would pass without testing
            // anything.
            ASSERT_TRUE(DBMaster::setCard(c.cardRow, QStringLiteral("FeliCa"), 8, 7));
        }
        if (!c.authRow.isEmpty()) {
            ASSERT_TRUE(
                DBMaster::setCardAuth(c.authRow, QStringLiteral("FeliCa"), 8, c.storedAuth));
        }
        ICCardModule module;
        CardEvents events;
        events.listen(&module);
        CardPeer peer(CardMessage::IcSocketPath);
        // The card is sent in lower case while the expected event has it in upper case, so each
        // row also checks the conversion.
        const QStringList got
            = exchange(peer, events, icMarker(), ic("FeliCa", 8, card.toLower().toStdString()));
        // Position 0 is the raw event and position 1 the touch event. The size is asserted first
        // because reading got[1] from a shorter list is out of range.
        ASSERT_EQ(got.size(), 2) << got.join('\n').toStdString();
        EXPECT_EQ(got[1], c.touch);
    }
}

TEST_F(ICCardModuleTest, EveryMessageWakesTheBacklightAlsoARefusedOne)
{
    // An empty id and garbage give no touch event, so these rows show that the wake does not
    // depend on a completed card lookup.
    const struct Case {
        const char* name;
        QByteArray message;
    } cases[] = {
        {"card", ic("FeliCa", 8, "0123456789abcdef")},
        {"empty id", ic("FeliCa", 8, "")},
        {"garbage", "garbage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        ICCardModule module;
        CardEvents events;
        events.listen(&module);
        CardPeer peer(CardMessage::IcSocketPath);
        // The returned events are ignored here; the call is needed to deliver the message and the
        // marker before the wakes are counted.
        exchange(peer, events, icMarker(), c.message);
        EXPECT_EQ(wakes, 2); // the case's message and the marker
    }
}

TEST_F(ICCardModuleTest, LogLinesShowOnlyTheLastFourCharactersOfACardNumber)
{
    // In the masked form twelve stars replace the first twelve of sixteen characters and CDEF
    // remains. Rows with an empty `logged` are checked only for the absence of full numbers.
    const struct Case {
        const char* name;
        QByteArray message;
        QString logged; // in some information or error line
    } cases[] = {
        {"registered card", ic("FeliCa", 8, "0123456789abcdef"), {}},
        {"unregistered card", ic("FeliCa", 8, "99999999aaaa1234"), {}},
        {"empty type", ic("", 8, "0123456789abcdef"), "************CDEF"},
        {"empty len", "<iccard><type>FeliCa</type><len></len><id>0123456789abcdef</id></iccard>",
            "************CDEF"},
        {"message cut short", "<iccard><type>FeliCa</type><len>8</len><id>0123456789abcdef</id>",
            {}},
        {"refused message", "<!DOCTYPE iccard><iccard><id>0123456789abcdef</id></iccard>",
            "ICCared Message Error:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        // Registers one of the two numbers, so the row with 99999999aaaa1234 goes through the path
        // of an unknown card.
        addEmployee(1001, QStringLiteral("山田太郎"), kFeliCaCard);
        ICCardModule module;
        CardEvents events;
        events.listen(&module);
        CardPeer peer(CardMessage::IcSocketPath);
        LogCapture log;
        exchange(peer, events, icMarker(), c.message);
        // Every line, of the system log and of standard error.
        QStringList lines = log.stderrLines();
        for (const QByteArray& line : log.syslogLines())
            lines << QString::fromUtf8(line);
        // With no lines at all the loop below would check nothing and still pass, so even the rows
        // without an expected text must have logged something.
        ASSERT_FALSE(lines.isEmpty());
        for (const QString& line : lines) {
            // The message carries the number in lower case and the event in upper case. Raising
            // the line to upper case catches a leaked number in either form.
            const QString text = line.toUpper();
            EXPECT_FALSE(text.contains(kFeliCaCard)) << line.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String("99999999AAAA1234"))) << line.toStdString();
        }
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log.syslogContains(c.logged));
        }
    }
}

TEST_F(ICCardModuleTest, ASecondModuleOpensNoSecondServer)
{
    ICCardModule first;
    // Constructed while the first module is alive, which is the condition under test: the socket
    // already has its server.
    ICCardModule second;
    CardEvents firstEvents;
    firstEvents.listen(&first);
    // Both signals of the second module are watched, since a raw event alone would already mean
    // that it received the message.
    QSignalSpy secondRaw(&second, &ICCardModule::cardTouchRaw);
    QSignalSpy secondTouch(&second, &ICCardModule::cardTouch);
    CardPeer peer(CardMessage::IcSocketPath);
    const QStringList got
        = exchange(peer, firstEvents, icMarker(), ic("FeliCa", 8, "0123456789abcdef"));
    // One raw and one touch event, which shows that the first module still serves the socket after
    // the second was made.
    EXPECT_EQ(got.size(), 2);
    EXPECT_EQ(secondRaw.count(), 0);
    EXPECT_EQ(secondTouch.count(), 0);
}

TEST_F(ICCardModuleTest, TheProcessWideInstanceListensFromItsFirstUse)
{
    // Whatever happens here, later modules must be able to open their own server.
    struct DropServers {
        // The instance outlives this test, and a module made while another holds the server opens
        // none. As a destructor this also runs when an assertion leaves the test early, and being
        // declared first it runs after the peer and the event recorder are gone.
        ~DropServers() { CardModuleTestAccess::dropSingletonServers(); }
    } drop;
    ICCardModule* instance = ICCardModule::getInstance();
    // A second call must give the same object and not a new module, which would stay without a
    // server.
    EXPECT_EQ(ICCardModule::getInstance(), instance);
    CardEvents events;
    events.listen(instance);
    CardPeer peer(CardMessage::IcSocketPath);
    // No employee is registered in this test, so a correct answer is a touch event with ret false
    // and user 0.
    const QStringList got = exchange(peer, events, icMarker(), ic("TypeA", 4, "04a1b2c3d4000000"));
    EXPECT_EQ(got,
        QStringList(
            {CardEvents::raw(kTypeACard, "TypeA", "4"), touchOf(false, kTypeACard, 0, 0, "")}));
}

TEST_F(ICCardModuleTest, VersionIsTheReaderStatusLineOrNotConnected)
{
    const struct Case {
        const char* name;
        // An absent value and an empty one are different cases: without the file the version reads
        // 未接続, while an existing empty file gives an empty version.
        std::optional<QByteArray> statusFile;
        QString version;
    } cases[] = {
        {"written by the reader service", QByteArray("33-0113\n"), "33-0113"},
        {"line ends removed wherever they are", QByteArray("33-\n0113\n\n"), "33-0113"},
        {"empty file", QByteArray(), ""},
        {"no status file yet", std::nullopt, "未接続"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        if (c.statusFile)
            root->writeFile(QStringLiteral("/tmp/iccard.status"), *c.statusFile);
        LogCapture log;
        // Called without a module object: the version comes from the status file alone and needs
        // no open socket.
        EXPECT_EQ(ICCardModule::getVersion(), c.version);
        // The log line is tied to the missing file. An empty file must not produce it, although
        // its version is empty too.
        EXPECT_EQ(log.syslogContains(QStringLiteral("非接触カードリーダが未接続")), !c.statusFile);
    }
}

TEST_F(ICCardModuleTest, TouchSoundFollowsItsSettingWithTheBuzzerAsFallback)
{
    // The two settings differ in their buzzer: the OK sound falls back to "Chirpd 1 128" and the
    // NG sound to "Chirpd 4 128". Clock-out uses the OK form.
    const QString ok = QStringLiteral("カード読取OK音");
    const QString ng = QStringLiteral("カード読取NG音");
    const QString sound3 = kSound3;
    // The full order of commands for a sound file: ps looks for a running player, the current
    // sound is stopped, two output lines are set and then the player starts. The comparison below
    // is by order, so moving a step fails the test.
    const QStringList playsSound3 = {"ps", "hvx_stop_sound", "hvx_gpio_value 3 1",
        "hvx_gpio_value 192 0", "hvx_play_sound " + sound3};
    struct Case {
        const char* name;
        QString setting;
        // The number chooses the way to sound: -1 is the buzzer, 20 or more is silence, and 3
        // plays the file stored as sound 03.
        std::optional<int> value; // none: the row is missing
        // QString() keeps the row but empties its path, while no value deletes the row. Both must
        // end in the buzzer.
        std::optional<QString> soundPath; // sound 03's path; none: the row is missing
        bool chimePlaying;
        // False means that the configured sound could not be played, even though a beep was given
        // instead. A buzzer chosen by the setting itself is a success: -1 gives true, a missing
        // row gives false with the same beep.
        bool result;
        QStringList calls;
    };
    const Case cases[] = {
        {"OK sound number 3", ok, 3, sound3, false, true, playsSound3},
        {"clock-in sound number 3", QStringLiteral("出勤音"), 3, sound3, false, true, playsSound3},
        {"OK buzzer", ok, -1, sound3, false, true, {"Chirpd 1 128"}},
        {"NG buzzer", ng, -1, sound3, false, true, {"Chirpd 4 128"}},
        {"clock-out buzzer is the OK one", QStringLiteral("退勤音"), -1, sound3, false, true,
            {"Chirpd 1 128"}},
        {"20 or more is silence", ng, 20, sound3, false, true, {}},
        {"setting row missing", ng, std::nullopt, sound3, false, false, {"Chirpd 4 128"}},
        {"sound row missing", ng, 3, std::nullopt, false, false, {"Chirpd 4 128"}},
        {"sound path empty", ok, 3, QString(), false, false, {"Chirpd 1 128"}},
        {"NG sound while a chime plays: one OK beep", ng, 3, sound3, true, false,
            {"ps", "Chirpd 1 128"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        if (c.value)
            setSettingRow(c.setting, *c.value);
        else
            dropSettingRow(c.setting);
        // Sound number 3 is looked up under the name 音源パス03, so changing this one row is enough to
        // control the path.
        if (c.soundPath) {
            sql(QStringLiteral("../DB/setting.db"),
                QStringLiteral("UPDATE sound SET value = ? WHERE jname = '音源パス03'"),
                {*c.soundPath});
        } else {
            sql(QStringLiteral("../DB/setting.db"),
                QStringLiteral("DELETE FROM sound WHERE jname = '音源パス03'"));
        }
        if (c.chimePlaying) {
            // Written before the player starts, so that the simulated chime is still running when
            // playTouchSound() checks for it.
            root->writeFile(QStringLiteral("/sim/player-seconds"), "30\n");
            CommandRunner::startDetached(QStringLiteral("/HVX/bin/hvx_play_chime"), {sound3});
            // startDetached() does not wait for the program, so the chime may not be in the
            // process list yet. Without this wait the sound could be played as if no chime were
            // running.
            ASSERT_TRUE(QTest::qWaitFor(
                [] {
                    return CommandRunner::run(QStringLiteral("ps"), {})
                        .out.contains("hvx_play_chime");
                },
                kPatienceMs));
        }
        // The setup above may itself have run the chime player and ps. Clearing the record here
        // leaves just the commands of the call under test.
        root->clearCalls();
        EXPECT_EQ(ICCardModule::playTouchSound(c.setting), c.result);
        // The player records itself once started, a moment after the call.
        (void)QTest::qWaitFor([&] { return root->calls().size() >= c.calls.size(); }, kPatienceMs);
        // The wait above ends once enough calls are recorded, and its own result is dropped
        // because a missing call shows up here with both lists printed. For a silent row it ends
        // at once, as zero calls are expected.
        EXPECT_EQ(root->calls(), c.calls);
    }
}

TEST_F(ICCardModuleTest, NamedSoundsReadTheirOwnSettings)
{
    const struct Case {
        const char* name;
        // A plain function pointer suffices because the four functions are static, so no module
        // and no socket are needed.
        bool (*play)();
        QString setting;
    } cases[] = {
        {"OK", &ICCardModule::playOKSound, QStringLiteral("カード読取OK音")},
        {"NG", &ICCardModule::playNGSound, QStringLiteral("カード読取NG音")},
        {"clock-in", &ICCardModule::playShukkinSound, QStringLiteral("出勤音")},
        {"clock-out", &ICCardModule::playTaikinSound, QStringLiteral("退勤音")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        // Only this sound's setting is silent; any other would beep.
        for (const Case& other : cases)
            setSettingRow(other.setting, other.setting == c.setting ? 25 : -1);
        // 25 lies in the silent range and -1 means the buzzer. If the clock-in function read the
        // clock-out setting, for example, it would find -1 and a Chirpd call would be recorded.
        root->clearCalls();
        // Silence by setting counts as success, so a true result together with an empty call list
        // shows that the function read its own row.
        EXPECT_TRUE(c.play());
        EXPECT_EQ(root->calls(), QStringList());
    }
}
