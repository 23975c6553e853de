#include "CloudLogText.h"

#include <QRegularExpression>
#include <QUrl>

namespace CloudLogText
{

namespace
{
const QString kSecretNames = QStringLiteral("client_key|client_unique_key|token|seed|password");
}

QString redactedUrl(const QString& url)
{
    return QUrl(url).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString excerpt(const QByteArray& body, int maxChars)
{
    QString text = QString::fromUtf8(body);
    // "token":"abc" and "token" : "a\"bc" alike; a number or null stays.
    static const QRegularExpression json(
        QStringLiteral("\"(%1)\"(\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\"?").arg(kSecretNames));
    text.replace(json, QStringLiteral("\"\\1\"\\2\"***\""));
    // <token>abc</token>, <ns:token attr="x">abc</ns:token>, and an element
    // that the cut or a broken reply leaves open.
    static const QRegularExpression xml(
        QStringLiteral("<((?:[A-Za-z_][\\w.-]*:)?(?:%1))(\\s[^>]*)?>[^<]*").arg(kSecretNames));
    text.replace(xml, QStringLiteral("<\\1\\2>***"));
    if (maxChars >= 0 && text.size() > maxChars) {
        const int full = text.size();
        text.truncate(maxChars);
        text += QStringLiteral("...(%1 chars)").arg(full);
    }
    return text;
}

} // namespace CloudLogText
