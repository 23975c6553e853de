#pragma once

// What a receipt printer makes of the bytes it receives: printed lines with
// their character size, emphasis and alignment, paper feeds, cuts, status
// requests and self-tests. Text is Shift_JIS (after FS C 1) with the single
// bytes of JIS X 0201: 0x5C prints as the yen sign, 0x7E as the overline,
// 0xA1 to 0xDF as half-width katakana, as on a printer set for Japan.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct PrintedLine {
    QString text;
    int size = 0; // GS ! n in force: 0x00 normal, 0x01 double height, 0x11 double
    bool bold = false;
    int align = 0; // 0 left, 1 centred, 2 right
    int feed = 0; // paper feed in dots after the line (ESC J)
    bool wrapped = false; // ended at the paper's edge, the text went on below
    int widthBytes = 0; // the line's width in half-width cells
};

struct Receipt {
    QList<PrintedLine> lines;
    int feedBefore = 0; // feed before the first line
    QStringList texts() const;
};

class ReceiptDecoder
{
public:
    // Half-width cells of a line: font A (12 x 24 dots) on 80 mm paper.
    static constexpr int LineCells = 48;

    // Called while feeding: a status request (GS r n), a finished receipt
    // (ESC m) and the self-test command (DC2 t).
    std::function<void(int n)> onStatusRequest;
    std::function<void(const Receipt&)> onCut;
    std::function<void()> onSelfTest;

    void feed(const QByteArray& bytes);
    // Forgets what was printed; the printer's settings (kanji mode, size,
    // emphasis, alignment) and a command cut in two stay.
    void clearRecords();

    // Every line printed so far, across cuts.
    QList<PrintedLine> lines() const { return m_all; }
    // The lines printed since the last cut.
    const Receipt& current() const { return m_current; }
    int cuts() const { return m_cuts; }
    int statusRequests() const { return m_statusRequests; }
    int selfTests() const { return m_selfTests; }
    // Commands this printer does not know, as their first two bytes.
    QList<QByteArray> unknownCommands() const { return m_unknown; }

private:
    // Decodes one command or character at the start of `data`; returns the
    // bytes it took, 0 when more bytes are needed.
    int step(const char* data, int length);
    void put(const QString& ch, int cells);
    void printLine(int feed, bool wrapped);

    QByteArray m_pending;
    QList<PrintedLine> m_all;
    Receipt m_current;
    PrintedLine m_line;
    bool m_lineStarted = false;
    int m_size = 0;
    bool m_bold = false;
    int m_align = 0;
    bool m_kanji = false;
    int m_cuts = 0;
    int m_statusRequests = 0;
    int m_selfTests = 0;
    QList<QByteArray> m_unknown;
};
