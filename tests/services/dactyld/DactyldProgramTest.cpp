// The staged Dactyld as the platform starts it, on the simulated sensor:
// start-up without a sensor, and end to end with the application's finger
// vein client (FingerModule): templates of three employees uploaded, a
// placed finger identified as its employee's, an unknown finger refused.
#include "DactyldTestSupport.h"

#include "DBMaster.h"
#include "FingerModule.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <sys/stat.h>

using namespace dactyld_test;

namespace
{

// Dactyld from the staged Service folder, below the test's root.
class DactyldProgram
{
public:
    // Starts the service and returns without waiting for it to be ready; the tests wait for its
    // output, its marker or its end.
    explicit DactyldProgram(const TestRoot& root)
        : m_root(root)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HX_ROOT"), root.root());
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(root.path(QStringLiteral("/HVX/app/Service")));
        // A file, not a pipe: the service never waits for the test to read.
        m_process.setStandardOutputFile(root.path(QStringLiteral("/sim/dactyld.out")));
        // This runs the copy inside the root, so the root has to be populated before the object is
        // made.
        m_process.start(root.path(QStringLiteral("/HVX/app/Service/Dactyld")), QStringList());
    }
    // The service is killed and waited for before the queues go, so it cannot still be using them.
    // Queues can outlive the process that made them and would otherwise reach the next test.
    ~DactyldProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kPatienceMs);
        }
        FakeFingerService::removeQueues();
    }

    // Reads the whole file afresh on each call, so a text counts whenever it was written since the
    // start.
    QString output() const { return QString::fromUtf8(m_root.readFile(QStringLiteral("/sim/dactyld.out"))); }
    bool waitForOutput(const QString& text)
    {
        return QTest::qWaitFor([&] { return output().contains(text); }, kPatienceMs);
    }
    // The exit status once it ended; -2 when it did not end or crashed.
    int exitStatus()
    {
        // Waiting this way keeps the event loop running, which QProcess needs to notice that the
        // service has ended.
        if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, kPatienceMs))
            return -2;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

private:
    // Held by reference: the root must outlive this object.
    const TestRoot& m_root;
    QProcess m_process;
};

// Only the root is set, so that the simulator and the service meet below the same folder; the
// other options keep their defaults.
FvSensorSim::Options sensorIn(const TestRoot& root)
{
    FvSensorSim::Options o;
    o.root = root.root().toStdString();
    return o;
}

// The finger table takes its templates as text, so the raw vein bytes are encoded here.
QString base64Of(const FvSensorSim::Vein& vein)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(vein.data()), int(vein.size())).toBase64());
}

} // namespace

