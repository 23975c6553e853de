// The keypad on a screen: what it sends for each layout, how it answers
// touches, its pick-list pages, and that typed passwords stay secret.
#include "DB.h"
#include "Keypad.h"
#include "LogCapture.h"
#include "ScreenTestSupport.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <stb/stb_image.h>

namespace
{

// Turns a UTF-8 literal into a QString, so that Japanese key types, captions and goldens compare
// by character and not by byte.
QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// Builds the message the server sends for a press. The id goes in as given, so the caller must put
// the digit of the current screen in front, as in "0Enter"; the label's counter holds that digit.
QByteArray touch(const QString& id)
{
    return QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(id).toUtf8();
}

// A request in readable lines: the actions, and for every item its touch
// area, picture and text.
QString summary(const SentRequest& r)
{
    QStringList lines;
    int item = 0;
    // Steps and items run in parallel: each "item" step takes the next entry of r.items, so the
    // two lists must agree in number. Other steps, such as "Flash", are copied as they are.
    for (const QString& step : r.steps) {
        if (step != QLatin1String("item")) {
            lines << step;
            continue;
        }
        const SentItem& i = r.items.at(item++);
        QString line;
        // An item may carry an area, a picture and a text at once, and its parts then share one
        // line in this order. An area without an id is written "-" to keep it visible in a golden.
        if (i.hasSize)
            line += QStringLiteral("area %1 %2,%3 %4x%5 ")
                        .arg(i.id.isEmpty() ? QStringLiteral("-") : i.id)
                        .arg(i.x)
                        .arg(i.y)
                        .arg(i.w)
                        .arg(i.h);
        if (!i.filename.isEmpty())
            line += QStringLiteral("image %1 %2,%3 ").arg(i.filename).arg(i.x).arg(i.y);
        // An empty margin is written as 0, so a text has the same number of fields whether or not
        // a margin was sent.
        if (i.label.present)
            line += QStringLiteral("text '%1' %2,%3 %4px m%5 %6,%7,%8,%9 ")
                        .arg(i.label.text)
                        .arg(i.label.x)
                        .arg(i.label.y)
                        .arg(i.label.px,
                            i.label.margin.isEmpty() ? QStringLiteral("0") : i.label.margin)
                        .arg(i.label.r, i.label.g, i.label.b, i.label.a);
        // An item with no area, picture or text still adds an empty line. The golden of the masked
        // password relies on this: its unset value shows as the blank line before "Flash".
        lines << line.trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

// The ten keys of a grid at (gx, gy) on a keypad at (kx, ky), as areas.
QString tenKeyLines(int kx, int ky, int gx, int gy)
{
    static const char* const ids[12] = {"Sel3x4_7", "Sel3x4_8", "Sel3x4_9", "Sel3x4_4", "Sel3x4_5",
        "Sel3x4_6", "Sel3x4_1", "Sel3x4_2", "Sel3x4_3", "Sel3x4_0", "Sel3x4_F", "Sel3x4_C"};
    QStringList out;
    // Row by row from the top left, three keys to a row. The step of 60 leaves 4 pixels between
    // keys of 56. With the keypad at 270,81 and the grid at 10,86, Sel3x4_5 has i = 4, so it
    // stands in column 1, row 1, at 340,227. The F and C keys beside the 0 are areas too, which
    // makes twelve lines.
    for (int i = 0; i < 12; ++i)
        out << QStringLiteral("area 0%1 %2,%3 56x56")
                   .arg(QLatin1String(ids[i]))
                   .arg(kx + gx + 60 * (i % 3))
                   .arg(ky + gy + 60 * (i / 3));
    return out.join(QLatin1Char('\n'));
}

// A screen's own handling of the touches, after the keypad's.
class OwnerScreen : public QObject
{
public:
    explicit OwnerScreen(MyLabel* label)
    {
        // With this object as the context, Qt drops the connection when the object is destroyed,
        // so the lambda cannot write to ids afterwards.
        QObject::connect(
            label, &MyLabel::clicked, this, [this](MyLabel*, const QString& id) { ids << id; });
    }
    // The ids as the signal delivers them, which is without the leading digit: a touch on "1Back"
    // is expected here as "Back".
    QStringList ids;
};

} // namespace

// What one typing session leaves: every log line and standard output, and
// the requests sent to the server.
struct Typed {
    // The lines of standard error first, then those of syslog, then all of standard output as one
    // last entry.
    QStringList lines;
    // The raw requests joined in the order they were sent: the first drawing, one redraw for each
    // digit, then one for each of two presses of the clear key.
    QString sent;
    // What isMinimumOrMore() said after the last digit, before the entry was cleared.
    bool complete = false;
};

class KeypadScreenTest : public ScreenTest
{
protected:
    // Types the digits on a fresh keypad and collects what the session logged, printed and sent.
    // Each session makes its own connection, so two of them can be compared line by line.
    Typed typeSecret(const QString& keyType, const char* digits);

    // The keypad's full drawing: background, foreground, one request.
    QString drawn(Keypad* k)
    {
        // The request is complete only with setFlash(), so nextRequest() must come after it.
        // Neither setNew() nor setCopy() is called, which is why the goldens begin with the first
        // item and hold no "New" or "Copy".
        k->setBackground();
        k->setForeground();
        label->setFlash();
        return summary(parseRequest(vellum.nextRequest()));
    }

    // Work categories, ten slots a page, in the panel table.
    void setKinkuRows(int count, int masterOnlyCode)
    {
        // The call wants a place for result rows, though neither DELETE nor INSERT yields any.
        // Emptying the table first makes the row count exactly the one asked for. A failing ASSERT
        // leaves only this helper; the calling test goes on with the failure recorded.
        QList<QVariant> unused;
        ASSERT_TRUE(DB::getInstance()->execQueryBase(
            QStringLiteral("../DB/panel.db"), QStringLiteral("DELETE FROM panel"), {}, &unused));
        for (int i = 0; i < count; ++i) {
            // Codes run from 4001 without gaps. Row i = 12 becomes button K012 on page 1, position
            // 2, with code 4013 and the name 区分13. A masterOnlyCode of 0 matches no row, so no
            // slot is then restricted.
            const int code = 4001 + i;
            ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/panel.db"),
                QStringLiteral("INSERT INTO panel (button_code, gamen_code, page_code, pos_code, "
                               "kubun, name, need_mastercard) VALUES (?, 3, ?, ?, ?, ?, ?)"),
                {QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')), i / 10, i % 10, code,
                    QStringLiteral("区分%1").arg(i + 1), code == masterOnlyCode ? 1 : 0},
                &unused));
        }
    }

