// The card message readers on any bytes, as a peer of the card sockets could
// send them, and the magnetic track decision on whatever track and layouts the
// bytes make. Besides staying inside memory, each must keep to the shape the
// card modules rely on, and what the writers write the readers read back.
//
// A reader refuses a message only for its size, a DTD or an id that is not
// a card's: everything else is read as far as its XML is readable.
//
// An input is a byte that chooses the reader (its lowest bit: IC or
// magnetic), then the message. Under libFuzzer each message goes to the
// reader it chooses: each reading builds Qt XML readers whose allocations,
// under the address sanitizer, cost more than the rest of a run. The corpus
// replay gives every message to both readers.
#include "CardMessage.h"
#include "LocalSocketText.h"
#include "MagCardTrack.h"

#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool hasControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            return true;
    }
    return false;
}

bool digitsAndBlanks(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    }
    return true;
}

// The reasons a reader may give for refusing a message.
void checkRefusal(const QString& text, const QString& why)
{
    if (why.startsWith(QLatin1String("too large")))
        check(text.toUtf8().size() > CardMessage::MaxMessageBytes);
    else if (why == QLatin1String("document type declaration"))
        check(text.contains(QLatin1String("<!DOCTYPE")));
    else
        check(why.startsWith(QLatin1String("id")));
}

void checkIc(const QString& text)
{
    CardMessage::IcCardFields ic;
    QString why;
    if (!CardMessage::readIcCard(text, &ic, &why)) {
        check(!why.isEmpty());
        checkRefusal(text, why);
        return;
    }
    check(text.toUtf8().size() <= CardMessage::MaxMessageBytes);
    check(ic.id.size() <= CardMessage::IcIdMaxHexDigits);
    for (const QChar c : ic.id)
        check((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
    if (hasControl(ic.type))
        return; // line ends and the like are the XML reader's to normalise
    const std::string written
        = CardMessage::writeIcCard(0, 0, ic.type.toStdString(), 8, ic.id.toLower().toStdString());
    if (written.size() > size_t(CardMessage::MaxMessageBytes))
        return;
    CardMessage::IcCardFields again;
    check(CardMessage::readIcCard(QString::fromStdString(written), &again));
    check(again.type == ic.type && again.id == ic.id && again.len == QLatin1String("8"));
}

void checkDecision(const QString& id, int length, const uint8_t* data, size_t size)
{
    MagLayout layouts[MagCardTrack::LayoutCount];
    // Layout values from the bytes' tail, so that any positions get tried.
    for (int i = 0; i < MagCardTrack::LayoutCount; ++i) {
        const size_t at = size >= 10 ? size - 10 + size_t(i) * 3 : 0;
        if (size >= 10) {
            layouts[i].startPos = qint16(int8_t(data[at]));
            layouts[i].endPos = qint16(int8_t(data[at + 1]));
            layouts[i].securityPos = qint16(int8_t(data[at + 2]));
            layouts[i].security1 = qint16(data[at] * 40);
            layouts[i].security2 = qint16(data[at + 1] * 40);
        }
    }
    const bool hasSecurity = size > 0 && (data[0] & 1);
    const int master = size > 1 ? int(data[1]) * 1000003 : 437261548;
    const MagCardTrack::Decision d
        = MagCardTrack::decide(id, length, master, master + 1, layouts, hasSecurity);
    switch (d.kind) {
    case MagCardTrack::Kind::Master:
        check(master > 0 && id.contains(QString::number(master)));
        break;
    case MagCardTrack::Kind::DataEntry:
        check(id.contains(QString::number(master + 1)));
        break;
    case MagCardTrack::Kind::Layout:
        check(d.value > 0 && d.layout >= 0 && d.layout < MagCardTrack::LayoutCount);
        check(d.trials.size() == d.layout + 1 && MagCardTrack::accepts(d.trials.last().step));
        break;
    case MagCardTrack::Kind::Refused:
        check(d.trials.size() == MagCardTrack::LayoutCount);
        break;
    }
    for (const MagCardTrack::Trial& t : d.trials) {
        // Every cut comes from the track itself.
        check(id.contains(t.idText) && id.contains(t.securityText));
        check(t.securityText.isEmpty() || t.securityText.size() == 4);
        if (MagCardTrack::accepts(t.step))
            check(!t.idText.isEmpty() && t.value > 0);
    }
}

void checkMag(const QString& text, const uint8_t* data, size_t size)
{
    CardMessage::MagCardFields mag;
    QString why;
    if (!CardMessage::readMagCard(text, &mag, &why)) {
        check(!why.isEmpty());
        checkRefusal(text, why);
        return;
    }
    check(digitsAndBlanks(mag.id));
    CardMessage::MagCardFields again;
    check(CardMessage::readMagCard(
        QString::fromStdString(CardMessage::writeMagCard(0, mag.id.toStdString())), &again));
    check(again.id == mag.id && again.result == QLatin1String("0")
        && again.len == QString::number(mag.id.size()));
    checkDecision(mag.id, mag.len.toInt(), data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool magnetic = data[0] & 1;
    ++data;
    --size;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString text = localSocketText(bytes);
#ifdef HX_FUZZ_REPLAY
    (void)magnetic;
    checkIc(text);
    checkMag(text, data, size);
#else
    if (magnetic)
        checkMag(text, data, size);
    else
        checkIc(text);
#endif

    // The bytes as a track of their own, as the reader service would send it:
    // digits stay, everything else becomes a blank.
    QString track;
    track.reserve(80);
    for (int i = 0; i < bytes.size() && i < 80; ++i) {
        const char c = bytes[i];
        track += (c >= '0' && c <= '9') ? QLatin1Char(c) : QLatin1Char(' ');
    }
    checkDecision(track, size > 0 ? int(data[0]) - 40 : 0, data, size);
    return 0;
}
