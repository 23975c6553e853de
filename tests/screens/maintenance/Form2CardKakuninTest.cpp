// The card check (page 10) on the screen test bed, with cards through the
// real card socket: the field it highlights, the identifier it shows, one OK
// beep per card and the reader's version.
#include "Form2CardKakunin.h"
#include "CardSocket.h"
#include "LogCapture.h"
#include "MaintenanceTestSupport.h"

namespace
{

// highlights() compares this path whole, so a picture under a different name or folder is not
// counted as a highlight.
const QString kHighlight = QStringLiteral("../Parts/カード確認/ボタン反転.png");

// Counts the recorded calls that start with "Chirpd 1 ". The space after the 1 matters: "Chirpd 10
// 5" would otherwise count as well.
int buzzerOkCalls(const QStringList& calls)
{
    int n = 0;
    for (const QString& c : calls)
        n += c.startsWith(QStringLiteral("Chirpd 1 ")) ? 1 : 0;
    return n;
}

} // namespace

class Form2CardKakuninTest : public MaintenanceScreenTest
{
protected:
    void SetUp() override
    {
        MaintenanceScreenTest::SetUp();
        CardModuleTestAccess::reopenIcServer();
    }
    // The base fixture is torn down while the card server is still open; the server closes last.
    void TearDown() override
    {
        MaintenanceScreenTest::TearDown();
        CardModuleTestAccess::closeIcServer();
    }
    SentRequest openPage()
    {
        return open([](QObject* p) { return new Form2CardKakunin(p); });
    }
    // A card and the drawing it brings.
    SentRequest present(const QString& type, int len, const QString& id)
    {
        // The checks here are EXPECT, because an ASSERT can only be used in a function returning
        // void. After a failure the caller still gets a parsed request and goes on.
        EXPECT_TRUE(presentIcCard(type, len, id));
        const QString r = vellum.nextRequest();
        EXPECT_FALSE(r.isEmpty()) << "the card drew nothing";
        return parseRequest(r);
    }
    // The highlight pictures' x positions and the version and identifier lines.
    static QList<int> highlights(const SentRequest& r)
    {
        // One entry per highlight picture, in drawing order. A picture drawn twice or at two
        // fields gives two entries, so comparing with a one-element list also proves there is no
        // second highlight.
        QList<int> xs;
        for (const SentItem& i : r.images())
            if (i.filename == kHighlight)
                xs << i.x;
        return xs;
    }
    // Returns the first text at x 283 and the given y. A missing line and a line with empty text
    // both compare equal to QString(), so callers can't tell them apart.
    static QString lineAt(const SentRequest& r, int y)
    {
        for (const SentItem& i : r.texts())
            if (i.label.x == 283 && i.label.y == y)
                return i.label.text;
        return QString();
    }
};

TEST_F(Form2CardKakuninTest, OpensWithTheThreeFieldsTheVersionAndNoCard)
{
    // Written before the page opens, so the first drawing can already show it. The file ends in a
    // newline, the line expected on the page does not.
    root.writeFile(QStringLiteral("/tmp/iccard.status"), "01-0102\n");
    const SentRequest r = openPage();
    EXPECT_EQ(r.steps.first(), QStringLiteral("New"));
    EXPECT_FALSE(r.steps.contains(QStringLiteral("Copy")));
    EXPECT_EQ(r.items.first().filename, QStringLiteral("../Parts/カード確認/背景.png"));
    ASSERT_EQ(r.touchAreas().size(), 2) << "the background and Back";
    EXPECT_TRUE(r.withId(QStringLiteral("Back")));
    EXPECT_TRUE(highlights(r).isEmpty());
    // The field names share y 136 and are collected in drawing order, so the comparison below
    // fixes their order too.
    QStringList fields;
    for (const SentItem& i : r.texts())
        if (i.label.y == 136)
            fields << i.label.text;
    EXPECT_EQ(fields, (QStringList{"FeliCa", "TypeA 4バイト", "TypeA 7バイト"}));
    EXPECT_EQ(lineAt(r, 182), QStringLiteral("01-0102"));
    EXPECT_EQ(lineAt(r, 226), QString());
}

