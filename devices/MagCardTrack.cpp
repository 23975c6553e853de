/*
 * Decides what a swiped track stands for, from its arguments alone and without keeping state. The
 * master and data-entry numbers are searched first; then judge tries the layouts in order, and the
 * first accepted one supplies the value. Each layout tried leaves a Trial, so the caller can log
 * why it was passed over.
 */
#include "MagCardTrack.h"

namespace
{

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Characters of the text at track positions first to last, both included,
// as far as they lie in the text.
QString cut(const QString& text, int first, int last)
{
    // Position 2 is the first character: positions 2 to 10 give indexes 0 to 8, nine characters.
    // An end before the start gives an empty text.
    const int from = qMax(first - 2, 0);
    const int to = qMin(last - 2, text.size() - 1);
    return from <= to ? text.mid(from, to - from + 1) : QString();
}

MagCardTrack::Trial judge(
    int i, const QString& id, int length, const MagLayout& l, bool hasSecurity)
{
    using Step = MagCardTrack::Step;
    MagCardTrack::Trial t;
    t.layout = i;
    if (l.startPos < 0) {
        t.step = Step::NotInUse;
        return t;
    }
    // The reported length decides as the reader service meant it; the text
    // itself bounds it too, so a cut never reaches past what arrived.
    const int n = qMin(length, id.size());
    // End position 10 is index 8, so nine characters suffice and eight are refused.
    if (n + 1 < l.endPos) {
        t.step = Step::TooShortForId;
        return t;
    }
    // Four characters are needed: position 10 covers indexes 8 to 11, so n must be at least 12.
    // Below position 2 the index would be negative.
    if (l.securityPos >= 0 && (n - 1 <= l.securityPos || l.securityPos < 2)) {
        t.step = Step::TooShortForSecurity;
        return t;
    }
    t.idText = cut(id, l.startPos, l.endPos);
    QString digits = t.idText;
    if (!MagCardTrack::intValiant(&digits)) {
        t.step = Step::IdNotNumber;
        return t;
    }
    bool fits = false;
    t.value = digits.toInt(&fits, 10);
    // A number too large for int becomes 0 and is refused along with the all-zero IDs.
    if (!fits)
        t.value = 0;
    if (t.value == 0) {
        t.step = Step::IdAllZero;
        return t;
    }
    if (l.securityPos < 0) {
        t.step = hasSecurity ? Step::SecurityRequired : Step::NoSecurityOk;
        return t;
    }
    t.securityText = id.mid(l.securityPos - 2, 4);
    QString code = t.securityText;
    if (!MagCardTrack::intValiant(&code)) {
        t.step = Step::SecurityNotNumber;
        return t;
    }
    // Compared as numbers, so 0012 matches 12; a setting of -1 never matches.
    const int number = code.toInt();
    t.step = (number == l.security1 || number == l.security2) ? Step::SecurityMatch
                                                              : Step::SecurityMismatch;
    return t;
}

} // namespace

bool MagCardTrack::intValiant(QString* text)
{
    text->replace(QLatin1Char(' '), QLatin1Char('0'));
    if (text->isEmpty())
        return false;
    for (const QChar c : *text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

MagCardTrack::Decision MagCardTrack::decide(const QString& id, int length, int masterNumber,
    int dataEntryNumber, const MagLayout (&layouts)[LayoutCount], bool hasSecurity)
{
    Decision d;
    // A number of 0 or less switches this search off.
    if (masterNumber > 0 && id.contains(QString::number(masterNumber))) {
        d.kind = Kind::Master;
        return d;
    }
    if (dataEntryNumber > 0 && id.contains(QString::number(dataEntryNumber))) {
        d.kind = Kind::DataEntry;
        return d;
    }
    for (int i = 0; i < LayoutCount; ++i) {
        const Trial t = judge(i, id, length, layouts[i], hasSecurity);
        d.trials.append(t);
        if (accepts(t.step)) {
            d.kind = Kind::Layout;
            d.value = t.value;
            d.layout = i;
            return d;
        }
    }
    return d;
}
