#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One configured track layout of the magnetic card: where the employee number
// stands on the track and where its four-digit security code stands. Positions
// count the track's characters from its start sentinel (position 1), so
// position p is index p - 2 of the text the reader service sends. All -1:
// the layout's settings are incomplete and it is not used.
struct MagLayout {
    qint16 startPos = -1;
    qint16 endPos = -1;
    qint16 securityPos = -1;
    qint16 security1 = -1;
    qint16 security2 = -1;
};

// The decision about one swipe's track text: one of the two built-in
// administrator cards, an employee number cut out by the first layout that
// accepts it, or nothing. Pure, so that any track text can be tried on it.
class MagCardTrack
{
public:
    static constexpr int LayoutCount = 3;

    // How one layout judged the track.
    enum class Step {
        NotInUse, // start position negative
        TooShortForId, // the ID's end lies beyond the track
        TooShortForSecurity, // the security code's four digits lie outside the track
        IdNotNumber, // the ID text is empty or not digits (blanks read as 0)
        IdAllZero, // the ID's value is 0 or beyond a signed 32-bit number
        NoSecurityOk, // accepted: no security code and none required
        SecurityRequired, // refused: another layout has a security code
        SecurityNotNumber, // the security text is not four digits
        SecurityMatch, // accepted
        SecurityMismatch,
    };

    struct Trial {
        int layout = 0;
        Step step = Step::NotInUse;
        QString idText; // the cut, as read (before blanks became zeros)
        QString securityText; // likewise; empty when not read
        int value = 0; // the ID's value once read
    };

    enum class Kind { Master, DataEntry, Layout, Refused };

    struct Decision {
        Kind kind = Kind::Refused;
        int value = 0; // the ID's value when a layout accepted
        int layout = -1;
        QList<Trial> trials; // one per layout tried, in order
    };

    // Blanks become "0" in place; true when the text then is one or more
    // decimal digits and nothing else.
    static bool intValiant(QString* text);

    // `id` the track text, `length` the length the reader service reported.
    // A card number of 0 or less stands for no built-in card: contained in
    // every track as "0", it would make any card an administrator's.
    static Decision decide(const QString& id, int length, int masterNumber, int dataEntryNumber,
        const MagLayout (&layouts)[LayoutCount], bool hasSecurity);

    static bool accepts(Step step)
    {
        return step == Step::NoSecurityOk || step == Step::SecurityMatch;
    }
};
