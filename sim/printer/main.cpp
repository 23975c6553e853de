// The receipt printer of the simulated terminal.
//
//   hx_printer [--font FILE] [DEVICE [FOLDER]]
//
// Puts the printer at DEVICE (default $HX_ROOT/dev/usb/lp0) and writes every
// receipt that is cut off into FOLDER (default $HX_ROOT/sim/printer) as
// receipt-NNNN.txt (its lines) and receipt-NNNN.png (its picture), each
// file whole once it has its name; the self-test command's test page is
// written the same way. The answer
// to status requests is read from FOLDER/status at each request: "ready"
// (also when the file is missing), "paper-out", "cover-open" or "silent".
// Runs until SIGINT or SIGTERM.

#include "ReceiptPicture.h"
#include "ReceiptPrinter.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace
{

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

int answerFromFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return ReceiptPrinter::Ready;
    const QByteArray word = f.readAll().trimmed();
    if (word == "paper-out")
        return ReceiptPrinter::PaperOut;
    if (word == "cover-open")
        return ReceiptPrinter::CoverOpen;
    if (word == "silent")
        return ReceiptPrinter::Silent;
    return ReceiptPrinter::Ready;
}

} // namespace

int main(int argc, char** argv)
{
    QString font = QStringLiteral(HX_PRINTER_FONT);
    QStringList rest;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--font") && i + 1 < argc)
            font = QString::fromLocal8Bit(argv[++i]);
        else
            rest << a;
    }
    const QString root = qEnvironmentVariable("HX_ROOT");
    if (rest.isEmpty() && root.isEmpty()) {
        std::fprintf(
            stderr, "usage: hx_printer [--font FILE] [DEVICE [FOLDER]] (or set HX_ROOT)\n");
        return 2;
    }
    const QString device = rest.value(0, root + QStringLiteral("/dev/usb/lp0"));
    const QString folder = rest.value(1, root + QStringLiteral("/sim/printer"));
    QDir().mkpath(folder);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    ReceiptPrinter printer(device);
    if (!printer.ok()) {
        std::fprintf(stderr, "hx_printer: cannot put the printer at %s\n", qPrintable(device));
        return 1;
    }
    const QString statusFile = folder + QStringLiteral("/status");
    printer.setAnswerSource([statusFile] { return answerFromFile(statusFile); });
    int count = 0;
    printer.setReceiptHandler([&count, folder, font](const Receipt& r) {
        const QString name = QStringLiteral("receipt-%1").arg(++count, 4, 10, QLatin1Char('0'));
        const QString base = folder + QLatin1Char('/') + name;
        // Each file is written under a hidden name and renamed into place
        // whole: whoever waits for a receipt's file never reads half of it.
        const QString partText = folder + QStringLiteral("/.") + name + QStringLiteral(".txt");
        {
            QFile text(partText);
            if (text.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                QTextStream out(&text);
                out.setCodec("UTF-8");
                for (const QString& line : r.texts())
                    out << line << '\n';
            }
        }
        QFile::remove(base + QStringLiteral(".txt"));
        QFile::rename(partText, base + QStringLiteral(".txt"));
        const QString partPicture = folder + QStringLiteral("/.") + name + QStringLiteral(".png");
        if (!ReceiptPicture::write(r, partPicture, font)) {
            std::fprintf(stderr, "hx_printer: no picture of %s\n", qPrintable(base));
        } else {
            QFile::remove(base + QStringLiteral(".png"));
            QFile::rename(partPicture, base + QStringLiteral(".png"));
        }
        std::fprintf(stdout, "hx_printer: %s\n", qPrintable(base));
        std::fflush(stdout);
    });
    std::fprintf(
        stdout, "hx_printer: %s -> %s\n", qPrintable(device), qPrintable(printer.terminalPath()));
    std::fflush(stdout);
    while (!g_stop)
        pause();
    return 0;
}
