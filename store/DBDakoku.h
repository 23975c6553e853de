#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// The stamps of "../DB/dakoku.db": every stamp the terminal records, from the
// moment the clock screen stores it until long after it has been uploaded,
// with the recent-stamps list of the clock screen and the employees' requests.
//
// Table dakoku holds one row per stamp: user_id, insert_datetime, date (the
// business date: local midnight of the day the stamp is filed under),
// stamptime, kubun (stamp kind), flag and send, all times in time_t.
//   flag: " " normal, "A" added or corrected on an inquiry screen, "D"
//         cancelled as a double stamp, "C" cancelled, "S" live but never
//         written here; " ", "A" and "S" are live. Cancelled rows stay and are
//         uploaded like the others.
//   send: 0 unsent, 1 being sent, else the time the upload was confirmed.
//         Every change of a stored stamp sets it back to 0.
//
// No operation removes a row that is unsent or being sent, except the full
// clear of the maintenance screens (deleteAllDakoku).
//
// Results follow the store's rule: true when the statement ran and, for a
// query, read a row; outputs keep what the caller preset on false. Every
// value is bound; callers choose statement variants through the enumerations
// below, never through SQL text.
class DBDakoku : public QObject
{
    Q_OBJECT
public:
    explicit DBDakoku(QObject* parent = nullptr);
    ~DBDakoku() override;

    // One stamp as the searches deliver it.
    struct Dakoku {
        QString user_id;
        QString date; // business date, decimal time_t
        QString stamptime; // decimal time_t
        int kubun = 0;
        QString flag;
        int send = 0;
    };

    enum CountTarget {
        CountAll, // every row
        CountUnsent, // send 0 or no send value
        CountSent, // being sent or uploaded
    };

    // Which of several rows stored with the same stamp time a correction
    // takes: the first stored or the last stored.
    enum PickOrder { PickFirst, PickLast };

    // Which unsent rows an upload batch takes.
    enum UnsendBatch {
        UnsendAll, // every unsent row (Cloud mode)
        UnsendOldEnough, // only rows no double stamp can cancel any more (Velto mode)
    };

    // --- Storing and cancelling -------------------------------------------

    // One row: the given kind at the given time, insert time now, flag " ",
    // send 0, filed under toDakokuDate(stamp, kind).
    static bool setDakoku(int user, float kind, QDateTime stamp);
    // The same with a given insert time (lunch-box stamps).
    static bool setDakokuBento(int user, float kind, QDateTime stamp, QDateTime insert);
    // One stamp attempt of the clock screen, in one transaction: first the
    // double-stamp cancels the kinds call for (deleteDakokuLast(user, false)
    // when a kind lies outside 2001-2999, deleteDakokuLast(user, true) when
    // one lies inside), then one row per kind and, for a work category, its
    // paired clock-in (4000-4999) or clock-out (7000-7999) row, all with one
    // insert time. Everything is stored or nothing: a crash or a failing
    // statement never leaves the previous stamp cancelled without the new one,
    // nor half a pair.
    static bool setDakokuAttempt(int user, const QList<int>& kinds, QDateTime stamp);
    // The same with the clock screen's recent-stamps entries (the name and
    // each kind's category name, as setDakokuLogLatest writes them) in the
    // same transaction: one commit for the whole stamp.
    static bool setDakokuAttempt(int user, const QList<int>& kinds, QDateTime stamp,
        const QString& name, const QStringList& kindNames);

    // Business date of a stamp (time_t of local midnight).
    static uint toDakokuDate(QDateTime stamp, int kind);

    // Cancels ("D", send 0) the user's normal rows stored in the last
    // "二重打刻有効秒数" seconds of every kind outside 2001-2999 and 501-580
    // (reason false), or in the last "二重事由有効秒数" seconds of the reason
    // kinds 2001-2999 (reason true), the current second included: a second
    // stamp within one second replaces the first too.
    static bool deleteDakokuLast(int user, bool reason);

    // --- Upload -------------------------------------------------------------

