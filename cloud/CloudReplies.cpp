/*
 * Turns the XML replies of the cloud service into plain records. Each parser hands its SoapReader
 * callbacks that share local variables holding the record being built: one receives an element's
 * name and text, the other, where given, runs at an element's end. updateTimes, users, groups,
 * panels and settings append as soon as their needed values are present and use the end callback
 * to drop leftovers. chimes, shifts, kinkus, shoukai and alerts append when a certain element
 * ends. Nothing here looks at the reader's verdict, so a caller must check it before using the
 * records.
 */
#include "CloudReplies.h"

#include "MyDebug.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <limits>
#include <optional>

namespace CloudReplies
{

namespace
{

// A decimal integer, or nothing: a value that is not a number leaves its
// field at its start value rather than turning into 0.
std::optional<int> integer(const QString& text)
{
    bool ok = false;
    // An empty text, "12a" and "3000000000" all fail here, the last because it does not fit an
    // int.
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

qint64 parseUpdateTime(const QString& text)
{
    // Exactly one blank may stand between date and time: two blanks give three parts and so -1.
    const QStringList parts = text.trimmed().split(QLatin1Char(' '));
    if (parts.size() != 2)
        return -1;
    const QStringList d = parts.at(0).split(QLatin1Char('-'));
    const QStringList t = parts.at(1).split(QLatin1Char(':'));
    if (d.size() != 3 || t.size() != 3)
        return -1;
    int n[6];
    for (int i = 0; i < 6; ++i) {
        // Indexes 0 to 2 read the date and 3 to 5 the time, so i = 4 takes t.at(1), the minutes.
        const std::optional<int> v = integer(i < 3 ? d.at(i) : t.at(i - 3));
        if (!v)
            return -1;
        n[i] = *v;
    }
    // Qt checks the ranges: "2024-02-30 10:00:00" passes as six numbers but makes an invalid date.
    const QDate date(n[0], n[1], n[2]);
    const QTime time(n[3], n[4], n[5]);
    if (!date.isValid() || !time.isValid())
        return -1;
    // The same text gives another number under another local zone. A moment before 1970 comes out
    // negative, which updateTimes passes over just like -1.
    return QDateTime(date, time, Qt::LocalTime).toSecsSinceEpoch();
}

qint64 parseShiftDate(const QString& text)
{
    // The service names a calendar day; the shift table keys it by 00:00 UTC
    // of that day, which does not depend on the terminal's zone.
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        return -1;
    // "20240301" gives 1709251200.
    return QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

// An entry is complete once kind, count and time have been seen, in whatever order they come. The
// count is required but not stored.
Reply<QList<UpdateTime>> updateTimes(const QByteArray& xml)
{
    Reply<QList<UpdateTime>> reply;
    int kind = -1;
    int count = -1;
    qint64 time = -1;
    // Tells a time not yet received from one received but unreadable, since both leave time at -1.
    bool timeSeen = false;
    const auto reset = [&] {
        kind = -1;
        count = -1;
        time = -1;
        timeSeen = false;
    };
    reply.reader.read(
        xml,
        [&](const QString& name, const QString& text) {
            if (name == QLatin1String("data_kind"))
                kind = integer(text).value_or(-1);
            else if (name == QLatin1String("count"))
                count = integer(text).value_or(-1);
            else if (name == QLatin1String("update_time")) {
                time = parseUpdateTime(text);
                timeSeen = true;
            }
            // The upper bound comes before the narrowing to int: a time past 2147483647 would not
            // fit the record.
            if (kind != -1 && count != -1 && timeSeen) {
                // An entry with an unusable time is read and passed over.
                if (time >= 0 && time <= std::numeric_limits<int>::max())
                    reply.records.append({kind, int(time)});
                // Runs for a passed-over entry too, so its kind and count cannot pair with the
                // next entry's time.
                reset();
            }
        },
        // An entry left incomplete ends with its element: none of its values
        // may complete the next one.
        [&](const QString&, bool holdsElements) {
            // The end of a leaf such as data_kind must keep the values, or no entry could gather
            // all three.
            if (holdsElements)
                reset();
        });
    return reply;
}

Reply<QList<QStringList>> users(const QByteArray& xml, const QString& registered)
{
    Reply<QList<QStringList>> reply;
    int id = -1;
    QString name;
    // Group -1 is accepted below, so the mark for "no group yet" has to be a lower number.
    int group = -9999;
    QString card;
    // An empty idm is a real answer, meaning no card, so the text alone cannot tell whether the
    // element has come.
    bool cardSeen = false;
    const auto reset = [&] {
        id = -1;
        name.clear();
        group = -9999;
        card.clear();
        cardSeen = false;
    };
    reply.reader.read(
        xml,
        [&](const QString& element, const QString& text) {
            if (element == QLatin1String("id_code"))
                id = integer(text).value_or(-1);
            else if (element == QLatin1String("name"))
                name = text;
            else if (element == QLatin1String("group_code"))
                group = integer(text).value_or(-9999);
            else if (element == QLatin1String("idm")) {
                card = text.trimmed();
                cardSeen = true;
            }
            if (!name.isEmpty() && id >= 0 && group >= -1 && cardSeen) {
                // Both an empty idm and "0" stand for no card and are stored as the same word.
                if (card.isEmpty() || card == QLatin1String("0")) {
                    DBG_LOG << "IDm未登録ユーザ: " << id << name;
                    card = QStringLiteral("CLEAR");
                }
                // The numbers are written back from their int form, so an id_code of "0012" is
                // stored as "12".
                reply.records.append(
                    {QString::number(id), name, QString::number(group), card, registered});
                reset();
            }
        },
        // An employee left incomplete (no group, say) must not lend its card
        // to the next one.
        [&](const QString&, bool holdsElements) {
            if (holdsElements)
                reset();
        });
    return reply;
}

Reply<QList<DBMaster::Group>> groups(const QByteArray& xml)
{
    Reply<QList<DBMaster::Group>> reply;
    int code = -1;
    QString name;
    const auto reset = [&] {
        code = -1;
        name.clear();
    };
    reply.reader.read(
        xml,
        [&](const QString& element, const QString& text) {
            if (element == QLatin1String("group_code"))
                code = integer(text).value_or(-1);
            else if (element == QLatin1String("name"))
                name = text;
            // Code 0 is a usable group but a negative one is not, unlike in users, where an
            // employee may carry group -1. A group without a name is dropped when its element
            // ends.
            if (code >= 0 && !name.isEmpty()) {
                reply.records.append({code, name});
                reset();
            }
        },
        [&](const QString&, bool holdsElements) {
            if (holdsElements)
                reset();
        });
    return reply;
}

Reply<QList<DBPanel::PanelButton>> panels(const QByteArray& xml)
{
    Reply<QList<DBPanel::PanelButton>> reply;
    DBPanel::PanelButton button;
    // Set by hand here and in reset, because kubun 0 is accepted and a fresh button must not look
    // as if it had received one.
    button.kubun = -1;
    // Has three states: -1 until need_mastercard arrives, then 1 for exactly "true" and 0 for
    // every other text, "True" included.
    int need = -1;
    bool captionSeen = false;
    const auto reset = [&] {
        button = DBPanel::PanelButton();
        button.kubun = -1;
        need = -1;
        captionSeen = false;
    };
    reply.reader.read(
        xml,
        [&](const QString& element, const QString& text) {
            if (element == QLatin1String("button_code"))
                button.code = text;
            else if (element == QLatin1String("kubun"))
                button.kubun = integer(text).value_or(-1);
            else if (element == QLatin1String("name"))
                button.name = text;
            else if (element == QLatin1String("need_mastercard"))
                need = text == QLatin1String("true") ? 1 : 0;
            else if (element == QLatin1String("touch_caption")) {
                button.touchCaption = text;
                captionSeen = true;
            }
            // The caption may be empty, so its arrival is what counts, while code and name must
            // hold text. A button lacking one of the five is dropped when its element ends.
            if (button.kubun >= 0 && !button.code.isEmpty() && !button.name.isEmpty() && need != -1
                && captionSeen) {
                DBG_LOG << "panel" << button.code << button.kubun << button.name << need
                        << button.touchCaption;
                // Copied only now, so the -1 state of need never reaches a record.
                button.needMastercard = need;
                reply.records.append(button);
                reset();
            }
        },
        [&](const QString&, bool holdsElements) {
            if (holdsElements)
                reset();
        });
    return reply;
}

// Name and value are judged together when HalvernChime ends, so they may come in either order.
Reply<QList<DBSetting::Downloaded>> chimes(const QByteArray& xml)
{
    Reply<QList<DBSetting::Downloaded>> reply;
    QString name;
    // An absent or unreadable value counts as 0, while an empty value element gives -1.
    int value = 0;
    reply.reader.read(
        xml,
        [&](const QString& element, const QString& text) {
            if (element == QLatin1String("name"))
                name = text;
            else if (element == QLatin1String("value"))
                value = text.isEmpty() ? -1 : integer(text).value_or(0);
        },
        [&](const QString& element, bool) {
            if (element != QLatin1String("HalvernChime"))
                return;
            using D = DBSetting::Downloaded;
            // The two general settings are tested before the slot pattern: they start with
            // "chime_" but hold no "_index", so that test would skip them.
            if (name == QLatin1String("chime_output")) {
                reply.records.append({D::JapaneseName, QStringLiteral("チャイム出力"), value, 0});
            } else if (name == QLatin1String("chime_output_seconds")) {
                reply.records.append({D::JapaneseName, QStringLiteral("接点出力秒数"), value, 0});
            } else if (!name.startsWith(QLatin1String("chime_"))
                || !name.contains(QLatin1String("_index"))) {
                // Not a slot name: it would address some other row.
                DBG_LOG << "chime name skipped" << name;
            } else if (name.contains(QLatin1String("_at"))) {
                // Tested before "_sound", so a name holding both parts is stored this way, as a
                // plain number without padding. A slot name with neither part gives no record.
                reply.records.append({D::Chime, name, QString::number(value), 0});
            } else if (name.contains(QLatin1String("_sound"))) {
                // Pads to two digits: 3 becomes "03" and 12 stays "12", while the -1 of an empty
                // value already fills both places.
                reply.records.append(
                    {D::Chime, name, QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')), 0});
            }
            // Cleared after a skipped name as well, so an element without a name cannot reuse the
            // one before it.
            name.clear();
            value = 0;
        });
    return reply;
}

// One id_code serves the Shift elements that follow it until the enclosing shifts element ends. It
// has to come before them, since each record copies the employee at its own end.
Reply<QList<DBShift::ShiftRow>> shifts(QIODevice* device)
{
    Reply<QList<DBShift::ShiftRow>> reply;
    QString employee;
    int code = 0;
    qint64 date = 0;
    reply.reader.read(
        device,
        [&](const QString& element, const QString& text) {
            if (element == QLatin1String("id_code"))
                employee = text;
            else if (element == QLatin1String("kinku_code"))
                code = integer(text).value_or(0);
            else if (element == QLatin1String("date"))
                date = parseShiftDate(text);
        },
        [&](const QString& element, bool) {
            if (element == QLatin1String("Shift")) {
                // parseShiftDate gives -1 for an unreadable day, and the record holds the day as
                // an int, hence both bounds.
                if (date >= 0 && date <= std::numeric_limits<int>::max())
                    reply.records.append({employee, int(date), code});
                else
                    DBG_LOG << "shift without a valid date skipped" << employee;
                // The employee stays set here, because further Shift elements of the same block
                // belong to the same person.
                code = 0;
                date = 0;
            } else if (element == QLatin1String("shifts")) {
                // Ends the employee's block, so a following block without an id_code does not put
                // its shifts under this person.
                employee.clear();
                code = 0;
                date = 0;
            }
        });
    return reply;
}

// No value is required: each KinkuMaster gives a record, and values it did not carry stay as a
// newly made Kinku has them.
Reply<QList<DBKinmuKubun::Kinku>> kinkus(const QByteArray& xml)
{
    Reply<QList<DBKinmuKubun::Kinku>> reply;
    DBKinmuKubun::Kinku kinku;
    reply.reader.read(
        xml,
        [&](const QString& element, const QString& text) {
            if (element == QLatin1String("kinku_code"))
                kinku.code = integer(text).value_or(0);
            else if (element == QLatin1String("name"))
                kinku.name = text;
            else if (element == QLatin1String("name_s"))
                kinku.nameS = text;
            else if (element == QLatin1String("holiday"))
                kinku.holiday = text == QLatin1String("true") ? 1 : 0;
        },
        [&](const QString& element, bool) {
            if (element == QLatin1String("KinkuMaster")) {
                reply.records.append(kinku);
                // A fresh object keeps this entry's names and holiday mark out of a following
                // entry that lacks them.
                kinku = DBKinmuKubun::Kinku();
            }
        });
    return reply;
}

Reply<Shoukai> shoukai(const QByteArray& xml)
{
    Reply<Shoukai> reply;
    // Every string element lands in this one list, and the element that ends next decides whose
    // texts they are. Two strings before the end of title become one title row, and strings still
    // waiting when HalvernShoukai ends become that user's texts.
    QList<QString> texts;
    QString employee;
    QString message;
    reply.reader.read(
        xml,
        [&](const QString& element, const QString& text) {
            if (element == QLatin1String("string"))
                texts.append(text);
            else if (element == QLatin1String("id_code"))
                employee = text;
            else if (element == QLatin1String("message"))
                message = text;
        },
        [&](const QString& element, bool) {
            if (element == QLatin1String("title")) {
                reply.records.titles.append(texts);
                // Without this the title's texts would show up again at the front of the next
                // labels or user row.
                texts.clear();
            } else if (element == QLatin1String("labels")) {
                reply.records.labels.append(texts);
                texts.clear();
            } else if (element == QLatin1String("HalvernShoukai")) {
                reply.records.users.append({employee, message, texts});
                employee.clear();
                message.clear();
                texts.clear();
            }
        });
    return reply;
}

Reply<DBBulletin::Bulletin> bulletin(const QByteArray& xml)
{
    Reply<DBBulletin::Bulletin> reply;
    QList<QString> texts;
    reply.reader.read(xml, [&](const QString& element, const QString& text) {
        if (element == QLatin1String("string"))
            texts.append(text);
    });
    // Done after the read, when the list is complete. value() gives an empty text past the end, so
    // a reply with two strings leaves the last two fields empty, and a fifth string is ignored.
    reply.records = {texts.value(0), texts.value(1), texts.value(2), texts.value(3)};
    return reply;
}

Reply<QList<DBSetting::Downloaded>> settings(const QByteArray& xml)
{
    Reply<QList<DBSetting::Downloaded>> reply;
    QString key;
    // Stands for "no value yet". A number such as -1 is a usable setting, so the mark lies further
    // down.
    int value = -99;
    const auto reset = [&] {
        key.clear();
        value = -99;
    };
    reply.reader.read(
        xml,
        [&](const QString& element, const QString& text) {
            if (element == QLatin1String("name"))
                key = text;
            else if (element == QLatin1String("value"))
                value = integer(text).value_or(-99);
            // Runs after each element's text, so the pair completes with whichever of name and
            // value comes second.
            if (key.isEmpty() || value == -99)
                return;
            // These two keys take fixed values whatever number the reply carries, but a readable
            // number must still arrive for the entry to complete.
            if (key == QLatin1String("multi_select_enable"))
                value = 0;
            else if (key == QLatin1String("multi_select_seconds"))
                value = 5;
            // Settings the terminal alone decides (order windows, printing,
            // modem, time synchronisation, port, communication cycle) are never
            // taken from this download.
            if (DBSetting::localItems().contains(key))
                DBG_LOG << "terminal setting not taken" << key;
            else
                reply.records.append({DBSetting::Downloaded::ItemKey, key, value, 0});
            // Needed for keys not taken as well: otherwise the next name would complete at once
            // with this value.
            reset();
        },
        // A setting without a key or a value ends with its element; its
        // value never goes to the next setting's key.
        [&](const QString&, bool holdsElements) {
            if (holdsElements)
                reset();
        });
    return reply;
}

// Here the element's own name is the item key, so each element stands alone. An unreadable or
// negative one is left out and the others are still given, which means the caller can get a
// partial set.
Reply<QList<DBSetting::Downloaded>> commCycle(const QByteArray& xml)
{
    Reply<QList<DBSetting::Downloaded>> reply;
    static const QStringList keys = {QStringLiteral("start_sec"), QStringLiteral("cycle_sec"),
        QStringLiteral("unserviced_start"), QStringLiteral("unserviced_end")};
    reply.reader.read(xml, [&](const QString& element, const QString& text) {
        if (!keys.contains(element))
            return;
        const std::optional<int> value = integer(text);
        if (value && *value >= 0)
            reply.records.append({DBSetting::Downloaded::ItemKey, element, *value, 0});
    });
    return reply;
}

Reply<QList<DBAlert::Received>> alerts(const QByteArray& xml)
{
    Reply<QList<DBAlert::Received>> reply;
    // Kept as text until the Alert ends. An element that never came is an empty text, which number
    // turns into 0.
    QString employee, code, key, level, type, message;
    const auto number = [](const QString& text) { return integer(text).value_or(0); };
    reply.reader.read(
        xml,
        [&](const QString& element, const QString& text) {
            if (element == QLatin1String("id_code"))
                employee = text;
            else if (element == QLatin1String("alert_code"))
                code = text;
            else if (element == QLatin1String("key"))
                key = text;
            else if (element == QLatin1String("level"))
                level = text;
            else if (element == QLatin1String("type"))
                type = text;
            else if (element == QLatin1String("message"))
                message = text;
        },
        [&](const QString& element, bool) {
            if (element == QLatin1String("Alert")) {
                reply.records.append({number(employee), number(code), number(key), number(level),
                    number(type), message});
                // The employee is left alone, because further alerts inside the same HalvernAlert
                // share it.
                code.clear();
                key.clear();
                level.clear();
                type.clear();
                message.clear();
            } else if (element == QLatin1String("HalvernAlert")) {
                // The next HalvernAlert must bring its own id_code, or its alerts get employee 0.
                employee.clear();
            }
        });
    return reply;
}

Reply<Firmware> firmwareVersion(const QByteArray& xml)
{
    Reply<Firmware> reply;
    // Elements are matched by name alone, and a repeated one overwrites the earlier value. A size
    // that is unreadable or too large for an int becomes 0.
    reply.reader.read(xml, [&](const QString& element, const QString& text) {
        if (element == QLatin1String("version"))
            reply.records.version = text;
        else if (element == QLatin1String("size"))
            reply.records.size = integer(text).value_or(0);
        else if (element == QLatin1String("hash"))
            reply.records.hash = text.trimmed();
    });
    return reply;
}

Reply<QString> tokenSeed(const QByteArray& xml)
{
    Reply<QString> reply;
    // With several seed elements the last one wins, and with none the seed stays empty.
    reply.reader.read(xml, [&](const QString& element, const QString& text) {
        if (element == QLatin1String("seed"))
            reply.records = text.trimmed();
    });
    return reply;
}

} // namespace CloudReplies
