// The message boxes as the GUI server receives them.
#include "Form3Popup.h"
#include "ScreenTestSupport.h"

#include <functional>

namespace
{

// imagesOf() cuts this many characters off the front of a file name without comparing them, so the
// expected lists carry bare names such as 枠確認.png.
const QString kParts = QStringLiteral("../Parts/ポップアップ/");

struct TextAt {
    QString text;
    int x;
    int y;
    QString px;
    QString margin; // "" when none is sent
    QString rgb; // "r,g,b"

    bool operator==(const TextAt& o) const
    {
        return text == o.text && x == o.x && y == o.y && px == o.px && margin == o.margin
            && rgb == o.rgb;
    }
};

void PrintTo(const TextAt& t, std::ostream* os)
{
    *os << '{' << t.text.toStdString() << " @" << t.x << ',' << t.y << " px " << t.px.toStdString()
        << " m " << t.margin.toStdString() << " rgb " << t.rgb.toStdString() << '}';
}

QList<TextAt> textsOf(const SentRequest& r)
{
    QList<TextAt> out;
    for (const SentItem& i : r.texts()) {
        // TextAt has no field for label.a, so it is checked here for each text. EXPECT lets the
        // loop go on, and the returned list stays complete.
        EXPECT_EQ(i.label.a, QStringLiteral("255")) << i.label.text.toStdString();
        out << TextAt{i.label.text, i.label.x, i.label.y, i.label.px, i.label.margin,
            i.label.r + ',' + i.label.g + ',' + i.label.b};
    }
    return out;
}

// "id@x,y" for every touch area (all 128 x 43), in order.
QStringList buttonsOf(const SentRequest& r)
{
    QStringList out;
    for (const SentItem& i : r.touchAreas()) {
        EXPECT_EQ(i.w, 128);
        EXPECT_EQ(i.h, 43);
        // The id keeps the digit it was sent with, as in 1Pop_Err@336,300.
        out << QStringLiteral("%1@%2,%3").arg(i.id).arg(i.x).arg(i.y);
    }
    return out;
}

// "file@x,y" for every image, in order.
QStringList imagesOf(const SentRequest& r)
{
    QStringList out;
    for (const SentItem& i : r.images()) {
        EXPECT_FALSE(i.hasSize) << i.filename.toStdString();
        EXPECT_TRUE(i.id.isEmpty()) << i.filename.toStdString();
        out << QStringLiteral("%1@%2,%3").arg(i.filename.mid(kParts.size())).arg(i.x).arg(i.y);
    }
    return out;
}

TextAt title(const QString& t)
{
    return {t, 400, 123, QStringLiteral("20"), QStringLiteral("1"), QStringLiteral("255,255,255")};
}

// The defaults describe a large black line. Large rows are expected at 180, 214 and 248, a step of
// 34; the small size 20 starts 4 lower, at 184 and 218.
TextAt centred(const QString& t, int y, const char* px = "28", const char* rgb = "0,0,0")
{
    return {t, 400, y, QLatin1String(px), QStringLiteral("1"), QLatin1String(rgb)};
}

// Rows of these boxes are expected at 187, 221 and 255: the same step of 34 as the large centred
// lines, but 7 lower and sent without a margin.
TextAt leftAligned(const QString& t, int y)
{
    return {t, 160, y, QStringLiteral("24"), QString(), QStringLiteral("0,0,0")};
}

// The name takes the row at 180, so the other lines of a card box start below it, at 214 or 220.
TextAt nameLine(const QString& t)
{
    return {t, 400, 180, QStringLiteral("34"), QStringLiteral("1"), QStringLiteral("230,60,60")};
}

// The three lists are compared in the order of sending, so an item that moves within the request
// fails the case even when its position on the screen is unchanged.
struct BoxCase {
    const char* name;
    std::function<void()> show;
    QStringList images;
    QList<TextAt> texts;
    QStringList buttons;
};

} // namespace

// SetUp() and freshScreen() leave a drawn screen whose request has already been taken, so the next
// one that shown() takes is the box's. Anything that draws in between would shift this pairing and
// have the wrong request checked.
class Form3PopupTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        drawScreenBeneath();
    }

    // Every case of a table starts on the same screen: a new client and the
    // screen beneath, so no box is drawn over the previous case's.
    void freshScreen()
    {
        connectClient();
        drawScreenBeneath();
    }
    // The screen beneath, digit 1.
    void drawScreenBeneath()
    {
        label->setNew();
        label->setFlash();
        // Taking the request here keeps it from being read as the box's. ASSERT leaves only this
        // function, not the calling test.
        ASSERT_FALSE(vellum.nextRequest().isEmpty());
    }

    // A box is one overlay request: Clear, items, FadeIn, never New.
    SentRequest shown(const std::function<void()>& show)
    {
        show();
        const SentRequest r = parseRequest(vellum.nextRequest());
        EXPECT_EQ(r.steps.first(), QStringLiteral("Clear"));
        EXPECT_EQ(r.steps.last(), QStringLiteral("FadeIn"));
        // Together with the check of the last step, a count of one rules out an earlier FadeIn
        // among the items.
        EXPECT_EQ(r.steps.count(QStringLiteral("FadeIn")), 1);
        EXPECT_FALSE(r.steps.contains(QStringLiteral("New")));
        return r;
    }

    void check(const BoxCase& c)
    {
        SCOPED_TRACE(c.name);
        freshScreen();
        const SentRequest r = shown(c.show);
        EXPECT_EQ(imagesOf(r), c.images);
        EXPECT_EQ(textsOf(r), c.texts);
        EXPECT_EQ(buttonsOf(r), c.buttons);
    }
};