    // Reads up to `limit` unsent rows in upload order (as getDakokuUnsend or
    // getDakokuUnsend2) and marks them being sent, in one transaction, so no
    // change can slip in between the read and the mark: a row changed after it
    // is no longer in state 1 and a later success leaves it unsent. Rows are
    // appended as user_id, date, stamptime, kubun, flag, rowid.
    static bool takeDakokuUnsend(QList<QStringList>* rows, int limit, UnsendBatch batch);
    // The step between two batches of an upload, in one transaction (one
    // commit per batch): the listed rows of the batch the service accepted
    // get the upload time where they are still being sent (as
    // setDakokuCloudSendSuccess(rowids)), then the next batch is read and
    // marked (as takeDakokuUnsend). True when it committed; `rows` is left
    // as it was when no unsent row is left.
    static bool markSentAndTakeUnsend(
        const QList<int>& sent, QList<QStringList>* rows, int limit, UnsendBatch batch);
    // Send state 1 for the listed rows (an empty list changes nothing).
    static bool setDakokuCloudSending(QList<int> rowids);
    // The step between two pages of a period upload, in one transaction (one
    // commit per batch): the `sent` rows get the upload time where they are
    // still being sent (as setDakokuCloudSendSuccess(rowids)), then the
    // `sending` rows send state 1 (as setDakokuCloudSending(rowids)).
    static bool markSentAndSending(const QList<int>& sent, const QList<int>& sending);
    static bool setDakokuCloudSending(QString user, int stamp, QString kind);
    // Upload time for every row still being sent.
    static bool setDakokuCloudSendSuccess();
    // Upload time for the listed rows that are still being sent: a row
    // cancelled or corrected while its batch was out is unsent again and
    // stays so. Rows must have been marked being sent before the upload.
    static bool setDakokuCloudSendSuccess(QList<int> rowids);
    // Every row being sent back to unsent.
    static bool resetDakokuCloudSendStatus();
    // Deletes uploaded rows older than the newest `keep` rows; unsent rows and
    // rows being sent always stay.
    static bool trimDakokuSent(uint keep);
    // Empties dakoku, latest and error_user; true when all three ran.
    static bool deleteAllDakoku();
    // "yyyyMMdd" of the business date, then hours (past 23 for a stamp after
    // the day's midnight), minutes and seconds from it.
    static QString toDakokuSendStamptime(QString date, QString stamp);

    // --- Recent stamps of the clock screen ------------------------------------

    // Adds an entry and drops those at or before the ninth newest one's time.
    static bool setDakokuLogLatest(QString name, QDateTime stamp, QString kindName);
    // Appends up to eight entries (stamptime, name, kubun), newest first.
    static bool getDakokuLogLatest(QList<QStringList>* rows);

    // --- Counts ---------------------------------------------------------------

    static bool getDakokuUnsentCount(uint* count);
    // The rows of send 0 (as getDakokuCount(true) counts them), counted no
    // further than `limit`: the smaller of the two, for a caller that only
    // needs to know how near a limit it is; it costs no more than the limit,
    // however many rows are unsent.
    static bool getDakokuUnsentCount(uint* count, uint limit);
    // 0 on failure as on an empty table.
    static uint getDakokuCount(bool unsentOnly);
    // Count, smallest and largest business date of the target's rows; the
    // outputs are reset to 0 and the epoch first.
    static bool getDakokuCountMaxMin(
        int* count, QDateTime* min, QDateTime* max, CountTarget target);

    // --- Upload and resend batches (insert order, at most `limit` rows) ------
    // Rows: user_id, date, stamptime, kubun, flag, rowid. "Old enough" rows
    // were stored before now minus the larger double-stamp window.

    static bool getDakokuUnsend(QList<QStringList>* rows, int limit);
    static bool getDakokuUnsend2(QList<QStringList>* rows, int limit);
    static bool getDakokuAll(QList<QStringList>* rows, int limit, int offset);
    static bool getDakokuAll2(QList<QStringList>* rows, int limit, int offset);
    static bool getDakokuPart2(
        QList<QStringList>* rows, QDateTime from, QDateTime to, int limit, int offset);

