// The firmware update (page 16) against the fake attendance services in both
// modes: the version question, the download with its progress, the image put
// in place and handed to the updater, and every end that hands over no image.
#include "BoundedProgram.h"
#include "Form2FirmUpdate.h"
#include "LogCapture.h"
#include "MaintenanceTestSupport.h"
#include "ModeGuard.h"
#include "XSystem.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonObject>

namespace
{

// As Base64 this is 400000 characters.
constexpr int kImageBytes = 300000; // its Base64 text crosses a chunk edge

// The image the fake serves: "HXFW" and bytes i % 251.
QByteArray servedImage(int size)
{
    // `size` counts the four letters too. The bytes must equal the fake's exactly, since their
    // digest is compared with the one the updater is started with.
    QByteArray bytes("HXFW");
    for (int i = 0; i < size - 4; ++i)
        bytes.append(char(i % 251));
    return bytes;
}

QString md5Of(const QByteArray& bytes)
{
    // The hex digits are lower case, the form in which the updater's argument is compared.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

// A test opens the page with openIn, drives it by touches and reads three records: the programs
// called, the board's timers and moves, and the drawings sent to Vellum. Tests that loop over
// cases end the rig and the mode after each one, so the next openIn starts afresh.
class FirmUpdateTest : public MaintenanceScreenTest
{
protected:
    void TearDown() override
    {
        MaintenanceScreenTest::TearDown();
        // An updater held in the foreground ends with its hold.
        QFile::remove(root.path(QStringLiteral("/sim/arun.hold")));
        // The hold has to go first, or this wait would only run out. BoundedProgram keeps its
        // state for the whole process, so an updater still running would show up in the next test.
        EXPECT_TRUE(QTest::qWaitFor([] { return !BoundedProgram::stillRunning(); }, kPatienceMs));
        // Both times are static and outlive the screen, so values set by one test would otherwise
        // apply to the next.
        Form2FirmUpdate::setRedrawMs(0);
        Form2FirmUpdate::setUpdaterStartMs(0);
        // The rig goes before the mode, the reverse of how openIn makes them.
        rig.reset();
        mode.reset();
    }

    // The fake services serving firmware `version` (their suffix added) of
    // kImageBytes, reached over `scheme`, and the screen in the mode.
    void openIn(
        XSystem::_xmode m, const QString& version, const QString& scheme = QStringLiteral("https"))
    {
        // Redrawing every 50 ms lets the dots and the progress appear within a short test.
        Form2FirmUpdate::setRedrawMs(50);
        mode.emplace(m);
        rig.emplace(root);
        ASSERT_TRUE(rig->ready());
        // The scheme becomes part of the service addresses, which are in place before the screen
        // opens. With "http" the same fake is reached without encryption.
        root.writeFile(QStringLiteral("/HVX/var/cloud.param"),
            QStringLiteral("%1\nHXTEST0001\nHxSimTokenParam\n")
                .arg(rig->fake->cloudUrl(scheme))
                .toUtf8());
        root.writeFile(QStringLiteral("/HVX/var/velto.param"),
            QStringLiteral("%1\nHXVLT00042\n").arg(rig->fake->veltoUrl(scheme)).toUtf8());
        // The version is given without its suffix: the fake adds "-C" for Cloud or "-V" for Velto.
        ASSERT_TRUE(rig->fake->setData(
            QJsonObject{{"firmware", QJsonObject{{"version", version}, {"size", kImageBytes}}}}));
        if (m == XSystem::Cloud)
            rig->cloud();
        else
            rig->velto();
        open([](QObject* p) { return new Form2FirmUpdate(p); });
        // Whatever opening the page recorded is dropped, so the exact lists the tests compare
        // begin with their first touch.
        root.clearCalls();
        board.timers.clear();
        board.moves.clear();
    }
    // The cast is unchecked: it holds only after openIn, while the page is the board's screen.
    Form2FirmUpdate* screen() const { return static_cast<Form2FirmUpdate*>(board.screen); }
    // A version newer than the running one, and the running one itself,
    // without the suffix the service adds.
    static QString newerVersion() { return QStringLiteral("X02-9Z31"); }
    // The first eight characters are the version without its suffix, the length of "X02-9Z31".
    static QString runningVersion() { return XSystem::applicationVersion().left(8); }

    // Touches `id` and waits until the page is `page`.
    bool touchUntil(const QString& id, FirmUpdateRules::PageMode page, int waitMs = 30000)
    {
        // The page is polled, so wait only for one that stays for a while: a page passed through
        // between two looks is missed and the wait runs out.
        vellum.touch(id);
        return QTest::qWaitFor([&] { return screen()->pageMode() == page; }, waitMs);
    }
    // The lines of the next drawing whose first line starts with `first`.
    QStringList linesStarting(const QString& first)
    {
        // A request without texts gives an empty first line here instead of an access beyond the
        // list, and is passed over.
        const QString r = vellum.nextRequestWhere(
            [&](const QString& q) { return textsOf(parseRequest(q)).value(0).startsWith(first); });
        EXPECT_FALSE(r.isEmpty()) << "never shown: " << first.toStdString();
        return textsOf(parseRequest(r));
    }
    bool called(const QString& prefix) const
    {
        for (const QString& c : root.calls())
            if (c.startsWith(prefix))
                return true;
        return false;
    }
    bool waitForCall(const QString& prefix)
    {
        // For programs whose call may be recorded only after the page has already changed.
        return QTest::qWaitFor([&] { return called(prefix); }, kPatienceMs);
    }
    QString fwup(const char* name) const
    {
        return root.path(QStringLiteral("/HVX/var/fwup/") + name);
    }
    // How the updater stand-in's next start ends: an exit status, "hold"
    // (running in the foreground until the hold goes) or "missing".
    void setUpdater(const QString& outcome)
    {
        // The updater is renamed, not deleted, so restoreUpdater can put the same one back.
        if (outcome == QLatin1String("missing")) {
            ASSERT_TRUE(QFile::rename(fwup("arun"), fwup("arun.kept")));
            return;
        }
        root.writeFile(QStringLiteral("/sim/arun.status"), outcome.toUtf8());
        if (outcome == QLatin1String("hold"))
            root.writeFile(QStringLiteral("/sim/arun.hold"), "");
    }
    void restoreUpdater()
    {
        // Works after each outcome: the rename is skipped when nothing was put aside, and removing
        // an absent status file does nothing.
        if (QFile::exists(fwup("arun.kept")))
            ASSERT_TRUE(QFile::rename(fwup("arun.kept"), fwup("arun")));
        QFile::remove(root.path(QStringLiteral("/sim/arun.status")));
    }

    // Optional, so a loop can end and renew both within one test, in a chosen order.
    std::optional<ModeGuard> mode;
    std::optional<ServiceRig> rig;
};

// Follows one update through to its end in both modes. The drawings are collected while the
// download runs, and the calls, files and timers are compared once the page reports the hand-over.
TEST_F(FirmUpdateTest, ANewerFirmwareIsDownloadedCheckedAndHandedToTheUpdater)
{
    for (XSystem::_xmode m : {XSystem::Cloud, XSystem::Velto}) {
        SCOPED_TRACE(int(m));
        openIn(m, newerVersion());
        // The download trickles, so the redraws show its progress.
        ASSERT_TRUE(rig->fake->script(
            m == XSystem::Cloud ? QStringLiteral("GetFirmwareFile") : QStringLiteral("file"),
            QJsonObject{{"action", "trickle"}, {"chunk", 40000}, {"interval_ms", 60}}));
        // The version question must be answered before Update is touched, as only this page has
        // that button.
        ASSERT_TRUE(touchUntil(QStringLiteral("Check"), FirmUpdateRules::PageNeedUpdate));
        const QString suffix = m == XSystem::Cloud ? QStringLiteral("-C") : QStringLiteral("-V");
        EXPECT_EQ(linesStarting(QStringLiteral("更新必要")),
            (QStringList{
                "更新必要", "新しいバージョンが", "あります", "Ver." + newerVersion() + suffix}));
        // Touched without waiting for a page, since the drawings of the download have to be taken
        // while it runs.
        vellum.touch(QStringLiteral("Update"));
        // 300000 bytes in pieces of 40000 take at least eight pieces, 60 ms apart. With a redraw
        // every 50 ms, several percentages between 0 and 100 get drawn.
        QStringList shown;
        bool checking = false;
        const auto take = [&](const QString& r) {
            const QStringList texts = textsOf(parseRequest(r));
            if (!texts.isEmpty() && texts.first().startsWith(QStringLiteral("受信中")))
                shown << texts.first();
            // Once seen, the check stays noted, whichever of the two waits below took its drawing.
            checking = checking || texts.value(0) == QStringLiteral("チェック中");
        };
        // The hand-over comes once the updater's start has ended; the page's
        // last drawing, the check, comes after every drawing of the download.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Draining inside the condition collects the drawings at each look while the event
                // loop keeps running.
                for (const QString& r : vellum.drain())
                    take(r);
                return screen()->isHandedOver();
            },
            60000))
            << root.calls().join('\n').toStdString();
        if (!checking)
            ASSERT_FALSE(vellum
                             .nextRequestWhere([&](const QString& r) {
                                 take(r);
                                 return checking;
                             })
                             .isEmpty());
        // Progress from 0 on, something between, the updater with the served image.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), QStringLiteral("受信中(0%)"));
        bool between = false;
        for (const QString& s : shown)
            between = between
                || (s != QStringLiteral("受信中(0%)") && s != QStringLiteral("受信中(100%)"));
        // 0% and 100% alone would also appear if the progress were never updated, so a value
        // between them is required.
        EXPECT_TRUE(between) << shown.join('|').toStdString();
        EXPECT_TRUE(
            root.calls().contains(QStringLiteral("arun ") + md5Of(servedImage(kImageBytes))))
            << root.calls().join('\n').toStdString();
        // The web server is stopped for the download and stays stopped after the hand-over; only
        // an update that fails starts it again.
        EXPECT_TRUE(called(QStringLiteral("S50lighttpd stop")));
        EXPECT_FALSE(called(QStringLiteral("hvx_lighttpd_reboot")));
        // The page has no mode of its own for the hand-over. It stays on the check, and only
        // isHandedOver tells the two apart.
        EXPECT_EQ(screen()->pageMode(), FirmUpdateRules::PageConverting);
        // The temporary name must be gone, as a file left under it stands for a conversion cut
        // short.
        EXPECT_FALSE(QFile::exists(fwup("firm.bin.new")));
        // Check and Update each stop the return timer when touched and set it again when their
        // work ends, which makes two pairs.
        EXPECT_EQ(board.timers, (QStringList{"stop", "set", "stop", "set"}));
        // The updater has the image: Back returns to the clock screen and
        // leaves the return armed.
        touchAndWaitForMove(QStringLiteral("Back"));
        EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
        EXPECT_EQ(board.timers, (QStringList{"stop", "set", "stop", "set"}));
        EXPECT_FALSE(called(QStringLiteral("Chirpd 4 ")));
        // Ended here because the next openIn renews the mode first, which would change it under a
        // rig still alive.
        rig.reset();
        mode.reset();
    }
}

