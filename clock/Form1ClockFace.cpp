/*
 * Draws the clock face as pictures, texts and named touch areas handed to myLabel through one
 * reused item member. loadPanels fills panelMap and the page list, and the grid methods turn the
 * current page and selectedKubunList into buttons. rebuildClockScreen paints from the background
 * up; later dispClockParts renews the digits when the shown second changes, and updateScreen
 * renews buttons and information line. Drawing the grid can write infoText, so panels go before
 * setInfo. While formActive is 0 the panel, menu, digit, information and board methods draw
 * nothing.
 */
#include "Form1Clock.h"
#include "Form1ClockShared.h"

#include "ClockRules.h"
#include "DBBulletin.h"
#include "DBDakoku.h"
#include "FingerModule.h"
#include "HxClock.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "NetworkManager.h"
#include "ScreenText.h"
#include "XSystem.h"

// Form1Clock: the clock face: layout, panels, menu buttons, redraw and information line.

using namespace form1clock;

// ---------------------------------------------------------------------------
// Layout, panels and menu buttons

void Form1Clock::addPicture(int x, int y, const QString& file)
{
    ItemPainter(myLabel, &item).picture(x, y, file);
}

void Form1Clock::addText(
    const QString& text, int x, int y, int px, int margin, int r, int g, int b)
{
    ItemPainter(myLabel, &item).text(text, x, y, px, margin, TextColour{r, g, b, 255});
}

void Form1Clock::loadPanels(GamenMode mode)
{
    // The loop below takes the first panel of a kind while the preset's kubun is still 0, so
    // without this reset the former design's presets would stay. A kind the new design lacks
    // leaves 0, which has to be tested before the preset is used.
    presetShukin.kubun = 0;
    presetTaikin.kubun = 0;
    presetShutaikin.kubun = 0;
    panelMap.clear();
    DBPanel::getPanel(DBPanel::GamenCode(int(mode)), &panelMap, true);
    DBG_LOG << "時計画面:" << int(mode) << " パネル数:" << panelMap.size();
    for (auto it = panelMap.constBegin(); it != panelMap.constEnd(); ++it) {
        if (it->kubun == 1 && presetShukin.kubun == 0)
            presetShukin = *it;
        else if (it->kubun == 102 && presetTaikin.kubun == 0)
            presetTaikin = *it;
        else if (it->kubun == 800 && presetShutaikin.kubun == 0)
            presetShutaikin = *it;
    }
    initPageCodeList();
}

// Lists each page code once, in the order panelMap yields it, which is also the flip order. Page
// codes 0, 0, 2 give the list 0, 2. It has to run again after each load of panelMap.
void Form1Clock::initPageCodeList()
{
    DBG_LOG << "entry.";
    panelPage = 0;
    pageCodeList.clear();
    for (auto it = panelMap.constBegin(); it != panelMap.constEnd(); ++it)
        if (!pageCodeList.contains(it->page_code))
            pageCodeList.append(it->page_code);
}

void Form1Clock::setBackPicture()
{
    myLabel->setNew();
    ItemPainter paint(myLabel, &item);
    paint.area(QString(), 0, 0, 800, 480,
        QStringLiteral("../Parts/時計/時計%1/背景.png").arg(int(gamenMode) + 1));
    if (demoAlertArea)
        paint.area(QStringLiteral("_BG_DEMO_ALART"), 760, 440, 40, 40);
    paint.area(QStringLiteral("_BG_MENU_SC_1"), 0, 0, 60, 60);
    paint.area(QStringLiteral("_BG_MENU_SC_2"), 740, 0, 60, 60);
}

void Form1Clock::setPanelParts()
{
    if (formActive == 0)
        return;
    // Gamen2 has four fixed buttons that do not depend on panelMap or panelPage; the other designs
    // lay named touch cells and then draw the current page's tiles without ids.
    if (gamenMode == Gamen2) {
        setTokei3Panels();
        return;
    }
    setTokeiTouchTable();
    setTokeiPanels(panelPage);
}

QString Form1Clock::toTouchTableID(int column, int row)
{
    return QStringLiteral("_BG_X%1_Y%2").arg(column).arg(row);
}