// An empty text draws nothing but keeps its row: with ("", "保存しました", "") the one line stands at
// 214, not 180. One line over 18 characters shrinks the others too, so "b" beside 19 characters
// goes to size 20. The error and information boxes send a button picture where their touch area
// lies; the yes / no boxes send touch areas alone.
TEST_F(Form3PopupTest, BoxesWithCentredLines)
{
    const BoxCase cases[] = {
        {"error with one line: empty lines draw nothing",
            [] { Form3Popup::showError("a", "", ""); },
            {"枠エラーアラート.png@50,120", "確認ボタン.png@336,300"},
            {title("エラー"), centred("a", 180)}, {"1Pop_Err@336,300"}},
        {"brown error", [] { Form3Popup::showErrorBrown("x", "y", "z"); },
            {"枠エラーアラート.png@50,120", "確認ボタン.png@336,300"},
            {title("エラー"), centred("x", 180, "28", "153,76,0"),
                centred("y", 214, "28", "153,76,0"), centred("z", 248, "28", "153,76,0")},
            {"1Pop_Err@336,300"}},
        {"information", [] { Form3Popup::showInfo("", "保存しました", ""); },
            {"枠メッセージ.png@50,120", "確認ボタン.png@336,300"},
            {title("インフォメーション"), centred("保存しました", 214)}, {"1Pop_Info@336,300"}},
        {"yes / no", [] { Form3Popup::showYesNo("変更しますか？", "", ""); }, {"枠確認.png@50,120"},
            {title("確認"), centred("変更しますか？", 180)},
            {"1Pop_Yes@271,300", "1Pop_No@391,300"}},
        {"yes / no for a deletion", [] { Form3Popup::showYesNoDelete("削除しますか？", "", ""); },
            {"枠確認.png@50,120"}, {title("確認"), centred("削除しますか？", 180)},
            {"1Pop_Del@271,300", "1Pop_No@391,300"}},
        {"a line of 18 characters keeps the large size",
            [] { Form3Popup::showInfo("123456789012345678", "b", ""); },
            {"枠メッセージ.png@50,120", "確認ボタン.png@336,300"},
            {title("インフォメーション"), centred("123456789012345678", 180), centred("b", 214)},
            {"1Pop_Info@336,300"}},
        {"a line of 19 characters makes every line small",
            [] { Form3Popup::showInfo("1234567890123456789", "b", ""); },
            {"枠メッセージ.png@50,120", "確認ボタン.png@336,300"},
            {title("インフォメーション"), centred("1234567890123456789", 184, "20"),
                centred("b", 218, "20")},
            {"1Pop_Info@336,300"}},
        {"characters count, not columns",
            [] { Form3Popup::showError("あいうえおかきくけこさしすせそたちつ", "", ""); },
            {"枠エラーアラート.png@50,120", "確認ボタン.png@336,300"},
            {title("エラー"), centred("あいうえおかきくけこさしすせそたちつ", 180)},
            {"1Pop_Err@336,300"}},
    };
    for (const BoxCase& c : cases)
        check(c);
}

// The empty second text leaves 221 vacant and the third stays at 255. The error frame changes
// neither the title nor the buttons of the plain confirmation.
TEST_F(Form3PopupTest, LeftAlignedBoxes)
{
    const BoxCase cases[] = {
        {"confirmation", [] { Form3Popup::showYesNoLeftAdjust("一行目", "", "三行目"); },
            {"枠確認.png@50,120"},
            {title("確認"), leftAligned("一行目", 187), leftAligned("三行目", 255)},
            {"1Pop_Yes@271,300", "1Pop_No@391,300"}},
        {"confirmation on the error frame",
            [] { Form3Popup::showErrorYesNoLeftAdjust("a", "b", "c"); },
            {"枠エラーアラート.png@50,120"},
            {title("確認"), leftAligned("a", 187), leftAligned("b", 221), leftAligned("c", 255)},
            {"1Pop_Yes@271,300", "1Pop_No@391,300"}},
    };
    for (const BoxCase& c : cases)
        check(c);
}

