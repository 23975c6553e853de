/*
 * Keeps employees, cards, card authorities, groups and finger templates in master.db, and replaces
 * the employee list in one step. A download runs createMasterTemp, empties and fills the copy with
 * the methods ending in 2, and finishes with replaceMasterByTemp, or with removeMasterTemp to give
 * up. Until then lookups go on reading the old file. Card changes made meanwhile are noted in one
 * shared ReloadWatch under the database mutex and carried into the copy just before it takes over
 * the name.
 */
#include "DBMaster.h"

#include "CardMessage.h"
#include "DB.h"
#include "DBTransaction.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "MyDebug.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <unistd.h>

namespace
{

const QString File = QStringLiteral("../DB/master.db");
const QString TempFile = QStringLiteral("../DB/master.temp.db");
// The fv_id text that getFingerIDList and getFingerUserCount leave out; getFingerCount still
// counts such rows.
const QString Clear = QStringLiteral("CLEAR");

// Every table the copy must hold before it may stand in for master.db.
const QStringList MasterTables
    = {QStringLiteral("master"), QStringLiteral("card"), QStringLiteral("card_auth"),
        QStringLiteral("user_group"), QStringLiteral("finger"), QStringLiteral("wee_setting")};

// A len of 0 asks for the length to be worked out, two characters of the number counting as one:
// 16 characters give 8. Any other len is stored as given.
int storedLength(const QString& cardID, int len)
{
    return len == 0 ? cardID.size() / 2 : len;
}

// The change time of a downloaded card; an unusable text is logged and
// replaced by 2000-01-01 00:00:00 local time.
qint64 cardChangeTime(const QString& text)
{
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyyMMddhhmmss"));
    const qint64 secs = t.isValid() ? t.toSecsSinceEpoch() : -1;
    // The text may be a real date and still be refused: one before 1970 gives negative seconds,
    // and one past January 2038 exceeds the 32-bit maximum.
    if (!t.isValid() || secs < 0 || secs > std::numeric_limits<qint32>::max()) {
        ERR_LOG << "更新日時エラー" << -1 << text;
        return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    }
    return secs;
}

// The system calls below take bytes in the file system's encoding, where QFile would convert a
// QString itself.
QByteArray fsPath(const QString& file)
{
    return QFile::encodeName(hxPath(file));
}

// Accepts the negative descriptor of a failed open, so syncPath needs no separate branch for it.
bool syncFd(int fd)
{
    return fd >= 0 && ::fsync(fd) == 0;
}

// Flushes a file, or a directory entry, to the storage.
bool syncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    const bool ok = syncFd(fd);
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The side files must go too: SQLite would take a journal left beside an old copy as belonging to
// the next file of that name. A file that is not there is no error.
void removeTempFiles()
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        ::unlink((fsPath(TempFile) + suffix).constData());
}

