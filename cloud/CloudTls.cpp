#include "CloudTls.h"

#include "HxRoot.h"

#include <QDir>
#include <QSslSocket>

namespace CloudTls
{

QList<QSslCertificate> trustedAuthorities()
{
    if (HxRoot::root().isEmpty())
        return QSslConfiguration::systemCaCertificates();
    QList<QSslCertificate> authorities;
    const QDir dir(hxPath(QStringLiteral("/etc/ssl/certs")));
    const QStringList files = dir.entryList({QStringLiteral("*.pem"), QStringLiteral("*.crt")},
        QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : files)
        authorities += QSslCertificate::fromPath(dir.filePath(name), QSsl::Pem);
    return authorities;
}

QSslConfiguration configuration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Setting the list also stops Qt from loading further roots on demand
    // from the machine's own folders.
    config.setCaCertificates(trustedAuthorities());
    return config;
}

} // namespace CloudTls
