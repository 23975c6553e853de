// Test entry shared by every test executable: the terminal's time zone and a
// core application object, as the programs have.
#include <QCoreApplication>
#include <QTextCodec>
#include <cstdlib>
#include <ctime>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    ::testing::InitGoogleMock(&argc, argv);
    QCoreApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));
    return RUN_ALL_TESTS();
}