void Form1Clock::setTokeiTouchTable()
{
    const int design = int(gamenMode);
    for (int r = 0; r < gridRows(design); ++r)
        for (int c = 0; c < 5; ++c) {
            myLabel->initItem(&item);
            item.id = toTouchTableID(c, r);
            // These steps must match those in setTokeiPanels, or touches miss the drawn buttons.
            // In design 0, column 4 of row 1 lands at x 443, y 288.
            item.x = 23 + 105 * c;
            item.y = firstRowY(design) + 58 * r;
            item.w = 104;
            item.h = 59;
            myLabel->setItem(&item);
        }
}

void Form1Clock::setTokeiPanels(int page)
{
    const int design = int(gamenMode);
    for (int r = 0; r < gridRows(design); ++r)
        for (int c = 0; c < 5; ++c) {
            const int x = 23 + 105 * c;
            const int y = firstRowY(design) + 58 * r;
            // Cells are numbered row by row, five to a row: row 1, column 2 is cell 7.
            const QString code = DBPanel::toButtonCode(design == 1 ? 1 : 0, page, 5 * r + c);
            const auto it = panelMap.constFind(code);
            if (it == panelMap.constEnd()) {
                setTokeiPanel(x, y, -1, QString(), true, false);
                continue;
            }
            bool selected = false;
            // Matched by button_code, not by kubun, so two panels of the same kind do not light up
            // together.
            for (const DBPanel::PanelItem& s : selectedKubunList)
                if (s.button_code == it->button_code) {
                    selected = true;
                    break;
                }
            // A panel that needs the master card is blocked unless it is already selected.
            // shukinMukou is tested afterwards and blocks its kinds even when selected.
            bool enabled = selected || !it->need_mastercard;
            if (shukinMukou && DBPanel::isShukinKubun(it->kubun))
                enabled = false;
            setTokeiPanel(x, y, it->kubun, it->name, enabled, selected);
            if (selected) {
                DBG_LOG << "touch_caption:" << it->touch_caption;
                // A selected panel's caption replaces the information text unless the data entry
                // card message stands. With several selected, the last in cell order wins.
                if (!infoText.startsWith(L("データ入力カードを")))
                    infoText = it->touch_caption;
            }
        }
}

void Form1Clock::setTokeiPanel(int x, int y, int kind, QString name, bool enabled, bool selected)
{
    const QString folder = QStringLiteral("../Parts/時計/ボタン/");
    QString picture;
    int colour = -1; // no caption
    // Empty cells and the flip kinds 601 and 602 are settled before enabled is looked at, so a
    // flip tile is not shown as blocked and gets no caption. Blocked is tested before selected and
    // wins.
    if (kind < 0)
        picture = L("ボタン禁止.png");
    else if (kind == 601)
        picture = L("ボタン前ページ.png");
    else if (kind == 602)
        picture = L("ボタン次ページ.png");
    else if (!enabled)
        picture = L("ボタン禁止.png"), colour = 0;
    else
        picture = selected ? L("ボタン反転時.png") : L("ボタン通常時.png"), colour = 255;

    // item still holds the previous tile, and tiles without a caption do not write the label
    // fields, so it is initialised before each use.
    myLabel->initItem(&item);
    item.x = x;
    item.y = y;
    item.filename = folder + picture;
    if (colour >= 0 && !name.isEmpty()) {
        item.label.x = x + 52;
        item.label.y = y + 10;
        item.label.px = 28;
        item.label.margin = 1;
        item.label.r = item.label.g = item.label.b = colour;
        item.label.a = 255;
        item.label.text = name;
        // The sublabel is a shadow 2 px right and below, or left and above when pressed: for a
        // tile at x 23 the label x is 75 and the shadow x is 77 or 73.
        const bool pressed = enabled && selected;
        item.sublabel.x = pressed ? x + 50 : x + 54;
        item.sublabel.y = pressed ? y + 8 : y + 12;
        item.sublabel.px = 28;
        item.sublabel.margin = 1;
        item.sublabel.r = item.sublabel.g = item.sublabel.b = pressed ? 32 : 64;
        item.sublabel.a = 255;
        item.sublabel.text = name;
    }
    myLabel->setItem(&item);
}