// Both ways a start can fail must end alike: an error page, the web server serving again, the
// return timer set and Back accepted.
TEST_F(FirmUpdateTest, AnUpdaterThatCannotStartOrRefusesTheImageLeavesThePageUsable)
{
    struct Case {
        const char* name;
        XSystem::_xmode mode;
        const char* updater; // its start's exit status, or "missing"
    };
    const Case cases[] = {
        {"cloud, no updater", XSystem::Cloud, "missing"},
        {"velto, no updater", XSystem::Velto, "missing"},
        {"cloud, the image refused", XSystem::Cloud, "3"},
        {"velto, the image refused", XSystem::Velto, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString updater = QString::fromLatin1(c.updater);
        openIn(c.mode, newerVersion());
        // Prepared before Update, since the updater is started without a further touch as soon as
        // the image has passed.
        setUpdater(updater);
        ASSERT_TRUE(touchUntil(QStringLiteral("Check"), FirmUpdateRules::PageNeedUpdate));
        ASSERT_TRUE(touchUntil(QStringLiteral("Update"), FirmUpdateRules::PageUpdaterError));
        // The page rule gives four lines with the last one empty; only the three with words reach
        // the request.
        EXPECT_EQ(linesStarting(QStringLiteral("エラー")),
            (QStringList{"エラー", "ファームウエアの", "更新を開始できません"}));
        // A refusing updater was really started and answered with its exit status; a missing one
        // leaves no call.
        EXPECT_EQ(called(QStringLiteral("arun ")), updater != QLatin1String("missing"));
        EXPECT_FALSE(screen()->isHandedOver());
        // The web server stopped for the download serves again.
        EXPECT_TRUE(waitForCall(QStringLiteral("hvx_lighttpd_reboot 80")));
        EXPECT_EQ(board.timers, (QStringList{"stop", "set", "stop", "set"}));
        // The page is left like any finished one.
        touchAndWaitForMove(QStringLiteral("Back"));
        EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
        EXPECT_FALSE(called(QStringLiteral("Chirpd 4 ")));
        // Puts the updater back for the next row, which may need it to refuse instead of being
        // absent.
        restoreUpdater();
        root.clearCalls();
        rig.reset();
        mode.reset();
    }
}

// An updater still running when its bound is reached counts as started: the image is its own from
// then on, and the page must neither stop it nor start the web server again.
TEST_F(FirmUpdateTest, AnUpdaterStillRunningAtItsBoundKeepsTheImageAndRuns)
{
    openIn(XSystem::Velto, newerVersion());
    Form2FirmUpdate::setUpdaterStartMs(300);
    setUpdater(QStringLiteral("hold"));
    ASSERT_TRUE(touchUntil(QStringLiteral("Check"), FirmUpdateRules::PageNeedUpdate));
    vellum.touch(QStringLiteral("Update"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->isHandedOver(); }, 60000))
        << root.calls().join('\n').toStdString();
    EXPECT_TRUE(root.calls().contains(QStringLiteral("arun ") + md5Of(servedImage(kImageBytes))));
    EXPECT_FALSE(called(QStringLiteral("hvx_lighttpd_reboot")));
    // The hand-over does not wait for the updater's end: it is reported while the program still
    // runs.
    EXPECT_TRUE(BoundedProgram::stillRunning());
    touchAndWaitForMove(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
    // Never stopped: it ends by itself, once its work (the hold) is done.
    EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("/sim/arun.ended"))));
    QFile::remove(root.path(QStringLiteral("/sim/arun.hold")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFile::exists(root.path(QStringLiteral("/sim/arun.ended"))); }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([] { return !BoundedProgram::stillRunning(); }, kPatienceMs));
    restoreUpdater();
}

