#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// The terminal's settings: one integer row per setting in table `setting` of
// "../DB/setting.db", addressed by Japanese name (everything on the terminal)
// or by English item key (the cloud clients), and the read-only key types of
// the settings screens in table `manual`.
//
// -1 means unset. A band is two rows, the name with "(開始)" and "(終了)"; an
// IPv4 address is four rows, the name with 0 to 3. Rows come with the
// installed file: nothing here inserts or deletes one. A read of a missing row
// returns false (or -1) and leaves the outputs as the caller preset them; a
// write to a missing row succeeds and changes nothing.
//
// In Velto mode every write also stores the time of the change, so that the
// newer of the terminal's and the service's copies wins.
//
// The same file holds the 20 selectable sounds (table sound), the weekly chime
// schedule (table chime: a time row and a sound row for each of 20 entries of
// eight day groups, "毎日" and "日" to "土", addressed by ROWID), the last
// applied download of each data kind (data_update), the last success of each
// communication operation by its menu title (tsushin) and one info row. Their
// rows come with the installed file as well.
class DBSetting : public QObject
{
    Q_OBJECT
public:
    explicit DBSetting(QObject* parent = nullptr);
    ~DBSetting() override;

    // Reads by Japanese name.
    static bool getSetting(QString jname, int* value);
    static bool getSetting(QString jname, int* value, int* min, int* max);
    static int getParamJ(QString jname, int* value); // 0 or -1
    static int getParamJ(QString jname, int* value, int* min, int* max); // 0 or -1

    // The same read for the settings every stamp needs (business-date change
    // times, double-stamp windows), answered from memory while setting.db is
    // unchanged: the file's identity and SQLite's change counter in its
    // header are checked on each call, so a write from anywhere (this class,
    // another connection or process, a file put in its place) is read afresh.
    // A file in write-ahead-log mode, whose header does not follow each
    // commit, is always read. Safe from any thread.
    static bool getCachedSetting(QString jname, int* value);

    // The few settings that hold a text (the cloud clients' built-in service
    // addresses, keys and token parameters): the row's value as text.
    static bool getSettingText(QString jname, QString* value);

    // Writes by Japanese name.
    static bool setSetting(QString jname, int value);
    // Writes several rows of one value (a band, a date, an address) in one
    // transaction: all of them, or none when any row is missing or fails.
    static bool setSettings(const QList<QPair<QString, int>>& rows);
    static int setParamJ(QString jname, int value, int updateTime); // 0 or -1
    // Empties every clock-screen menu slot; update times stay as they are.
    static bool deleteTokeiMenu();

    // By item key (the cloud clients).
    static bool setParam(QString item, int* value, int* updateTime);

    // One value of a settings or chime download.
    struct Downloaded {
        enum Target {
            ItemKey, // a setting row by item key (an empty key changes nothing)
            JapaneseName, // a setting row by Japanese name
            Chime, // a chime row by the services' parameter name
        };
        Target target = ItemKey;
        QString key;
        QVariant value;
        // Velto mode only: the row's update time; below 1 means now.
        int updateTime = 0;
    };
    // Writes every value of one download in one transaction, as setParam,
    // setParamJ and setChimeValue would one by one: all are stored, or on
    // any failure none, so a download that fails half way leaves the rows
    // as they were.
    static bool setDownloaded(const QList<Downloaded>& values);
    static bool updatableParam(QString item, int serverTime);
    static bool updatableParamJ(QString jname, int serverTime);

    // The settings upload: item keys, values and (Velto) update times of every
    // uploadable row, then in Velto mode every named chime row. Writes at most
    // `room` entries; 0 when at least one entry was copied, else -1. Callers
    // preset empty keys and stop at the first empty key or at `room`.
    static int getParamAllForVelto(QString* items, int* values, int* updateTimes, int room);
    static int getParamAllForCloud(QString* items, int* values, int room);

    // Key types of the settings screens.
    static bool getKeyType(QString name, QString* keytype);
    static bool getManualAndSetting(QString name, QString* keytype, QString* value);
    static bool getManual(QString jname, QString* report, QString* method, QString* keytype);

    // Item keys the upload never carries (terminal-local settings), and those
    // left out in Velto mode as well.
    static const QStringList& localItems();
    static const QStringList& veltoLocalItems();

    // One entry of a chime day for setChimeTable.
    struct ChimeTable {
        int slot; // entry number 0 to 19
        int time; // minutes of the day, or -1
        int sound; // sound number, or -1
    };

    // Sounds by number 0 to 19: display name and file path.
    static bool getSoundName(int n, QString* name);
    static bool getSoundPath(int n, QString* path);
    // Puts every sound back to its installed default.
    static bool initSound();

    // The ROWID of the chime row a parameter name addresses, in the terminal's
    // grammar ("時刻(毎日05)", "音源(土19)") or the services' ("chime_..._index7_...").
    static int gerChimeRowidToParam(QString name);
    // The entry's time, only when its sound is set and its sound file exists.
    static bool getChimeTime(QString day, int slot, int* minutes);
    // The entry's sound number as text; an empty row reads "-1".
    static bool getChimeSound(QString day, int slot, QString* sound);
    static bool setChimeTime(QString day, int slot, int minutes);
    static bool setChimeSound(QString day, int slot, int sound);
    // An entry's time and sound in one transaction (stamped in Velto mode
    // like the two calls above): both rows or neither, so the chime never
    // rings a new time with an old sound.
    static bool setChime(QString day, int slot, int minutes, int sound);
    // An entry's time and sound as the rows hold them, whatever its sound
    // file; an empty row reads -1. False when a row cannot be read.
    static bool getChimeEntry(QString day, int slot, int* minutes, int* sound);
    // Unsets both rows of an entry in one transaction.
    static bool deleteChime(QString day, int slot);
    // Writes count entries of one day all-or-nothing.
    static bool setChimeTable(QString day, DBSetting::ChimeTable* entries, int count);
    // Downloads of chime rows: the update check and the write of Velto mode.
    static bool updatableChime(QString name, int serverTime);
    static bool setChimeValue(QString name, QString value, int updateTime);
    // Entries with a sound chosen.
    static bool getChimeCount(int* count);
    // Set chime rows, halved: the entries an import brought in.
    static int getChimeCount();

    // Data-update and communication records.
    static bool getDataUpdate(int kind, int* count, int* updateTime);
    static bool setDataUpdate(int kind, int count, int updateTime);
    static bool getTsushin(QString jname, int* updatedTime);
    static bool setTsushin(QString jname, int updatedTime);
    static bool getUniqueInfo(QString* uniqueKey, QString* servUrl);

private:
    static bool execQuery(QString sql, const QVariantList& values, QString* a, QString* b = nullptr,
        QString* c = nullptr);
    static bool execQuery(
        QString sql, const QVariantList& values, int* a, int* b = nullptr, int* c = nullptr);
    static bool updatable(const QString& column, const QString& key, int serverTime);
    static bool writeChime(int rowid, const QVariant& value, int updateTime);
    static int getParamAll(QString* items, int* values, int* updateTimes, int room, bool velto);
};
