/*
 * Decides whether a tapped cell may be corrected and what a correction does to the stored kinds.
 * check hands the facts to the daily or the personal chain, where the first failing test returns
 * the verdict, so the order of tests settles both what the user sees and which reason is logged.
 * After an edit, renumber compares the six pair cells with the kinds their position calls for, and
 * kindChanges joins the differences to the stamps' dates and times.
 */
#include "CorrectionRules.h"

#include "MyDebug.h"

namespace
{

using Verdict = CorrectionRules::Verdict;

// The box shows the same general refusal whatever the reason; only the full-store case in
// checkPersonal replaces the message.
Verdict popup(const QString& reason, bool debugLine = false)
{
    Verdict v;
    v.outcome = CorrectionRules::Popup;
    v.message = CorrectionRules::refusedText();
    v.reason = reason;
    v.debugLine = debugLine;
    return v;
}

Verdict silent(const QString& reason = QString(), bool debugLine = true)
{
    Verdict v;
    v.outcome = CorrectionRules::Silent;
    v.reason = reason;
    v.debugLine = debugLine;
    return v;
}

Verdict open()
{
    Verdict v;
    v.outcome = CorrectionRules::Open;
    return v;
}

Verdict nothing()
{
    Verdict v;
    v.outcome = CorrectionRules::Nothing;
    v.reason = QStringLiteral("項目が選択されていないのでキーパッドは描画されません。");
    return v;
}

// A time item whose kind is 0 has no panel button behind it, and storedKind would turn its column
// kind into 0.
bool timeItemWithoutButton(const CorrectionRules::Facts& f)
{
    return (f.cellId.contains(QLatin1String("5000_0")) && f.timeItemKind1 == 0)
        || (f.cellId.contains(QLatin1String("5001_0")) && f.timeItemKind2 == 0);
}

bool tooOld(const CorrectionRules::Facts& f)
{
    // The limit day itself is still open: with a range of 3 and today the 10th, the 7th passes and
    // the 6th is refused. A negative range counts as 0, leaving today and later.
    return f.day < f.today.addDays(-qMax(0, f.correctionRange));
}

const QString kMasterCard = QStringLiteral("マスターカードを読み取らせないと入力できません。");
const QString kRange = QStringLiteral("照会印刷設定 -> 修正データの入力範囲 で範囲を広げないと入力できません。");
const QString kPending = QStringLiteral("申請中です");
const QString kSagyou = QStringLiteral("システム2 -> 作業別時間集計が有効なのでデータの修正ができません。");
const QString kTimeOff
    = QStringLiteral("マスター/その他の設定 -> 照会画面で時刻修正許可 を許可しないと入力できません。");
const QString kFuture = QStringLiteral("未来日付は時刻の入力はできません。");
const QString kNoPanel = QStringLiteral("時計パネルが無効");

Verdict checkDaily(const CorrectionRules::Facts& f)
{
    const bool time = WorkRecords::isTimeKeyType(f.keyType);
    // The master card comes before everything else here, even before the test for a named item;
    // checkPersonal asks for it only in certain cases.
    if (!f.masterCard)
        return popup(kMasterCard, true);
    if (!f.hasId)
        return nothing();
    if (tooOld(f))
        return popup(kRange);
    if (!f.isCell)
        return silent();
    if (timeItemWithoutButton(f))
        return silent(kNoPanel);
    // An unset lookup skips this test, unlike unsentCount in checkPersonal, where an unset lookup
    // refuses.
    if (f.pendingApplication && f.pendingApplication())
        return popup(kPending);
    if (time && f.sagyoubetsu)
        return popup(kSagyou);
    if (time && !f.timeCorrection)
        return popup(kTimeOff);
    if (time && f.day > f.today)
        return popup(kFuture);
    if (f.keyType == QStringLiteral("勤務区分") && !f.existsKinku)
        return popup(QStringLiteral("勤務区分が存在しません。(panel.db)"));
    if (f.keyType == QStringLiteral("事由区分") && !f.existsJiyuu)
        return popup(QStringLiteral("事由区分が存在しません。(panel.db)"));
    return open();
}

Verdict checkPersonal(const CorrectionRules::Facts& f)
{
    const bool time = WorkRecords::isTimeKeyType(f.keyType);
    if (!f.hasId)
        return nothing();
    if (!f.isCell)
        return silent();
    // A count that cannot be read is taken for a full store: nothing may be
    // added that the store might not have room for.
    uint unsent = 0;
    // The order within the condition matters: the function must exist before it is called, and
    // unsent is compared only after a successful count. 49999 unsent stamps still pass, 50000 do
    // not.
    if (!f.unsentCount || !f.unsentCount(&unsent) || unsent >= CorrectionRules::UnsentLimit) {
        Verdict v = popup(QStringLiteral("打刻データ上限"));
        v.message = CorrectionRules::fullText();
        return v;
    }
    if (timeItemWithoutButton(f))
        return silent(kNoPanel);
    // Each time item has its own master card setting, and a value of 1 or more demands the card.
    // This is separate from timeNeedsMasterCard below, which covers the time key types.
    const bool item1 = f.cellId.contains(QLatin1String("5000_0")) && f.timeItemMaster1 >= 1;
    const bool item2 = f.cellId.contains(QLatin1String("5001_0")) && f.timeItemMaster2 >= 1;
    if ((item1 || item2) && !f.masterCard)
        return popup(kMasterCard, true);
    if (f.pendingApplication && f.pendingApplication())
        return popup(kPending);
    if (time && f.sagyoubetsu)
        return popup(kSagyou);
    if (tooOld(f))
        return popup(kRange);
    if (time && f.day > f.today)
        return popup(kFuture);
    if (time && !f.timeCorrection)
        return popup(kTimeOff);
    if (time && f.timeNeedsMasterCard && !f.masterCard)
        return popup(kMasterCard);
    if (WorkRecords::isCategoryKeyType(f.keyType) && !f.kojinTodokede)
        return popup(QStringLiteral("照会印刷設定 -> 個人別届出が無効なのでデータの修正ができません。"));
    if (f.keyType == QStringLiteral("勤務区分") && !f.existsKinku)
        return popup(QStringLiteral("勤務区分が存在しません。(kinmukubun.db)"));
    if (f.keyType == QStringLiteral("事由区分") && !f.existsJiyuu)
        return popup(QStringLiteral("事由区分が存在しません。(jiyuu.db)"));
    return open();
}

struct PairColumn {
    const char* key;
    int base;
};
// The order is relied on: pairColumn indexes it, and renumber takes even places as the first cell
// of a pair and odd places as the second.
const PairColumn kPairs[6] = {
    {"103_1", 121}, {"4_1", 22}, {"103_2", 123}, {"4_2", 24}, {"103_3", 125}, {"4_3", 26}};

} // namespace