// Copies master.db into a new file that only its owner may read: the copy
// holds passwords and finger templates.
bool copyMasterToTemp()
{
    QFile source(hxPath(File));
    if (!source.open(QIODevice::ReadOnly)) {
        ERR_LOG << "master.db open NG";
        return false;
    }
    // O_EXCL makes this fail if the name exists, so removeTempFiles has to run first. It also
    // ensures the file is really created here, as the owner-only mode takes effect only on
    // creation.
    const int fd = ::open(
        fsPath(TempFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        ERR_LOG << "master.temp.db create NG";
        return false;
    }
    bool ok = true;
    {
        QFile target;
        // The descriptor has to outlive the QFile, because it is synced and closed by hand after
        // the block.
        ok = target.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
        while (ok && !source.atEnd()) {
            // Copies at most 65536 bytes at a time. An empty chunk before the end means a read
            // error and must stop the loop, which would otherwise go round forever.
            const QByteArray chunk = source.read(1 << 16);
            ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
        }
        // flush hands Qt's buffer to the system; only then can the fsync below cover all the data.
        ok = ok && target.flush();
    }
    ok = ok && syncFd(fd);
    ::close(fd);
    if (!ok) {
        ERR_LOG << "master.temp.db copy NG";
        // A partial copy is removed at once, so a later replaceMasterByTemp cannot find it.
        removeTempFiles();
    }
    return ok;
}

// The copy opens, passes SQLite's own check and holds every master table.
// Opening it also settles a journal left by an interrupted batch.
bool tempIsUsable(QSqlDatabase& db)
{
    if (!DB::openFile(db, TempFile)) {
        ERR_LOG << "master.temp.db open NG";
        return false;
    }
    bool ok = false;
    {
        QSqlQuery q(db);
        // quick_check answers a single row "ok" for a sound file; any other text describes a
        // problem.
        ok = DBTransaction::exec(q, QStringLiteral("PRAGMA quick_check")) && q.next()
            && q.value(0).toString() == QLatin1String("ok");
        q.finish();
        if (!ok) {
            ERR_LOG << "master.temp.db check NG";
        } else {
            // The first missing table ends the search. An intact file without one of these tables
            // would pass the check above and still break the lookups after the swap.
            for (const QString& name : MasterTables) {
                ok = DBTransaction::exec(q,
                         QStringLiteral(
                             "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                         {name})
                    && q.next();
                q.finish();
                if (!ok) {
                    ERR_LOG << "master.temp.db table NG" << name;
                    break;
                }
            }
        }
    }
    // The query has gone out of scope by now; Qt wants no query alive on a connection that is
    // being closed.
    db.close();
    return ok;
}

// Card changes made on the terminal while an employee download fills the copy
// (from createMasterTemp to the copy's replacement or removal): the employees
// whose card rows changed, or all of them. Read and written only under the
// database mutex.
struct ReloadWatch {
    // While this is false, card writes leave no note, so the set does not grow outside a download.
    bool active = false;
    // Set when all cards were deleted. It outweighs `users`, as the whole card table is then taken
    // from master.db.
    bool allCards = false;
    QSet<qint64> users;
};

ReloadWatch& reloadWatch()
{
    static ReloadWatch watch;
    return watch;
}

void startReloadWatch()
{
    // Starts from an empty watch, so employees noted during an abandoned download are not carried
    // into this one.
    reloadWatch() = ReloadWatch();
    reloadWatch().active = true;
}

void stopReloadWatch()
{
    reloadWatch() = ReloadWatch();
}

// One card statement on master.db that, while a download fills the copy, also
// notes whose cards it changed; statement and note share the database mutex,
// so no change can fall between the copy, the note and the replacement.
bool cardWrite(const QString& sql, const QVariantList& values, std::optional<qint64> user)
{
    // The note is made only after the statement succeeded. Should the transaction still fail
    // afterwards, the surplus note just causes unchanged rows to be copied again. A missing `user`
    // means the statement touched every card.
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        if (!DBTransaction::exec(q, sql, values))
            return false;
        ReloadWatch& watch = reloadWatch();
        if (watch.active) {
            if (user)
                watch.users.insert(*user);
            else
                watch.allCards = true;
        }
        return true;
    });
}

// Brings into the copy what the terminal changed in master.db since the copy
// was taken: the tables the download does not fill (card authorities, groups,
// finger templates, request alerts) as they stand now, and the card rows of
// every employee whose card was registered or deleted meanwhile. Runs under
// the database mutex, in one transaction on the copy.
bool reapplyTerminalChanges(QSqlDatabase& db)
{
    if (!DB::openFile(db, TempFile)) {
        ERR_LOG << "master.temp.db open NG";
        return false;
    }
    const QString live = QStringLiteral("live");
    // From here `main` is the copy and `live` is master.db, attached for reading only, so a slip
    // in the statements below cannot alter the file in service.
    bool ok = DBTransaction::attach(db, File, live, DBTransaction::ReadOnly);
    if (ok) {
        ok = DBTransaction::begin(db);
        if (ok) {
            {
                QSqlQuery q(db);
                for (const char* table : {"card_auth", "user_group", "finger", "wee_setting"}) {
                    // SELECT * needs the same columns in the same order on both sides, which holds
                    // because the copy was made from master.db. Table names cannot be bound as
                    // values, hence the fixed list.
                    ok = ok
                        && DBTransaction::exec(
                            q, QStringLiteral("DELETE FROM main.%1").arg(QLatin1String(table)))
                        && DBTransaction::exec(q,
                            QStringLiteral("INSERT INTO main.%1 SELECT * FROM live.%1")
                                .arg(QLatin1String(table)));
                }
                const ReloadWatch& watch = reloadWatch();
                // After a delete of all cards the downloaded ones must not come back. If employee
                // 7 was registered after that delete, master.db holds just that card, and so will
                // the copy.
                if (watch.allCards) {
                    ok = ok && DBTransaction::exec(q, QStringLiteral("DELETE FROM main.card"))
                        && DBTransaction::exec(
                            q, QStringLiteral("INSERT INTO main.card SELECT * FROM live.card"));
                } else {
                    // Only the noted employees are taken over; the rest keep their downloaded
                    // cards. A card deleted on the terminal has no live row, so nothing is put
                    // back for it. The rowid order keeps an employee's first card first, the one
                    // getCardIDByUserID looks for.
                    for (qint64 user : watch.users) {
                        ok = ok
                            && DBTransaction::exec(
                                q, QStringLiteral("DELETE FROM main.card WHERE user_id = ?"), {user})
                            && DBTransaction::exec(q,
                                QStringLiteral("INSERT INTO main.card SELECT * FROM live.card "
                                               "WHERE user_id = ? ORDER BY rowid"),
                                {user});
                    }
                    if (ok && !watch.users.isEmpty())
                        IFO_LOG << "ダウンロード中のカード登録を反映" << int(watch.users.size());
                }
                q.finish();
            }
            // Passes the outcome on to end the transaction, and does so before the detach, which
            // SQLite refuses inside a transaction.
            ok = DBTransaction::end(db, ok);
        }
        DBTransaction::detach(db, live);
    }
    db.close();
    if (!ok)
        ERR_LOG << "master.temp.db reapply NG";
    return ok;
}

} // namespace

