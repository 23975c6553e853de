// The network fragments rewritten while the program is killed at a random
// moment: each file holds its old text or its new one, never an empty or a
// partial one, so the network the platform brings up after a power cut has an
// address. HX_KILL_LOOPS sets the number of kills.
#include "MyDebug.h"
#include "NetTestUtil.h"
#include "NetworkManager.h"
#include "TestRoot.h"

#include <QMap>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace net_test;

namespace
{

const QString kConfig = QStringLiteral("/HVX/etc/network/config");
const QStringList kFragments = {kConfig + "/interface.sh", kConfig + "/eth0/amode.sh",
    kConfig + "/eth0/static.sh", kConfig + "/wlan0/wifi.sh"};

// Two set-ups that differ in every fragment: a standalone terminal on its
// fixed wired address, and a cloud terminal on DHCP with its own name server
// and another access point.
void writeSetUp(bool standalone, NetworkCredentials* wifi)
{
    XSystem::setMode(standalone ? XSystem::Basic : XSystem::Cloud);
    NetworkCredentials::install(wifi);
    NetworkManager::setLanWlan(standalone ? NetworkManager::Lan | NetworkManager::Static
                                          : NetworkManager::Wlan | NetworkManager::Dhcp);
    NetworkManager::setStaticDhcp(standalone ? NetworkManager::Lan | NetworkManager::Static
                                             : NetworkManager::Lan | NetworkManager::Dhcp);
    NetworkManager::setAccessPoint();
}

QMap<QString, QByteArray> fragments(const TestRoot& root)
{
    QMap<QString, QByteArray> out;
    for (const QString& f : kFragments)
        out.insert(f, root.readFile(f));
    return out;
}

// Writes the two set-ups in turn for ever, a byte after each.
[[noreturn]] void writeForEver(int progress, NetworkCredentials* a, NetworkCredentials* b)
{
    // Thousands of rounds: their log lines would bury the test's output.
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDERR_FILENO);
    MyDebug::setSyslogSink([](const QByteArray&) {});
    for (int i = 0;; ++i) {
        writeSetUp(i % 2 == 0, i % 2 == 0 ? a : b);
        const char byte = 1;
        if (write(progress, &byte, 1) != 1)
            _exit(3);
    }
}

} // namespace

TEST(NetworkFragmentKill, EveryFragmentHoldsItsOldOrItsNewText)
{
    TestRoot root;
    ModeGuard mode(XSystem::Basic);
    setOnlySettingRows(address("IPアドレス", 192, 168, 1, 10)
        + address("サブネットマスク", 255, 255, 255, 0) + address("ゲートウェイ", 192, 168, 1, 1)
        + address("DNS(共通)", 8, 8, 4, 4) + Rows{{"DNSの設定", 0}});
    FakeCredentials office(Wifi{"hx-office", "s3cret-office", "WPA2"});
    FakeCredentials shop(Wifi{"hx-shop", "another passphrase", "WPA"});

    writeSetUp(true, &office);
    const QMap<QString, QByteArray> standalone = fragments(root);
    writeSetUp(false, &shop);
    const QMap<QString, QByteArray> cloud = fragments(root);
    for (const QString& f : kFragments) {
        ASSERT_FALSE(standalone.value(f).isEmpty()) << f.toStdString();
        ASSERT_NE(standalone.value(f), cloud.value(f)) << f.toStdString();
    }

    const int loops = qMax(1, qEnvironmentVariableIntValue("HX_KILL_LOOPS") ?: 20);
    for (int loop = 0; loop < loops; ++loop) {
        SCOPED_TRACE(loop);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            writeForEver(fds[1], &office, &shop);
        }
        close(fds[1]);
        // A few set-ups written, then the kill anywhere in the next one: the
        // report of a set-up comes at its end, so the kill waits a random
        // share of the time one set-up takes.
        const int target = QRandomGenerator::global()->bounded(2, 40);
        int written = 0;
        char byte = 0;
        const auto start = std::chrono::steady_clock::now();
        while (written < target && read(fds[0], &byte, 1) == 1)
            ++written;
        const double roundUs
            = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                  .count()
            / qMax(1, written);
        std::this_thread::sleep_for(std::chrono::microseconds(
            qint64(QRandomGenerator::global()->generateDouble() * roundUs)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[0]);
        ASSERT_EQ(written, target) << "the writer stopped by itself";
        ASSERT_TRUE(WIFSIGNALED(status));

        const QMap<QString, QByteArray> now = fragments(root);
        for (const QString& f : kFragments) {
            const QByteArray text = now.value(f);
            EXPECT_TRUE(text == standalone.value(f) || text == cloud.value(f))
                << f.toStdString() << " holds \"" << text.toStdString() << "\"";
        }
    }
}
