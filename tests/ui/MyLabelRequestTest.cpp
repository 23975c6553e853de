// What the screen client sends: whole requests for the drawing sequences the
// screens use, item by item, with the screen digit on every id.
#include "ItemPainter.h"
#include "ItemProtocol.h"
#include "LogCapture.h"
#include "ScreenTestSupport.h"

#include <functional>

namespace
{

// A background item, the "Back" button with its caption, as a screen has them.
void fillBackground(LabelItemList* item)
{
    // Fills position and file and nothing else, so the record has to come in fresh: an id, size or
    // text from earlier use would go out with the background and break the comparison with
    // kBackground.
    item->x = 0;
    item->y = 0;
    item->filename = QStringLiteral("../Parts/背景.png");
}

// Sets every field that backButton() expects, so it may also be filled over a used record, as the
// bound test does after its background. The sublabel is not touched and has to be empty already.
void fillBackButton(LabelItemList* item)
{
    // The id goes in without a digit. The client puts the current screen digit before it on
    // sending, so after one New this "Back" goes out as "1Back".
    item->id = QStringLiteral("Back");
    item->x = 10;
    item->y = 20;
    item->w = 100;
    item->h = 40;
    item->filename = QStringLiteral("../Parts/戻る.png");
    item->label.x = 30;
    item->label.y = 25;
    item->label.px = 24;
    item->label.margin = 1;
    item->label.r = 255;
    item->label.g = 255;
    item->label.b = 255;
    item->label.a = 255;
    item->label.text = QStringLiteral("戻る");
}

// Requests are compared as whole strings, so element order and tag spelling have to match the
// client to the letter. The path is percent-encoded UTF-8: dots and letters stay, a slash becomes
// %2F and 背 becomes %E8%83%8C.
const QString kBackground = QStringLiteral(
    "<item><backbround><pos><x>0</x><y>0</y></pos>"
    "<filename>..%2FParts%2F%E8%83%8C%E6%99%AF.png</filename></backbround></item>");

// Height comes before width in the size element, though the record is filled the other way round.
QString backButton(int digit)
{
    // A single arg() replaces the lowest-numbered place marker, here %1. The encoded path and text
    // contain %2F, %88 and %82, which Qt would read as markers 2, 88 and 82, so a second arg() on
    // this string would overwrite the %2 of %2F.
    return QStringLiteral("<item><id>%1Back</id><backbround><pos><x>10</x><y>20</y></pos>"
                          "<size><h>40</h><w>100</w></size>"
                          "<filename>..%2FParts%2F%E6%88%BB%E3%82%8B.png</filename></backbround>"
                          "<label><pos><x>30</x><y>25</y></pos><px>24</px><margin>1</margin>"
                          "<color><r>255</r><g>255</g><b>255</b><a>255</a></color>"
                          "<text>%E6%88%BB%E3%82%8B</text></label></item>")
        .arg(digit);
}

struct SequenceCase {
    const char* name;
    std::function<void(MyLabel*)> draw;
    // In the sequence test this is the whole request; in the painter test it is just the items,
    // and the loop there adds the items tags and the closing Flash.
    QString expected;
};

} // namespace

using MyLabelRequestTest = ScreenTest;