// Selection is matched by kubun here, since these fixed buttons have no button_code, and infoText
// is left alone. The tiles meet edge to edge: 25 + 251 = 276 and 165 + 93 = 258.
void Form1Clock::setTokei3Panels()
{
    DBG_LOG << "entry.";
    struct Button {
        const char* id;
        int x, y, kind;
        const char* picture;
        const char* selectedPicture;
    };
    static const Button buttons[] = {
        {"_BG_1", 25, 165, 1, "ボタン出勤.png", "ボタン出勤反転.png"},
        {"_BG_102", 25, 258, 102, "ボタン退勤.png", "ボタン退勤反転.png"},
        {"_BG_103", 276, 165, 103, "ボタン外出.png", "ボタン外出反転.png"},
        {"_BG_4", 276, 258, 4, "ボタン再入.png", "ボタン再入反転.png"},
    };
    for (const Button& b : buttons) {
        bool selected = false;
        for (const DBPanel::PanelItem& s : selectedKubunList)
            selected = selected || s.kubun == b.kind;
        myLabel->initItem(&item);
        item.id = QString::fromLatin1(b.id);
        item.x = b.x;
        item.y = b.y;
        item.w = 251;
        item.h = 93;
        item.filename = L("../Parts/時計/時計3/") + L(selected ? b.selectedPicture : b.picture);
        myLabel->setItem(&item);
    }
}

void Form1Clock::setMenuParts()
{
    if (formActive == 0)
        return;
    const auto column = ClockRules::menuColumn(
        [this](int s) { return menuSlotValues.value(s, -1); }, XSystem::mode() == XSystem::Velto);
    for (const ClockRules::MenuSlot& s : column) {
        if (s.picture.isEmpty()) {
            DBG_LOG << "メニューアイテムなし" << s.value;
            continue;
        }
        const QString file = QStringLiteral("../Parts/時計/ボタン/") + s.picture;
        // The log box is a picture without an id; its rows are drawn after it because they lie on
        // top.
        if (s.logBox) {
            addPicture(575, s.y, file);
            setLogRecord(575, short(s.y));
            continue;
        }
        myLabel->initItem(&item);
        item.id = s.id;
        item.x = 575;
        item.y = s.y;
        item.w = 204;
        item.h = 46;
        item.filename = file;
        myLabel->setItem(&item);
    }
}

void Form1Clock::resetPanel()
{
    DBG_LOG << "entry.";
    MyTimer* t = MyTimer::getInstance();
    t->stopTouchYusen();
    t->stopFukusuKubun();
    const int seconds = settingOr("第1画面に戻る秒数", 0);
    // Mode 4 keeps the current page and arms the return timer for a positive number of seconds; an
    // unreadable setting counts as 0. Other modes stop the timer and go to page 0 at once.
    if (shutaikinMode == 4) {
        if (seconds > 0)
            t->setDaiichiModori();
    } else {
        t->stopDaiichiModori();
        panelPage = 0;
    }
    resetSelectedKubunList(true, DBPanel::PanelItem());
}

void Form1Clock::flipPanelNext()
{
    DBG_LOG << "entry.";
    const int at = pageCodeList.indexOf(panelPage);
    // With pages 0, 2, 5 the step from 5 wraps to 0. A panelPage missing from the list stays as it
    // is, and this test also keeps first() from being called on an empty list.
    if (at >= 0)
        panelPage = at == pageCodeList.size() - 1 ? pageCodeList.first() : pageCodeList.at(at + 1);
    resetSelectedKubunList(true, DBPanel::PanelItem());
    // setInfo feeds pendingKubun into the prompt, so a kind left from the former page could shape
    // the new page's text.
    latestSelectedKubun.kubun = 0;
    pendingKubun.kubun = 0;
}

void Form1Clock::flipPanelPrevious()
{
    DBG_LOG << "entry.";
    const int at = pageCodeList.indexOf(panelPage);
    if (at >= 0)
        panelPage = at == 0 ? pageCodeList.last() : pageCodeList.at(at - 1);
    resetSelectedKubunList(true, DBPanel::PanelItem());
    latestSelectedKubun.kubun = 0;
    pendingKubun.kubun = 0;
}