// The name is expected last in the request although it stands above the other lines. Three filled
// texts under it need rows 25 apart, at 220, 245 and 270; with two the step is 34 again, at 214
// and 248.
TEST_F(Form3PopupTest, CardBoxesPutTheNameInTheFirstLine)
{
    const BoxCase cases[] = {
        {"change or delete, three lines: four-line layout",
            [] { Form3Popup::showCardAction("山田", "a", "b", "c"); }, {"枠変更削除.png@50,120"},
            {title("注意"), centred("a", 220), centred("b", 245), centred("c", 270),
                nameLine("山田")},
            {"1Pop_C_Yes@206,300", "1Pop_C_Del@336,300", "1Pop_No@466,300"}},
        {"information, two lines: three-line layout",
            [] { Form3Popup::showCardInfo("山田", "a", "b", ""); },
            {"枠メッセージ.png@50,120", "確認ボタン.png@336,300"},
            {title("注意"), centred("a", 214), centred("b", 248), nameLine("山田")},
            {"1Pop_Info@336,300"}},
        {"yes / no", [] { Form3Popup::showCardYesNo("山田", "a", "", ""); }, {"枠確認.png@50,120"},
            {title("確認"), centred("a", 214), nameLine("山田")},
            {"1Pop_Yes@271,300", "1Pop_No@391,300"}},
        {"card touch with the caller's title and only the stop button",
            [] { Form3Popup::showCardTouch("登録", "山田", "カードをタッチ", "", ""); },
            {"枠中止.png@50,120"},
            {title("登録"), centred("カードをタッチ", 214), nameLine("山田")}, {"1Pop_No@336,300"}},
    };
    for (const BoxCase& c : cases)
        check(c);
}

// The first list entry is the heading, centred at 160; the rest fill a left column of seven and
// then a right one.
TEST_F(Form3PopupTest, LargeBoxListsInTwoColumns)
{
    QStringList lines{QStringLiteral("取込結果")};
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("file%1 OK").arg(i);
    QList<TextAt> expected{title("確認"),
        {QStringLiteral("取込結果"), 400, 160, QStringLiteral("28"), QStringLiteral("1"),
            QStringLiteral("0,0,0")}};
    for (int i = 1; i <= 12; ++i) {
        // Entry 7 is the last on the left, at 210 + 26 * 6 = 366. Entry 8 starts the right column
        // at 210 again, so entry 12 comes to 210 + 26 * 4 = 314.
        const bool left = i <= 7;
        expected << TextAt{lines.at(i), left ? 100 : 420, 210 + 26 * (left ? i - 1 : i - 8),
            QStringLiteral("22"), QString(), QStringLiteral("0,0,0")};
    }
    check({"thirteen texts", [&] { Form3Popup::showInfoLarge(lines); },
        {"枠メッセージ_大.png@50,120", "確認ボタン.png@336,400"}, expected, {"1Pop_Info@336,400"}});
    EXPECT_EQ(expected.at(8).y, 366); // last of the left column
    EXPECT_EQ(expected.last().y, 314); // last of the right column
}

// The number of texts is the size of the list plus the title, so the empty list gives 1 and four
// entries give 5. The button has to be there in each case, or the box could not be confirmed.
TEST_F(Form3PopupTest, LargeBoxWithAShortListShowsWhatItHolds)
{
    const struct {
        const char* name;
        QStringList lines;
        int texts; // title included
    } cases[] = {
        {"empty list", {}, 1},
        {"heading only", {QStringLiteral("見出し")}, 2},
        {"heading and three lines", {"見出し", "a", "b", "c"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshScreen();
        const SentRequest r = shown([&] { Form3Popup::showInfoLarge(c.lines); });
        EXPECT_EQ(r.texts().size(), c.texts);
        EXPECT_EQ(buttonsOf(r), QStringList{QStringLiteral("1Pop_Info@336,400")});
    }
}

TEST_F(Form3PopupTest, ConnectingPanelIsOnlyItsImage)
{
    check({"communicating", [] { Form3Popup::showConnecting(); }, {"通信中.png@160,120"}, {}, {}});
}

// The digit in front of the sent id belongs to the screen beneath and is gone from the id that
// MyLabel::clicked reports. A constant 1 works because each case starts with freshScreen() and a
// box sends no New.
TEST_F(Form3PopupTest, PressedButtonComesBackAsItsResultId)
{
    const struct {
        const char* name;
        std::function<void()> show;
        const char* wireId;
        const char* id;
    } cases[] = {
        {"yes", [] { Form3Popup::showYesNo("a", "", ""); }, "1Pop_Yes", "Pop_Yes"},
        {"first card button", [] { Form3Popup::showCardAction("n", "a", "", ""); }, "1Pop_C_Yes",
            "Pop_C_Yes"},
        {"second card button", [] { Form3Popup::showCardAction("n", "a", "", ""); }, "1Pop_C_Del",
            "Pop_C_Del"},
        {"error", [] { Form3Popup::showError("a", "", ""); }, "1Pop_Err", "Pop_Err"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshScreen();
        c.show();
        ASSERT_FALSE(vellum.nextRequest().isEmpty());
        // The spy is created after the box is up, so it counts just the click that the reply
        // causes.
        QSignalSpy clicked(label, &MyLabel::clicked);
        replyAndSettle(QStringLiteral("<gui><id>%1</id><event>0</event></gui>")
                           .arg(QLatin1String(c.wireId))
                           .toUtf8());
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(1).toString(), QLatin1String(c.id));
    }
}
