// What the attendance services answer, of any length, on the firmware update:
// the version line is cut at the screen's edge.
#include "Form2FirmUpdate.h"
#include "MaintenanceTestSupport.h"
#include "ModeGuard.h"
#include "OutsideTexts.h"

#include <QJsonObject>

using namespace outsidetexts;

class MaintenanceOutsideTextsTest : public MaintenanceScreenTest
{
protected:
    void TearDown() override
    {
        MaintenanceScreenTest::TearDown();
        Form2FirmUpdate::setRedrawMs(0);
        rig.reset();
        mode.reset();
    }
    // The next drawing that shows the beginning of `text`.
    QStringList waitForShown(const QString& text)
    {
        const QString r = vellum.nextRequestWhere(
            [&](const QString& q) { return !shownOf(parseRequest(q), text).isEmpty(); }, 40000);
        EXPECT_FALSE(r.isEmpty()) << "never shown";
        return shownOf(parseRequest(r), text);
    }

    std::optional<ModeGuard> mode;
    std::optional<ServiceRig> rig;
};

TEST_F(MaintenanceOutsideTextsTest, AFirmwaresVersionIsCutAtTheScreensEdge)
{
    // Lines from x 535 in 18 px to the screen's edge at 780.
    const int columns = 27;
    const QString version = QStringLiteral("X02-9Z31") + QString(2000, QLatin1Char('A'));
    mode.emplace(XSystem::Cloud);
    rig.emplace(root);
    ASSERT_TRUE(rig->ready());
    ASSERT_TRUE(rig->fake->setData(
        QJsonObject{{"firmware", QJsonObject{{"version", version}, {"size", 1000}}}}));
    rig->cloud();
    Form2FirmUpdate::setRedrawMs(50);
    open([](QObject* p) { return new Form2FirmUpdate(p); });
    vellum.touch(QStringLiteral("Check"));
    const QString line = QStringLiteral("Ver.") + version;
    EXPECT_EQ(waitForShown(line), QStringList{line.left(columns)});
}
