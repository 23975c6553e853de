/*
 * Turns each presentation into one message to a simulated device: a text line for the card
 * reader's or the finger vein sensor's control channel, or a swipe frame written to the magnetic
 * reader's device path. The two request helpers build a client of their own for each call, so no
 * call relies on an earlier one having connected. A failure leaves its reason in m_error, which a
 * later success does not clear, so error() has a meaning only right after a call returned false.
 */
#include "Presenter.h"

#include "FvSensorControl.h"
#include "FvSensorSim.h"
#include "NfcReaderControl.h"
#include "SwipeFrame.h"

#include <QByteArray>

namespace
{

// The simulators answer at once when they run; a missing one is reported
// quickly rather than waited for.
constexpr int kConnectMs = 1000;
constexpr int kReplyMs = 5000;

} // namespace

Presenter::Presenter(const QString& root)
    : m_root(root)
{
}

bool Presenter::readerRequest(const QString& line)
{
    NfcReaderControl reader;
    const std::string path = NfcReaderControl::channelPath(m_root.toStdString());
    if (!reader.connectTo(path, kConnectMs)) {
        m_error = QStringLiteral("no card reader at %1 (is Nfcwatch running?)")
                      .arg(QString::fromStdString(path));
        return false;
    }
    std::string reply;
    if (!reader.request(line.toStdString(), &reply, kReplyMs)) {
        m_error = QStringLiteral("the card reader refused \"%1\": %2")
                      .arg(line, QString::fromStdString(reply));
        return false;
    }
    return true;
}

bool Presenter::sensorRequest(const QString& line)
{
    FvSensorControl sensor;
    const std::string path = FvSensorSim::controlPath(m_root.toStdString());
    if (!sensor.connectTo(path, kConnectMs)) {
        m_error = QStringLiteral("no finger vein sensor at %1 (is hx_fvsensor running?)")
                      .arg(QString::fromStdString(path));
        return false;
    }
    // Stays empty when the sensor gives no answer in time; a refusal fills it with the sensor's
    // own "error ..." line.
    std::string reply;
    if (!sensor.request(line.toStdString(), &reply, kReplyMs)) {
        m_error = QStringLiteral("the finger vein sensor refused the request: %1")
                      .arg(QString::fromStdString(reply));
        return false;
    }
    return true;
}

bool Presenter::touchCard(const QString& idm, const QString& pmm, bool rest)
{
    QString line = QStringLiteral("felica %1 %2").arg(idm, pmm);
    // With `rest` false the line ends in " 3", the count of polls after which the card leaves by
    // itself.
    if (!rest)
        line += QStringLiteral(" %1").arg(TouchPolls);
    return readerRequest(line);
}

bool Presenter::removeCard()
{
    return readerRequest(QStringLiteral("remove"));
}

bool Presenter::swipe(const QString& track, bool badCheck)
{
    const std::string text = track.toStdString();
    // Checked before the device is touched, so a refused track writes nothing.
    if (!swipeTrackValid(text)) {
        m_error = QStringLiteral("a track holds characters below 0x7F only");
        return false;
    }
    const QString device = m_root + QStringLiteral("/dev/hx_cr");
    std::string why;
    if (!writeSwipe(device.toStdString(), swipeFrame(text, badCheck), &why)) {
        m_error = QStringLiteral("%1: %2").arg(device, QString::fromStdString(why));
        return false;
    }
    return true;
}

bool Presenter::placeFinger(int seed)
{
    // Base64 keeps the binary vein free of blanks and newlines, at which the sensor would split
    // the request.
    const FvSensorSim::Vein vein = FvSensorSim::veinOf(seed);
    const QByteArray base64
        = QByteArray(reinterpret_cast<const char*>(vein.data()), int(vein.size())).toBase64();
    return sensorRequest(QStringLiteral("place ") + QString::fromLatin1(base64));
}

bool Presenter::placeNewFinger()
{
    return sensorRequest(QStringLiteral("place"));
}

bool Presenter::liftFinger()
{
    return sensorRequest(QStringLiteral("lift"));
}
