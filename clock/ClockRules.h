#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

// The clock screen's rules that need no screen: stamp kind classes, the
// storage level, the time bands, the business-day arithmetic of the messages,
// the choice of the confirmation, the prompt of the information line, the
// clock's digits, the menu column and the meal ticket's lines. Form1Clock
// applies them; tests reach them directly.
namespace ClockRules
{

// --- Stamp kinds -----------------------------------------------------------
// Clock-in kinds of the missing-stamp check: 1, 11, 302, 901-999,
// 4000-4999, 9001-9999.
bool isCheckShukinKind(int kind);
// Clock-out kinds of the missing-stamp check and the interval notice: 102,
// 112, 114, 303, 900, 7000-7999.
bool isCheckTaikinKind(int kind);
// Kinds whose stamp shows the employee's alerts.
bool isAlertKind(int kind);
// Kinds that show the demo alert: 1, 4, 11, 102, 103, 112, 114.
bool isDemoAlertKind(int kind);
// The voice guide of the four-button design, empty for other kinds.
QString guideSound(int kind);

// --- Storage level -----------------------------------------------------------
// 0 to 6 from the capacity and the unsent count: 6 refuses stamps.
int capacityLevel(int capacityMax, qint64 unsent);

// --- Time bands (minutes of the day, -1 or below: not set) ------------------
// The clock-in-disabled band: both ends included; an end that is not set
// stays at the epoch.
bool inMukouBand(const QDateTime& now, int startMinutes, int endMinutes);
// A clock-in or clock-out mode band: counts only with both ends set; the end
// is excluded.
bool inModeBand(const QDateTime& now, int startMinutes, int endMinutes);

// --- Messages -----------------------------------------------------------------
// The previous business day a clock-in checks for its clock-out: yesterday,
// or the day before when now is earlier than today's change minute
// (`changeMinutes` below 0: no change minute).
QDateTime previousBusinessDay(const QDateTime& now, int changeMinutes);
// The business day a clock-out checks for its clock-in: today, or yesterday
// for kind 114 or before the change minute.
QDateTime currentBusinessDay(const QDateTime& now, int kind, int changeMinutes);
// "%1/%2の退勤がありません" for a business day.
QString missingClockOutText(const QDateTime& day);
QString missingClockInText();
// "次の出勤は「 HH:mm 」以降にしましょう" for now plus the interval.
QString intervalText(const QDateTime& now, int minutes);

// How a stamp is confirmed, the first that applies.
enum class Confirmation {
    PopupMissingStamp, // option 3, "メッセージ", the error text
    PopupEarlierError, // option 5, "エラー", the error text
    PopupAlerts, // option 33, no frame text, the alert lines
    PopupInterval, // option 3, "メッセージ", the interval text
    PopupShinsei, // option 3, "メッセージ", the application text
    PopupPlain, // option 1: name and categories only
    InfoLine, // the information line
};
Confirmation chooseConfirmation(bool lastFoundMissing, bool hasErrorText, bool hasAlerts,
    bool hasIntervalText, bool hasShinseiText, int dakokuDisplay);
int popupOption(Confirmation c);
QString popupFrame(Confirmation c);

// --- Information line ---------------------------------------------------------
struct PromptState {
    int pendingKind = 0; // kind of the restricted category waiting, 0 none
    bool pendingSelected = false; // a selected category has that kind
    bool anySelected = false;
    int level = 0; // storage level
    bool shukinMukou = false;
    QString shukinMukouText;
    bool fingerActive = false;
    int cardModel = 0; // 0 IC card, 1 magnetic card, 2 finger vein
};
// The prompt shown when the information line has no text of its own.
QString prompt(const PromptState& s);
// A confirmation ("…を打刻しました", "…を受付けました") is drawn on the blue
// picture in white; everything else on the plain one.
bool isConfirmationText(const QString& text);
// "%1「%2」を打刻しました" and "%1「%2」を受付けました", the name cut to 24
// display columns.
QString stampedText(const QString& name, const QString& category);
QString orderedText(const QString& name, const QString& category);

// --- The clock ------------------------------------------------------------------
struct ClockDigits {
    QDateTime shown; // the time drawn (the clock before 2016 shows 2016)
    bool unset = false; // the real clock lies before 2016
    int hourTens = -1; // -1: not drawn
    int hourOnes = 0;
    int minuteTens = 0;
    int minuteOnes = 0;
    bool pm = false;
    QString dateText; // "yyyy/MM/dd (曜)"
};
ClockDigits clockDigits(const QDateTime& now, bool twelveHour);
QString weekdayText(const QDate& date);

// --- Menu column ------------------------------------------------------------------
struct MenuSlot {
    int value = -1; // the setting's value
    int y = 0;
    QString id; // "_BG_100%1"; empty for the recent-stamps box
    QString picture; // below ../Parts/時計/ボタン/
    bool logBox = false;
};
// The buttons of the right column from the settings "時計画面メニュー0" to 6,
// read through `slotValue` (a slot that cannot be read is -1). Reading stops
// at the menu button, which always stands at the bottom place.
QList<MenuSlot> menuColumn(const std::function<int(int slot)>& slotValue, bool velto);

// --- Meal ticket ---------------------------------------------------------------------
struct TicketLine {
    QString text;
    int flags = 0;
    int feed = 0;
    bool cut = false; // a paper cut, no text
};
// Every line of the ticket of one order: `copies` copies (the second marked
// as the counterfoil except in layout 0), cut between them; the final cut is
// left to the caller, which makes it only when the printer reports no error.
// The issue date follows "発行日", the order date (the day the lunch boxes are
// for) stands alone or before "分". Layouts 0 and 1 as numbered, any other
// value the third.
QList<TicketLine> ticketLines(int layout, int copies, const QDate& issueDate,
    const QDate& orderDate, int userID, const QString& userName, const QStringList& items);

} // namespace ClockRules
