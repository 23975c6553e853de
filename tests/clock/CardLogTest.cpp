// What the terminal logs while it stamps cards that come through the real
// card sockets: a card, a swipe and a master swipe, read by the card
// modules and handled by the clock screen. No line of the system log or of
// standard error may hold a whole card number or track.
#include "CardMessage.h"
#include "DBMaster.h"
#include "LocalSocketIpcServer.h"
#include "LogCapture.h"
#include "MagCardModule.h"
#include "StampTestSupport.h"

#include <QLocalSocket>
#include <memory>

using namespace stamptest;

// Gives the modules of this test servers in the test's root: the process-wide
// ones listen in the root of the test that first used them.
class CardModuleTestAccess
{
public:
    static void dropSingletonServers()
    {
        delete ICCardModule::serverSocket;
        ICCardModule::serverSocket = nullptr;
        delete MagCardModule::serverSocket;
        MagCardModule::serverSocket = nullptr;
    }
};

namespace
{

const QString kTrack = QStringLiteral("1234567"); // employee 12345 by layout 0
const QString kMasterTrack = QStringLiteral("0437261548"); // the built-in master card

// One message on one connection, as the reader services send it.
bool sendCardMessage(const char* socketPath, const std::string& message)
{
    QLocalSocket socket;
    socket.connectToServer(hxPath(QString::fromLatin1(socketPath)));
    if (!socket.waitForConnected(kPatienceMs))
        return false;
    socket.write(QByteArray::fromStdString(message));
    const bool written = socket.waitForBytesWritten(kPatienceMs);
    socket.disconnectFromServer();
    return written;
}

} // namespace

class CardLogTest : public StampTest
{
protected:
    void SetUp() override
    {
        StampTest::SetUp();
        // Magnetic layout 0: the employee number from the track's digits 2 to 6.
        const QStringList layout = {U("ID番号読取位置0(開始)"), U("ID番号読取位置0(終了)"),
            U("セキュリティ開始位置0"), U("セキュリティ番号10"), U("セキュリティ番号20")};
        const int values[] = {2, 6, -1, -1, -1};
        for (int i = 0; i < 5; ++i)
            setSettingRow(layout[i], values[i]);
        ASSERT_TRUE(DBMaster::setUser(12345, U("高橋一郎"), 1));
        ASSERT_TRUE(DBMaster::setCard(QStringLiteral("AAAA"), QStringLiteral("mag"), 2, 12345));
        // Modules of their own on the root's sockets, whose identifications
        // reach the controller as the process-wide modules' do.
        CardModuleTestAccess::dropSingletonServers();
        ic = std::make_unique<ICCardModule>();
        mag = std::make_unique<MagCardModule>();
        QObject::connect(ic.get(), &ICCardModule::cardTouch, ICCardModule::getInstance(),
            &ICCardModule::cardTouch);
        QObject::connect(mag.get(), &MagCardModule::cardTouch, MagCardModule::getInstance(),
            &MagCardModule::cardTouch);
    }
    void TearDown() override
    {
        ic.reset();
        mag.reset();
        StampTest::TearDown();
    }

    std::unique_ptr<ICCardModule> ic;
    std::unique_ptr<MagCardModule> mag;
};

TEST_F(CardLogTest, NoLogLineHoldsAWholeCardNumberOrTrack)
{
    startClock();
    touch(cell(0));
    LogCapture log;

    ASSERT_TRUE(sendCardMessage(CardMessage::IcSocketPath,
        CardMessage::writeIcCard(1, 0x102, CardMessage::TypeFeliCa, 8, kCard.toStdString())));
    ASSERT_TRUE(QTest::qWaitFor([] { return clockdb::stamps().size() == 1; }, kPatienceMs));
    ASSERT_TRUE(sendCardMessage(CardMessage::MagSocketPath,
        CardMessage::writeMagCard(CardMessage::MagResultGood, kTrack.toStdString())));
    ASSERT_TRUE(QTest::qWaitFor([] { return clockdb::stamps().size() == 2; }, kPatienceMs));
    EXPECT_EQ(clockdb::stamps().at(1).at(0), QStringLiteral("12345"));
    ASSERT_TRUE(sendCardMessage(CardMessage::MagSocketPath,
        CardMessage::writeMagCard(CardMessage::MagResultGood, kMasterTrack.toStdString())));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return log.syslogContains(U("磁気マスターカード")); }, kPatienceMs));
    // The controller has had the master swipe too: its identification line
    // comes after the module's.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.syslogLines().last().contains("cardAuth: 2"); }, kPatienceMs));

    QStringList lines = log.stderrLines();
    for (const QByteArray& line : log.syslogLines())
        lines << QString::fromUtf8(line);
    // Every card went by the log: the masked forms are there, the whole ones
    // are not.
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(CardMessage::maskedNumber(kCard)));
    for (const QString& line : lines) {
        const QString text = line.toUpper();
        for (int at = 0; at + 8 <= kCard.size(); ++at)
            EXPECT_FALSE(text.contains(kCard.mid(at, 8))) << line.toStdString();
        for (const QString& whole :
            {kTrack, kMasterTrack, QString::number(MagCardModule::DefaultMasterCardNumber)})
            EXPECT_FALSE(text.contains(whole)) << line.toStdString();
    }
}
