#pragma once

#include <QByteArray>
#include <QString>

// What the cloud code may write to a log line about a request or a reply.
// Client keys, tokens, seeds and passwords travel in request and reply bodies
// and sometimes in a URL; a log line never shows them.
namespace CloudLogText
{

// The URL without user, password, query and fragment: scheme, host, port, path.
QString redactedUrl(const QString& url);

// A body as a log line may show it: decoded as UTF-8, every credential value
// (JSON members and XML elements named client_key, client_unique_key, token,
// seed, password) replaced by "***", then cut to `maxChars` characters with
// the full length noted after the cut.
QString excerpt(const QByteArray& body, int maxChars = 1000);

} // namespace CloudLogText