DBMaster::DBMaster(QObject* parent)
    : QObject(parent)
{
}

DBMaster::~DBMaster() = default;

bool DBMaster::execQuery(
    QString sql, const QVariantList& values, QString* a, QString* b, QString* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c, nullptr);
}

bool DBMaster::execQuery(QString sql, const QVariantList& values, int* a, int* b, int* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c);
}

bool DBMaster::selectQuery(QString sql, const QVariantList& values, QList<QStringList>* rows)
{
    return DB::getInstance()->selectQueryBase(File, sql, values, rows);
}

// ---- Employee lookups ------------------------------------------------------

bool DBMaster::getUserByUserID(
    int userID, QString* name, int* auth, QString* password, QString* cardID)
{
    // An employee counts as known only with both a master row and a card. One without a card gives
    // false and cleared outputs, even though the name was found, and since the finger lookup also
    // ends here, the same holds there.
    QString foundName, foundAuth, foundPassword;
    const bool inMaster = execQuery(
        QStringLiteral("SELECT name, auth, password FROM master WHERE user_id = ? ORDER BY rowid"),
        {userID}, &foundName, &foundAuth, &foundPassword);
    QString foundCard;
    const bool inCard = getCardIDByUserID(userID, &foundCard);
    DBG_LOG << inMaster << inCard << userID << foundName << foundAuth
            << CardMessage::maskedNumber(foundCard);

    const bool known = inMaster && inCard;
    if (name)
        *name = known ? foundName : QString();
    if (auth)
        *auth = known ? DB::toInt(foundAuth) : 0;
    if (password)
        *password = known ? foundPassword : QString();
    if (cardID)
        *cardID = known ? foundCard : QString();
    return known;
}