CorrectionRules::Verdict CorrectionRules::check(WorkRecords::Twin twin, const Facts& facts)
{
    return twin == WorkRecords::Daily ? checkDaily(facts) : checkPersonal(facts);
}

bool CorrectionRules::isOutOfRange(int kind, int minutes)
{
    // -1 is let through as no time at all. The limits are minutes: 99 * 60 + 59 = 5999 and 52 * 60
    // + 59 = 3179, so 53:00 (3180) is refused for an ordinary kind.
    if (minutes == -1)
        return false;
    if (kind == 5000 || kind == 5001)
        return minutes > 5999;
    return minutes > 3179;
}

QString CorrectionRules::rangeMessage(int kind)
{
    return kind == 5000 || kind == 5001 ? QStringLiteral("入力可能範囲は00:00～99:59です。")
                                        : QStringLiteral("入力可能範囲は00:00～52:59です。");
}

int CorrectionRules::storedKind(int kind, int timeItemKind1, int timeItemKind2)
{
    if (kind == 5000)
        return timeItemKind1;
    if (kind == 5001)
        return timeItemKind2;
    return kind;
}

DBDakoku::PickOrder CorrectionRules::pickFor(int kind)
{
    return kind == 1 || kind == 102 || kind == 302 || kind == 303 ? DBDakoku::PickLast
                                                                    : DBDakoku::PickFirst;
}

int CorrectionRules::toKubunForUpdate(const QString& columnKey, int shift)
{
    // Neighbouring pairs lie 2 apart, so "4_2" with shift 1 gives 24 - 2 = 22, the kind of "4_1".
    for (const PairColumn& p : kPairs)
        if (columnKey == QLatin1String(p.key))
            return p.base - 2 * shift;
    return 0;
}

QString CorrectionRules::pairColumn(int index)
{
    return QString::fromLatin1(kPairs[qBound(0, index, 5)].key);
}

// With the first pair empty and the second holding 123 and 24, shift becomes 1 at index 1, and the
// result is index 2 to 121 and index 3 to 22. The input is left unchanged, and cells that already
// have the right kind are not listed.
QList<CorrectionRules::Rewrite> CorrectionRules::renumber(const QList<PairCell>& six)
{
    QList<Rewrite> out;
    int shift = 0;
    bool previousFilled = false;
    for (int i = 0; i < 6 && i < six.size(); ++i) {
        const PairCell& cell = six.at(i);
        // A missing cell counts as unfilled for the cell after it, but being skipped it never
        // raises shift itself.
        if (!cell.present) {
            previousFilled = false;
            continue;
        }
        if (cell.filled) {
            const int target = toKubunForUpdate(pairColumn(i), shift);
            if (target != cell.kind)
                out << Rewrite{i, target};
        }
        // An empty pair moves the later ones down by one pair; a second
        // empty pair moves them no further.
        if (i % 2 == 1 && !cell.filled && !previousFilled) {
            DBG_LOG << "★要切り詰め :" << i / 2;
            shift = 1;
        }
        previousFilled = cell.filled;
    }
    return out;
}

QList<DBDakoku::KubunChange> CorrectionRules::kindChanges(const QList<PairCell>& six)
{
    QList<DBDakoku::KubunChange> out;
    for (const Rewrite& r : renumber(six)) {
        // The index is valid because renumber walked this same list. Old and new kind go out
        // together, in cell order.
        const PairCell& cell = six.at(r.index);
        out << DBDakoku::KubunChange{cell.date, cell.stamptime, cell.kind, r.kind};
    }
    return out;
}
