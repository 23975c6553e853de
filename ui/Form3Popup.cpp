/*
 * Builds the message boxes that pages lay over themselves: errors, notices, questions and card
 * prompts. Each show method clears the shared MyLabel object, adds a frame picture with title and
 * lines, adds its buttons if it has any, and ends with a fade-in that brings up the result. No
 * answer is handled here; a button only carries an id such as Pop_Yes or Pop_No, which the
 * receiver of the screen's clicks has to interpret, so changing an id breaks that link.
 */
#include "Form3Popup.h"

#include "LabelItemList.h"
#include "MyLabel.h"
#include "ScreenText.h"

namespace
{

const QString kFrameError = QStringLiteral("../Parts/ポップアップ/枠エラーアラート.png");
const QString kFrameConfirm = QStringLiteral("../Parts/ポップアップ/枠確認.png");
const QString kFrameMessage = QStringLiteral("../Parts/ポップアップ/枠メッセージ.png");
const QString kFrameLarge = QStringLiteral("../Parts/ポップアップ/枠メッセージ_大.png");
const QString kFrameChange = QStringLiteral("../Parts/ポップアップ/枠変更削除.png");
const QString kFrameStop = QStringLiteral("../Parts/ポップアップ/枠中止.png");
const QString kOkButton = QStringLiteral("../Parts/ポップアップ/確認ボタン.png");
const QString kConnecting = QStringLiteral("../Parts/ポップアップ/通信中.png");

const QString kTitleError = QStringLiteral("エラー");
const QString kTitleConfirm = QStringLiteral("確認");
const QString kTitleInfo = QStringLiteral("インフォメーション");
const QString kTitleCaution = QStringLiteral("注意");

constexpr short kFrameX = 50;
constexpr short kFrameY = 120;
constexpr short kButtonY = 300;
constexpr short kButtonW = 128;
constexpr short kButtonH = 43;

// Lines at this length or longer switch the whole box to the small size.
constexpr int kLongLine = 19;

// What a line centred in a frame may take: the frame less its borders.
constexpr int kFrameTextW = 660;

MyLabel* label()
{
    return MyLabel::getInstance();
}

} // namespace

void Form3Popup::setImage(const QString& file, short x, short y)
{
    LabelItemList item;
    label()->initItem(&item);
    item.x = x;
    item.y = y;
    item.filename = file;
    label()->setItem(&item);
}

// An empty text draws nothing. Callers compute y per line, so its row stays blank and later lines
// do not move up.
void Form3Popup::setMessage(
    QString text, short x, short y, float px, float margin, float r, float g, float b)
{
    if (text.isEmpty())
        return;
    LabelItemList item;
    label()->initItem(&item);
    item.label.x = x;
    item.label.y = y;
    item.label.px = px;
    item.label.margin = margin;
    item.label.r = r;
    item.label.g = g;
    item.label.b = b;
    item.label.a = 255;
    item.label.text = text;
    label()->setItem(&item);
}

// Sets a touch area only, with no picture or caption; changing x or y does not move what the user
// sees.
void Form3Popup::setButton(QString id, short x, short y)
{
    LabelItemList item;
    label()->initItem(&item);
    item.id = id;
    item.x = x;
    item.y = y;
    item.w = kButtonW;
    item.h = kButtonH;
    label()->setItem(&item);
}

void Form3Popup::setButtonImage(short x, short y)
{
    setImage(kOkButton, x, y);
}

void Form3Popup::setName(QString name)
{
    // An employee's name from the master data, cut to the frame.
    setMessage(ScreenText::fitted(name, kFrameTextW, 34), 400, 180, 34, 1, 230, 60, 60);
}