    // The pick-list slot ids of a drawing, in order.
    static QStringList slotIds(const SentRequest& r)
    {
        QStringList out;
        // The page keys' ids, Sel2x5_Up and Sel2x5_Down, share the slots' prefix, so the prefix
        // alone does not single out the slots; areas at x 522 or beyond are left out as well. The
        // limit is fixed for a keypad drawn at x 270. mid(1) cuts off the screen digit, which must
        // therefore be a single character.
        for (const SentItem& i : r.items)
            if (i.hasSize && i.x - 270 < 252 && i.id.contains(QLatin1String("Sel2x5_")))
                out << i.id.mid(1);
        return out;
    }
};

// A screen may create its keypad before it starts drawing, so the constructor must not send
// anything by itself. An empty string means that nothing reached the server.
TEST_F(KeypadScreenTest, ConstructingAKeypadDrawsNothing)
{
    Keypad keypad(nullptr, 270, 81, QStringLiteral("ID"), {-1}, true);
    EXPECT_EQ(vellum.strayBeforeMarker(label), QString());
}

TEST_F(KeypadScreenTest, EachLayoutSendsItsPictureAreasAndValue)
{
    const struct {
        const char* name;
        const char* keyType;
        // The meaning depends on the key type: 570 is minutes since midnight, 9 * 60 + 30, drawn
        // as 09:30; an address takes four numbers; a period takes two dates written as yyyymmdd.
        // -1 marks an unset part, drawn as "---" in an address and as nothing in a password.
        QList<int> values;
        // Areas and texts move with this corner. A single value at 44px stands at x + 130, y + 20:
        // 400,101 for a keypad at 270,81 and 623,101 for one at 493,81.
        int x, y;
        // Whether the keypad sends its own background picture. Without it the areas and the value
        // are still sent, at the same offsets.
        bool image;
        // The whole request as summary() writes it, so the order of the items is checked along
        // with their content. The "0" before each id is the screen digit, still 0 because no
        // setNew() came before.
        QString golden;
    } cases[] = {
        {"ten keys with a time", "時刻", {570}, 270, 81, true,
            U("image ../Parts/設定系/キーパット/チルダ入力欄.png 270,81\n")
                + tenKeyLines(270, 81, 10, 86)
                + U("\narea 0Cancel 459,167 56x116\narea 0Enter 459,287 56x116\n"
                    "text '09:30' 400,101 44px m1 255,255,255,255\nFlash")},
        {"two choices, 1 on top", "するしない", {1}, 493, 81, false,
            U("area 0Sel2_1 503,167 176x115\narea 0Sel2_0 503,285 176x115\n"
              "area 0Cancel 682,167 56x116\narea 0Enter 682,287 56x116\n"
              "text 'する' 623,101 44px m1 255,255,255,255\nFlash")},
        {"two choices, 0 on top", "1224", {1}, 270, 81, true,
            U("image ../Parts/設定系/キーパット/12H24H.png 270,81\n"
              "area 0Sel2_0 280,167 176x115\narea 0Sel2_1 280,285 176x115\n"
              "area 0Cancel 459,167 56x116\narea 0Enter 459,287 56x116\n"
              "text '24H' 400,101 44px m1 255,255,255,255\nFlash")},
        {"four choices", "音量", {2}, 493, 81, false,
            U("area 0Sel4_0 503,167 176x56\narea 0Sel4_1 503,227 176x56\n"
              "area 0Sel4_2 503,287 176x56\narea 0Sel4_3 503,347 176x56\n"
              "area 0Cancel 682,167 56x116\narea 0Enter 682,287 56x116\n"
              "text '中' 623,101 44px m1 255,255,255,255\nFlash")},
        {"five choices", "出勤退勤", {3}, 493, 81, false,
            U("area 0Sel5_0 503,167 176x56\narea 0Sel5_1 503,227 176x56\n"
              "area 0Sel5_2 503,287 176x56\narea 0Sel5_3 503,347 176x56\n"
              "area 0Sel5_4 503,407 176x56\narea 0Cancel 682,227 56x116\n"
              "area 0Enter 682,347 56x116\ntext '出退勤' 623,101 44px m1 255,255,255,255\nFlash")},
        {"three choices draw no value", "食券フォーマット", {0}, 493, 81, false,
            U("area 0Sel3_0 503,167 176x70\narea 0Sel3_1 503,246 176x70\n"
              "area 0Sel3_2 503,325 176x70\narea 0Cancel 682,167 56x116\n"
              "area 0Enter 682,287 56x116\nFlash")},
        {"address with ping", "アドレス", {192, 168, 1, 10}, 463, 81, false,
            tenKeyLines(463, 81, 13, 86)
                + U("\narea 0Ping 655,167 116x56\narea 0Cancel 655,227 116x56\n"
                    "area 0Delete 655,287 116x56\narea 0Enter 655,347 116x56\n"
                    "text '192.168.1.10' 623,107 32px m1 255,255,255,255\nFlash")},
        {"address without ping", "アドレス2", {-1, -1, -1, -1}, 270, 81, true,
            U("image ../Parts/設定系/キーパット/PINGなし.png 270,81\n")
                + tenKeyLines(270, 81, 13, 86)
                + U("\narea 0Cancel 462,227 116x56\narea 0Delete 462,287 116x56\n"
                    "area 0Enter 462,347 116x56\n"
                    "text '---.---.---.---' 430,107 32px m1 255,255,255,255\nFlash")},
        {"date period on two lines", "年月日期間", {20170101, 20171231}, 270, 81, true,
            U("image ../Parts/設定系/キーパット/テンキードット入力欄3.png 270,81\n")
                + tenKeyLines(270, 81, 10, 132)
                + U("\narea 0Cancel 459,213 56x116\narea 0Enter 459,333 56x116\n"
                    "text '2017.1.1～' 400,107 32px m1 255,255,255,255\n"
                    "text '2017.12.31' 400,147 32px m1 255,255,255,255\nFlash")},
        {"print choice with its mask", "照会印刷1", {1}, 270, 81, true,
            U("image ../Parts/設定系/キーパット/照会印刷1.png 270,81\n"
              "area 0Sel2_0 283,95 173x114\narea 0Sel2_1 283,216 173x114\n"
              "area 0Cancel 463,95 53x114\narea 0Prn_Enter 463,216 53x114\n"
              "image ../Parts/設定系/キーパット/選択マスク3.png 283,216\nFlash")},
        {"print choice unset: no mask", "照会印刷2", {-1}, 270, 81, false,
            U("area 0Sel2_0 283,95 173x114\narea 0Sel2_1 283,216 173x114\n"
              "area 0Cancel 463,95 53x114\narea 0Prn_Enter 463,216 53x114\nFlash")},
        {"sound keys", "音源", {3}, 270, 81, true,
            U("image ../Parts/設定系/キーパット/音源.png 270,81\n"
              "area 0Snd_Sound 417,105 115x55\narea 0Snd_Enter 417,170 115x55\n"
              "text 'ブザー音' 400,101 44px m1 255,255,255,255\nFlash")},
        {"start key", "メンテナンススタート戻る", {0}, 492, 155, false,
            U("area 0Start 505,168 235x115\nFlash")},
        {"firmware start key shows no value", "WiFiFW戻る", {1}, 492, 155, false,
            U("area 0Start 505,168 235x115\nFlash")},
        {"password masked", "パスワード******", {-1}, 270, 81, true,
            U("image ../Parts/設定系/キーパット/テンキードット入力欄.png 270,81\n")
                + tenKeyLines(270, 81, 10, 86)
                + U("\narea 0Cancel 459,167 56x116\narea 0Enter 459,287 56x116\n\nFlash")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new keypad for each case, so no value, page or edit state carries over from the one
        // before.
        Keypad keypad(nullptr, short(c.x), short(c.y), U(c.keyType), c.values, c.image);
        EXPECT_EQ(drawn(&keypad), c.golden);
    }
}

TEST_F(KeypadScreenTest, InactiveKeypadSendsItsPictureAndValueButNoAreas)
{
    Keypad keypad(nullptr, 270, 81, QStringLiteral("分"), {25}, true);
    // Must come before the drawing: the keys are made dead by sending no touch areas for them,
    // while the value keeps its unit and its place.
    keypad.deactivate();
    EXPECT_EQ(drawn(&keypad),
        U("image ../Parts/設定系/キーパット/テンキードット入力欄.png 270,81\n"
          "text '25 分' 400,101 44px m1 255,255,255,255\nFlash"));
}

TEST_F(KeypadScreenTest, KeyCaptionCentredOnTheKeyWithItsTopFourPixelsDown)
{
    Keypad keypad(nullptr, 270, 81, QStringLiteral("分"), {25}, false);
    // x and y are left at their defaults, which puts the key on the keypad's own corner, 270,81.
    // The caption's centre is then 270 + 100 / 2 = 320 and its top 81 + 4 = 85.
    Keypad::KeypadShape s;
    s.id = QStringLiteral("Mine");
    s.text = U("確定");
    s.w = 100;
    s.h = 50;
    keypad.setBgKeypad(s);
    label->setFlash();
    EXPECT_EQ(summary(parseRequest(vellum.nextRequest())),
        U("area 0Mine 270,81 100x50 text '確定' 320,85 36px m1 0,0,0,255\nFlash"));
}

TEST_F(KeypadScreenTest, TouchesOfItsKeysEditAndRedrawOnlyTheValue)
{
    // The stored 25 is replaced by the first digit typed, and later digits append to that.
    // Clearing empties the value, yet the unit is still drawn, so the redraw holds " 分". A redraw
    // starts with "Past" and sends the value text alone, without picture or areas.
    const struct {
        const char* name;
        bool active;
        QStringList ids;
        const char* edit;
        QStringList redraws; // summary of each request that followed
    } cases[] = {
        {"a digit replaces the stored value", true, {"Sel3x4_1"}, "1",
            {U("Past\ntext '1 分' 400,101 44px m1 255,255,255,255\nFlash")}},
        {"a second digit appends", true, {"Sel3x4_1", "Sel3x4_2"}, "12",
            {U("Past\ntext '1 分' 400,101 44px m1 255,255,255,255\nFlash"),
                U("Past\ntext '12 分' 400,101 44px m1 255,255,255,255\nFlash")}},
        {"clear key empties", true, {"Sel3x4_C"}, "",
            {U("Past\ntext ' 分' 400,101 44px m1 255,255,255,255\nFlash")}},
        {"inactive keypad ignores its keys", false, {"Sel3x4_5"}, "25", {}},
        {"command keys are the owner's", true, {"Enter", "Cancel", "Delete"}, "25", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Keypad keypad(nullptr, 270, 81, QStringLiteral("分"), {25}, false);
        if (!c.active)
            keypad.deactivate();
        // The digit in front must be that of the screen now showing, so it is read from the
        // counter for each touch.
        for (const QString& id : c.ids)
            replyAndSettle(touch(QString::number(MyLabelTestAccess::counter()) + id));
        EXPECT_EQ(keypad.value, U(c.edit));
        QStringList got;
        // Takes just as many requests as the case expects; the stray check below then catches one
        // redraw too many, including the first one where none is expected.
        for (int i = 0; i < c.redraws.size(); ++i)
            got << summary(parseRequest(vellum.nextRequest()));
        EXPECT_EQ(got, c.redraws);
        EXPECT_EQ(vellum.strayBeforeMarker(label), QString());
    }
}

TEST_F(KeypadScreenTest, PasswordDisplayShowsTheErrorTextAndThenTheRestoredValue)
{
    Keypad keypad(nullptr, 270, 81, U("パスワード******"), {-1}, false);
    // No setNew() has run in this test, so the screen digit is still 0.
    for (const char* id : {"Sel3x4_1", "Sel3x4_2", "Sel3x4_3", "Sel3x4_4"})
        replyAndSettle(touch(QStringLiteral("0") + QLatin1String(id)));
    // Each digit caused one redraw. They are taken off here so that the next request read is the
    // one from updateScreen().
    for (int i = 0; i < 4; ++i)
        (void)vellum.nextRequest();
    EXPECT_EQ(keypad.getCalcText(nullptr), U("****"));

    // The value "-2" is drawn as the error text, not as two asterisks, even on a password keypad.
    keypad.value = QStringLiteral("-2");
    keypad.updateScreen();
    EXPECT_EQ(summary(parseRequest(vellum.nextRequest())),
        U("Past\ntext 'エラー' 400,101 44px m1 255,255,255,255\nFlash"));
    // Restoring the value is not enough: changed must be cleared too, so that the next digit
    // starts a new entry instead of being appended to the restored one. The 9 typed below must
    // therefore stand alone.
    keypad.value = keypad.origin;
    keypad.changed = false;
    keypad.updateScreen();
    (void)vellum.nextRequest();
    replyAndSettle(touch(QStringLiteral("0Sel3x4_9")));
    EXPECT_EQ(keypad.value, QStringLiteral("9"));
}

TEST_F(KeypadScreenTest, PickListPagesForwardAndBackAndStopAtTheEnds)
{
    // 23 rows at ten a page fill pages 0 and 1 and leave three slots, 4021 to 4023, on page 2.
    // getMaxPage() is the index of the last page, so it is 2 and not 3.
    setKinkuRows(23, 0);
    const struct {
        const char* name;
        QStringList keys; // Up / Down in order
        int page;
        QStringList firstAndLast; // slot ids of the last drawing
        int count;
    } cases[] = {
        {"first page", {}, 0, {"4001", "4010"}, 10},
        {"down", {"Down"}, 1, {"4011", "4020"}, 10},
        {"down twice: three slots", {"Down", "Down"}, 2, {"4021", "4023"}, 3},
        {"down past the end stays", {"Down", "Down", "Down"}, 2, {"4021", "4023"}, 3},
        {"up on the first page stays", {"Up"}, 0, {"4001", "4010"}, 10},
        {"down and back up", {"Down", "Down", "Up"}, 1, {"4011", "4020"}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        connectClient();
        Keypad keypad(nullptr, 270, 81, U("勤務区分"), {-1}, true);
        EXPECT_EQ(keypad.getListCount(), 23);
        EXPECT_EQ(keypad.getMaxPage(), 2);
        label->setNew();
        keypad.setBackground();
        label->setCopy();
        keypad.setForeground();
        label->setFlash();
        // For the case without key presses this first drawing is the one that is checked;
        // otherwise each page turn replaces it.
        SentRequest last = parseRequest(vellum.nextRequest());
        for (const QString& key : c.keys) {
            // A page turn starts a new screen and with it a new digit, so the counter has to be
            // read again before every press. An id built before the loop would carry the digit of
            // an earlier screen.
            replyAndSettle(touch(
                QString::number(MyLabelTestAccess::counter()) + QStringLiteral("Sel2x5_") + key));
            last = parseRequest(vellum.nextRequest());
            // Every page turn redraws, also at the ends.
            EXPECT_TRUE(last.steps.contains(QStringLiteral("Flash")));
        }
        EXPECT_EQ(keypad.getPage(), c.page);
        const QStringList ids = slotIds(last);
        // Stops the test here on a wrong count, because first() and last() must not be called on
        // an empty list.
        ASSERT_EQ(ids.size(), c.count);
        EXPECT_EQ(ids.first(), QStringLiteral("Sel2x5_") + c.firstAndLast.at(0));
        EXPECT_EQ(ids.last(), QStringLiteral("Sel2x5_") + c.firstAndLast.at(1));
    }
}

TEST_F(KeypadScreenTest, PageTurnKeepsTheOwnersTouchAreasLive)
{
    setKinkuRows(23, 0);
    OwnerScreen owner(label);
    Keypad keypad(nullptr, 270, 81, U("勤務区分"), {-1}, true);
    label->setNew();
    // A key that belongs to the screen and not to the keypad. It is set between setNew() and
    // setCopy(), as a real screen does with its background, and the keypad has to keep it alive
    // through a page turn.
    LabelItemList back;
    back.id = QStringLiteral("Back");
    back.x = 700;
    back.y = 14;
    back.w = 82;
    back.h = 51;
    label->setItem(&back);
    keypad.setBackground();
    label->setCopy();
    keypad.setForeground();
    label->setFlash();
    (void)vellum.nextRequest();
    // The digit the first drawing's areas carry. The page turn must change it, which is what makes
    // it necessary to send the owner's key again.
    const int before = MyLabelTestAccess::counter();

    replyAndSettle(touch(QString::number(before) + QStringLiteral("Sel2x5_Down")));
    const SentRequest turn = parseRequest(vellum.nextRequest());
    const int after = MyLabelTestAccess::counter();
    ASSERT_NE(after, before);
    // New, the owner's key again under the new digit, then the keypad's page.
    ASSERT_FALSE(turn.items.isEmpty());
    EXPECT_EQ(turn.steps.mid(0, 2), (QStringList{"New", "item"}));
    // The owner's key comes back with the new digit; under the old one its touch would belong to a
    // screen that is gone.
    EXPECT_EQ(turn.items.first().id, QString::number(after) + QStringLiteral("Back"));
    // The turn pastes the copied background back, and the slots of the page left behind must not
    // appear among the new areas.
    EXPECT_TRUE(turn.steps.contains(QStringLiteral("Past")));
    EXPECT_FALSE(slotIds(turn).contains(QStringLiteral("Sel2x5_4001")));

    // Drops whatever the press on the Down key delivered, so that the list compared below holds
    // the owner's key alone.
    owner.ids.clear();
    replyAndSettle(touch(QString::number(after) + QStringLiteral("Back")));
    EXPECT_EQ(owner.ids, QStringList{QStringLiteral("Back")});
}

TEST_F(KeypadScreenTest, SlotsThatNeedAMasterCardAreBlankUntilTheFlagAndAReload)
{
    // Twelve rows put 4003 on the first page, where it is the third row and so has the caption
    // 区分3.
    setKinkuRows(12, 4003);
    Keypad keypad(nullptr, 270, 81, U("勤務区分"), {-1}, true);
    // The cases share one keypad and build on each other, so their order matters: the last one
    // checks that clearing the flag takes back what the second one had offered.
    const struct {
        const char* name;
        bool setFlag;
        bool flag;
        bool offered;
    } cases[] = {
        {"no master card", false, false, false},
        {"master card and reload", true, true, true},
        {"flag cleared and reload", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setFlag)
            keypad.setMasterCardFlg(c.flag);
        // The flag takes effect only here, when the key type is set again and the list is loaded
        // with it; setMasterCardFlg() alone does not redraw the slots.
        keypad.setPositionAndKeyType(270, 81, U("勤務区分"));
        keypad.setForeground();
        label->setFlash();
        const SentRequest r = parseRequest(vellum.nextRequest());
        EXPECT_EQ(slotIds(r).contains(QStringLiteral("Sel2x5_4003")), c.offered);
        // A withheld slot must lose its caption as well as its touch area, so the texts are
        // searched separately from the ids.
        bool captioned = false;
        for (const SentItem& i : r.items)
            captioned = captioned || i.label.text == U("区分3");
        EXPECT_EQ(captioned, c.offered);
    }
}

TEST_F(KeypadScreenTest, WithoutTheFlagTheSameKeyTypeKeepsItsListAndPage)
{
    setKinkuRows(23, 0);
    Keypad keypad(nullptr, 270, 81, U("勤務区分"), {-1}, true);
    replyAndSettle(touch(QStringLiteral("0Sel2x5_Down")));
    (void)vellum.nextRequest();
    ASSERT_EQ(keypad.getPage(), 1);
    // Same key type and no flag call in between: the list is kept and the page stays at 1.
    keypad.setPositionAndKeyType(270, 81, U("勤務区分"));
    EXPECT_EQ(keypad.getPage(), 1);
    // The call itself asks for a reload, even with false. The next setPositionAndKeyType() then
    // loads the list again and goes back to page 0.
    keypad.setMasterCardFlg(false);
    keypad.setPositionAndKeyType(270, 81, U("勤務区分"));
    EXPECT_EQ(keypad.getPage(), 0);
}

TEST_F(KeypadScreenTest, TypedPasswordsAndIdsNeverReachALogLineOrStandardOutput)
{
    // Two entries that differ in every digit: whatever depends on the digits
    // shows as a difference between the two sessions.
    const struct {
        const char* keyType;
        // Both entries of a case have the same length. The number of asterisks and of redraws
        // depends on it, so entries of different lengths would differ even with nothing disclosed.
        const char* digits;
        const char* others;
        bool shownInClear;
    } cases[] = {
        {"パスワード******", "739164", "280537", false},
        {"パスワード", "582047", "493158", false},
        {"パスワード****", "5820", "4931", false},
        {"ID", "864209", "975310", true},
    };
    // The first session starts the process-wide helpers, which log once.
    (void)typeSecret(U("ID"), "1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyType);
        const Typed one = typeSecret(U(c.keyType), c.digits);
        const Typed two = typeSecret(U(c.keyType), c.others);
        EXPECT_TRUE(one.complete);
        ASSERT_FALSE(one.lines.isEmpty());
        EXPECT_EQ(one.lines, two.lines);
        // The id of a digit key names the digit, as in Sel3x4_7, so a logged touch id would
        // disclose the entry just as the value would.
        for (const QString& line : one.lines)
            EXPECT_FALSE(line.contains(QLatin1String("Sel3x4_"))) << line.toStdString();
        // The screen shows an ID as typed, a password only as asterisks.
        EXPECT_EQ(one.sent == two.sent, !c.shownInClear);
    }
}

Typed KeypadScreenTest::typeSecret(const QString& keyType, const char* digits)
{
    Typed out;
    connectClient();
    // Created after connectClient(), so the lines from making the connection stay out of the
    // comparison.
    LogCapture logs;
    // Nothing is asserted while standard output is captured: a failure
    // message would vanish into the capture.
    testing::internal::CaptureStdout();
    {
        // The inner block destroys the keypad before the logs are collected, so anything its
        // destructor writes is captured too.
        Keypad keypad(nullptr, 270, 81, keyType, {-1}, true);
        label->setNew();
        keypad.setBackground();
        keypad.setForeground();
        label->setFlash();
        out.sent = vellum.nextRequest();
        for (const char* d = digits; *d; ++d) {
            // The new connection starts the counter at 0 and the one setNew() above raises it to
            // 1, hence the fixed "1". Redraws of the value do not change it.
            replyAndSettle(touch(QStringLiteral("1Sel3x4_") + QLatin1Char(*d)));
            out.sent += vellum.nextRequest();
        }
        // Asked while the digits are still entered. This and the range check next to it also run
        // the code that reads the entry, so that whatever they log is captured.
        out.complete = keypad.isMinimumOrMore();
        (void)KeypadEntry::isOutOfRange(keyType, keypad.getValues(), 0, 99999);
        // The second press finds the entry already empty and still causes a redraw, so a request
        // is read after each of the two.
        replyAndSettle(touch(QStringLiteral("1Sel3x4_C")));
        out.sent += vellum.nextRequest();
        replyAndSettle(touch(QStringLiteral("1Sel3x4_C")));
        out.sent += vellum.nextRequest();
    }
    out.lines = logs.stderrLines();
    for (const QByteArray& l : logs.syslogLines())
        out.lines << QString::fromUtf8(l);
    // This also ends the capture. GoogleTest allows one capture of standard output at a time, so
    // the next session could not start its own without it.
    out.lines << QString::fromStdString(testing::internal::GetCapturedStdout());
    return out;
}

TEST_F(KeypadScreenTest, EveryKeyTypesPictureIsInstalledAndHoldsItsKeys)
{
    const char* const keyTypes[]
        = {"するしない", "使用するしない", "有効無効", "専用共用", "自動手動", "1224", "標準簡易",
            "音量", "スピーカー", "音源", "出勤退勤", "食券フォーマット", "照会印刷1", "照会印刷2",
            "勤務区分", "事由区分", "メンテナンススタート戻る", "WiFiFW戻る", "分", "秒三桁", "ID",
            "パスワード******", "時刻", "時刻帯", "年月日設定", "年月日期間", "アドレス",
            "アドレス2", "磁気カード1", "ポート番号", ""};
    for (const char* k : keyTypes) {
        SCOPED_TRACE(k);
        // At 0,0 the areas' coordinates are also coordinates in the picture, so the edges found
        // below compare directly with its width and height. Four values are enough for the address
        // types, which need the most.
        Keypad keypad(nullptr, 0, 0, U(k), {0, 0, 0, 0}, false);
        keypad.setBackground();
        keypad.setForeground();
        label->setFlash();
        const SentRequest r = parseRequest(vellum.nextRequest());
        int right = 0, bottom = 0;
        // Finds the furthest right and bottom edges of the keys. For 時刻 the Enter key, 56x116 at
        // offset 189,206, sets both: the picture must be at least 245 wide and 322 high.
        for (const SentItem& i : r.touchAreas()) {
            right = std::max(right, i.x + i.w);
            bottom = std::max(bottom, i.y + i.h);
        }
        const QString file = root.path(
            QStringLiteral("/HVX/app/Parts/設定系/キーパット/%1.png").arg(Keypad::pictureOf(U(k))));
        int w = 0, h = 0, n = 0;
        // stbi_info() reads the size without decoding the pixels and returns 0 for a file that is
        // absent or no readable image, so this line is the check that the picture is installed.
        ASSERT_TRUE(stbi_info(QFile::encodeName(file).constData(), &w, &h, &n))
            << file.toStdString();
        EXPECT_GE(w, right);
        EXPECT_GE(h, bottom);
    }
}