// Works in two steps: `sql` turns the key into a user id, then getUserByUserID fetches the rest,
// so its rule about needing a card applies. The key is put in upper case because setCard and
// setFinger store it that way.
bool DBMaster::userRowByCardOrFinger(const QString& sql, const QString& key, int* userID,
    QString* name, int* auth, QString* password)
{
    QString foundID;
    const bool found = execQuery(sql, {key.toUpper()}, &foundID);
    const int id = found ? DB::toInt(foundID) : 0;
    QString foundName, foundPassword, foundCard;
    int foundAuth = -1;
    const bool known
        = found && getUserByUserID(id, &foundName, &foundAuth, &foundPassword, &foundCard);
    DBG_LOG << found << known << foundID << foundName << foundAuth
            << CardMessage::maskedNumber(foundCard);

    if (userID)
        *userID = known ? id : 0;
    if (name)
        *name = known ? foundName : QString();
    // An unknown key gives -1 here, while getUserByUserID gives 0 for an unknown id; callers of
    // the two must not share one test.
    if (auth)
        *auth = known ? foundAuth : -1;
    if (password)
        *password = known ? foundPassword : QString();
    return known;
}

bool DBMaster::getUserByCardID(
    QString cardID, int* userID, QString* name, int* auth, QString* password)
{
    return userRowByCardOrFinger(
        QStringLiteral("SELECT user_id FROM card WHERE card_id = ? COLLATE NOCASE ORDER BY rowid"),
        cardID, userID, name, auth, password);
}

bool DBMaster::getUserByFingerID(
    QString fvID, int* userID, QString* name, int* auth, QString* password)
{
    // The comparison is case-sensitive, unlike the one for cards, and relies on both the stored id
    // and the key being in upper case.
    return userRowByCardOrFinger(
        QStringLiteral("SELECT user_id FROM finger WHERE fv_id = ? ORDER BY rowid"), fvID, userID,
        name, auth, password);
}

bool DBMaster::getCardIDByUserID(int userID, QString* cardID)
{
    const bool found
        = execQuery(QStringLiteral("SELECT card_id FROM card WHERE user_id = ? ORDER BY rowid"),
            {userID}, cardID);
    if (cardID)
        *cardID = cardID->toUpper();
    return found;
}

// ---- Employees -------------------------------------------------------------

bool DBMaster::getUserList(QString groupCode, QList<QStringList>* rows)
{
    return selectQuery(
        QStringLiteral("SELECT user_id, name FROM master WHERE group_code = ? ORDER BY rowid"),
        {groupCode}, rows);
}

bool DBMaster::getAllUserList(QList<QStringList>* rows)
{
    return selectQuery(QStringLiteral("SELECT user_id, name FROM master ORDER BY rowid"), {}, rows);
}

// Returns 0 for an empty table and for a failed read alike; the overload with a pointer tells them
// apart.
int DBMaster::getUserCount()
{
    int count = 0;
    return getUserCount(&count) ? count : 0;
}

bool DBMaster::getUserCount(int* count)
{
    return execQuery(QStringLiteral("SELECT count(*) FROM master"), {}, count);
}

bool DBMaster::setUser(int userID, QString name, int groupCode)
{
    int unused = 0;
    // The values go in by column position, so a change to the columns of master needs this
    // statement and the one in fillTemp changed together.
    return execQuery(
        QStringLiteral("INSERT INTO master VALUES (?, ?, NULL, ?, '0', NULL, NULL, NULL)"),
        {userID, name, groupCode}, &unused);
}

bool DBMaster::deleteAllUser()
{
    int unused = 0;
    return execQuery(QStringLiteral("DELETE FROM master"), {}, &unused);
}

// ---- Cards -----------------------------------------------------------------