// The drawing calls gather elements in the order they are made, and Flash, FadeIn or FadeOut
// closes the request and sends it. That is why one read per case is enough.
TEST_F(MyLabelRequestTest, DrawingSequencesGoOutAsOneRequestEach)
{
    // The cases run on one client and are not independent: putting another before the first, or
    // adding a New to a later one, changes the digits expected after it.
    const SequenceCase cases[] = {
        {"full redraw: New, Clear, background, Copy, foreground, Flash",
            [](MyLabel* l) {
                LabelItemList bg, back;
                fillBackground(&bg);
                fillBackButton(&back);
                // New has to come before the items, because it moves the digit that the ids after
                // it carry, here from 0 to 1.
                l->setNew();
                l->setClear();
                l->setItem(&bg);
                l->setCopy();
                l->setItem(&back);
                l->setFlash();
            },
            QStringLiteral("<items><action>New</action><action>Clear</action>") + kBackground
                + QStringLiteral("<action>Copy</action>") + backButton(1)
                + QStringLiteral("<action>Flash</action></items>")},
        {"partial redraw: Clear, Past, foreground, Flash keeps the digit",
            [](MyLabel* l) {
                LabelItemList back;
                fillBackButton(&back);
                l->setClear();
                l->setPast();
                l->setItem(&back);
                l->setFlash();
            },
            QStringLiteral("<items><action>Clear</action><action>Past</action>") + backButton(1)
                + QStringLiteral("<action>Flash</action></items>")},
        {"pop-up: Clear, items, FadeIn without New",
            [](MyLabel* l) {
                LabelItemList ok;
                l->initItem(&ok);
                ok.id = QStringLiteral("Pop_Yes");
                ok.x = 271;
                ok.y = 300;
                ok.w = 128;
                ok.h = 43;
                l->setClear();
                l->setItem(&ok);
                l->setFadeIn();
            },
            QStringLiteral("<items><action>Clear</action><item><id>1Pop_Yes</id><backbround>"
                           "<pos><x>271</x><y>300</y></pos><size><h>43</h><w>128</w></size>"
                           "</backbround></item><action>FadeIn</action></items>")},
        {"closing a pop-up: FadeOut alone", [](MyLabel* l) { l->setFadeOut(); },
            QStringLiteral("<items><action>FadeOut</action></items>")},
    };
    // The first case's New moves the digit to 1; the others keep it.
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.draw(label);
        // Reading here keeps the cases apart: requests queue up, and one left unread would be
        // compared with the next case's text.
        EXPECT_EQ(vellum.nextRequest(), c.expected);
    }
}

