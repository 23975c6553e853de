// Stamps stored and corrected on the main thread while the upload worker runs.
// Also meant to run under ThreadSanitizer: configure a separate build with
// -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
// and run hx_store_tests --gtest_filter='StampConcurrency.*'.
#include "StampTestUtil.h"

#include <QHash>
#include <atomic>
#include <thread>

using namespace stamps;

namespace
{

// What the attendance service holds of one stamp: date, time, kind, flag.
using Content = QStringList;

// The upload worker: batch, send, one of the outcomes, trim; until the main
// thread is done and nothing is left unsent. Returns what the service got.
QHash<QString, Content> uploadUntilDone(const std::atomic<bool>& mainDone)
{
    QHash<QString, Content> service;
    for (int cycle = 0;; ++cycle) {
        const bool done = mainDone.load();
        QList<QStringList> batch;
        if (!DBDakoku::takeDakokuUnsend(&batch, 7, DBDakoku::UnsendAll)) {
            if (done)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        QList<int> ids;
        for (const QStringList& r : batch)
            ids << r[5].toInt();
        std::this_thread::yield(); // the request is out
        switch (cycle % 3) {
        case 0: // accepted, marked by rows
            for (const QStringList& r : batch)
                service[r[0]] = r.mid(1, 4);
            EXPECT_TRUE(DBDakoku::setDakokuCloudSendSuccess(ids));
            break;
        case 1: // accepted, every row still being sent marked
            for (const QStringList& r : batch)
                service[r[0]] = r.mid(1, 4);
            EXPECT_TRUE(DBDakoku::setDakokuCloudSendSuccess());
            break;
        case 2: // refused or no answer
            EXPECT_TRUE(DBDakoku::resetDakokuCloudSendStatus());
            break;
        }
        EXPECT_TRUE(DBDakoku::trimDakokuSent(8));
    }
    return service;
}

TEST(StampConcurrency, StoringAndCorrectingDuringUploadsLosesNothing)
{
    TestRoot root;
    ModeGuard mode(XSystem::Basic);
    HxClock::set(at("2024-03-02 10:00:00"));
    runSql(DakokuFile, "DELETE FROM dakoku");
    const qint64 date = day("2024-03-02");
    const int Stamps = 60;

    std::atomic<bool> mainDone{false};
    QHash<QString, Content> service;
    std::thread worker([&] { service = uploadUntilDone(mainDone); });

    // Each stamp has an employee of its own, so a correction finds it by
    // employee; the model holds what each stamp must end as.
    QHash<QString, Content> model;
    for (int i = 0; i < Stamps; ++i) {
        const QString user = QString::number(1000 + i);
        const QDateTime stamp = HxClock::now();
        EXPECT_TRUE(DBDakoku::setDakokuAttempt(user.toInt(), {1}, stamp));
        model[user] = Content{num(date), num(stamp.toSecsSinceEpoch()), "1", " "};

        // Correct one of the last few stamps, which are never trimmed yet.
        const QString target = QString::number(1000 + i - 1 - (i / 2) % 5);
        Content& c = model[target];
        if (i >= 5 && i % 2 == 0 && c[3] != "C") {
            switch (i % 3) {
            case 0: {
                const int minutes = 600 + i % 60;
                EXPECT_TRUE(DBDakoku::setDakokuShoukai(
                    target, int(date), c[1], 1, minutes, DBDakoku::PickLast));
                c[1] = num(date + minutes * 60);
                c[3] = "A";
                break;
            }
            case 1: {
                const int kind = c[2] == "1" ? 11 : 1;
                EXPECT_TRUE(DBDakoku::updateDakokuShoukaiKubun(
                    target, int(date), c[1], c[2].toInt(), kind));
                c[2] = QString::number(kind);
                break;
            }
            case 2:
                EXPECT_TRUE(DBDakoku::updateDakokuShoukaiFlag(
                    target, int(date), c[1], 1, "C", DBDakoku::PickFirst));
                c[3] = "C";
                break;
            }
        }
        HxClock::advanceMs(1000);
    }
    mainDone = true;
    worker.join();
    HxClock::useSystemClock();

    // Nothing is left unsent or in flight.
    EXPECT_EQ(rowsOf(DakokuFile, "SELECT count(*) FROM dakoku WHERE send IN (0, 1)"),
        QList<QStringList>{{"0"}});
    // The trim ran, and only uploaded rows went.
    EXPECT_LT(DBDakoku::getDakokuCount(false), uint(Stamps));
    // Every stamp reached the service as it ended, corrections included, and
    // what is left on file is that same stamp.
    for (auto it = model.cbegin(); it != model.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(service.value(it.key()), it.value());
    }
    for (const QStringList& r : allRows()) {
        SCOPED_TRACE(r[0].toStdString());
        EXPECT_EQ(model.value(r[0]), (Content{r[2], r[3], r[4], r[5]}));
    }
}

} // namespace