bool DBMaster::setCard(QString cardID, QString type, int len, int userID)
{
    // Adds a card without removing earlier ones, so an employee can hold several;
    // replaceCardByUserID is the one that swaps.
    return cardWrite(QStringLiteral("INSERT INTO card VALUES (?, ?, ?, ?, ?, 0)"),
        {cardID.toUpper(), type, storedLength(cardID, len), HxClock::currentSecs(), userID},
        userID);
}

bool DBMaster::replaceCardByUserID(QString cardID, QString type, int len, int userID)
{
    // Both statements under one note of the employee, so a download running
    // meanwhile takes over the new row.
    return DBTransaction::run(File, [&](QSqlQuery& q) {
        // Rows of user 0 are kept: with userID 0 the delete matches nothing and the new card is
        // simply added.
        if (!DBTransaction::exec(
                q, QStringLiteral("DELETE FROM card WHERE user_id = ? AND user_id <> 0"), {userID})
            || !DBTransaction::exec(q, QStringLiteral("INSERT INTO card VALUES (?, ?, ?, ?, ?, 0)"),
                {cardID.toUpper(), type, storedLength(cardID, len), HxClock::currentSecs(),
                    userID}))
            return false;
        ReloadWatch& watch = reloadWatch();
        if (watch.active)
            watch.users.insert(userID);
        return true;
    });
}

bool DBMaster::deleteCardByUserID(int userID)
{
    return cardWrite(
        QStringLiteral("DELETE FROM card WHERE user_id = ? AND user_id <> 0"), {userID}, userID);
}

bool DBMaster::deleteAllCard()
{
    // No single employee can be named, so a running download is told that all cards changed.
    return cardWrite(QStringLiteral("DELETE FROM card"), {}, std::nullopt);
}

// ---- Card authorities ------------------------------------------------------

bool DBMaster::setCardAuth(QString cardID, QString type, int len, int auth)
{
    int unused = 0;
    // Needs no note for a running download, because reapplyTerminalChanges copies the whole
    // card_auth table anyway.
    return execQuery(QStringLiteral("INSERT INTO card_auth VALUES (?, ?, ?, ?, ?)"),
        {cardID.toUpper(), type, storedLength(cardID, len), HxClock::currentSecs(), auth}, &unused);
}

bool DBMaster::getCardAuthByCardID(QString cardID, int* auth)
{
    if (auth)
        *auth = -1;
    // The whole number must match: a part of a master card's number, or no
    // number at all, must not open the administrator's screens.
    if (cardID.isEmpty())
        return false;
    return execQuery(
        QStringLiteral(
            "SELECT auth FROM card_auth WHERE card_id = ? COLLATE NOCASE ORDER BY rowid"),
        {cardID}, auth);
}

bool DBMaster::getCardAuthCount(int auth, int* count)
{
    // Preset to -1 so that a count of 0 can be told from a failed query where the query leaves the
    // value alone.
    if (count)
        *count = -1;
    return execQuery(
        QStringLiteral("SELECT count(*) FROM card_auth WHERE auth = ?"), {auth}, count);
}

bool DBMaster::deleteCardAuthByCardID(QString cardID)
{
    if (cardID.isEmpty())
        return false;
    int unused = 0;
    return execQuery(QStringLiteral("DELETE FROM card_auth WHERE card_id = ? COLLATE NOCASE"),
        {cardID}, &unused);
}

bool DBMaster::deleteCardAuthLast(int auth)
{
    int unused = 0;
    // The inner query is limited to the same auth; otherwise a newer card of another auth would
    // set the maximum and nothing would match. Times are compared by value, so with registrations
    // at 100, 200 and 200 both rows at 200 go.
    return execQuery(
        QStringLiteral("DELETE FROM card_auth WHERE auth = ? AND reg_datetime = "
                       "(SELECT max(reg_datetime) FROM card_auth WHERE auth = ?)"),
        {auth, auth}, &unused);
}

