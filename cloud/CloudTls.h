#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The TLS settings of every HTTPS request to the attendance services: TLS 1.2
// or later, the server's certificate verified against the trust store, which
// is the system's (/etc/ssl/certs) below the platform root. On the terminal
// that is the platform's own store; under a development root only the
// authorities placed in the root's /etc/ssl/certs count, so a test or the
// simulator decides exactly whom the terminal trusts. A certificate that does
// not verify ends the request; nothing accepts a certificate error.
namespace CloudTls
{

QSslConfiguration configuration();

// The authorities a server certificate must chain to.
QList<QSslCertificate> trustedAuthorities();

} // namespace CloudTls
