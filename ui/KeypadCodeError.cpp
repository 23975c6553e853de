/*
 * Runs the error display as two halves joined by a single-shot timer: show() swaps the entry and
 * arms the timer, end() undoes the swap, and cancel() stops the timer before end() runs.
 */
#include "KeypadCodeError.h"

#include "BeepModule.h"
#include "Keypad.h"

#include <QTimer>

KeypadCodeError::KeypadCodeError(Keypad* keypad, int showMs)
    : QObject(keypad)
    , m_keypad(keypad)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(showMs);
    connect(m_timer, &QTimer::timeout, this, &KeypadCodeError::end);
}

void KeypadCodeError::show()
{
    m_keypad->value = QStringLiteral("-2");
    m_keypad->updateScreen();
    BeepModule::playTouchNG();
    m_keypad->deactivate();
    m_showing = true;
    m_timer->start();
}

void KeypadCodeError::cancel()
{
    m_timer->stop();
    m_showing = false;
}

void KeypadCodeError::end()
{
    m_showing = false;
    m_keypad->value = m_keypad->origin;
    // With changed false, the next digit replaces the restored value.
    m_keypad->changed = false;
    m_keypad->updateScreen();
    Q_EMIT ended();
}
