#pragma once

// The receipt printer of a development machine: a pseudo-terminal whose far
// end stands at the printer's device path (a link, "$HX_ROOT/dev/usb/lp0"),
// so the printer module opens, writes and reads it as it would the USB
// printer. A thread of its own reads what is printed, decodes it
// (ReceiptDecoder) and answers status requests (GS r) with the status byte
// chosen by the test or the program (ready, paper out, cover open), or not at
// all (silent). The self-test command prints the printer's test page
// (SelfTestPage), handed on like a receipt that was cut off.

#include "ReceiptDecoder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class ReceiptPrinter
{
public:
    // Status bytes of the answers (bit 0 cover open, bit 1 paper out).
    static constexpr int Ready = 0x00;
    static constexpr int CoverOpen = 0x01;
    static constexpr int PaperOut = 0x02;
    static constexpr int Silent = -1;

    // Opens the pseudo-terminal and puts the link at `devicePath` (its folders
    // made, whatever stood there replaced); ok() tells whether it worked.
    explicit ReceiptPrinter(const QString& devicePath);
    // Stops the thread and removes the link.
    ~ReceiptPrinter();
    ReceiptPrinter(const ReceiptPrinter&) = delete;
    ReceiptPrinter& operator=(const ReceiptPrinter&) = delete;

    bool ok() const { return m_master >= 0 && m_linked; }
    QString devicePath() const { return m_link; }
    QString terminalPath() const { return m_slavePath; }

    // The answer to the next status requests: a status byte, or Silent.
    void setAnswer(int statusByte) { m_answer = statusByte; }
    // Asked at every status request instead (the program reads a file).
    void setAnswerSource(std::function<int()> source);
    // Called in the printer's thread with every receipt that was cut off.
    void setReceiptHandler(std::function<void(const Receipt&)> handler);

    // Everything received, in order.
    QByteArray bytes() const;
    // The text of every printed line, across receipts.
    QStringList lines() const;
    QList<PrintedLine> printedLines() const;
    // The receipts cut off so far, and the lines printed since the last cut.
    QList<Receipt> receipts() const;
    Receipt pending() const;
    int cuts() const;
    int statusRequests() const;
    int selfTests() const;
    QList<QByteArray> unknownCommands() const;
    // Forgets what was received; the answer and the printer's settings stay.
    void clear();

private:
    void run();
    void answer(int n);

    int m_master = -1;
    int m_slave = -1; // kept open: the far end never hangs up between opens
    int m_wake[2] = {-1, -1};
    QString m_slavePath;
    QString m_link;
    bool m_linked = false;
    std::atomic<int> m_answer{Ready};

    mutable std::mutex m_mutex;
    std::function<int()> m_answerSource;
    std::function<void(const Receipt&)> m_receiptHandler;
    QByteArray m_bytes;
    ReceiptDecoder m_decoder;
    QList<Receipt> m_receipts;
    QList<Receipt> m_justCut; // handed to the handler outside the lock

    std::thread m_thread;
};