// No New is sent in this test, so the digit stays 0 and "Ok" is expected as "0Ok".
TEST_F(MyLabelRequestTest, ItemElementsFollowWhatTheRecordHolds)
{
    struct Case {
        const char* name;
        std::function<void(LabelItemList*)> fill;
        QString expected;
    };
    const Case cases[] = {
        {"width without height makes no touch area and no background",
            [](LabelItemList* i) {
                i->id = QStringLiteral("Ok");
                i->w = 100;
                // One side of zero is enough to drop the size, and with no file either the whole
                // backbround element goes, leaving the bare id.
                i->h = 0;
            },
            QStringLiteral("<item><id>0Ok</id></item>")},
        {"image with the unset size -1 sends position and file, no size",
            [](LabelItemList* i) {
                i->x = 5;
                i->y = 6;
                // A file alone is enough for a backbround element. The slashes become %2F and the
                // space %20.
                i->filename = QStringLiteral("../Parts/a b.png");
            },
            QStringLiteral("<item><backbround><pos><x>5</x><y>6</y></pos>"
                           "<filename>..%2FParts%2Fa%20b.png</filename></backbround></item>")},
        {"touch area without image",
            [](LabelItemList* i) {
                // The digit is put before the id as text, not added as a number: 0 and "00" give
                // "000".
                i->id = QStringLiteral("00");
                i->x = 1;
                i->y = 2;
                i->w = 3;
                i->h = 4;
            },
            QStringLiteral("<item><id>000</id><backbround><pos><x>1</x><y>2</y></pos>"
                           "<size><h>4</h><w>3</w></size></backbround></item>")},
        {"margin 0 sends no margin; whole sizes have no point",
            [](LabelItemList* i) {
                i->label.x = 400;
                i->label.y = 123;
                i->label.px = 24;
                // Zero leaves out the margin element, but a colour part of zero is still sent, as
                // b shows below.
                i->label.margin = 0;
                i->label.r = 153;
                i->label.g = 76;
                i->label.b = 0;
                i->label.a = 255;
                // Letters, digits and the marks - _ . ~ are what percent-encoding leaves alone, so
                // this text has to come out unchanged.
                i->label.text = QStringLiteral("A-z_0.9~");
            },
            QStringLiteral("<item><label><pos><x>400</x><y>123</y></pos><px>24</px>"
                           "<color><r>153</r><g>76</g><b>0</b><a>255</a></color>"
                           "<text>A-z_0.9~</text></label></item>")},
        {"sublabel alone, reserved characters escaped",
            [](LabelItemList* i) {
                i->sublabel.x = 7;
                i->sublabel.y = 8;
                i->sublabel.px = 20;
                i->sublabel.margin = 2;
                // The colour parts r, g and b are not filled and are expected as 0, so this case
                // also depends on the defaults of a fresh record.
                i->sublabel.a = 255;
                // Bare < and & would break the markup around the text, and a bare % would be taken
                // for the start of an escape, so it becomes %25.
                i->sublabel.text = QStringLiteral("<&>%/");
            },
            QStringLiteral("<item><sublabel><pos><x>7</x><y>8</y></pos><px>20</px>"
                           "<margin>2</margin><color><r>0</r><g>0</g><b>0</b><a>255</a></color>"
                           "<text>%3C%26%3E%25%2F</text></sublabel></item>")},
        {"a record nobody filled sends an empty item", [](LabelItemList*) {},
            QStringLiteral("<item></item>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record per case, since the fills set just the fields they are about and the last
        // case sets none.
        LabelItemList item;
        c.fill(&item);
        label->setItem(&item);
        label->setFlash();
        EXPECT_EQ(vellum.nextRequest(),
            QStringLiteral("<items>") + c.expected
                + QStringLiteral("<action>Flash</action></items>"));
    }
}

// Encoding has to work on a copy of the texts. Done in the record itself, the second sending would
// encode the percent signs again and turn %E6 into %25E6; the last two checks look at the record
// directly for the same reason.
TEST_F(MyLabelRequestTest, SendingARecordAgainSendsTheSameText)
{
    LabelItemList item;
    fillBackButton(&item);
    label->setItem(&item);
    label->setFlash();
    const QString first = vellum.nextRequest();
    label->setItem(&item);
    label->setFlash();
    EXPECT_EQ(vellum.nextRequest(), first);
    EXPECT_EQ(item.label.text, QStringLiteral("戻る"));
    EXPECT_EQ(item.filename, QStringLiteral("../Parts/戻る.png"));
}

TEST_F(MyLabelRequestTest, ItemPainterSendsWhatAHandFilledRecordSends)
{
    const QString backPicture = QStringLiteral("../Parts/戻る.png");
    // Position and size stay, as the button remains a touch area. The removed text has to match
    // the filename element in backButton() exactly, or remove() finds nothing and the picture
    // stays in the expected request.
    const QString backNoPicture
        = QString(backButton(0))
              .remove(QStringLiteral("<filename>..%2FParts%2F%E6%88%BB%E3%82%8B.png</filename>"));
    const SequenceCase cases[] = {
        {"a button with its picture is the hand-filled back button",
            [&](MyLabel* l) {
                LabelItemList item;
                ItemPainter(l, &item).button(QStringLiteral("Back"), 10, 20, 100, 40,
                    QStringLiteral("戻る"), 30, 25, 24, 1, ItemPainter::White, backPicture);
            },
            backButton(0)},
        {"a button without a picture after a picture carries none over",
            [&](MyLabel* l) {
                LabelItemList item;
                // One painter and one record serve both calls, so the file name set by picture()
                // has to be gone by the time button() sends its item.
                ItemPainter paint(l, &item);
                paint.picture(0, 0, QStringLiteral("../Parts/背景.png"));
                paint.button(QStringLiteral("Back"), 10, 20, 100, 40, QStringLiteral("戻る"), 30,
                    25, 24, 1, ItemPainter::White);
            },
            kBackground + backNoPicture},
        {"an empty text sends no item",
            [](MyLabel* l) {
                LabelItemList item;
                // With nothing to show, not even an empty item element may appear: the request is
                // expected to hold the Flash alone.
                ItemPainter(l, &item).text(QString(), 1, 2, 18, 0, ItemPainter::Black);
            },
            QString()},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.draw(label);
        // The painter adds items but does not present them, so the request is closed here for all
        // cases.
        label->setFlash();
        EXPECT_EQ(vellum.nextRequest(),
            QStringLiteral("<items>") + c.expected
                + QStringLiteral("<action>Flash</action></items>"));
    }
}

TEST_F(MyLabelRequestTest, InitItemEmptiesContentAndKeepsStyle)
{
    LabelItemList item;
    fillBackButton(&item);
    // fillBackButton() leaves the sublabel alone. Without a text put in here, the check that
    // initItem() empties it would pass on a sublabel that never held one.
    item.sublabel.margin = 3;
    item.sublabel.text = QStringLiteral("x");
    label->initItem(&item);
    EXPECT_TRUE(item.id.isEmpty());
    EXPECT_TRUE(item.filename.isEmpty());
    EXPECT_TRUE(item.label.text.isEmpty());
    EXPECT_TRUE(item.sublabel.text.isEmpty());
    // A size left over from the button would give the next item filled into this record a touch
    // area of 100 by 40.
    EXPECT_EQ(item.w, 0);
    EXPECT_EQ(item.h, 0);
    EXPECT_EQ(item.label.margin, 0);
    EXPECT_EQ(item.sublabel.margin, 0);
    // Positions, sizes in pixels and colours stay for the next use.
    EXPECT_EQ(item.x, 10);
    EXPECT_EQ(item.y, 20);
    EXPECT_EQ(item.label.x, 30);
    EXPECT_EQ(item.label.px, 24);
    EXPECT_EQ(item.label.r, 255);
}

TEST_F(MyLabelRequestTest, ScreenDigitAdvancesWithEveryNewAndWrapsAfterNine)
{
    // The digit is the number of News modulo ten: the tenth New brings it back to 0, and thirteen
    // give 3.
    const struct {
        int news;
        int digit;
    } cases[] = {{0, 0}, {1, 1}, {9, 9}, {10, 0}, {13, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.news);
        // Starts the count again from 0 for each case. Carried over, the nine News would follow
        // the one before them and end at 0 instead of 9.
        connectClient();
        // A fatal assertion inside a called function returns from that function alone, so the test
        // has to look for it here before going on with the client.
        ASSERT_FALSE(HasFatalFailure());
        // Nothing presents in this loop, so all the News gather in one open request, and the item
        // added after them takes the digit reached by then.
        for (int i = 0; i < c.news; ++i)
            label->setNew();
        LabelItemList item;
        label->initItem(&item);
        item.id = QStringLiteral("Back");
        label->setItem(&item);
        label->setFlash();
        // Looks for the id alone, because the request also carries up to thirteen New actions
        // before the item.
        EXPECT_TRUE(vellum.nextRequest().contains(QStringLiteral("<id>%1Back</id>").arg(c.digit)));
    }
}

TEST_F(MyLabelRequestTest, ScreenshotAreaJoinsEveryPresentedRequestWhenEnabled)
{
    // The area is an ordinary touch item: its id gets the screen digit too, 0 here as no New is
    // sent. It stands directly before the presenting action.
    const QString area = QStringLiteral("<item><id>0_SCREENSHOT_</id><backbround><pos><x>10</x>"
                                        "<y>430</y></pos><size><h>40</h><w>40</w></size>"
                                        "</backbround></item>");
    // The value 1 alone switches the area on; 2 is there to show that other non-zero values count
    // as off.
    const struct {
        int setting;
        bool shown;
    } cases[] = {{1, true}, {0, false}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // The row changes under the same label, so a client that kept the first value it read
        // would fail the case with 0.
        setSettingRow(QStringLiteral("スクリーンショット"), c.setting);
        label->setFlash();
        label->setFadeIn();
        label->setFadeOut();
        // All three requests were sent before the first is read, and they arrive in sending order,
        // so this list has to keep the order of the calls above.
        for (const char* action : {"Flash", "FadeIn", "FadeOut"}) {
            const QString plain
                = QStringLiteral("<items><action>%1</action></items>").arg(QLatin1String(action));
            const QString withArea = QStringLiteral("<items>") + area
                + QStringLiteral("<action>%1</action></items>").arg(QLatin1String(action));
            EXPECT_EQ(vellum.nextRequest(), c.shown ? withArea : plain) << action;
        }
    }
}

TEST_F(MyLabelRequestTest, ScreenshotSettingWithoutRowCountsAsOff)
{
    // Taking the row away differs from setting it to 0: the lookup finds nothing, and drawing
    // still has to go out, without the area.
    dropSettingRow(QStringLiteral("スクリーンショット"));
    label->setFlash();
    EXPECT_EQ(vellum.nextRequest(), QStringLiteral("<items><action>Flash</action></items>"));
}

TEST_F(MyLabelRequestTest, ReinitDropsTheOpenRequestAndGoesAtOnce)
{
    LabelItemList item;
    fillBackButton(&item);
    label->setClear();
    label->setItem(&item);
    // Goes out by itself, with no Flash after it, and the Clear and the button gathered above must
    // not travel with it.
    label->reinitTouchscreen();
    EXPECT_EQ(vellum.nextRequest(), QStringLiteral("<items><action>Reinit</action></items>"));
    // Shows that the open request was dropped and not just put off: a Clear or button still kept
    // would turn up in this one.
    label->setFlash();
    EXPECT_EQ(vellum.nextRequest(), QStringLiteral("<items><action>Flash</action></items>"));
}

TEST_F(MyLabelRequestTest, AnItemThatWouldPassTheServersBoundIsLeftOutAndTheRestDrawn)
{
    // The server refuses a request of more characters and drops the client.
    const int bound = ItemProtocol::MaxRequestChars;
    auto textItem = [](const QString& text) {
        LabelItemList item;
        item.label.px = 18;
        item.label.text = text;
        return item;
    };
    struct Case {
        const char* name;
        QList<LabelItemList> big; // between the background and the Back button
        // How many of the big items still fit; the others are expected to be left out, with one
        // error line apiece.
        int bigDrawn;
    };
    // One full-width character is nine characters once encoded.
    const QString wide(bound / 8, QChar(0x3042));
    // Plain letters stay one character when encoded, so each text takes a fifth of the bound. Four
    // leave room for the markup and the button; a fifth text would use up that room, so the last
    // two of the six are left out.
    const QString narrow(bound / 5, QLatin1Char('a'));
    // The wide text has an eighth of the bound in characters and grows ninefold, to about nine
    // eighths of it, so it cannot fit even alone.
    const Case cases[] = {
        {"one text longer than the bound", {textItem(wide)}, 0},
        {"texts that together pass it", {textItem(narrow), textItem(narrow), textItem(narrow),
                                            textItem(narrow), textItem(narrow), textItem(narrow)},
            4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case and before any drawing, so the lines counted below belong to
        // this case.
        LogCapture log;
        LabelItemList item;
        label->setNew();
        fillBackground(&item);
        label->setItem(&item);
        // Copies each record, since setItem() takes a pointer to a record that is not const and
        // the case is const.
        for (LabelItemList big : c.big)
            label->setItem(&big);
        fillBackButton(&item);
        label->setItem(&item);
        label->setFlash();
        const QString r = vellum.nextRequest();
        ASSERT_FALSE(r.isEmpty());
        EXPECT_LE(r.size(), bound);
        EXPECT_TRUE(r.startsWith(QStringLiteral("<items><action>New</action>") + kBackground));
        // The digit is read from the client because each case sends another New. The button and
        // Flash at the end show that leaving an item out does not stop what is drawn after it.
        EXPECT_TRUE(r.endsWith(backButton(MyLabelTestAccess::counter())
            + QStringLiteral("<action>Flash</action></items>")));
        // The one more is the Back button's own label; the background has none.
        EXPECT_EQ(r.count(QStringLiteral("<label>")), c.bigDrawn + 1);
        int leftOut = 0;
        for (const QString& line : log.stderrLines())
            leftOut += line.contains(QStringLiteral("<ERR>"))
                && line.contains(QStringLiteral("item left out"));
        EXPECT_EQ(leftOut, c.big.size() - c.bigDrawn);
    }
}
