// The USB exchange screen (page 13): the code each title asks, the cards that
// stand for it, and how each program's end is shown and recorded.
#include "DBSetting.h"
#include "Form6Mainte3Initialize.h"
#include "LogCapture.h"
#include "TsushinShosaiSupport.h"

#include <QProcess>

// Checks the request openKey() returns for each title: it starts with New and Clear, and its first
// item is the title's own picture. The same key has different pictures in different modes, as "00"
// does in Basic and Cloud, so a row needs both.
TEST_F(TsushinShosaiTest, DrawsItsTitlesPictureBackAndRun)
{
    struct Case {
        XSystem::_xmode mode;
        const char* key;
        const char* picture;
    };
    const Case cases[] = {
        {XSystem::Basic, "00", "../Parts/通信Basic/背景_USBメモリへ書込み.png"},
        {XSystem::Basic, "05", "../Parts/通信Basic/背景_リストア.png"},
        {XSystem::Basic, "07", "../Parts/通信Basic/背景_モデム着信.png"},
        {XSystem::Cloud, "00", "../Parts/メンテナンス/背景_USBへ打刻の書込み.png"},
        {XSystem::Velto, "03", "../Parts/メンテナンス/背景_USBからリストア.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " mode " + std::to_string(c.mode));
        const SentRequest r = openKey(c.mode, c.key);
        EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"New", "Clear"}));
        EXPECT_TRUE(r.steps.contains(QStringLiteral("Copy")));
        EXPECT_EQ(r.items.first().filename, QString::fromUtf8(c.picture));
        const SentItem* run = r.withId(QStringLiteral("Run"));
        // withId() gives a pointer, so both buttons are asserted before run is dereferenced; an
        // EXPECT would go on and read through null.
        ASSERT_TRUE(run && r.withId(QStringLiteral("Back")));
        EXPECT_EQ(QList<int>({run->x, run->y, run->w, run->h}), QList<int>({505, 168, 235, 115}));
        // The next row opens under a mode of its own, so the screen and the mode of this one go
        // first.
        delete board.screen;
        board.screen = nullptr;
        mode.reset();
    }
}

