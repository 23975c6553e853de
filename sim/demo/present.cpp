// present: identifications for the running simulated terminal below
// $HX_ROOT, or below the root that --root ROOT names (the repository's
// sim/present finds the root and runs this).
//
//   present list                        the demo employees and what identifies them
//   present card <who> [--rest]         an IC card touched to the reader
//   present master [--rest]             the demo IC master card touched
//   present swipe <who> [--bad-check]   a magnetic card swiped
//   present finger <who> [--rest]       a finger on the sensor for two seconds
//   present finger new [--rest]         a finger the sensor never saw, new each time
//   present lift                        the finger goes
//   present remove                      the card leaves the reader, the finger the sensor
//
// <who> is a demo employee: the number `present list` shows or the employee
// id. A card may also be named by its IDm (16 hexadecimal digits) and a swipe
// by the track itself. --rest leaves the card in the reader's field, or the
// finger on the sensor, until `present remove` or `present lift`.
#include "DemoData.h"
#include "Presenter.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace
{

// A finger stays this long: enough for the sensor service to notice it and
// for the identification the application then asks for.
constexpr unsigned long kFingerRestMs = 2000;

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

int usage()
{
    std::fputs("usage: present [--root ROOT] list\n"
               "       present card <who>|<IDm> [--rest]\n"
               "       present master [--rest]\n"
               "       present swipe <who>|<track> [--bad-check]\n"
               "       present finger <who>|new [--rest]\n"
               "       present lift | remove\n"
               "<who>: the number of a demo employee (see 'present list') or the employee id\n",
        stderr);
    return 2;
}

int fail(const QString& why)
{
    std::fprintf(stderr, "present: %s\n", qPrintable(why));
    return 1;
}

QString employeeText(const DemoEmployee& e)
{
    return QStringLiteral("%1 (%2)").arg(e.name).arg(e.id);
}

void list(const DemoData& demo)
{
    int n = 0;
    for (const DemoEmployee& e : demo.employees())
        out() << QStringLiteral("%1  %2  IC card %3  track %4  finger %5\n")
                     .arg(++n)
                     .arg(employeeText(e), e.idm, e.track, e.fingerId);
    out()
        << QStringLiteral("master card %1 (%2)\n").arg(demo.masterCardIdm(), demo.masterCardName());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString root = qEnvironmentVariable("HX_ROOT");
    // --root ROOT or --root=ROOT, anywhere, as the repository's sim/present takes it.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--root")) {
            if (i + 1 >= args.size())
                return usage();
            root = args.at(i + 1);
            args.removeAt(i + 1);
            args.removeAt(i);
            break;
        }
        if (args.at(i).startsWith(QLatin1String("--root="))) {
            root = args.at(i).mid(7);
            args.removeAt(i);
            break;
        }
    }
    if (root.isEmpty())
        return fail(QStringLiteral("HX_ROOT or --root must name the running terminal's root"));
    if (args.isEmpty())
        return usage();
    const bool rest = args.removeAll(QStringLiteral("--rest")) > 0;
    const bool badCheck = args.removeAll(QStringLiteral("--bad-check")) > 0;
    const QString command = args.takeFirst();
    const QString who = args.value(0);
    if (args.size() > 1)
        return usage();

    DemoData demo;
    QString why;
    const bool haveDemo = demo.load(DemoData::pathIn(root), &why);
    const DemoEmployee* employee = haveDemo ? demo.find(who) : nullptr;
    Presenter presenter(root);

    if (command == QLatin1String("list")) {
        if (!haveDemo)
            return fail(why);
        list(demo);
        return 0;
    }
    if (command == QLatin1String("card") || command == QLatin1String("master")) {
        if (!haveDemo)
            return fail(why);
        QString idm;
        QString whose;
        if (command == QLatin1String("master")) {
            idm = demo.masterCardIdm();
            whose = demo.masterCardName();
        } else if (employee) {
            idm = employee->idm;
            whose = employeeText(*employee);
        } else if (QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{16}$")).match(who).hasMatch()) {
            idm = who.toUpper();
            whose = idm;
        } else if (who.isEmpty()) {
            return usage();
        } else {
            return fail(QStringLiteral("no demo employee %1 (see 'present list'), and no IDm of 16 "
                                       "hexadecimal digits")
                            .arg(who));
        }
        if (!presenter.touchCard(idm, demo.pmm(), rest))
            return fail(presenter.error());
        out() << QStringLiteral("IC card %1 %2\n")
                     .arg(
                         whose, rest ? QStringLiteral("in the reader") : QStringLiteral("touched"));
        return 0;
    }
    if (command == QLatin1String("swipe")) {
        if (who.isEmpty())
            return usage();
        const QString track = employee ? employee->track : who;
        if (!presenter.swipe(track, badCheck))
            return fail(presenter.error());
        out() << QStringLiteral("magnetic card %1 swiped%2\n")
                     .arg(employee ? employeeText(*employee) : track,
                         badCheck ? QStringLiteral(" (bad check character)") : QString());
        return 0;
    }
    if (command == QLatin1String("finger")) {
        if (!haveDemo)
            return fail(why);
        if (who.isEmpty())
            return usage();
        const bool fresh = who == QLatin1String("new");
        if (!fresh && !employee)
            return fail(QStringLiteral("no demo employee %1 (see 'present list')").arg(who));
        if (!(fresh ? presenter.placeNewFinger() : presenter.placeFinger(employee->fingerSeed)))
            return fail(presenter.error());
        if (fresh)
            out() << QStringLiteral("a new finger on the sensor\n");
        else
            out() << QStringLiteral("finger of %1 on the sensor\n").arg(employeeText(*employee));
        if (rest)
            return 0;
        out().flush();
        QThread::msleep(kFingerRestMs);
        if (!presenter.liftFinger())
            return fail(presenter.error());
        out() << QStringLiteral("finger lifted\n");
        return 0;
    }
    if (command == QLatin1String("lift")) {
        if (!presenter.liftFinger())
            return fail(presenter.error());
        out() << QStringLiteral("finger lifted\n");
        return 0;
    }
    if (command == QLatin1String("remove")) {
        // Both, whatever the other says: a missing reader must not leave a finger behind.
        const bool card = presenter.removeCard();
        const QString cardError = presenter.error();
        const bool finger = presenter.liftFinger();
        if (!card)
            return fail(cardError);
        if (!finger)
            return fail(presenter.error());
        out() << QStringLiteral("card removed, finger lifted\n");
        return 0;
    }
    return usage();
}