// One long line decides the size for all four: at 18 characters or fewer each, the box uses 28; a
// single line of 19 drops every line to 20.
void Form3Popup::setFrame(QString frame, QString title, QString l1, QString l2, QString l3,
    QString l4, int r, int g, int b)
{
    setImage(frame, kFrameX, kFrameY);
    setMessage(title, 400, 123, 20, 1, 255, 255, 255);

    const QString lines[4] = {l1, l2, l3, l4};
    bool allShort = true;
    for (const QString& line : lines)
        allShort = allShort && line.size() < kLongLine;
    const float px = allShort ? 28 : 20;
    int offset = allShort ? 60 : 64;
    int step = 34;
    // A fourth line needs tighter rows to stay above the buttons at y 300. Three short lines start
    // at 180, 214 and 248; with a fourth they start at 195, 220, 245 and 270.
    if (!l4.isEmpty()) {
        offset += 15;
        step = 25;
    }
    // Lines may carry texts from outside (names, the services' messages).
    for (int k = 0; k < 4; ++k)
        setMessage(ScreenText::fitted(lines[k], kFrameTextW, int(px)), 400,
            short(120 + offset + k * step), px, 1, r, g, b);
}

void Form3Popup::setFrameLarge(QString frame, QString title, QStringList lines)
{
    setImage(frame, kFrameX, kFrameY);
    setMessage(title, 400, 123, 20, 1, 255, 255, 255);
    setMessage(lines.value(0), 400, 160, 28, 1, 0, 0, 0);
    // Only the texts the list holds are drawn.
    for (int i = 1; i < lines.size(); ++i) {
        const bool left = i <= 7;
        const short x = left ? 100 : 420;
        // Entry 0 is the heading. Entries 1 to 7 run down the left from y 210 to 366, and entry 8
        // starts again at 210 on the right.
        const int row = left ? i - 1 : i - 8;
        setMessage(lines.at(i), x, short(210 + 26 * row), 22, 0, 0, 0, 0);
    }
}

void Form3Popup::setLeftAdjusted(const QString& l1, const QString& l2, const QString& l3)
{
    setMessage(l1, 160, 187, 24, 0, 0, 0, 0);
    setMessage(l2, 160, 221, 24, 0, 0, 0, 0);
    setMessage(l3, 160, 255, 24, 0, 0, 0, 0);
}

// Clears first, so it has to come before any other part of the box; the caller then adds the
// buttons and the fade-in.
void Form3Popup::openBox(const QString& frame, const QString& title, const QString& l1,
    const QString& l2, const QString& l3, const QString& l4)
{
    label()->setClear();
    setFrame(frame, title, l1, l2, l3, l4, 0, 0, 0);
}

// Passes an empty first line so that the name can take that row, at y 180. The caller's l3 becomes
// the fourth line and brings the tighter spacing: with short texts, l1 to l3 then start at 220,
// 245 and 270.
void Form3Popup::openCardBox(const QString& frame, const QString& title, const QString& name,
    const QString& l1, const QString& l2, const QString& l3)
{
    openBox(frame, title, QString(), l1, l2, l3);
    setName(name);
}

// Picture and touch area share one position. With x 336 and width 128 the middle is at 400, where
// the texts are centred.
void Form3Popup::setOkButton(const QString& id, short x, short y)
{
    setButtonImage(x, y);
    setButton(id, x, y);
}

void Form3Popup::setYesNoButtons(const QString& yesId)
{
    setButton(yesId, 271, kButtonY);
    setButton(QStringLiteral("Pop_No"), 391, kButtonY);
}

// Calls setFrame itself because openBox fixes the text colour to black.
void Form3Popup::showErrorBase(QString l1, QString l2, QString l3, int r, int g, int b)
{
    label()->setClear();
    setFrame(kFrameError, kTitleError, l1, l2, l3, QString(), r, g, b);
    setOkButton(QStringLiteral("Pop_Err"), 336, kButtonY);
    label()->setFadeIn();
}

void Form3Popup::showError(QString l1, QString l2, QString l3)
{
    showErrorBase(l1, l2, l3, 0, 0, 0);
}

