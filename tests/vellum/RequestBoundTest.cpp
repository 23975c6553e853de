// The bound of an unfinished request: the reader refuses one that grows past
// it and drops what it held, and the server drops the client that sent it.

#include "ProtocolServer.h"
#include "RequestReader.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

// Lists the reader's callbacks in order. An item is noted by its id and the length of its label
// text, because the texts here run up to the bound.
class RecordingTarget : public RequestReader::Target
{
public:
    void executeAction(const QString& name) override { calls << QStringLiteral("action ") + name; }
    void executeItem(const GuiRecords::LabelItemList& item) override
    {
        calls << QStringLiteral("item %1 %2").arg(item.id).arg(item.label.text.size());
    }
    void requestEnded() override { calls << QStringLiteral("end"); }
    QStringList calls;
};

// The start of a request whose one label text is `textChars` characters long.
QString unfinished(int textChars)
{
    return QStringLiteral("<items><item><id>T</id><label><text>")
        + QString(textChars, QLatin1Char('a'));
}

const QString kEnd = QStringLiteral("</text></label></item><action>Flash</action></items>");

TEST(RequestBound, AnUnfinishedRequestPastTheBoundIsRefusedAndDropped)
{
    // The markup before the text counts towards the bound too: it is 36 characters, so fits is
    // MaxHeldChars - 36 and the held request is then exactly as long as allowed.
    const int prefix = unfinished(0).size();
    const int fits = RequestReader::MaxHeldChars - prefix;
    // The bound applies to what stays unfinished: with exactly MaxHeldChars held, kEnd still
    // completes the request although the whole is longer. A complete request is expected to give
    // end twice, a tail without its start once. In the three-part refusal, two halves come to at
    // most fits and the third goes past it.
    const struct {
        const char* name;
        QStringList texts;
        QList<bool> accepted;
        QStringList calls;
    } cases[] = {
        {"held up to the bound, then finished", {unfinished(fits), kEnd}, {true, true},
            {QStringLiteral("item T %1").arg(fits), "action Flash", "end", "end"}},
        {"held up to the bound over many reads",
            {unfinished(fits / 2), QString(fits - fits / 2, QLatin1Char('a')), kEnd},
            {true, true, true},
            {QStringLiteral("item T %1").arg(fits), "action Flash", "end", "end"}},
        {"one character past the bound", {unfinished(fits + 1)}, {false}, {}},
        {"past the bound over many reads",
            {unfinished(fits / 2), QString(fits / 2, QLatin1Char('a')),
                QString(fits / 2, QLatin1Char('a'))},
            {true, true, false}, {}},
        {"a refused request's end executes nothing",
            {unfinished(fits + 1), kEnd}, {false, true}, {"end"}},
        {"the next request after a refusal is read",
            {unfinished(fits + 1), QStringLiteral("<items><action>Clear</action></items>")},
            {false, true}, {"action Clear", "end", "end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTarget target;
        RequestReader reader(target);
        for (int i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(reader.messageReceived(c.texts.at(i)), c.accepted.at(i)) << "read " << i;
        EXPECT_EQ(target.calls, c.calls);
        // A refusal must leave nothing held, or the next request would be read as the rest of the
        // refused one.
        if (!c.accepted.last())
            EXPECT_TRUE(reader.held().isEmpty());
        EXPECT_LE(reader.held().size(), RequestReader::MaxHeldChars);
    }
}

// Here the dropped request is still within the bound. The tail that follows has no start to
// complete, so neither item T nor Flash is executed.
TEST(RequestBound, ResetDropsWhatIsHeld)
{
    RecordingTarget target;
    RequestReader reader(target);
    EXPECT_TRUE(reader.messageReceived(unfinished(100)));
    EXPECT_FALSE(reader.held().isEmpty());
    reader.reset();
    EXPECT_TRUE(reader.held().isEmpty());
    // The rest of the dropped request is no request.
    EXPECT_TRUE(reader.messageReceived(kEnd));
    EXPECT_EQ(target.calls, QStringList{"end"});
}

} // namespace