bool DBMaster::deleteCardAuthAll(int auth)
{
    int unused = 0;
    return execQuery(QStringLiteral("DELETE FROM card_auth WHERE auth = ?"), {auth}, &unused);
}

// ---- Groups ----------------------------------------------------------------

bool DBMaster::setGroup(int groupCode, QString name)
{
    int unused = 0;
    return execQuery(
        QStringLiteral("INSERT INTO user_group VALUES (?, ?)"), {groupCode, name}, &unused);
}

bool DBMaster::deleteAllGroup()
{
    int unused = 0;
    return execQuery(QStringLiteral("DELETE FROM user_group"), {}, &unused);
}

bool DBMaster::replaceAllGroup(const QList<Group>& groups)
{
    // Delete and inserts form one transaction, so the groups change as a whole. An empty list
    // clears the table.
    QList<DBStatement> statements{{QStringLiteral("DELETE FROM user_group"), {}}};
    for (const Group& g : groups)
        statements.append(
            {QStringLiteral("INSERT INTO user_group VALUES (?, ?)"), {g.groupCode, g.name}});
    return DBTransaction::run(File, statements);
}

bool DBMaster::getGroupByGroupCode(int groupCode, QString* name)
{
    // -1 stands for all groups and is answered without the database, so it succeeds even when the
    // table is empty.
    if (groupCode == -1) {
        if (name)
            *name = QStringLiteral("全グループ");
        return true;
    }
    return execQuery(
        QStringLiteral("SELECT name FROM user_group WHERE group_code = ?"), {groupCode}, name);
}

bool DBMaster::getGroupByUserID(int userID, QString* groupCode, QString* name)
{
    // The inner join also gives false for an employee whose group code has no row in user_group.
    return execQuery(QStringLiteral("SELECT user_group.group_code, user_group.name FROM master "
                                    "JOIN user_group ON user_group.group_code = master.group_code "
                                    "WHERE master.user_id = ?"),
        {userID}, groupCode, name);
}

bool DBMaster::existsGroup()
{
    int one = 0;
    return execQuery(QStringLiteral("SELECT 1 FROM user_group LIMIT 1"), {}, &one);
}

bool DBMaster::getGroupList(QList<QStringList>* rows)
{
    return selectQuery(
        QStringLiteral("SELECT group_code, name FROM user_group ORDER BY group_code, rowid"), {},
        rows);
}

int DBMaster::getGroupCount()
{
    int count = 0;
    return execQuery(QStringLiteral("SELECT count(*) FROM user_group"), {}, &count) ? count : 0;
}

// ---- Fingers ---------------------------------------------------------------

bool DBMaster::setFinger(QString fvID, int userID, QString data1, QString data2)
{
    int unused = 0;
    return execQuery(QStringLiteral("INSERT INTO finger VALUES (?, ?, ?, 3, ?, ?)"),
        {fvID.toUpper(), userID, HxClock::currentSecs(), data1, data2}, &unused);
}

bool DBMaster::deleteFingerByUserID(int userID)
{
    int unused = 0;
    return execQuery(QStringLiteral("DELETE FROM finger WHERE user_id = ?"), {userID}, &unused);
}

bool DBMaster::replaceFingerByUserID(QString fvID, int userID, QString data1, QString data2)
{
    // Delete and insert belong together, so a failed insert does not cost the employee the old
    // template. Finger rows need no note for a running download, as that table is copied over
    // whole.
    return DBTransaction::run(File,
        {{QStringLiteral("DELETE FROM finger WHERE user_id = ?"), {userID}},
            {QStringLiteral("INSERT INTO finger VALUES (?, ?, ?, 3, ?, ?)"),
                {fvID.toUpper(), userID, HxClock::currentSecs(), data1, data2}}});
}

bool DBMaster::getFingerIDByUserID(int userID, QString* fvID)
{
    return execQuery(QStringLiteral("SELECT fv_id FROM finger WHERE user_id = ? ORDER BY rowid"),
        {userID}, fvID);
}

