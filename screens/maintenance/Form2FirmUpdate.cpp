/*
 * Steps the firmware update through its pages, with mode as the single state that touches, service
 * answers and drawing consult. A check stores the announced version, size and digest; a download
 * then fetches the image, installImage verifies it against those stored values, and startUpdater
 * passes it on. Service answers arrive as signals and are dropped unless mode is the step that
 * waits for them. A timer redraws while a request is out, whereas installing and starting the
 * updater run synchronously on the calling thread. Failures after the download request end in
 * endWithoutUpdater.
 */
#include "Form2FirmUpdate.h"

#include "BeepModule.h"
#include "BoundedProgram.h"
#include "CloudWarker.h"
#include "CommandRunner.h"
#include "FirmwareInstall.h"
#include "Form1Clock.h"
#include "Heartbeat.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "NetworkManager.h"
#include "PageSwitchboard.h"
#include "ScreenText.h"
#include "VeltoWarker.h"
#include "XSystem.h"

#include <QFile>
#include <QTimer>

namespace
{

// Both periods are read at the moment of use, the redraw period in startBlink and the bound in
// startUpdater.
int g_redrawMs = Form2FirmUpdate::RedrawMs;
int g_updaterStartMs = Form2FirmUpdate::UpdaterStartMs;

const TextColour kWhite{255, 255, 255, 255};

} // namespace

void Form2FirmUpdate::setRedrawMs(int ms)
{
    g_redrawMs = ms > 0 ? ms : RedrawMs;
}

void Form2FirmUpdate::setUpdaterStartMs(int ms)
{
    g_updaterStartMs = ms > 0 ? ms : UpdaterStartMs;
}

Form2FirmUpdate::Form2FirmUpdate(QObject* parent)
    : QObject(parent)
    , myLabel(MyLabel::getInstance())
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form2FirmUpdate::clickMyLabel);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Form2FirmUpdate::onTimeout);
    updateScreenNew();
}

Form2FirmUpdate::~Form2FirmUpdate()
{
    DBG_LOG << "dest.";
}

PageSwitchboard* Form2FirmUpdate::board() const
{
    // The lookup takes a non-const object, hence the cast. Callers test the result, since the page
    // may have no switchboard.
    return PageSwitchboard::switchboardOf(const_cast<Form2FirmUpdate*>(this));
}

// ---------------------------------------------------------------- drawing

void Form2FirmUpdate::updateScreenNew()
{
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    // The background is complete at this point and the texts are not yet drawn, so the copy holds
    // the background alone.
    myLabel->setCopy();
    setFgKeypadText();
    myLabel->setFlash();
}

void Form2FirmUpdate::setBackground()
{
    setBgImage();
    setBgBackButton();
    setBgKeypad();
}

void Form2FirmUpdate::setBgImage()
{
    ItemPainter(myLabel, &item).area(QString(), 0, 0, 800, 480, FirmUpdateRules::background(mode));
}

void Form2FirmUpdate::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(QStringLiteral("Back"), 680, 14, 82, 51, FirmUpdateRules::backButton(mode));
}

void Form2FirmUpdate::setBgKeypad()
{
    const QString id = FirmUpdateRules::actionId(mode);
    DBG_LOG << "id1:" << QStringLiteral("\"%1\"").arg(id);
    // A mode without an action has an empty id and gets no touch area, so neither a check nor a
    // download can be started from its page.
    if (!id.isEmpty())
        ItemPainter(myLabel, &item).area(id, 505, 168, 235, 115);
}

void Form2FirmUpdate::setFgKeypadText()
{
    const QStringList lines = FirmUpdateRules::lines(mode, blink, percent, version, resultCode);
    ItemPainter paint(myLabel, &item);
    paint.text(lines.value(0), 623, 107, 30, 1, kWhite);
    // The version comes from the service: the lines are cut at the screen's edge.
    for (int i = 1; i <= 3; ++i)
        paint.text(ScreenText::fitted(lines.value(i), 245, 18), 535, 310 + 30 * i, 18, 0,
            ItemPainter::Black);
    // Advanced by the drawing itself and not by the timer, so an extra redraw also moves the
    // animation on: 0, 1, 2, then 0 again.
    if (mode == FirmUpdateRules::PageChecking)
        blink = (blink + 1) % 3;
}

void Form2FirmUpdate::startBlink()
{
    // The page is drawn at once, because the first timer tick comes a full period later.
    blink = 0;
    updateScreenNew();
    timer->start(g_redrawMs);
}

// The kernel's page cache gives the download's memory back.
void Form2FirmUpdate::dropCaches()
{
    // The command's result is not looked at: if it fails, the update goes on with less free
    // memory.
    CommandRunner::runShell(QStringLiteral("echo 3 > /proc/sys/vm/drop_caches"), 5000);
}

void Form2FirmUpdate::onTimeout()
{
    updateScreenNew();
    dropCaches();
}

// ---------------------------------------------------------------- touches

