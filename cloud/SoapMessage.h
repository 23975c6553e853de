#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The requests of the cloud attendance service (SOAP 1.1) as text: the
// envelope every operation shares, its two header lines, the token and the
// stamp elements of a batch. Every value put between tags is escaped, so a
// key, a name or a version holding "<" or "&" cannot change the document.
namespace SoapMessage
{

// The whole body, one line: the XML declaration, the envelope with its
// three namespaces, an empty header, and the operation element, whose
// namespace is the service URL, holding `children` as they are.
QString envelope(const QString& serviceUrl, const QString& operation, const QString& children);

// "Content-Type: text/xml; charset=utf-8" and the SOAPAction line naming
// the operation below the service URL, in double quotes.
QList<QString> headers(const QString& serviceUrl, const QString& operation);

// <name>text</name> with the text escaped.
QString element(const QString& name, const QString& text);

// The token of an operation: the lower-case hexadecimal MD5 of the token
// parameter followed directly by the seed.
QString token(const QString& tokenParameter, const QString& seed);

// One stamp of a batch from a stamp row (user_id, date, stamptime, kubun,
// flag, rowid): <StampRaw> with id_code, kubun (at least three digits),
// stamptime (upload form) and flag (as a code).
QString stampRaw(const QStringList& row);

// "A" 1, "C" 2, "D" 3, "S" 6, any other flag 0.
QString flagCode(const QString& flag);

} // namespace SoapMessage