// The download is refused before anything is sent, so the service's log must hold no request for
// it, not merely a failed one.
TEST_F(FirmUpdateTest, OverPlainHttpNoImageIsDownloadedOrRun)
{
    struct Case {
        XSystem::_xmode mode;
        const char* download; // the download's operation in the service's log
        const char* logged;
    };
    // The modes refuse for different reasons: Cloud because its connection is not encrypted, Velto
    // because of the address it was given for the firmware.
    const Case cases[] = {
        {XSystem::Cloud, "GetFirmwareFile", "ファームウェア 暗号化されない通信のため受信しない"},
        {XSystem::Velto, "file", "ファームウェアURL 不可"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.download);
        // A new capture for each row, so a message logged by an earlier one cannot satisfy this
        // one.
        LogCapture log;
        openIn(c.mode, newerVersion(), QStringLiteral("http"));
        // The older image must be gone afterwards even though nothing new was received.
        root.writeFile(QStringLiteral("/HVX/var/fwup/firm.bin"), "an older image");
        // The version itself may come in clear.
        ASSERT_TRUE(touchUntil(QStringLiteral("Check"), FirmUpdateRules::PageNeedUpdate));
        ASSERT_TRUE(touchUntil(QStringLiteral("Update"), FirmUpdateRules::PageDownloadError));
        const QStringList lines = linesStarting(QStringLiteral("エラー"));
        EXPECT_EQ(lines.value(1), QStringLiteral("ネットワーク異常です"));
        EXPECT_TRUE(rig->fake->requests(QString::fromLatin1(c.download)).isEmpty());
        EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("/tmp/cloudrecv.tmp"))));
        EXPECT_FALSE(QFile::exists(fwup("firm.bin")));
        EXPECT_FALSE(called(QStringLiteral("arun")));
        EXPECT_TRUE(log.syslogContains(QString::fromUtf8(c.logged)));
        EXPECT_TRUE(waitForCall(QStringLiteral("hvx_lighttpd_reboot 80")));
        // This row does not leave by Back, so the screen is deleted by hand, before the services
        // it was opened with. The pointer is cleared so that nothing reaches the deleted screen
        // through it.
        delete board.screen;
        board.screen = nullptr;
        root.clearCalls();
        rig.reset();
        mode.reset();
    }
}