void Form2FirmUpdate::clickMyLabel(MyLabel* label, QString id)
{
    if (!label)
        return;
    IFO_LOG << "id:" << QStringLiteral("\"%1\"").arg(id);
    if (id == QLatin1String("Back"))
        moveToBack();
    else if (id == QLatin1String("Check"))
        tryMoveToNext(FirmUpdateRules::PageChecking);
    else if (id == QLatin1String("Update"))
        tryMoveToNext(FirmUpdateRules::PageDownloading);
}

void Form2FirmUpdate::moveToBack()
{
    // May be null, so both uses below test it.
    PageSwitchboard* b = board();
    // Once the updater has the image, nothing on this page runs any more.
    if (FirmUpdateRules::isBusy(mode) && !handedOver) {
        BeepModule::playBuzzerNG();
        // The clock-return timer is stopped here as it is at the start of each step, so the
        // refused touch does not leave it running under the step.
        if (b)
            b->stopClockModoriTimer();
        return;
    }
    if (b)
        b->returnPage(this, false);
}

void Form2FirmUpdate::tryMoveToNext(PageMode next)
{
    // Each step starts only from the page that offers it, and only where a
    // service can answer.
    const int xmode = XSystem::mode();
    // Every mode other than 1 and 2 is turned away here, which lets the later branches treat "not
    // 1" as Velto.
    if (xmode != 1 && xmode != 2)
        return;
    if (next == FirmUpdateRules::PageChecking && mode == FirmUpdateRules::PageStart) {
        // The mode changes before the request goes out, because the answer slots discard anything
        // that arrives in another mode.
        mode = next;
        checkNeedUpdate();
        startBlink();
    } else if (next == FirmUpdateRules::PageDownloading
        && mode == FirmUpdateRules::PageNeedUpdate) {
        mode = next;
        downloadFirmware();
        startBlink();
    }
}

// ---------------------------------------------------------------- the version

void Form2FirmUpdate::checkNeedUpdate()
{
    if (PageSwitchboard* b = board())
        b->stopClockModoriTimer();
    if (XSystem::mode() == 1) {
        CloudWarker* cloud = Form1Clock::cloudProxyInUse();
        // The proxy outlives a single request, and a second connection would deliver each answer
        // twice; UniqueConnection makes repeating this call harmless.
        connect(cloud, &CloudWarker::finishedFirmwareVersion, this,
            qOverload<QString, QString, int, QString>(&Form2FirmUpdate::slotCheckNeedUpdate),
            Qt::UniqueConnection);
        cloud->getFirmwareVersion();
    } else {
        VeltoWarker* velto = Form1Clock::veltoProxyInUse();
        connect(velto, &VeltoWarker::finishedFirmwareVersion, this,
            qOverload<int, QString, int, QString>(&Form2FirmUpdate::slotCheckNeedUpdate),
            Qt::UniqueConnection);
        velto->startDataRequest(10, QString(), QString());
    }
}

void Form2FirmUpdate::slotCheckNeedUpdate(int code, QString v, int s, QString hash)
{
    // Turned into text so that both services share one path; success is "0" for either.
    slotCheckNeedUpdate(QString::number(code), v, s, hash);
}

void Form2FirmUpdate::slotCheckNeedUpdate(QString code, QString v, int s, QString hash)
{
    // Another screen's query may end through the same proxy.
    if (mode != FirmUpdateRules::PageChecking)
        return;
    // No redraw is needed while the page waits for a touch, so the timer rests and the clock
    // return, held back during the query, is set again.
    timer->stop();
    if (PageSwitchboard* b = board())
        b->setClockModoriTimer();
    // Kept in members because the download's answer carries just a code: installImage needs the
    // size and digest announced here.
    resultCode = code;
    version = v;
    size = s;
    md5hash = hash;
    if (code != QLatin1String("0")) {
        mode = FirmUpdateRules::PageCheckError;
    } else {
        DBG_LOG << "version:" << QStringLiteral("\"%1\"").arg(XSystem::applicationVersion()) << ", "
                << QStringLiteral("\"%1\"").arg(v);
        // Reached with code "0" alone, so an error answer never has its version compared.
        mode = XSystem::needUpdate(v) ? FirmUpdateRules::PageNeedUpdate
                                      : FirmUpdateRules::PageLatest;
    }
    updateScreenNew();
}

// ---------------------------------------------------------------- the download

void Form2FirmUpdate::downloadFirmware()
{
    if (PageSwitchboard* b = board())
        b->stopClockModoriTimer();
    MyTimer::getInstance()->stopBacklight();
    // Only an image of this download may reach the updater.
    QFile::remove(FirmwareInstall::imagePath());
    QFile::remove(FirmwareInstall::tempPath());
    {
        // The init script may take its time: bounded, the watchdog told to wait.
        HeartbeatPass pass;
        // Stopped before the download is requested. The server stays down until endWithoutUpdater
        // restarts it, so a failure path added after this point has to end there too.
        CommandRunner::runShell(QStringLiteral("/etc/init.d/S50lighttpd stop"), WebServerStopMs);
    }
    // Counted up after a blocking call; the image's chunks and the updater's start do the same.
    selftick.fetch_add(1);
    // Clears the figure of an earlier run before the first redraw shows it.
    percent = 0;
    if (XSystem::mode() == 1) {
        CloudWarker* cloud = Form1Clock::cloudProxyInUse();
        connect(cloud, &CloudWarker::finishedGetFirmware, this,
            qOverload<QString>(&Form2FirmUpdate::slotDownloadFirmware), Qt::UniqueConnection);
        connect(cloud, &CloudWarker::downProgress, this, &Form2FirmUpdate::slotDownloadProgress,
            Qt::UniqueConnection);
        cloud->getFirmwareFile();
    } else {
        VeltoWarker* velto = Form1Clock::veltoProxyInUse();
        connect(velto, &VeltoWarker::finishedGetFirmware, this,
            qOverload<int>(&Form2FirmUpdate::slotDownloadFirmware), Qt::UniqueConnection);
        connect(velto, &VeltoWarker::downProgress, this, &Form2FirmUpdate::slotDownloadProgress,
            Qt::UniqueConnection);
        velto->startDataRequest(11, QString(), QString());
    }
}