TEST(DactyldProgramTest, WithoutASensorTheServiceEndsAndLeavesNoMarker)
{
    TestRoot root;
    FvSensorSim::Options options = sensorIn(root);
    // The simulator does run, but leaves the version request unanswered, and the service treats
    // that as having no device.
    options.answerVersion = false;
    FvSensorSim sensor(options);
    ASSERT_TRUE(sensor.start()) << sensor.error();
    DactyldProgram program(root);
    EXPECT_EQ(program.exitStatus(), 255);
    EXPECT_TRUE(program.output().contains(QStringLiteral("No device.")));
    EXPECT_TRUE(program.output().contains(QStringLiteral("Confirm Initial Error")));
    EXPECT_FALSE(QFile::exists(root.path(QStringLiteral("/tmp/FINGER_OK"))));
    // The key files are there even after a failed start. The mask drops the file type bits,
    // leaving the permissions: read and write for the owner alone.
    for (const char* file : {FvRequestKeyFile, FvReplyKeyFile}) {
        SCOPED_TRACE(file);
        struct stat st;
        ASSERT_EQ(stat(QFile::encodeName(root.path(QString::fromLatin1(file))).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST(DactyldProgramTest, LogLinesGoToTheSystemLoggerAsOneArgument)
{
    TestRoot root;
    FvSensorSim sensor(sensorIn(root));
    ASSERT_TRUE(sensor.start()) << sensor.error();
    DactyldProgram program(root);
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Success init module")));
    const QString line = QStringLiteral("logger FV:     srv L:");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Prefix and message must stand in the same recorded call; finding them in two
            // different calls is not enough. The wait is needed because the call may be recorded
            // after the output line has appeared.
            for (const QString& call : root.calls()) {
                if (call.startsWith(line) && call.contains(QStringLiteral("conf_init: Success init module")))
                    return true;
            }
            return false;
        },
        kPatienceMs));
}

class DactyldEndToEndTest : public ::testing::Test
{
protected:
    // The seed stands for the finger: veinOf(seed) is its first template and veinOf(seed + 1000)
    // its second, so employee 7001 has seeds 101 and 1101.
    struct Employee {
        int userID;
        const char* name;
        int fingerID;
        int seed;
    };
    // Finger 1 in bank 0, finger 105 in bank 1, finger 250 in bank 2.
    const std::vector<Employee> employees = {
        {7001, "山田太郎", 1, 101}, {7002, "佐藤花子", 105, 102}, {7003, "鈴木一郎", 250, 103}};

    // The order matters: the tables are filled first, the sensor runs before the service looks for
    // it, and the client is made only once the marker shows that start-up succeeded.
    void SetUp() override
    {
        for (const Employee& e : employees) {
            ASSERT_TRUE(DBMaster::setUser(e.userID, QString::fromUtf8(e.name), 1));
            // An employee is known by the master and card tables together.
            ASSERT_TRUE(DBMaster::setCard(QStringLiteral("01020304050607%1").arg(e.userID % 100, 2, 10, QLatin1Char('0')),
                QStringLiteral("FeliCa"), 8, e.userID));
            // First and second template of the finger, as registration stores them.
            ASSERT_TRUE(DBMaster::setFinger(QString::number(e.fingerID), e.userID,
                base64Of(FvSensorSim::veinOf(e.seed)), base64Of(FvSensorSim::veinOf(e.seed + 1000))));
        }
        ASSERT_TRUE(sensor.start()) << sensor.error();
        program = std::make_unique<DactyldProgram>(root);
        // A failed start leaves no marker, so this wait runs out and the service's output is shown
        // as the reason.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QFile::exists(root.path(QStringLiteral("/tmp/FINGER_OK"))); }, kPatienceMs))
            << program->output().toStdString();
        module = std::make_unique<FingerModule>();
        ASSERT_TRUE(module->isAttached());
    }
    // The client goes before the service it talks to. The sensor and the root follow as members,
    // after both users are gone.
    void TearDown() override
    {
        module.reset();
        program.reset();
    }

    TestRoot root;
    // Built from root, so it must stay declared below it: members are initialised in order of
    // declaration and destroyed in reverse.
    FvSensorSim sensor{sensorIn(root)};
    std::unique_ptr<DactyldProgram> program;
    std::unique_ptr<FingerModule> module;
};

TEST_F(DactyldEndToEndTest, UploadedEmployeesAreIdentifiedByTheirFingerAndStrangersRefused)
{
    ASSERT_TRUE(FingerModule::isActive());
    // The spy is in place before the upload starts, so that no signal is missed.
    QSignalSpy uploads(module.get(), &FingerModule::sigUpload);
    ASSERT_TRUE(module->transAllFvData());
    EXPECT_EQ(uploads.size(), 3); // the three stored ids, the highest 250
    // Three employees with two templates each.
    EXPECT_EQ(sensor.templateCount(), 6);
    for (const Employee& e : employees) {
        SCOPED_TRACE(e.name);
        // The id splits into bank and place: 250 is bank 2, place 50. The second template has the
        // same place in the bank 32768 higher, here 32770.
        EXPECT_EQ(sensor.templateAt(e.fingerID / 100, e.fingerID % 100), FvSensorSim::veinOf(e.seed));
        EXPECT_EQ(sensor.templateAt(e.fingerID / 100 + 32768, e.fingerID % 100), FvSensorSim::veinOf(e.seed + 1000));
    }

    // As the clock screen does: a finger placed starts an identification.
    QObject::connect(module.get(), &FingerModule::sigDetectFinger, module.get(), [&](int, int status) {
        // Status 1 is a finger placed and 0 a finger lifted; without the check, lifting would
        // request an identification too.
        if (status == 1)
            module->reqConfirm();
    });
    QSignalSpy touches(module.get(), &FingerModule::cardTouch);
    struct Case {
        const char* name;
        bool known;
        int employee;
    };
    // The second employee comes first, so an answer that simply names the first stored entry fails
    // at once. The stranger comes last, when a remembered earlier match would show.
    const Case cases[] = {
        {"second employee", true, 1},
        {"first employee", true, 0},
        {"third employee", true, 2},
        {"a stranger", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops whatever the previous finger still reported, so the touch read below belongs to
        // this case.
        touches.clear();
        if (c.known)
            sensor.placeFinger(FvSensorSim::veinOf(employees[size_t(c.employee)].seed));
        else
            sensor.placeUnknownFinger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return touches.size() >= 1; }, kPatienceMs))
            << program->output().toStdString();
        // The arguments checked are the success flag at 0, the kind at 1, the user ID at 3 and the
        // name at 4.
        const QList<QVariant> touch = touches.takeFirst();
        EXPECT_EQ(touch.at(1).toString(), QStringLiteral("finger"));
        EXPECT_EQ(touch.at(2).toInt(), 0);
        if (c.known) {
            const Employee& e = employees[size_t(c.employee)];
            EXPECT_TRUE(touch.at(0).toBool());
            EXPECT_EQ(touch.at(3).toInt(), e.userID);
            EXPECT_EQ(touch.at(4).toString(), QString::fromUtf8(e.name));
        } else {
            // A refusal is still reported as a touch, with the flag false and user ID 0, so
            // waiting for a touch works for strangers too.
            EXPECT_FALSE(touch.at(0).toBool());
            EXPECT_EQ(touch.at(3).toInt(), 0);
        }
        // The finger goes before the next one comes.
        QSignalSpy lifted(module.get(), &FingerModule::sigDetectFinger);
        // The spy above is new in each round and set before the lift, so an earlier finger's
        // status 0 cannot end the wait.
        sensor.liftFinger();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !lifted.isEmpty() && lifted.last().at(1).toInt() == 0; }, kPatienceMs));
    }
}
