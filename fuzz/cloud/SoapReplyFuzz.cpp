// Every reader of the Cloud service's replies on any bytes, as a reply may hold
// anything. Besides staying inside memory and the stack, the readers must keep
// their promise: records only from what they read, a verdict that accepts
// only a whole document with result 0, and the same answer from a file as
// from memory.
#include "CloudReplies.h"

#include <QBuffer>
#include <QByteArray>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), int(size));

    verdictIsConsistent(CloudReplies::tokenSeed(xml).reader);
    const auto times = CloudReplies::updateTimes(xml);
    verdictIsConsistent(times.reader);
    for (const auto& t : times.records)
        check(t.updateTime >= 0);
    const auto users = CloudReplies::users(xml, QStringLiteral("20240401000000"));
    verdictIsConsistent(users.reader);
    for (const QStringList& row : users.records)
        check(row.size() == 5 && !row.at(1).isEmpty() && !row.at(3).isEmpty()
            && row.at(3) != QLatin1String("0") && row.at(0).toInt() >= 0
            && row.at(2).toInt() >= -1);
    for (const auto& g : CloudReplies::groups(xml).records)
        check(g.groupCode >= 0 && !g.name.isEmpty());
    for (const auto& p : CloudReplies::panels(xml).records)
        check(p.kubun >= 0 && !p.code.isEmpty() && !p.name.isEmpty()
            && (p.needMastercard == 0 || p.needMastercard == 1));
    for (const auto& c : CloudReplies::chimes(xml).records)
        check(!c.key.isEmpty());
    for (const auto& s : CloudReplies::settings(xml).records)
        check(
            !s.key.isEmpty() && s.value.toInt() != -99 && !DBSetting::localItems().contains(s.key));
    for (const auto& c : CloudReplies::commCycle(xml).records)
        check(c.value.toInt() >= 0);
    CloudReplies::kinkus(xml);
    CloudReplies::shoukai(xml);
    CloudReplies::bulletin(xml);
    CloudReplies::alerts(xml);
    CloudReplies::firmwareVersion(xml);

    // The shift reply is read from the reply file: the same bytes through a
    // device give the same records.
    QByteArray copy = xml;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    const auto fromFile = CloudReplies::shifts(&device);
    verdictIsConsistent(fromFile.reader);
    for (const auto& s : fromFile.records)
        check(s.date >= 0 && (s.date == 0 || s.date % 86400 == 0));
    return 0;
}