bool Form1Clock::isPanelFlip(int kind)
{
    return kind >= 600 && kind <= 699;
}

// ---------------------------------------------------------------------------
// Clock redraw and information line

void Form1Clock::rebuildClockScreen(bool withInfo)
{
    // The background goes first because the rest lies on it. dispClockParts skips its work while
    // the shown second equals lastSecond, so a caller that needs the digits at once sets
    // lastSecond to -1 beforehand, as returnPage does.
    setBackPicture();
    setPanelParts();
    setMenuParts();
    if (withInfo)
        setInfo();
    setMessageBoard();
    dispClockParts();
    myLabel->setPast();
}

void Form1Clock::dispClockParts()
{
    // Comes before the test for 0 so that a change it makes to formActive counts in this same
    // call.
    if (formActive == 1)
        checkReadyWait();
    if (formActive == 0)
        return;
    const QDateTime now = HxClock::now();
    const ClockRules::ClockDigits d = ClockRules::clockDigits(now, clockFormat == 0);
    const int second = d.shown.time().second();
    if (second == lastSecond)
        return;

    const int design = int(gamenMode);
    const FaceLayout& f = kFace[design];
    const QString folder = QStringLiteral("../Parts/時計/時計%1/").arg(design + 1);
    const bool twelve = clockFormat == 0;
    // The 24-hour face has no am/pm picture, so digits and colon move right, by 25 px in design 0.
    const int shift = twelve ? 0 : f.shift24;

    addPicture(21, 21, folder + L("枠時計.png"));
    if (twelve)
        addPicture(f.ampm.x, f.ampm.y, folder + (d.pm ? L("pm.png") : L("am.png")));
    addText(d.dateText, f.date.x, f.date.y, 18, 0, 255, 255, 255);
    // An unset clock blinks: at second 8 the digits are left out, at second 9 they are drawn.
    if (!(d.unset && second % 2 == 0)) {
        auto digit = [&](const Point& p, int value) {
            addPicture(p.x + shift, p.y, folder + QStringLiteral("%1.png").arg(value));
        };
        if (d.hourTens >= 0)
            digit(f.hourTens, d.hourTens);
        digit(f.hourOnes, d.hourOnes);
        digit(f.minuteTens, d.minuteTens);
        digit(f.minuteOnes, d.minuteOnes);
        if (second % 2 == 1)
            addPicture(f.colon.x + shift, f.colon.y, folder + L("コロン.png"));
    }
    if (!wiredNic) {
        const int level = NetworkManager::getApSignalLevel();
        const Point& a = twelve ? f.antenna12 : f.antenna24;
        addPicture(a.x, a.y, folder + QStringLiteral("アンテナ%1.png").arg(level));
        // Time sync waits for a radio signal; without ntpStarted each later redraw with a signal
        // would start it again.
        if (level > 0 && !ntpStarted) {
            NetworkManager::syncNtpServer();
            MyTimer::getInstance()->setSntpSync();
            ntpStarted = true;
        }
    }
    if (transferLocked || cloudBusy()) {
        const Point& c = twelve ? f.comm12 : f.comm24;
        addPicture(c.x, c.y, L("../Parts/時計/ボタン/アイコン通信中.png"));
    }
    setInfo();
    myLabel->setCopy();
    myLabel->setFlash();
    myLabel->setPast();
    lastSecond = second;
}

