#pragma once

#include "FingerModule.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The finger vein screens' rules apart from their screens: where a finger
// id's templates sit on the sensor, the next free id, the template text kept
// from a capture, what a match names, the enrolment boxes' texts and the
// practice screen's result.
class FingerEnrolment
{
public:
    // A template of a capture: the first 536 of the sensor's 540 bytes.
    static constexpr int TemplateBytes = 536;
    static constexpr int CaptureBytes = 540;
    // The first template of an enrolment in progress sits here until the
    // attempt ends, so the second finger cannot be the first one again.
    static constexpr int TestBank = FingerModule::TestBank;
    static constexpr int TestSlot = 0;
    // Second templates sit this many banks above the first.
    static constexpr int SecondBankOffset = FingerModule::SecondBankOffset;
    // Finger ids are bank x 100 + slot with the bank below the test bank.
    static constexpr int FingerIdLimit = FingerModule::FingerIdLimit;

    struct Position {
        int bank = 0;
        int slot = 0;
        bool operator==(const Position& o) const { return bank == o.bank && slot == o.slot; }
    };
    static Position firstPosition(int fingerId);
    static Position secondPosition(int fingerId);

    // Neither empty nor "-1" (deleted on this screen) nor "CLEAR" (deleted).
    static bool isRegistered(const QString& fingerId);

    // The id after the largest stored one (an empty table reads as empty
    // text and gives "1"); empty when no id is left below the limit.
    static QString nextFingerId(const QString& maxId);

    // Standard Base64 of the template bytes of a capture buffer.
    static QString templateText(const char* capture);

    // A capture's quality level, 1 to 5; anything else is a failed capture.
    static bool isLevel(int level);

    // The finger id a sensor match names (bank x 100 + slot of the matched
    // template, a second template folded onto its first), or -1 for the test
    // template, which belongs to nobody.
    static int matchedFingerId(int sensorId);

    // The lines of the box that asks for the first or the second finger.
    static QStringList askLines(bool second);
    // The lines of the confirmation after both captures.
    static QStringList saveLines(int level1, int level2);

    // The practice screen's result for a capture: "レベル%1" and the OK
    // buzzer for a level, "判定失敗" and the NG buzzer for a failed capture.
    static QString practiceMessage(int level);
};
