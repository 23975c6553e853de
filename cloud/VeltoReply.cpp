/*
 * Parses a reply body once and converts its loosely typed values to int, text, list or object. The
 * constructor keeps the member map and the result code; the static converters take a bare
 * QVariant, so they also serve for elements nested in lists. The converters that return an
 * optional report a wrong type to the caller, while toInt(), toText() and toBool() replace it with
 * a default.
 */
#include "VeltoReply.h"

#include "QtJson.h"

#include <limits>

VeltoReply::VeltoReply(const QByteArray& body)
{
    bool ok = false;
    const QVariant parsed = QtJson::parse(QString::fromUtf8(body), ok);
    if (!ok || parsed.userType() != QMetaType::QVariantMap)
        return;
    m_object = true;
    m_members = parsed.toMap();
    m_result = toInt(m_members.value(QStringLiteral("result")), NoAnswer);
}

int VeltoReply::toInt(const QVariant& v)
{
    return toInt(v, 0);
}

int VeltoReply::toInt(const QVariant& v, int fallback)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        // 3000000000 fits qlonglong but not int; it gives the fallback instead of a wrapped
        // number.
        if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return fallback;
        return int(n);
    }
    case QMetaType::Double: {
        // A number written with a decimal point counts only when it is whole.
        const double d = v.toDouble();
        if (d != double(qlonglong(d)) || d < std::numeric_limits<int>::min()
            || d > std::numeric_limits<int>::max())
            return fallback;
        return int(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        // " 12 " and "012" both give 12; "12.0" and "0x10" give the fallback.
        const int n = v.toString().trimmed().toInt(&ok, 10);
        return ok ? n : fallback;
    }
    // A bool also ends here, so a JSON true is not read as 1.
    default:
        return fallback;
    }
}

std::optional<QVariantList> VeltoReply::asList(const QVariant& v)
{
    if (v.userType() != QMetaType::QVariantList)
        return std::nullopt;
    return v.toList();
}

std::optional<QVariantMap> VeltoReply::asObject(const QVariant& v)
{
    if (v.userType() != QMetaType::QVariantMap)
        return std::nullopt;
    return v.toMap();
}

std::optional<int> VeltoReply::wholeNumber(const QVariant& v)
{
    // Two fallbacks: a value both reject is no number.
    const int a = toInt(v, 0);
    const int b = toInt(v, 1);
    // "abc" gives 0 and then 1, so it is rejected; a real 0 gives 0 both times and is kept.
    if (a != b)
        return std::nullopt;
    return a;
}

std::optional<QString> VeltoReply::textOf(const QVariant& v)
{
    if (v.userType() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

QString VeltoReply::toText(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    // A bool becomes "true" or "false"; lists and objects fall to the empty text below.
    case QMetaType::Bool:
        return v.toString();
    default:
        return QString();
    }
}

bool VeltoReply::toBool(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble() != 0;
    case QMetaType::QString:
        // The text must match exactly: "TRUE" or " 1" is false.
        return v.toString() == QLatin1String("true") || v.toString() == QLatin1String("1");
    default:
        return false;
    }
}
