#pragma once

// Touches for the end-to-end tests, where the real HalvernX draws on the real
// Vellum. Vellum takes a drawing's touch areas with its picture and tags a
// touch with the screen whose areas it hit, and HalvernX drops a touch meant
// for a screen it has already replaced: a touch sent before the drawing it
// aims at is on the glass lands on what was shown before, and is lost. So a
// touch here is sent only once the newest drawing HalvernX has sent that
// changed the touch areas is on the glass, and returns once HalvernX has
// handled it (its display client logs "end parse" after the screen's own
// handler has run, and with it every drawing that handler sent).
//
// A step whose drawing comes later than the touch's handling (a page opened
// by a card, a box drawn after a ready) is awaited with waitForScreen() on the
// log line that precedes the drawing:
//
//   const int at = halvernx.log().size();
//   ASSERT_TRUE(tapOnGlass(vellum, halvernx, x, y));
//   ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Form2Tsushin::Form2Tsushin"), at));
//   ASSERT_TRUE(tapOnGlass(vellum, halvernx, x2, y2)); // on the page just opened

#include "HalvernXProgram.h"
#include "VellumProgram.h"

#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace glasstouch
{

constexpr int kPatienceMs = 20000;

inline ::testing::AssertionResult glassReady(HalvernXProgram& halvernx)
{
    if (halvernx.waitForGlass(0, kPatienceMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "the touch areas HalvernX sent last never came onto the glass:\n"
        << halvernx.log().right(2000).toStdString();
}

// The display client's line for a handled touch of `event` (0 a press, 3 a
// long press); keys that spell what is typed are logged without their id.
inline QRegularExpression handled(int event)
{
    return QRegularExpression(QStringLiteral("end parse: (?:\"[^\"\\n]*\" )?%1\\n").arg(event));
}

// True once the touch logged after `at` was handled and was no late touch.
inline ::testing::AssertionResult touchHandled(
    HalvernXProgram& halvernx, int at, int event, int x, int y)
{
    const QRegularExpression line = handled(event);
    QRegularExpressionMatch m;
    if (!QTest::qWaitFor(
            [&] {
                m = line.match(halvernx.log(), at);
                return m.hasMatch();
            },
            kPatienceMs))
        return ::testing::AssertionFailure() << "the touch at (" << x << ", " << y
                                             << ") was never handled:\n"
                                             << halvernx.log().mid(at).right(3000).toStdString();
    if (halvernx.log().mid(at, m.capturedEnd() - at).contains(QStringLiteral("タッチイベント遅れ")))
        return ::testing::AssertionFailure()
            << "the touch at (" << x << ", " << y << ") came late for its screen:\n"
            << halvernx.log().mid(at).right(3000).toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace glasstouch

// A short touch at (x, y) on what HalvernX shows; true once it was handled.
inline ::testing::AssertionResult tapOnGlass(
    VellumProgram& vellum, HalvernXProgram& halvernx, int x, int y)
{
    const ::testing::AssertionResult ready = glasstouch::glassReady(halvernx);
    if (!ready)
        return ready;
    const int at = halvernx.log().size();
    vellum.tap(x, y);
    return glasstouch::touchHandled(halvernx, at, 0, x, y);
}

// A finger resting on (x, y) until HalvernX has handled its long press, then
// lifted. Vellum times a long press from when it read the touch, which on a
// loaded machine may be well after the finger came down: the finger stays
// until the long press is seen, not for a fixed time.
inline ::testing::AssertionResult longPressOnGlass(
    VellumProgram& vellum, HalvernXProgram& halvernx, int x, int y)
{
    const ::testing::AssertionResult ready = glasstouch::glassReady(halvernx);
    if (!ready)
        return ready;
    const int at = halvernx.log().size();
    const QRegularExpression longPress = glasstouch::handled(3);
    const bool seen = QTest::qWaitFor(
        [&] {
            vellum.panel().hold(x, y, 20);
            return longPress.match(halvernx.log(), at).hasMatch();
        },
        glasstouch::kPatienceMs);
    vellum.panel().release(x, y);
    if (!seen)
        return ::testing::AssertionFailure()
            << "no long press at (" << x << ", " << y << ") was handled:\n"
            << halvernx.log().mid(at).right(3000).toStdString();
    return glasstouch::touchHandled(halvernx, at, 3, x, y);
}

// A short touch on what HalvernX shows, then `logged` after it (a step that
// draws nothing with new touch areas: a key typed, a value stored).
inline ::testing::AssertionResult tapThenLog(
    VellumProgram& vellum, HalvernXProgram& halvernx, int x, int y, const QString& logged)
{
    const int at = halvernx.log().size();
    const ::testing::AssertionResult touched = tapOnGlass(vellum, halvernx, x, y);
    if (!touched)
        return touched;
    if (halvernx.waitForLog(logged, glasstouch::kPatienceMs, at))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << logged.toStdString() << " never came after the touch at ("
                                         << x << ", " << y << "):\n"
                                         << halvernx.log().mid(at).right(3000).toStdString();
}

// A short touch that opens a page or a box: true once `logged` came after it
// and what was drawn after that line is on the glass.
inline ::testing::AssertionResult tapThenScreen(
    VellumProgram& vellum, HalvernXProgram& halvernx, int x, int y, const QString& logged)
{
    const int at = halvernx.log().size();
    const ::testing::AssertionResult touched = tapOnGlass(vellum, halvernx, x, y);
    if (!touched)
        return touched;
    if (halvernx.waitForScreen(logged, at, glasstouch::kPatienceMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << logged.toStdString() << " or the drawing after it never came after the touch at (" << x
        << ", " << y << "):\n"
        << halvernx.log().mid(at).right(3000).toStdString();
}