void Form1Clock::setInfo()
{
    if (formActive == 0)
        return;
    // A text already set wins. A computed prompt is stored in infoText too, so later calls repeat
    // it until something empties or replaces it; a changed selection does not by itself recompute
    // it.
    if (infoText.isEmpty()) {
        ClockRules::PromptState s;
        s.pendingKind = pendingKubun.kubun;
        for (const DBPanel::PanelItem& k : selectedKubunList)
            s.pendingSelected = s.pendingSelected || k.kubun == pendingKubun.kubun;
        s.anySelected = !selectedKubunList.isEmpty();
        s.level = dakokuCapacityLevel;
        s.shukinMukou = shukinMukou;
        s.shukinMukouText = shukinMukouText;
        s.fingerActive = FingerModule::isActive();
        s.cardModel = XSystem::getModel();
        infoText = ClockRules::prompt(s);
    }
    const FaceLayout& f = kFace[int(gamenMode)];
    const QString folder = QStringLiteral("../Parts/時計/時計%1/").arg(int(gamenMode) + 1);
    const bool confirmation = ClockRules::isConfirmationText(infoText);
    myLabel->initItem(&item);
    item.x = f.infoFrame.x;
    item.y = f.infoFrame.y;
    item.w = 523;
    item.h = 36;
    item.filename = folder + (confirmation ? L("メッセージ青.png") : L("メッセージ.png"));
    item.label.x = f.infoText.x;
    item.label.y = f.infoText.y;
    item.label.px = 18;
    item.label.margin = 1;
    item.label.r = confirmation ? 255 : 132;
    item.label.g = confirmation ? 255 : 27;
    item.label.b = confirmation ? 255 : 74;
    item.label.a = 255;
    // A stamp button's caption comes from the service: cut to the frame.
    item.label.text = ScreenText::fitted(infoText, 503, 18);
    myLabel->setItem(&item);
    if (XSystem::getTelephoneLine())
        addPicture(f.lineIcon.x, f.lineIcon.y, L("../Parts/時計/ボタン/アイコン回線切替中.png"));
}

void Form1Clock::setMessageBoard()
{
    if (formActive == 0)
        return;
    QString title, line1, line2, line3;
    DBBulletin::getBulletin(&title, &line1, &line2, &line3);
    // The bulletin comes from the attendance service, of any length: each
    // text is cut at the board's right edge.
    constexpr int boardRight = 552;
    // The width is what remains up to the edge: 552 - 155 = 397 px for the title, 552 - 30 = 522
    // px for a line.
    addText(ScreenText::fitted(title, boardRight - 155, 18), 155, 363, 18, 0, 132, 27, 74);
    addText(ScreenText::fitted(line1, boardRight - 30, 18), 30, 387, 18, 0, 132, 27, 74);
    addText(ScreenText::fitted(line2, boardRight - 30, 18), 30, 410, 18, 0, 132, 27, 74);
    addText(ScreenText::fitted(line3, boardRight - 30, 18), 30, 433, 18, 0, 132, 27, 74);
}

void Form1Clock::setLogRecord(short x, short y)
{
    QList<QStringList> rows;
    if (!DBDakoku::getDakokuLogLatest(&rows)) {
        ERR_LOG << "履歴取得失敗、もしくはデータなし";
        return;
    }
    // The height follows the index, so a skipped short row leaves its line blank. For y 100 the
    // first row sits at 128 and the eighth at 289.
    for (int i = 0; i < rows.size() && i < 8; ++i) {
        const QStringList& r = rows.at(i);
        if (r.size() < 3)
            continue;
        const int rowY = y + 28 + 23 * i;
        // The first field is read as epoch seconds and shown in local time; text that is not a
        // number counts as 0.
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(r.at(0).toLongLong());
        auto pair = [&](const QString& a, int ax, const QString& b, int bx) {
            myLabel->initItem(&item);
            item.label.x = ax;
            item.label.y = rowY;
            item.label.px = 14;
            item.label.r = 132;
            item.label.g = 27;
            item.label.b = 74;
            item.label.a = 255;
            item.label.text = a;
            item.sublabel = item.label;
            item.sublabel.x = bx;
            item.sublabel.text = b;
            myLabel->setItem(&item);
        };
        pair(MyLabel::Left(r.at(1), 10), x + 5, MyLabel::Left(r.at(2), 6), x + 77);
        pair(stamp.toString(QStringLiteral("MM/dd")), x + 123,
            stamp.toString(QStringLiteral("HH:mm")), x + 160);
    }
}

void Form1Clock::updateScreen()
{
    // Without allowCardTouch the redraw goes on in state 2 alone. With it, an open popup is closed
    // and returnPage rebuilds the whole face, so nothing more is drawn here.
    if (!allowCardTouch) {
        if (formActive != 2)
            return;
    } else if (popAlart) {
        dropPopAlart();
        returnPage(nullptr, false);
        return;
    }
    setPanelParts();
    setInfo();
    myLabel->setCopy();
    myLabel->setFlash();
    myLabel->setPast();
}
