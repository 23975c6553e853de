/*
 * Checks the text that the logging streams hand to the system log and to standard error. Each test
 * opens a LogCapture, logs, and then reads back the collected lines, so the capture has to exist
 * before the log statement runs. One table covers how single items are written; the other two
 * tests cover the prefix that the macros add and where their lines go.
 */
#include "LogCapture.h"
#include "MyDebug.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
    const char* name;
    std::function<void()> log;
    // Each item brings one blank before it, and a QString also gets quotes that a plain literal
    // does not.
    QString expected;  // the line as the system log receives it
};

TEST(MyDebug, WritesEachItemTypeAsItsText)
{
    const QList<LineCase> cases = {
        {"empty", [] { MyDebug(); }, QString()},
        {"const char", [] { MyDebug() << "<IFO>" << "abc"; }, " <IFO> abc"},
        {"QString quoted", [] { MyDebug() << QStringLiteral("x"); }, " \"x\""},
        {"quotes and line ends kept", [] { MyDebug() << QStringLiteral("a\"b\nc"); },
         " \"a\"b\nc\""},
        {"int", [] { MyDebug() << -42; }, " -42"},
        {"short", [] { MyDebug() << short(7); }, " 7"},
        {"unsigned", [] { MyDebug() << 4000000000u; }, " 4000000000"},
        {"bool", [] { MyDebug() << true << false; }, " true false"},
        {"japanese", [] { MyDebug() << "アプリ:" << QStringLiteral("未設定"); },
         " アプリ: \"未設定\""},
        {"percent signs", [] { MyDebug() << "100%s %n" << QStringLiteral("%d"); },
         " 100%s %n \"%d\""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture cap;
        c.log();
        // A stream without any item still yields one line, an empty one. The assertion also guards
        // the first() below.
        ASSERT_EQ(cap.syslogLines().size(), 1);
        EXPECT_EQ(QString::fromUtf8(cap.syslogLines().first()), c.expected);
        ASSERT_EQ(cap.stderrLines().size(), 1);
        // Standard error receives the same text in quotes with a blank behind it, and inner quotes
        // are not escaped.
        EXPECT_EQ(cap.stderrLines().first(), QLatin1Char('"') + c.expected + QLatin1String("\" "));
    }
}

TEST(MyDebug, LogMacrosCarryTagSignatureAndLine)
{
    LogCapture cap;
    // The log statement must stay directly below this line, or the expected number no longer
    // matches.
    const int line = __LINE__ + 1;
    ERR_LOG << "GPIO" << 44 << "fopen failed" << QStringLiteral("/sys/class/gpio/gpio44/value");
    ASSERT_EQ(cap.syslogLines().size(), 1);
    const QString expected =
        QStringLiteral(" <ERR> %1 [ %2 ]: GPIO 44 fopen failed \"/sys/class/gpio/gpio44/value\"")
            .arg(QString::fromLatin1(Q_FUNC_INFO))
            .arg(line);
    EXPECT_EQ(QString::fromUtf8(cap.syslogLines().first()), expected);
}

TEST(MyDebug, DebugLinesReachStandardErrorOnly)
{
    LogCapture cap;
    DBG_LOG << "ctor.";
    EXPECT_TRUE(cap.syslogLines().isEmpty());
    ASSERT_EQ(cap.stderrLines().size(), 1);
    EXPECT_TRUE(cap.stderrLines().first().startsWith(QLatin1String("<DBG>")));
    EXPECT_TRUE(cap.stderrLines().first().contains(QLatin1String("ctor.")));
}

}  // namespace
