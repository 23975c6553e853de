// Texts from outside the terminal of any length in the screen kit's boxes:
// the alert popup's name plate and messages, the message boxes' name and
// lines. Each is drawn cut where its frame ends.
#include "Form3PopAlart.h"
#include "Form3Popup.h"
#include "OutsideTexts.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestSupport.h"

using namespace outsidetexts;

class OutsideTextsTest : public ScreenTest
{
protected:
    void TearDown() override
    {
        delete board.screen;
        board.screen = nullptr;
        ScreenTest::TearDown();
    }
    RecordingSwitchboard board;
};

TEST_F(OutsideTextsTest, TheAlertPopupCutsNameAndMessagesToItsFrames)
{
    const QString name = longText(QChar(0x540D)); // 名
    const QString message = longText(QChar(0x8B66)); // 警
    struct Case {
        const char* name;
        int option;
        int messageColumns; // at 25 px
    };
    // The alert frame from beside the icon to its border; the message frame
    // and the card frame less their borders.
    const Case cases[] = {
        {"alerts", Form3PopAlart::NamePlate | Form3PopAlart::AlertFrame, 51},
        {"message", Form3PopAlart::NamePlate | Form3PopAlart::MessageFrame, 52},
        {"identification", Form3PopAlart::Identification, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete board.screen;
        board.screen = new Form3PopAlart(&board, c.option, name, {}, QStringLiteral("T"),
            QList<Form3PopAlart::AlertMessage>{{0, message}});
        const SentRequest r = parseRequest(vellum.nextRequest());
        EXPECT_EQ(shownOf(r, message), QStringList{cutTo(message, c.messageColumns)});
        // The plate's two lines of 16 columns each.
        if (c.option & Form3PopAlart::NamePlate)
            EXPECT_EQ(shownOf(r, name), QStringList{cutTo(name, 16)});
        const QString second = name.mid(8);
        if (c.option & Form3PopAlart::NamePlate)
            EXPECT_EQ(shownOf(r, second), QStringList{cutTo(second, 16)});
    }
}

TEST_F(OutsideTextsTest, MessageBoxesCutTheNameAndTheirLinesToTheFrame)
{
    const QString name = longText(QChar(0x540D));
    const QString line = longText(QChar(0x884C)); // 行
    Form3Popup::showCardTouch(QStringLiteral("T"), name, line, QString(), QString());
    const SentRequest card = parseRequest(vellum.nextRequest());
    // The frame of 700 px less its borders: the name in 34 px, a long line in 20 px.
    EXPECT_EQ(shownOf(card, name), QStringList{cutTo(name, 38)});
    EXPECT_EQ(shownOf(card, line), QStringList{cutTo(line, 66)});
    Form3Popup::showError(line, QString(), QString());
    EXPECT_EQ(shownOf(parseRequest(vellum.nextRequest()), line), QStringList{cutTo(line, 66)});
}