void Form3Popup::showErrorBrown(QString l1, QString l2, QString l3)
{
    showErrorBase(l1, l2, l3, 153, 76, 0);
}

void Form3Popup::showInfo(QString l1, QString l2, QString l3)
{
    openBox(kFrameMessage, kTitleInfo, l1, l2, l3);
    setOkButton(QStringLiteral("Pop_Info"), 336, kButtonY);
    label()->setFadeIn();
}

void Form3Popup::showYesNoBase(QString l1, QString l2, QString l3, QString yesId)
{
    openBox(kFrameConfirm, kTitleConfirm, l1, l2, l3);
    setYesNoButtons(yesId);
    label()->setFadeIn();
}

void Form3Popup::showYesNo(QString l1, QString l2, QString l3)
{
    showYesNoBase(l1, l2, l3, QStringLiteral("Pop_Yes"));
}

// Differs from showYesNo only in the id, by which the receiver can tell a confirmed delete from a
// plain yes.
void Form3Popup::showYesNoDelete(QString l1, QString l2, QString l3)
{
    showYesNoBase(l1, l2, l3, QStringLiteral("Pop_Del"));
}

void Form3Popup::showLeftAdjustedYesNo(
    const QString& frame, const QString& l1, const QString& l2, const QString& l3)
{
    openBox(frame, kTitleConfirm);
    setLeftAdjusted(l1, l2, l3);
    setYesNoButtons(QStringLiteral("Pop_Yes"));
    label()->setFadeIn();
}

void Form3Popup::showYesNoLeftAdjust(QString l1, QString l2, QString l3)
{
    showLeftAdjustedYesNo(kFrameConfirm, l1, l2, l3);
}

void Form3Popup::showErrorYesNoLeftAdjust(QString l1, QString l2, QString l3)
{
    showLeftAdjustedYesNo(kFrameError, l1, l2, l3);
}

// Three answers 130 apart, so the 128 wide touch areas at 206, 336 and 466 do not overlap.
void Form3Popup::showCardAction(QString name, QString l1, QString l2, QString l3)
{
    openCardBox(kFrameChange, kTitleCaution, name, l1, l2, l3);
    setButton(QStringLiteral("Pop_C_Yes"), 206, kButtonY);
    setButton(QStringLiteral("Pop_C_Del"), 336, kButtonY);
    setButton(QStringLiteral("Pop_No"), 466, kButtonY);
    label()->setFadeIn();
}

void Form3Popup::showCardInfo(QString name, QString l1, QString l2, QString l3)
{
    openCardBox(kFrameMessage, kTitleCaution, name, l1, l2, l3);
    setOkButton(QStringLiteral("Pop_Info"), 336, kButtonY);
    label()->setFadeIn();
}

void Form3Popup::showCardYesNo(QString name, QString l1, QString l2, QString l3)
{
    openCardBox(kFrameConfirm, kTitleConfirm, name, l1, l2, l3);
    setYesNoButtons(QStringLiteral("Pop_Yes"));
    label()->setFadeIn();
}

// The one button reports Pop_No, the same id as a declined question, so pressing it reads as a no.
void Form3Popup::showCardTouch(QString title, QString name, QString l1, QString l2, QString l3)
{
    openCardBox(kFrameStop, title, name, l1, l2, l3);
    setButton(QStringLiteral("Pop_No"), 336, kButtonY);
    label()->setFadeIn();
}

void Form3Popup::showInfoLarge(QStringList lines)
{
    label()->setClear();
    setFrameLarge(kFrameLarge, kTitleConfirm, lines);
    setOkButton(QStringLiteral("Pop_Info"), 336, 400);
    label()->setFadeIn();
}

// Has no button and so no id to answer with; the box stays until other code replaces it.
void Form3Popup::showConnecting()
{
    label()->setClear();
    setImage(kConnecting, 160, 120);
    label()->setFadeIn();
}