void Form2FirmUpdate::slotDownloadProgress(int recieved, int total)
{
    // Only the number is stored; it appears with the next timer redraw, which spares a full redraw
    // for each progress signal. A late signal in another mode changes nothing.
    if (mode == FirmUpdateRules::PageDownloading)
        percent = FirmUpdateRules::percent(recieved, total);
}

void Form2FirmUpdate::slotDownloadFirmware(int code)
{
    slotDownloadFirmware(QString::number(code));
}

void Form2FirmUpdate::slotDownloadFirmware(QString code)
{
    if (mode != FirmUpdateRules::PageDownloading)
        return;
    // Stopped before the install: from here the page is redrawn by explicit calls.
    timer->stop();
    if (PageSwitchboard* b = board())
        b->setClockModoriTimer();
    resultCode = code;
    if (code != QLatin1String("0")) {
        endWithoutUpdater(FirmUpdateRules::PageDownloadError);
        return;
    }
    percent = 0;
    mode = FirmUpdateRules::PageConverting;
    // Drawn before installImage, which does not return to the event loop until it is done.
    updateScreenNew();
    installImage(XSystem::mode() == 1);
}

void Form2FirmUpdate::installImage(bool cloudReply)
{
    FirmwareInstall::Hooks hooks;
    // The page shows while the conversion holds the main thread.
    hooks.started = [this] { updateScreenNew(); };
    hooks.chunk = [] { selftick.fetch_add(1); };
    hooks.betweenChunks = [] { dropCaches(); };
    // The digest and size come from the version check. A Cloud reply has to be decoded first,
    // while a Velto download is already the image.
    const FirmwareInstall::Outcome outcome = cloudReply
        ? FirmwareInstall::fromCloudReply(size, md5hash, hooks)
        : FirmwareInstall::fromDownload(size, md5hash, hooks);
    switch (outcome) {
    case FirmwareInstall::ConvertFailed:
        // The service's code is "0" at this point, so the error page would report success as its
        // reason; "-1" replaces it.
        resultCode = QStringLiteral("-1");
        endWithoutUpdater(FirmUpdateRules::PageDownloadError);
        return;
    case FirmwareInstall::CheckFailed:
        endWithoutUpdater(FirmUpdateRules::PageImageError);
        return;
    case FirmwareInstall::Installed:
        IFO_LOG << "ファームウェア更新開始";
        startUpdater();
        return;
    }
}

// The updater's start ends with its own exit status (0: the image taken, the
// update going on by itself); one still running at the bound is updating in
// the foreground and is left to it. A start that fails leaves the terminal as
// it was: the page says so and the web server serves again.
void Form2FirmUpdate::startUpdater()
{
    CommandResult r;
    {
        HeartbeatPass pass;
        // Waits here for the program's exit or the bound, whichever comes first, within the scope
        // that holds the watchdog off.
        r = BoundedProgram::runWaiting(
            QStringLiteral("/HVX/var/fwup/arun"), QStringList(), g_updaterStartMs);
    }
    selftick.fetch_add(1);
    if (r.ok() || (r.started && r.timedOut)) {
        IFO_LOG << "ファームウェア更新 引き渡し" << (r.timedOut ? "running" : "started");
        // The mode stays PageConverting; moveToBack consults this flag to let Back through even
        // where that mode counts as busy.
        handedOver = true;
        return;
    }
    // The cause is narrowed in order: a program that never started has no meaningful exit code,
    // and a negative code of a started one means a crash. An exit status of 3 is logged as "exit
    // 3".
    QString why = QStringLiteral("exit %1").arg(r.exitCode);
    if (!r.started)
        why = QStringLiteral("not started");
    else if (r.exitCode < 0)
        why = QStringLiteral("crashed");
    ERR_LOG << "ファームウェア更新 起動失敗" << why;
    endWithoutUpdater(FirmUpdateRules::PageUpdaterError);
}

// A failed step shows its page, and the web server stopped for the download
// serves again.
void Form2FirmUpdate::endWithoutUpdater(PageMode page)
{
    // The mode is set before the redraw, which takes its background, buttons and lines from it.
    // The failure page is thus visible before the web server restart is begun.
    mode = page;
    updateScreenNew();
    NetworkManager::resetWebServer();
}