bool DBMaster::getFingerDataByFingerID(QString fvID, QString* data1, QString* data2)
{
    // The id is compared as given, so it must be in the upper-case form that setFinger stores.
    return execQuery(
        QStringLiteral("SELECT data1, data2 FROM finger WHERE fv_id = ? ORDER BY rowid"), {fvID},
        data1, data2);
}

bool DBMaster::getMaxFingerID(QString* maxID)
{
    // CAST reads "CLEAR" and any other text as 0; the maximum over no rows
    // is null, which arrives as empty text.
    return execQuery(QStringLiteral("SELECT max(CAST(fv_id AS INTEGER)) FROM finger"), {}, maxID);
}

bool DBMaster::getFingerIDList(QList<int>* ids)
{
    QList<QStringList> rows;
    // The row of NULL tells an empty table from a failed read.
    if (!selectQuery(QStringLiteral("SELECT DISTINCT fv_id FROM finger WHERE fv_id <> ? UNION ALL "
                                    "SELECT NULL"),
            {Clear}, &rows))
        return false;
    // The added NULL row reads as empty text, which is no number, so the loop drops it together
    // with any other text that is not an id.
    QList<int> found;
    for (const QStringList& row : rows) {
        bool ok = false;
        const int id = row.value(0).toInt(&ok);
        // Only the text a lookup by the number finds: "0012" is not id 12.
        if (ok && id >= 0 && QString::number(id) == row.value(0))
            found << id;
    }
    // DISTINCT promises no order, and text would sort 10 before 9, so the ids are sorted as
    // numbers.
    std::sort(found.begin(), found.end());
    if (ids)
        *ids = found;
    return true;
}

int DBMaster::getFingerUserCount()
{
    int count = 0;
    // Counts rows, not people: an employee with two templates counts twice.
    return execQuery(
               QStringLiteral("SELECT count(*) FROM finger WHERE fv_id <> ?"), {Clear}, &count)
        ? count
        : 0;
}

int DBMaster::getFingerCount()
{
    int count = 0;
    return execQuery(QStringLiteral("SELECT count(*) FROM finger"), {}, &count) ? count : 0;
}

// ---- Request alerts --------------------------------------------------------

bool DBMaster::getShinseiAlert(int userID, int* alert)
{
    QString auth;
    // Only an employee whose auth is 2 has an alert setting to read. For anyone else the result is
    // false and `alert` is not touched.
    if (!execQuery(QStringLiteral("SELECT auth FROM master WHERE user_id = ? ORDER BY rowid"),
            {userID}, &auth)
        || DB::toInt(auth) != 2)
        return false;
    return execQuery(
        QStringLiteral("SELECT alert FROM wee_setting WHERE user_id = ? ORDER BY rowid"), {userID},
        alert);
}

// ---- Employee download -----------------------------------------------------

bool DBMaster::createMasterTemp()
{
    QMutexLocker lock(DB::getInstance()->getMutex());
    // Goes before the copy, which refuses to overwrite an existing file.
    removeTempFiles();
    if (!copyMasterToTemp()) {
        stopReloadWatch();
        return false;
    }
    // Started under the same lock as the copy: a card change made before the lock is already in
    // the copy, and one made after it is noted, so none falls in between.
    startReloadWatch();
    return true;
}

bool DBMaster::deleteAllUser2()
{
    int unused = 0;
    // Only the copy is emptied; the terminal keeps finding its employees in master.db until the
    // replacement.
    return DB::getInstance()->execQuery(
        TempFile, QStringLiteral("DELETE FROM master"), {}, &unused);
}

bool DBMaster::deleteAllCard2()
{
    int unused = 0;
    return DB::getInstance()->execQuery(TempFile, QStringLiteral("DELETE FROM card"), {}, &unused);
}