    // --- Inquiry lists (user_id, date, stamptime, kubun, flag; newest first) -

    static bool getDakokuList(QString user, QList<QStringList>* rows, int limit);
    // Rows of one business date; a group above 0 keeps the users of that group.
    static bool getDakokuList(QDateTime date, int group, QList<QStringList>* rows, int limit);
    // User ids with stamps but no master row, each with its id zero-padded to
    // ten characters as the name.
    static bool getDakokuShoukaiUnknownUsers(QList<QStringList>* rows);

    // --- Searches for one person and business date ---------------------------

    // Kind 1 and 102: the clock-in and clock-out searches (out required);
    // another kind: the newest live row of exactly that kind.
    static bool getDakokuShoukai(QString user, int date, int kind, Dakoku* out);
    static bool getDakokuShukkin(int user, int date, Dakoku* out);
    static bool getDakokuTaikin(int user, int date, Dakoku* out);
    // False when the latest day with a clock-in in the week up to `*date` has
    // no clock-out; `*date` then names that day.
    static bool checkLatestTaikin(int user, int* date);
    static bool getDakokuShoukaiKubunRange(QString user, int date, int lo, int hi, int count,
        QList<DBDakoku::Dakoku>* out, int exLo, int exHi);
    static bool getDakokuShoukaiOutIn(QString user, int date, QList<DBDakoku::Dakoku>* out);

    // --- Corrections from the inquiry screens ---------------------------------
    //
    // A correction names its stamp by user, business date, stamp time and
    // kind (1: any of the clock-in class, 102: any of the clock-out class);
    // of several live matches it takes the first or the last stored. Each
    // runs in one transaction. A search that fails fails the correction.

    // Cancels the matched stamp (flag, send 0); false ("参照失敗") when none
    // matched.
    static bool updateDakokuShoukaiFlag(
        QString user, int date, QString stamp, int kind, QString flag, PickOrder pick);
    // One kind rewrite of a stamp: every live row of the user, date, stamp
    // time and old kind gets the new kind and send 0; the flag stays.
    struct KubunChange {
        int date = 0;
        QString stamp;
        int oldKind = 0;
        int newKind = 0;
    };
    // The cancellation and the kind rewrites it brings about (the row's
    // going-out and re-entry renumbered), after it and together: all or none.
    static bool updateDakokuShoukaiFlag(QString user, int date, QString stamp, int kind,
        QString flag, PickOrder pick, const QList<KubunChange>& rewrites);
    static bool updateDakokuShoukaiKubun(
        QString user, int date, QString stamp, int oldKind, int newKind);
    // Several rewrites of one employee together: all or none.
    static bool updateDakokuShoukaiKubun(QString user, const QList<KubunChange>& changes);
    // Moves the matched stamp to date + minutes with flag "A" when its insert
    // time and kind are above 0, and adds one otherwise (none matched).
    static bool setDakokuShoukai(
        QString user, int date, QString stamp, int kind, int minutes, PickOrder pick);
    // The time correction and the kind rewrites it brings about, after it
    // and together: all or none.
    static bool setDakokuShoukai(QString user, int date, QString stamp, int kind, int minutes,
        PickOrder pick, const QList<KubunChange>& rewrites);
    // A category change: the matched stamp of the old kind is cancelled and
    // the new kind set at the business date's midnight (a live stamp of the
    // new kind at that stamp time moved there, else a new one), together: a
    // failure leaves the day with its old category.
    static bool setDakokuShoukaiKubun(
        QString user, int date, QString stamp, int oldKind, int newKind, PickOrder pick);

    // --- Requests ---------------------------------------------------------------

    static bool getShinseiEnable(QString user, int date);
    static bool getShinseiNum(int* count);

private:
    static bool execQuery(const QString& sql, const QVariantList& values, QString* a,
        QString* b = nullptr, QString* c = nullptr, QString* d = nullptr);
    static bool execQuery(
        const QString& sql, const QVariantList& values, int* a, int* b = nullptr, int* c = nullptr);
    static bool selectQuery(
        const QString& sql, const QVariantList& values, QList<QStringList>* rows);
};
