// Every reader of the Cloud service's replies on any bytes, as a reply may hold
// anything. Besides staying inside memory and the stack, the readers must keep
// their promise: records only from what they read, and a verdict that accepts
// only a whole document with result 0.
//
// An input is a byte that chooses the reader, then the reply. Under libFuzzer
// each input goes to the reader it chooses: the readers share the XML reading
// and differ in what they keep, and each reading builds a Qt XML reader whose
// allocations, under the address sanitizer, cost more than the reading
// itself, so one reader per input runs many times the readings a second that
// all of them did. The corpus replay gives every input to every reader.
#include "CloudReplies.h"

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void verdictIsConsistent(const SoapReader& r)
{
    if (r.accepted())
        check(r.complete() && r.hasResult() && r.result().trimmed().toInt() == 0);
    check(r.failureCode() != 0);
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

enum Reader {
    TokenSeed,
    UpdateTimes,
    Users,
    Groups,
    Panels,
    Chimes,
    Settings,
    CommCycle,
    Kinkus,
    Shoukai,
    Bulletin,
    Alerts,
    FirmwareVersion,
    Shifts,
    ReaderCount
};

void readWith(int reader, const QByteArray& xml)
{
    switch (reader) {
    case TokenSeed:
        verdictIsConsistent(CloudReplies::tokenSeed(xml).reader);
        break;
    case UpdateTimes: {
        const auto times = CloudReplies::updateTimes(xml);
        verdictIsConsistent(times.reader);
        for (const auto& t : times.records)
            check(t.updateTime >= 0);
        break;
    }
    case Users: {
        const auto users = CloudReplies::users(xml, QStringLiteral("20240401000000"));
        verdictIsConsistent(users.reader);
        for (const QStringList& row : users.records)
            check(row.size() == 5 && !row.at(1).isEmpty() && !row.at(3).isEmpty()
                && row.at(3) != QLatin1String("0") && row.at(0).toInt() >= 0
                && row.at(2).toInt() >= -1);
        break;
    }
    case Groups: {
        const auto groups = CloudReplies::groups(xml);
        verdictIsConsistent(groups.reader);
        for (const auto& g : groups.records)
            check(g.groupCode >= 0 && !g.name.isEmpty());
        break;
    }
    case Panels: {
        const auto panels = CloudReplies::panels(xml);
        verdictIsConsistent(panels.reader);
        for (const auto& p : panels.records)
            check(p.kubun >= 0 && !p.code.isEmpty() && !p.name.isEmpty()
                && (p.needMastercard == 0 || p.needMastercard == 1));
        break;
    }
    case Chimes: {
        const auto chimes = CloudReplies::chimes(xml);
        verdictIsConsistent(chimes.reader);
        for (const auto& c : chimes.records)
            check(!c.key.isEmpty());
        break;
    }
    case Settings: {
        const auto settings = CloudReplies::settings(xml);
        verdictIsConsistent(settings.reader);
        for (const auto& s : settings.records)
            check(!s.key.isEmpty() && s.value.toInt() != -99
                && !DBSetting::localItems().contains(s.key));
        break;
    }
    case CommCycle: {
        const auto cycle = CloudReplies::commCycle(xml);
        verdictIsConsistent(cycle.reader);
        for (const auto& c : cycle.records)
            check(c.value.toInt() >= 0);
        break;
    }
    case Kinkus:
        verdictIsConsistent(CloudReplies::kinkus(xml).reader);
        break;
    case Shoukai:
        verdictIsConsistent(CloudReplies::shoukai(xml).reader);
        break;
    case Bulletin:
        verdictIsConsistent(CloudReplies::bulletin(xml).reader);
        break;
    case Alerts:
        verdictIsConsistent(CloudReplies::alerts(xml).reader);
        break;
    case FirmwareVersion:
        verdictIsConsistent(CloudReplies::firmwareVersion(xml).reader);
        break;
    case Shifts: {
        // The shift reply is read from the reply file, through a device.
        QByteArray copy = xml;
        QBuffer device(&copy);
        device.open(QIODevice::ReadOnly);
        const auto fromFile = CloudReplies::shifts(&device);
        verdictIsConsistent(fromFile.reader);
        for (const auto& s : fromFile.records)
            check(s.date >= 0 && (s.date == 0 || s.date % 86400 == 0));
        break;
    }
    default:
        std::abort();
    }
}

} // namespace

#ifndef HX_FUZZ_REPLAY
#include "FuzzDefaults.h"

// Inputs of up to 2048 bytes by default, four times the checked-in replies:
// every record form, list and error shows in replies that long, and each byte
// more is one more token to read. -max_len on the command line asks for more.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    hxFuzzDefaults(argc, argv, {"-max_len=2048"});
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The readers' debug lines (a user without a card, a skipped chime)
    // would be most of the run's time.
    static const bool silenced = (qInstallMessageHandler(quiet), true);
    (void)silenced;
    if (size < 1)
        return 0;
    const QByteArray xml(reinterpret_cast<const char*>(data + 1), int(size - 1));
#ifdef HX_FUZZ_REPLAY
    for (int reader = 0; reader < ReaderCount; ++reader)
        readWith(reader, xml);
#else
    readWith(data[0] % ReaderCount, xml);
#endif
    return 0;
}
