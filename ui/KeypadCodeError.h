#pragma once

#include <QObject>

class Keypad;
class QTimer;

// How a code keypad answers a wrong password or mode code: it shows its error
// text ("エラー", edit string "-2") with the NG touch sound and takes no keys
// for a moment, on a timer so the event loop goes on; then it shows again the
// value it was opened with, and ended() lets its owner decide whether the
// keypad takes keys again. Lives as a child of its keypad.
class KeypadCodeError : public QObject
{
    Q_OBJECT
public:
    KeypadCodeError(Keypad* keypad, int showMs);

    void show();
    // Ends a showing error at once, without restoring the keypad or ended()
    // (the owner redraws anyway).
    void cancel();
    bool isShowing() const { return m_showing; }

Q_SIGNALS:
    void ended();

private:
    void end();

    Keypad* m_keypad;
    QTimer* m_timer;
    bool m_showing = false;
};