// Each row types a wrong code, then the right one, into the same keypad. Basic "00" and "03" swap
// the two fixed codes, so a title that took either would fail; in row "02" the wrong code differs
// in its last digit alone.
TEST_F(TsushinShosaiTest, EachTitleOpensOnlyWithItsCode)
{
    struct Case {
        XSystem::_xmode mode;
        const char* key;
        const char* right;
        const char* wrong;
    };
    // The USB transfer code, the master mode code, the day code.
    const Case cases[] = {
        {XSystem::Basic, "00", "604917", "731468"},
        {XSystem::Basic, "02", "604917", "604918"},
        {XSystem::Basic, "03", "731468", "604917"},
        {XSystem::Cloud, "00", "604917", "731468"},
        {XSystem::Basic, "04", "", "05555516"},
        {XSystem::Velto, "03", "", "99999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " mode " + std::to_string(c.mode));
        openKey(c.mode, c.key);
        openKeypad();
        // An empty right stands for the day code, which is worked out at run time.
        const QString right = *c.right ? QString::fromLatin1(c.right) : dayCodeText();
        EXPECT_FALSE(enterCode(QString::fromLatin1(c.wrong)));
        // The keypad stays open and starts empty: the right code typed at
        // once opens, not joined to the refused digits behind the mask.
        EXPECT_TRUE(screen()->isKeypadOpen());
        EXPECT_TRUE(enterCode(right));
        EXPECT_FALSE(screen()->isKeypadOpen());
        // "いいえ": the screen again.
        vellum.touch(QStringLiteral("Pop_No"));
        ASSERT_TRUE(waitFor([&] { return screen()->isActive(); }));
        EXPECT_TRUE(board.moves.isEmpty());
        delete board.screen;
        board.screen = nullptr;
        mode.reset();
    }
}

// The README's tool gives the code the backup takes: of the date asked, or of
// the terminal's frozen clock; without a key it gives none.
TEST_F(TsushinShosaiTest, TheDayCodeToolGivesTheCodeTheBackupTakes)
{
    // Runs the tool against the fixture's root and returns its exit code. A crash comes back as
    // -1, so it can't be taken for the 0 or the 1 expected below.
    auto daycode = [&](const QStringList& args, bool frozenClock, QByteArray* out) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables are removed from the inherited environment, so a value set in the shell
        // that runs the tests can't change the result.
        env.remove(QStringLiteral("HX_ROOT"));
        env.remove(QStringLiteral("HX_TEST_CLOCK"));
        if (frozenClock)
            env.insert(QStringLiteral("HX_TEST_CLOCK"), QStringLiteral("/sim/clock"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(HX_DAYCODE), QStringList{QStringLiteral("--root"), root.root()} + args);
        EXPECT_TRUE(tool.waitForFinished(30000));
        *out = tool.readAllStandardOutput().trimmed();
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    };
    QByteArray code;
    ASSERT_EQ(daycode({QStringLiteral("2026-12-14")}, false, &code), 0);
    EXPECT_EQ(code, dayCodeText().toLatin1());
    // The date is left out of this call, so the tool must take the day from the clock file, now 1
    // January 2027. The expected code is padded to eight digits: 1234 would become 00001234.
    root.writeFile(QStringLiteral("/sim/clock"), "2027-01-01T00:00:05\n");
    QByteArray frozen;
    ASSERT_EQ(daycode({}, true, &frozen), 0);
    EXPECT_EQ(frozen,
        QStringLiteral("%1")
            .arg(TsushinShosaiRules::dayCode(QDate(2027, 1, 1), QByteArray(DayKey)), 8, 10,
                QLatin1Char('0'))
            .toLatin1());
    // Equal codes for the two days would leave open which day the tool had used.
    EXPECT_NE(frozen, code);

    // What is typed here is the code printed for 2026-12-14, not the one for 2027.
    openKey(XSystem::Basic, "04");
    openKeypad();
    EXPECT_TRUE(enterCode(QString::fromLatin1(code)));

    // An empty key must end the tool with 1 and no output. The lambda overwrites code on each
    // call, so isEmpty() speaks of this run.
    setDayKey(QString());
    EXPECT_EQ(daycode({QStringLiteral("2026-12-14")}, false, &code), 1);
    EXPECT_TRUE(code.isEmpty());
}

// The stored code is taken away in two ways. With the row dropped the usual code is typed, so no
// default may replace it; with -1 a run of zeros or nines is typed, so the unset value may not
// become a code that can be entered.
TEST_F(TsushinShosaiTest, AMissingOrUnsetCodeLetsNoEntryIn)
{
    struct Case {
        const char* key;
        const char* setting;
        bool drop; // else -1
        const char* typed;
    };
    const Case cases[] = {
        {"00", "USB転送暗証番号", true, "604917"},
        {"00", "USB転送暗証番号", false, "000000"},
        {"03", "マスターモード暗証番号", true, "731468"},
        {"03", "マスターモード暗証番号", false, "999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.drop ? " dropped" : " -1"));
        const QString setting = QString::fromUtf8(c.setting);
        if (c.drop)
            dropSettingRow(setting);
        else
            setSettingRow(setting, -1);
        // The setting is changed before the screen opens, so the result doesn't depend on when the
        // screen reads it.
        openKey(XSystem::Basic, c.key);
        openKeypad();
        EXPECT_FALSE(enterCode(QString::fromLatin1(c.typed)));
        EXPECT_TRUE(screen()->isKeypadOpen());
        // The master card still opens.
        ASSERT_TRUE(presentIcCard(QStringLiteral("FeliCa"), 8, QString::fromLatin1(MasterCard)));
        ASSERT_TRUE(waitFor([&] { return !screen()->isKeypadOpen(); }));
        delete board.screen;
        board.screen = nullptr;
        mode.reset();
    }
    // No key, no day code: nothing typed opens a backup.
    setDayKey(QString());
    openKey(XSystem::Basic, "04");
    openKeypad();
    // Eight zeros are the padded form of 0, the value a calculation without a key might give.
    EXPECT_FALSE(enterCode(QStringLiteral("00000000")));
    EXPECT_FALSE(enterCode(QStringLiteral("05555515")));
}

// The outcome of a card is told by the Chirpd call, the keypad and the text. The master card is
// tried on titles with different codes, the fixed one of "00" and the day code of "04"; the last
// two rows present a card with no keypad up.
TEST_F(TsushinShosaiTest, AMasterCardStandsForTheCodeOtherCardsSoundNG)
{
    struct Case {
        const char* key;
        bool keypadOpen;
        const char* card; // "master", "data" (magnetic data-entry card), "user"
        const char* expect; // "confirm", "ng", "nothing"
    };
    const Case cases[] = {
        {"00", true, "master", "confirm"},
        {"04", true, "master", "confirm"},
        {"05", true, "master", "confirm"},
        {"00", true, "data", "ng"},
        {"04", true, "user", "ng"},
        {"00", false, "master", "nothing"},
        {"00", false, "data", "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.card + (c.keypadOpen ? " keypad" : ""));
        openKey(XSystem::Basic, c.key);
        if (c.keypadOpen)
            openKeypad();
        // Opening the screen has already drawn, so both records are emptied; what is counted below
        // then comes from the card.
        vellum.drain();
        root.clearCalls();
        const bool magnetic = QLatin1String(c.card) == QLatin1String("data");
        // The module's event is the card's arrival; the screen answers within it.
        QSignalSpy ic(ICCardModule::getInstance(), &ICCardModule::cardTouch);
        // Both spies exist before a card is presented, since a spy records nothing emitted
        // earlier.
        QSignalSpy mag(MagCardModule::getInstance(), &MagCardModule::cardTouch);
        if (magnetic)
            ASSERT_TRUE(presentMagCard(QStringLiteral("537261548")));
        else
            ASSERT_TRUE(presentIcCard(QStringLiteral("FeliCa"), 8,
                QLatin1String(c.card) == QLatin1String("master")
                    ? QString::fromLatin1(MasterCard)
                    : QStringLiteral("0123456789ABC001")));
        ASSERT_TRUE(waitFor([&] { return (magnetic ? mag.count() : ic.count()) == 1; }));
        const QString expect = QString::fromLatin1(c.expect);
        if (expect == QLatin1String("confirm")) {
            waitForText(QStringLiteral("よろしければ「はい」をタッチしてください。"));
            EXPECT_EQ(callsStartingWith(QStringLiteral("Chirpd 1 ")), 1);
            EXPECT_FALSE(screen()->isKeypadOpen());
        } else if (expect == QLatin1String("ng")) {
            EXPECT_EQ(callsStartingWith(QStringLiteral("Chirpd 4 ")), 1);
            EXPECT_TRUE(screen()->isKeypadOpen());
        } else {
            // Silence can't be waited for, so this check leans on the card's event having been
            // seen first.
            EXPECT_EQ(callsStartingWith(QStringLiteral("Chirpd ")), 0)
                << root.calls().join('\n').toStdString();
            EXPECT_TRUE(vellum.drain().isEmpty());
            EXPECT_TRUE(screen()->isActive());
        }
        delete board.screen;
        board.screen = nullptr;
        mode.reset();
    }
}

// The memory is looked for before a code is asked: one mount is tried, the error appears and the
// keypad stays shut.
TEST_F(TsushinShosaiTest, WithoutUsbMemoryRunShowsTheErrorAndItsButtonTheMenu)
{
    setUsbMemory(false);
    openKey(XSystem::Cloud, "01");
    vellum.touch(QStringLiteral("Run"));
    waitForText(QStringLiteral("USBメモリが見つかりません"));
    EXPECT_FALSE(screen()->isKeypadOpen());
    EXPECT_EQ(callsStartingWith(QStringLiteral("mount")), 1);
    EXPECT_EQ(callsStartingWith(QStringLiteral("Chirpd 4 ")), 1);
    touchAndWaitForMove(QStringLiteral("Pop_Err"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("movePage 15")});
}

// A row tells how the program ends and what must follow: the box's lines, whether the title's time
// is recorded and whether changeSettings is sent. Reads and restores expect changeSettings even
// when they fail; writes and backups don't.
TEST_F(TsushinShosaiTest, EveryProgramEndIsShownAndOnlySuccessesRecorded)
{
    // These counts make the totals in the box: hvx_usb_writeUsb reports the 2,
    // hvx_usb_writeUsbDakokuAll reports 2 + 1 = 3.
    insertStamps(2, 1, QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    for (const char* f : {"user.xml", "group.xml", "panel.xml", "shoukai.xml", "shift.xml",
             "alert.xml", "bulletin.xml", "chime_setting.xml", "fv_send.xml", "setting.xml",
             "kinku.xml", "sound_info.xml"})
        root.writeFile(QStringLiteral("/mnt/usbmemA/") + QLatin1String(f), "<xml/>");
    struct Case {
        XSystem::_xmode mode;
        const char* key;
        const char* program;
        const char* status; // exit status, "crash", "hold" (past the bound) or "missing"
        // A read succeeds when it exits with 0 and prints a number: "many" or no output fails at
        // exit 0, and a good "0" fails at exit 2.
        const char* out; // the read program's output
        QStringList box; // the box's first and third line; empty: no box
        // False also for a backup or restore that exits with 0: the success text is shown and
        // still no time is recorded.
        bool recorded;
        bool dataChanged;
    };
    const QString written = QStringLiteral("USBメモリへの書き込みが完了しました。");
    const QString writeFailed = QStringLiteral("USBメモリへの書き込みに失敗しました。");
    const QString read = QStringLiteral("USBメモリの読み込みが完了しました。");
    const QString readFailed = QStringLiteral("USBメモリの読み込みに失敗しました。");
    const Case cases[] = {
        {XSystem::Basic, "00", "hvx_usb_writeUsb", "0", "", {written, "打刻：2件"}, true, false},
        {XSystem::Basic, "03", "hvx_usb_writeUsbDakokuAll", "0", "", {written, "打刻：3件"}, true,
            false},
        {XSystem::Cloud, "00", "hvx_usb_writeUsbDakokuAll", "0", "", {written, "打刻：3件"}, true,
            false},
        {XSystem::Basic, "00", "hvx_usb_writeUsb", "1", "", {writeFailed, ""}, false, false},
        {XSystem::Basic, "00", "hvx_usb_writeUsb", "crash", "", {writeFailed, ""}, false, false},
        {XSystem::Basic, "00", "hvx_usb_writeUsb", "missing", "", {writeFailed, ""}, false, false},
        {XSystem::Basic, "00", "hvx_usb_writeUsb", "hold", "", {writeFailed, ""}, false, false},
        {XSystem::Basic, "02", "hvx_usb_writeUsbLog", "1", "", {writeFailed, ""}, false, false},
        {XSystem::Basic, "01", "hvx_usb_readUsb", "0", "0\n", {read, ""}, true, true},
        {XSystem::Basic, "01", "hvx_usb_readUsb", "0", "many\n", {readFailed, ""}, false, true},
        {XSystem::Basic, "01", "hvx_usb_readUsb", "0", "", {readFailed, ""}, false, true},
        {XSystem::Basic, "01", "hvx_usb_readUsb", "2", "0\n", {readFailed, ""}, false, true},
        {XSystem::Basic, "04", "hvx_usb_backup", "0", "", {written, ""}, false, false},
        {XSystem::Cloud, "02", "hvx_usb_backup", "hold", "", {writeFailed, ""}, false, false},
        {XSystem::Basic, "05", "hvx_usb_restore", "0", "", {read, ""}, false, true},
        {XSystem::Velto, "03", "hvx_usb_restore", "crash", "", {readFailed, ""}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.program + " " + c.status + " mode "
            + std::to_string(c.mode));
        const QString program = QString::fromLatin1(c.program);
        const QString status = QString::fromLatin1(c.status);
        const QString bin = root.path(QStringLiteral("/HVX/bin/") + program);
        const QString kept = bin + QStringLiteral(".kept");
        // The program is moved aside so that it can't be started, and moved back at the end of the
        // row because a later row runs it again.
        if (status == QLatin1String("missing"))
            ASSERT_TRUE(QFile::rename(bin, kept));
        else
            setProgramEnd(program, c.status);
        root.writeFile(QStringLiteral("/sim/%1.out").arg(program), c.out);
        const bool held = status == QLatin1String("hold");
        // The bound is set on the class, not on the screen, so each row sets it anew. Half a
        // second lets the held program overrun it well within the 20 seconds allowed for the box.
        Form2TsushinShosai::setProgramBoundMs(held ? 500 : 0);
        openKey(c.mode, c.key);
        const QString title = screen()->title();
        // Several rows share a title, so its time is zeroed; a time found later was written by
        // this run.
        DBSetting::setTsushin(title, 0);
        board.moves.clear();
        board.timers.clear();
        startOperation();
        const SentRequest box = waitForText(c.box.first(), 20000);
        if (!c.box.value(1).isEmpty())
            EXPECT_TRUE(textsOf(box).contains(c.box.value(1)))
                << textsOf(box).join('|').toStdString();
        else
            EXPECT_FALSE(textsOf(box).join('|').contains(QStringLiteral("打刻：")))
                << textsOf(box).join('|').toStdString();
        EXPECT_EQ(tsushinOf(title) > 0, c.recorded);
        if (c.recorded)
            EXPECT_EQ(tsushinOf(title), HxClock::currentSecs());
        EXPECT_EQ(board.moves.contains(QStringLiteral("changeSettings")), c.dataChanged);
        // One stop and one set, in that order, however the program ended; without the set the
        // timer would stay stopped.
        EXPECT_EQ(board.timers, (QStringList{"stop", "set"}));
        if (status != QLatin1String("missing"))
            EXPECT_EQ(callsStartingWith(program), 1);
        // Past its bound the program is left to finish.
        if (held)
            EXPECT_TRUE(release(program));
        // Success or not, the box's button returns to the menu.
        touchAndWaitForMove(c.box.first() == written || c.box.first() == read
                ? QStringLiteral("Pop_Info")
                : QStringLiteral("Pop_Err"));
        // The last move is checked and not the whole list, as changeSettings may stand before it.
        EXPECT_EQ(board.moves.last(),
            c.mode == XSystem::Basic ? QStringLiteral("movePage 12")
                                     : QStringLiteral("movePage 15"));
        if (status == QLatin1String("missing"))
            ASSERT_TRUE(QFile::rename(kept, bin));
        // Rows repeat a program, so a call left in the record would make the next count 2.
        root.clearCalls();
        mode.reset();
    }
}

// A log write that succeeds brings no box: 完了 comes in a request that still has Run and Back, and
// no move to the menu follows. A failed one does get a box, as the table above shows.
TEST_F(TsushinShosaiTest, ALogWriteShowsDoneOverRunAndStays)
{
    setProgramEnd(QStringLiteral("hvx_usb_writeUsbLog"), "0");
    openKey(XSystem::Basic, "02");
    startOperation();
    const SentRequest done = waitForText(QStringLiteral("完了"), 20000);
    ASSERT_TRUE(waitFor([&] { return screen()->isActive(); }));
    EXPECT_TRUE(done.withId(QStringLiteral("Run")));
    EXPECT_TRUE(done.withId(QStringLiteral("Back")));
    EXPECT_GT(tsushinOf(QStringLiteral("USBへログの書込み")), 0);
    EXPECT_EQ(board.timers, (QStringList{"stop", "set"}));
    EXPECT_TRUE(board.moves.isEmpty());
}

TEST_F(TsushinShosaiTest, TheReadListNamesEachFile)
{
    // The group line counts these two rows as 2件; no rows are added for the panel and alert lines,
    // which show 0件.
    masterrows::addGroup(1, QStringLiteral("営業部"));
    masterrows::addGroup(2, QStringLiteral("製造部"));
    for (const char* f : {"user.xml", "panel.xml", "setting.xml", "alert.xml"})
        root.writeFile(QStringLiteral("/mnt/usbmemA/") + QLatin1String(f), "<xml/>");
    root.writeFile(QStringLiteral("/mnt/usbmemA/group.xml"), "<xml/>");
    setProgramEnd(QStringLiteral("hvx_usb_readUsb"), "0");
    // user.xml failed, the absent shift.xml's bit set, 0x800 carries nothing.
    root.writeFile(
        QStringLiteral("/sim/hvx_usb_readUsb.out"), QByteArray::number(0x1 | 0x200 | 0x800));
    // The output is 0x1 + 0x200 + 0x800 = 2561, written in decimal. The failure bit of user.xml
    // gives 失敗 because the file is there; that of shift.xml gives なし because the file is absent.
    openKey(XSystem::Basic, "01");
    startOperation();
    const SentRequest box
        = waitForText(QStringLiteral("USBメモリの読み込みが完了しました。"), 20000);
    const QStringList texts = textsOf(box);
    // contains() compares whole list entries, so the full-width spaces that pad a label are
    // checked too.
    for (const char* line : {"　　　氏名マスタ：失敗", "　グループマスタ：2件",
             "　　　　　パネル：0件", "　　　　　シフト：なし", "　　　　アラート：0件",
             "　　　　運用設定：成功", "　　　　サウンド：なし", "　勤務区分マスタ：なし"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(line)))
            << line << " in " << texts.join('|').toStdString();
    // The match is by prefix: the arguments must begin with 80, and what follows is left open.
    EXPECT_EQ(callsStartingWith(QStringLiteral("hvx_usb_readUsb 80")), 1);
}

// Back is touched under the keypad and again during the transfer. If it were taken, it would show
// as a move or break the code entry that follows.
TEST_F(TsushinShosaiTest, BackIsNotTakenWhileTheKeypadOrATransferIsUp)
{
    setProgramEnd(QStringLiteral("hvx_usb_writeUsb"), "hold");
    // Three seconds leave time for the touches to arrive while the program runs, and the failure
    // still comes inside the 20 second wait.
    Form2TsushinShosai::setProgramBoundMs(3000);
    openKey(XSystem::Basic, "00");
    openKeypad();
    vellum.touch(QStringLiteral("Back"));
    ASSERT_TRUE(enterCode(QStringLiteral("604917")));
    vellum.touch(QStringLiteral("Pop_Yes"));
    // The recorded call proves that the transfer has begun; touches sent sooner could meet the
    // confirmation box instead.
    ASSERT_TRUE(
        waitFor([&] { return callsStartingWith(QStringLiteral("hvx_usb_writeUsb")) == 1; }));
    vellum.touch(QStringLiteral("Back"));
    vellum.touch(QStringLiteral("Run"));
    // The program's end at its bound is the next thing that happens.
    waitForText(QStringLiteral("USBメモリへの書き込みに失敗しました。"), 20000);
    EXPECT_TRUE(board.moves.isEmpty());
    EXPECT_EQ(callsStartingWith(QStringLiteral("hvx_usb_writeUsb")), 1);
    EXPECT_TRUE(release(QStringLiteral("hvx_usb_writeUsb")));
}

// The screen gives up on a held program at the bound without ending it. Until release(), Run is
// refused on the same title and on "01", and so is the factory restore; afterwards the title gets
// as far as its keypad again.
TEST_F(TsushinShosaiTest, ATransferPastItsBoundFailsRunsOnAndNoOtherStartsBesideIt)
{
    struct Case {
        XSystem::_xmode mode;
        const char* key;
        const char* program;
        const char* failed;
    };
    const Case cases[] = {
        {XSystem::Basic, "04", "hvx_usb_backup", "USBメモリへの書き込みに失敗しました。"},
        {XSystem::Velto, "03", "hvx_usb_restore", "USBメモリの読み込みに失敗しました。"},
        {XSystem::Cloud, "00", "hvx_usb_writeUsbDakokuAll",
            "USBメモリへの書き込みに失敗しました。"},
    };
    const QString refused = QStringLiteral("前回の処理がまだ終わっていません。");
    Form2TsushinShosai::setProgramBoundMs(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const QString program = QString::fromLatin1(c.program);
        setProgramEnd(program, "hold");
        openKey(c.mode, c.key);
        startOperation();
        waitForText(QString::fromUtf8(c.failed), 20000);
        // The failure is shown and the program left running.
        EXPECT_TRUE(BoundedProgram::stillRunning());
        EXPECT_FALSE(endedByItself(program));
        touchAndWaitForMove(QStringLiteral("Pop_Err"));
        // The page again, and any transfer page: Run is refused before the
        // USB memory is looked for.
        for (const char* key : {c.key, "01"}) {
            openKey(c.mode, key);
            // Emptied between opening and Run, so the sound and mount counts belong to this touch.
            root.clearCalls();
            vellum.touch(QStringLiteral("Run"));
            waitForText(refused);
            EXPECT_EQ(callsStartingWith(QStringLiteral("Chirpd 4 ")), 1);
            EXPECT_EQ(callsStartingWith(QStringLiteral("mount")), 0);
            EXPECT_FALSE(screen()->isKeypadOpen());
            // Old moves are dropped first, so that none of them can pass for the move waited for
            // next.
            board.moves.clear();
            touchAndWaitForMove(QStringLiteral("Pop_Err"));
        }
        // So is the factory restore.
        open([](QObject* p) { return new Form6Mainte3Initialize(p, MenuModes::Maintenance); });
        vellum.touch(QStringLiteral("Start"));
        waitForText(refused);
        delete board.screen;
        board.screen = nullptr;
        // The prefix hvx_restore does not match hvx_usb_restore, so the held restore of the Velto
        // row isn't counted here.
        EXPECT_EQ(callsStartingWith(QStringLiteral("hvx_restore")), 0);
        // It ends by itself, never stopped; then the transfer starts again.
        ASSERT_TRUE(release(program));
        // Reaching the keypad is enough to show that Run is taken again, since a refused Run
        // leaves it shut.
        openKey(c.mode, c.key);
        openKeypad();
        delete board.screen;
        board.screen = nullptr;
        root.clearCalls();
        mode.reset();
    }
}

TEST_F(TsushinShosaiTest, NoTypedCodeDayCodeOrKeyReachesTheLog)
{
    // Capture starts before the first screen opens, so the search also covers what is logged while
    // opening.
    LogCapture log;
    const QStringList typed = {QStringLiteral("604917"), QStringLiteral("731468"), dayCodeText(),
        QStringLiteral("12345678"), QStringLiteral("271828")};
    struct Step {
        const char* key;
        int typedIndex;
    };
    // typedIndex points into typed: "00" gets the wrong six digits at 4, then its code at 0; "04"
    // gets the wrong eight at 3, then the day code at 2.
    const Step steps[] = {{"00", 4}, {"00", 0}, {"03", 1}, {"04", 3}, {"04", 2}};
    for (const Step& s : steps) {
        openKey(XSystem::Basic, s.key);
        openKeypad();
        enterCode(typed.at(s.typedIndex));
        delete board.screen;
        board.screen = nullptr;
        mode.reset();
    }
    QStringList secrets = typed;
    // The day code is also searched for as a plain number: 01234567 logged as an integer would
    // read 1234567, which a search for the padded text misses.
    secrets << QString::fromLatin1(DayKey) << QString::number(dayCodeText().toInt());
    for (const QString& secret : secrets) {
        for (const QByteArray& line : log.syslogLines())
            EXPECT_FALSE(QString::fromUtf8(line).contains(secret)) << line.toStdString();
        for (const QString& line : log.stderrLines())
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}
