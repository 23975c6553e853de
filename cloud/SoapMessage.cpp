/*
 * Builds the text of SOAP requests. Leaf elements come first, their values escaped as they go
 * between the tags; finished elements can then be joined and handed to envelope(), which takes
 * them as markup and does not escape them again. The functions keep no state and need no order of
 * calls.
 */
#include "SoapMessage.h"

#include "DB.h"
#include "DBDakoku.h"

#include <QCryptographicHash>

namespace SoapMessage
{

namespace
{

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString envelope(const QString& serviceUrl, const QString& operation, const QString& children)
{
    // The URL is escaped because it stands in a quoted attribute. The children are joined with +
    // after arg() has run, so a "%1" inside them stays as it is.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<soap:Header></soap:Header><soap:Body>")
        + QStringLiteral("<%1 xmlns=\"%2\">").arg(operation, escaped(serviceUrl)) + children
        + QStringLiteral("</%1></soap:Body></soap:Envelope>").arg(operation);
}

QList<QString> headers(const QString& serviceUrl, const QString& operation)
{
    return {QStringLiteral("Content-Type: text/xml; charset=utf-8"),
        QStringLiteral("SOAPAction: \"%1/%2\"").arg(serviceUrl, operation)};
}

QString element(const QString& name, const QString& text)
{
    // Both values go into one arg() call; with chained calls a "%2" inside the first value would
    // be replaced by the second.
    return QStringLiteral("<%1>%2</%1>").arg(name, escaped(text));
}

QString token(const QString& tokenParameter, const QString& seed)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((tokenParameter + seed).toUtf8(), QCryptographicHash::Md5)
            .toHex());
}

QString flagCode(const QString& flag)
{
    if (flag == QLatin1String("A"))
        return QStringLiteral("1");
    if (flag == QLatin1String("C"))
        return QStringLiteral("2");
    if (flag == QLatin1String("D"))
        return QStringLiteral("3");
    if (flag == QLatin1String("S"))
        return QStringLiteral("6");
    return QStringLiteral("0");
}

QString stampRaw(const QStringList& row)
{
    // Zeros pad the number to three digits: 7 gives 007, while 1234 keeps its four. For a column
    // the row lacks, value() gives an empty string.
    const QString kubun
        = QStringLiteral("%1").arg(DB::toInt(row.value(3)), 3, 10, QLatin1Char('0'));
    return QStringLiteral("<StampRaw>") + element(QStringLiteral("id_code"), row.value(0))
        + element(QStringLiteral("kubun"), kubun)
        + element(QStringLiteral("stamptime"),
            DBDakoku::toDakokuSendStamptime(row.value(1), row.value(2)))
        + element(QStringLiteral("flag"), flagCode(row.value(4))) + QStringLiteral("</StampRaw>");
}

} // namespace SoapMessage