bool DBMaster::execQuery2(QSqlQuery* query, QString sql, const QVariantList& values)
{
    return query && DBTransaction::exec(*query, sql, values);
}

// `cards` chooses how a row is read: for a card, column 0 is the user id, 3 the number and 4 the
// change time; for an employee, 0 is the id, 1 the name and 2 the group code. The whole batch is
// one transaction, and a null `rows` is a batch of nothing that succeeds.
bool DBMaster::fillTemp(QList<QStringList>* rows, bool cards)
{
    // A batch that is not committed is not in the copy: say so, so the
    // download is not taken for complete.
    return DBTransaction::run(TempFile, [&](QSqlQuery& q) {
        const QList<QStringList> none;
        for (const QStringList& row : rows ? *rows : none) {
            // A short row is the caller's mistake; its missing texts read as empty.
            const QString id = row.value(0);
            if (cards) {
                // Stored in upper case like the cards registered on the terminal, so both kinds
                // are found by the same lookup.
                const QString card = row.value(3).toUpper();
                execQuery2(&q, QStringLiteral("INSERT INTO card VALUES (?, '', ?, ?, ?, 0)"),
                    {card, card.size() / 2, cardChangeTime(row.value(4)), id.toLongLong()});
            } else {
                execQuery2(&q,
                    QStringLiteral(
                        "INSERT INTO master VALUES (?, ?, NULL, ?, '0', NULL, NULL, NULL)"),
                    {id.toLongLong(), row.value(1), row.value(2).toLongLong()});
            }
        }
        return true;
    });
}

bool DBMaster::setUser2(QList<QStringList>* rows)
{
    return fillTemp(rows, false);
}

bool DBMaster::setCard2(QList<QStringList>* rows)
{
    return fillTemp(rows, true);
}

bool DBMaster::replaceMasterByTemp()
{
    // Held to the end of the method: from carrying the changes over to the rename, no other holder
    // of the mutex may open or write master.db.
    QMutexLocker lock(DB::getInstance()->getMutex());
    QSqlDatabase db = DB::getInstance()->getDBBase();
    if (!QFileInfo::exists(hxPath(TempFile))) {
        ERR_LOG << "master.temp.db none";
        stopReloadWatch();
        return false;
    }
    // Under the same mutex as the rename: nothing written to master.db after
    // this can be lost, as it lands in the file that is then master.db.
    const bool reapplied = reapplyTerminalChanges(db);
    // The notes are dropped whatever the outcome, so another attempt has to begin with
    // createMasterTemp.
    stopReloadWatch();
    // The check comes after the terminal's changes went in, so it covers the content that will
    // actually be used.
    if (!reapplied || !tempIsUsable(db))
        return false;
    // The copy reaches the storage before its name does: a power cut leaves
    // the old master.db or the whole new one.
    const QByteArray temp = fsPath(TempFile);
    const QByteArray master = fsPath(File);
    // The rename swaps the name in one step, as both files lie in the same directory. If the sync
    // or the rename fails, master.db stays as it was and the copy remains for removeMasterTemp.
    if (!syncPath(temp, O_RDONLY) || std::rename(temp.constData(), master.constData()) != 0) {
        ERR_LOG << "master.db replace NG" << int(errno);
        return false;
    }
    // The new name lives in the directory, which needs a sync of its own to survive a power cut.
    // Its result does not change the answer, since the new file is already in place.
    syncPath(QFile::encodeName(QFileInfo(hxPath(File)).absolutePath()), O_RDONLY | O_DIRECTORY);
    return true;
}

bool DBMaster::removeMasterTemp()
{
    QMutexLocker lock(DB::getInstance()->getMutex());
    // Without a copy there is nothing to carry changes into, so card writes stop being noted.
    stopReloadWatch();
    removeTempFiles();
    // Success means that no copy is left, so calling this when there was none also returns true.
    return !QFileInfo::exists(hxPath(TempFile));
}
