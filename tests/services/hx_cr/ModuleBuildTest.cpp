// The hx_cr kernel module, built by kbuild against the installed Debian
// kernel headers. It cannot be loaded here; modinfo reads what it declares.
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

TEST(CardReaderModule, BuiltAgainstTheInstalledHeadersDeclaringItsDescriptionAndLicence)
{
    const QString ko = QStringLiteral(HX_CR_MODULE_KO);
    const QString kdir = QStringLiteral(HX_CR_KERNEL_DIR);
    // An empty path is the one case that skips. A path that is set but has no file behind it fails
    // in the assertion below.
    if (ko.isEmpty())
        GTEST_SKIP()
            << "No /usr/src/linux-headers-*-amd64 when the build was configured: the hx_cr "
               "kernel module was not built (install linux-headers-amd64 and configure again).";
    ASSERT_TRUE(QFileInfo::exists(ko)) << ko.toStdString();
    // With a folder list given, only those folders are searched and PATH is not consulted, so the
    // sbin ones are covered even when a user's PATH omits them.
    const QString modinfo = QStandardPaths::findExecutable(QStringLiteral("modinfo"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
            QStringLiteral("/bin")});
    ASSERT_FALSE(modinfo.isEmpty()) << "modinfo not found (Debian package kmod)";

    // "/usr/src/linux-headers-6.1.0-58-amd64" -> "6.1.0-58-amd64"
    const QString release = QFileInfo(kdir).fileName().mid(QStringLiteral("linux-headers-").size());
    const struct {
        const char* field;
        QString value;
    } cases[] = {
        {"description", QStringLiteral("MCR-700T Driver for W55FA95_halvX")},
        {"license", QStringLiteral("GPL")},
        {"name", QStringLiteral("hx_cr")},
        {"vermagic", release},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        QProcess p;
        p.start(modinfo, {QStringLiteral("-F"), QLatin1String(c.field), ko});
        // This is also false when modinfo could not be started, so the exit code below comes from
        // a run that ended within ten seconds.
        ASSERT_TRUE(p.waitForFinished(10000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        // More text follows the release in vermagic, so only its start is compared. The added
        // space makes the release match whole: "6.1.0-58-amd64" does not pass for a longer one
        // such as "6.1.0-58-amd64x".
        if (QLatin1String(c.field) == QLatin1String("vermagic"))
            EXPECT_TRUE(out.startsWith(c.value + QLatin1Char(' '))) << out.toStdString();
        else
            EXPECT_EQ(out, c.value);
    }
}