TEST_F(Form2CardKakuninTest, EachCardHighlightsItsFieldAndShowsItsIdentifierCutToItsLength)
{
    root.writeFile(QStringLiteral("/tmp/iccard.status"), "01-0102\n");
    // len counts bytes, and each byte is two digits of id; shown is what should be left of id.
    struct Case {
        const char* type;
        int len;
        const char* id;
        QList<int> highlight;
        const char* shown;
    };
    // Every id has 16 digits. Length 4 keeps 8 of them and length 7 keeps 14, dropping the zeros
    // behind. Length 10 would need 20, more than there are, so nothing is cut.
    const Case cases[] = {
        {"FeliCa", 8, "0123456789ABCDEF", {278}, "0123456789ABCDEF"},
        {"TypeA", 4, "04A1B2C3D4000000", {416}, "04A1B2C3"},
        {"TypeA", 7, "04A1B2C3D4E5F600", {554}, "04A1B2C3D4E5F6"},
        // Outside the three fields: nothing highlighted, the identifier whole.
        {"TypeA", 10, "04A1B2C3D4E5F601", {}, "04A1B2C3D4E5F601"},
    };
    // Starts capturing before the page opens, so the log check at the end covers the opening as
    // well as the cards.
    LogCapture log;
    openPage();
    root.clearCalls();
    int beeps = 0;
    // The same page stays open for all cards, so an exact highlight list also shows that the
    // previous card's highlight has gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.len));
        const SentRequest r
            = present(QString::fromLatin1(c.type), c.len, QString::fromLatin1(c.id));
        EXPECT_EQ(highlights(r), c.highlight);
        EXPECT_EQ(lineAt(r, 226), QString::fromLatin1(c.shown));
        EXPECT_EQ(lineAt(r, 182), QStringLiteral("01-0102"));
        // The beep has ended before the drawing goes out.
        EXPECT_EQ(buzzerOkCalls(root.calls()), ++beeps);
    }
    // The page shows identifiers; the log never holds one.
    for (const Case& c : cases) {
        // Searching for the shortened form is the stricter check: each one is the beginning of its
        // full identifier, so a logged full identifier would be found too.
        const QString shown = QString::fromLatin1(c.shown);
        for (const QByteArray& line : log.syslogLines())
            EXPECT_FALSE(QString::fromUtf8(line).contains(shown)) << line.toStdString();
        for (const QString& line : log.stderrLines())
            EXPECT_FALSE(line.contains(shown)) << line.toStdString();
    }
}

TEST_F(Form2CardKakuninTest, TheSameCardTwiceDrawsAndBeepsTwice)
{
    openPage();
    root.clearCalls();
    // The loop counter is also the expected number of beeps so far, which is why it starts at 1.
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const SentRequest r
            = present(QStringLiteral("FeliCa"), 8, QStringLiteral("0123456789ABCDEF"));
        EXPECT_EQ(highlights(r), QList<int>{278});
        EXPECT_EQ(buzzerOkCalls(root.calls()), i);
    }
}

TEST_F(Form2CardKakuninTest, AReaderWithoutStatusShowsNotConnected)
{
    QFile::remove(root.path(QStringLiteral("/tmp/iccard.status")));
    const SentRequest r = openPage();
    EXPECT_EQ(lineAt(r, 182), QStringLiteral("未接続"));
    // A card brings a new drawing of the page, and the status line has to be in that one as well.
    const SentRequest card
        = present(QStringLiteral("TypeA"), 4, QStringLiteral("04A1B2C3D4000000"));
    EXPECT_EQ(lineAt(card, 182), QStringLiteral("未接続"));
}

TEST_F(Form2CardKakuninTest, BackReturnsToTheClockAndNoOtherIdMoves)
{
    openPage();
    // "Check" is touched first and should move nothing. If it did, the exact comparison of the
    // moves below would find an extra entry.
    vellum.touch(QStringLiteral("Check"));
    touchAndWaitForMove(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
}