TEST_F(FirmUpdateTest, TheRunningVersionNeedsNoUpdate)
{
    for (XSystem::_xmode m : {XSystem::Cloud, XSystem::Velto}) {
        SCOPED_TRACE(int(m));
        // The fake's suffix makes this the full running version again, which the page must
        // recognise as no newer.
        openIn(m, runningVersion());
        ASSERT_TRUE(touchUntil(QStringLiteral("Check"), FirmUpdateRules::PageLatest));
        const QString r = vellum.nextRequestWhere([](const QString& q) {
            return textsOf(parseRequest(q)).contains(QStringLiteral("更新不要"));
        });
        const SentRequest latest = parseRequest(r);
        // The empty third line of the page is not among the texts, so the version follows
        // directly.
        EXPECT_EQ(textsOf(latest),
            (QStringList{
                "更新不要", "最新のファームです", "Ver." + XSystem::applicationVersion()}));
        ASSERT_TRUE(latest.withId(QStringLiteral("Back")));
        EXPECT_EQ(latest.withId(QStringLiteral("Back"))->filename,
            QStringLiteral("../Parts/右上ボタン/終了.png"));
        // Without a newer version there must be nothing to touch that starts a download.
        EXPECT_FALSE(latest.withId(QStringLiteral("Update")));
        touchAndWaitForMove(QStringLiteral("Back"));
        EXPECT_EQ(board.moves.last(), QStringLiteral("returnPage release"));
        rig.reset();
        mode.reset();
    }
}

