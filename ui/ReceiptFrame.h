#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The frame every receipt of the screens shares: the printer's readiness, its
// set-up, the header line, the screen's lines one by one, six empty lines,
// the status and the cut.
//
// After every line the heartbeat advances and the backlight and the return to
// the clock screen are put off again, so a long receipt is neither taken for
// a freeze nor cut short by the screen going back to the clock. A screen whose
// return to the clock keeps its time while it prints says so (KeepReturn).
class ReceiptFrame
{
public:
    // What the lines do to the return to the clock screen.
    enum Return {
        PutOffReturn, // put off after every line
        KeepReturn, // left as it stands
    };

    // How a receipt differs from the plain frame.
    struct Options {
        Return ret = PutOffReturn;
        int emptyLinesBefore = 0; // empty lines above the header
    };
    static Options keepingReturn()
    {
        Options o;
        o.ret = KeepReturn;
        return o;
    }
    static Options withEmptyLinesBefore(int lines)
    {
        Options o;
        o.emptyLinesBefore = lines;
        return o;
    }

    enum Outcome {
        Printed, // the lines went out and the paper was cut
        NotActive, // no printer or a busy one: nothing was sent
        PrinterError, // the lines went out, the printer reported cover open or paper out: no cut
    };

    // Hands out the receipt's next line (its own line feed included) and
    // returns true, or returns false when there are no more.
    using NextLine = std::function<bool(QString* line)>;

    // Prints the header (title, and sub or else today's date) and then the
    // lines. A refusal or a printer error plays the NG touch sound.
    static Outcome print(
        const QString& title, const QString& sub, const NextLine& next, const Options& options);
    static Outcome print(const QString& title, const QString& sub, const QStringList& lines,
        const Options& options);
    static Outcome print(const QString& title, const QString& sub, const NextLine& next)
    {
        return print(title, sub, next, Options());
    }
    static Outcome print(const QString& title, const QString& sub, const QStringList& lines)
    {
        return print(title, sub, lines, Options());
    }
};
