#pragma once

// The stamp flow's test bed: a clock screen of design 0 with a row of
// categories, one employee with a card, and beeps told apart by volume
// (touch beeps at 60, buzzer and card-fallback beeps at 128).

#include "ClockTestSupport.h"
#include "DBAlert.h"

namespace stamptest
{

inline QString U(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kCard = QStringLiteral("0102030405060708");
const QString kTouchOK = QStringLiteral("Chirpd 1 60");
const QString kTouchNG = QStringLiteral("Chirpd 4 60");
const QString kBuzzerOK = QStringLiteral("Chirpd 1 128");
const QString kBuzzerNG = QStringLiteral("Chirpd 4 128");
// The card sounds fall back to the buzzer: no sound number is set.
const QString kCardOK = kBuzzerOK;
const QString kCardNG = kBuzzerNG;

// Touch ids of the first row and the second row of design 0.
inline QString cell(int column, int row = 0)
{
    return QStringLiteral("_BG_X%1_Y%2").arg(column).arg(row);
}

} // namespace stamptest

class StampTest : public ClockTest
{
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        using stamptest::U;
        clockdb::addPanel(QStringLiteral("0000"), 1, U("出勤"));
        clockdb::addPanel(QStringLiteral("0001"), 102, U("退勤"));
        clockdb::addPanel(QStringLiteral("0002"), 2001, U("事由A"), true);
        clockdb::addPanel(QStringLiteral("0003"), 4001, U("作業"));
        clockdb::addPanel(QStringLiteral("0004"), 7002, U("作業終"));
        clockdb::addPanel(QStringLiteral("0005"), 501, U("弁当"));
        clockdb::addPanel(QStringLiteral("0006"), 103, U("外出"));
        clockdb::addEmployee(7, U("山田"), stamptest::kCard);
        setSettingRow(U("タッチ音量"), 1);
        setSettingRow(U("ブザー音量"), 3);
    }

    // Beeps since the last clearCalls(), in order.
    QStringList beeps() const
    {
        QStringList out;
        for (const QString& c : root.calls())
            if (c.startsWith(QLatin1String("Chirpd")))
                out << c;
        return out;
    }
    // The employee's card, as the IC card module announces it.
    static void yamada() { card(true, stamptest::kCard, 0, 7, stamptest::U("山田")); }
    // Every text the controller sent since the last read (all of it: a
    // marker request sent after them has arrived).
    QStringList sentTexts()
    {
        QStringList out;
        const QString all = vellum.strayBeforeMarker(label);
        for (const QString& part : all.split(QStringLiteral("</items>"), Qt::SkipEmptyParts)) {
            const int at = part.indexOf(QLatin1String("<items>"));
            if (at < 0)
                continue;
            for (const SentItem& i : parseRequest(part.mid(at) + QStringLiteral("</items>")).items) {
                if (i.label.present)
                    out << i.label.text;
                if (i.sublabel.present)
                    out << i.sublabel.text;
            }
        }
        return out;
    }
    // The stamp kinds stored, in order.
    static QStringList storedKinds()
    {
        QStringList out;
        for (const QStringList& r : clockdb::stamps())
            out << r.at(1);
        return out;
    }
};