// The failures are placed at different steps, but they share their clean-up: no image under either
// name, the web server started again, no updater run and Back accepted.
TEST_F(FirmUpdateTest, AFailedStepShowsItsPageLeavesNoImageAndRestartsTheWebServer)
{
    struct Case {
        const char* name;
        XSystem::_xmode mode;
        const char* operation; // the version question, scripted
        QJsonObject set;
        bool folderIsAFile; // the copy into the firmware folder fails
        FirmUpdateRules::PageMode page;
        const char* line2;
    };
    // A digest of the right length that is not the image's, so the comparison fails and not the
    // form.
    const QJsonObject wrongHash{{"hash", "0123456789abcdef0123456789abcdef"}};
    // One byte more is announced than is served, so a complete download looks cut short.
    const QJsonObject longer{{"size", kImageBytes + 1}};
    // Without its folder Velto gets as far as the image error, as only its copy into the folder
    // fails, while Cloud already reports a failed download. A wrong digest or size counts as a
    // failed download in both modes.
    const Case cases[] = {
        {"cloud wrong hash", XSystem::Cloud, "GetFirmwareVersion", wrongHash, false,
            FirmUpdateRules::PageDownloadError, "ネットワーク異常です"},
        {"cloud short file", XSystem::Cloud, "GetFirmwareVersion", longer, false,
            FirmUpdateRules::PageDownloadError, "ネットワーク異常です"},
        {"velto wrong hash", XSystem::Velto, "getHalvernFirmwareInfo", wrongHash, false,
            FirmUpdateRules::PageDownloadError, "ネットワーク異常です"},
        {"velto short file", XSystem::Velto, "getHalvernFirmwareInfo", longer, false,
            FirmUpdateRules::PageDownloadError, "ネットワーク異常です"},
        {"velto failing copy", XSystem::Velto, "", {}, true, FirmUpdateRules::PageImageError,
            "イメージが異常です"},
        {"cloud no folder for the image", XSystem::Cloud, "", {}, true,
            FirmUpdateRules::PageDownloadError, "ネットワーク異常です"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openIn(c.mode, newerVersion());
        // An image left from an earlier update goes too.
        root.writeFile(QStringLiteral("/HVX/var/fwup/firm.bin"), "an older image");
        // An empty operation leaves the fake unscripted. Otherwise the version answer is accepted
        // as usual with the given fields replaced, so the fault shows only after Update.
        if (*c.operation)
            ASSERT_TRUE(rig->fake->script(QString::fromLatin1(c.operation),
                QJsonObject{{"action", "accept"}, {"set", c.set}}));
        ASSERT_TRUE(touchUntil(QStringLiteral("Check"), FirmUpdateRules::PageNeedUpdate));
        // The folder is exchanged after the check, so only the update meets it. A plain file in
        // its place makes creating anything below it fail, even for a user whom permissions would
        // not stop.
        if (c.folderIsAFile) {
            QFile::remove(fwup("firm.bin"));
            QDir(root.path(QStringLiteral("/HVX/var/fwup"))).removeRecursively();
            root.writeFile(QStringLiteral("/HVX/var/fwup"), "not a folder");
        }
        ASSERT_TRUE(touchUntil(QStringLiteral("Update"), c.page));
        const QStringList lines = linesStarting(QStringLiteral("エラー"));
        EXPECT_EQ(lines.value(0), QStringLiteral("エラー"));
        EXPECT_EQ(lines.value(1), QString::fromUtf8(c.line2));
        EXPECT_FALSE(QFile::exists(fwup("firm.bin")));
        EXPECT_FALSE(QFile::exists(fwup("firm.bin.new")));
        EXPECT_TRUE(waitForCall(QStringLiteral("hvx_lighttpd_reboot 80")));
        EXPECT_FALSE(called(QStringLiteral("arun")));
        // Back is taken again on an error page.
        touchAndWaitForMove(QStringLiteral("Back"));
        EXPECT_EQ(board.moves.last(), QStringLiteral("returnPage release"));
        if (c.folderIsAFile) {
            QFile::remove(root.path(QStringLiteral("/HVX/var/fwup")));
            QDir().mkpath(root.path(QStringLiteral("/HVX/var/fwup")));
        }
        root.clearCalls();
        rig.reset();
        mode.reset();
    }
}

// A refusal by the service shows its number and a text of its own. An HTTP failure such as 500
// carries no such number, so the general network lines appear with the bare word エラー.
TEST_F(FirmUpdateTest, VersionErrorsShowTheirOwnLines)
{
    struct Case {
        XSystem::_xmode mode;
        const char* operation;
        QJsonObject reply;
        QStringList lines;
    };
    const Case cases[] = {
        {XSystem::Cloud, "GetFirmwareVersion", QJsonObject{{"action", "reject"}, {"result", -10}},
            {"エラー：-10", "機器登録されて", "いません"}},
        {XSystem::Cloud, "GetFirmwareVersion", QJsonObject{{"action", "reject"}, {"result", -20}},
            {"エラー：-20", "トークンが不正です"}},
        {XSystem::Velto, "getHalvernFirmwareInfo",
            QJsonObject{{"action", "status"}, {"status", 500}},
            {"エラー", "ネットワーク異常です", "設定および接続を確認", "してください"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.first().toStdString());
        openIn(c.mode, newerVersion());
        ASSERT_TRUE(rig->fake->script(QString::fromLatin1(c.operation), c.reply));
        ASSERT_TRUE(touchUntil(QStringLiteral("Check"), FirmUpdateRules::PageCheckError));
        EXPECT_EQ(linesStarting(QStringLiteral("エラー")), c.lines);
        // The web server is stopped only for a download, so a failed version question must leave
        // it alone.
        EXPECT_FALSE(called(QStringLiteral("S50lighttpd")));
        delete board.screen;
        board.screen = nullptr;
        rig.reset();
        mode.reset();
    }
}

TEST_F(FirmUpdateTest, BackOnABusyPageSoundsNGAndStays)
{
    openIn(XSystem::Velto, newerVersion());
    // The answer is held back for 1500 ms, enough for the four redraws at 50 ms and the touch of
    // Back while the page is still busy.
    ASSERT_TRUE(rig->fake->script(QStringLiteral("getHalvernFirmwareInfo"),
        QJsonObject{{"action", "accept"}, {"delay_ms", 1500}}));
    ASSERT_TRUE(touchUntil(QStringLiteral("Check"), FirmUpdateRules::PageChecking));
    // The dots run meanwhile: one, two, three, one.
    QStringList dots;
    while (dots.size() < 4) {
        const QStringList texts = textsOf(parseRequest(vellum.nextRequest()));
        if (!texts.isEmpty() && texts.first().startsWith(QStringLiteral("通信中")))
            dots << texts.first();
    }
    // The dots begin at one and start over after three, so the fourth drawing equals the first.
    EXPECT_EQ(dots, (QStringList{"通信中・", "通信中・・", "通信中・・・", "通信中・"}));
    // Cleared just before the touch, so the NG sound found below can only come from Back.
    root.clearCalls();
    vellum.touch(QStringLiteral("Back"));
    ASSERT_TRUE(waitForCall(QStringLiteral("Chirpd 4 ")));
    EXPECT_TRUE(board.moves.isEmpty());
    // One stop comes from Check and one from Back. No "set" follows yet, because the return timer
    // is armed again only when the check has ended.
    EXPECT_EQ(board.timers, (QStringList{"stop", "stop"}));
    // The answer still comes to the screen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen()->pageMode() == FirmUpdateRules::PageNeedUpdate; }, 20000));
}
