#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class QTimer;

// Rings the weekly chime schedule: eight categories ("毎日" and one per
// weekday) of 20 slots each, a time of day and a sound number, in the settings
// store. One chime is pending at a time; a 300 ms ticker fires it when it is
// due and searches the next. The ticker also notices a clock jump (or a main
// loop stalled that long) and searches again from the new time once the jump
// has shown for a while. A chime goes out through SoundModule::playChime,
// which picks the speaker, the external output or the relay contact.
class ChimeModule : public QObject
{
    Q_OBJECT
public:
    static ChimeModule* getInstance();

    // Starts the ticker on the first call; every call forgets the pending chime.
    bool init();
    // Stops any sound and forgets the pending chime.
    bool stop();
    // Searches the next chime from now and arms it.
    void setNextChime();
    // Search step over one category: the earliest slot after the minute of `now`.
    void setChime(QDateTime now, int category, int* best);
    // Midnight step over one category: its 00:00 slot, if any.
    void setChimeZero(int category, int* best);

    // Category 0 is every day, 1 to 7 the weekdays Monday to Sunday.
    static QString categoryName(int category);

public Q_SLOTS:
    void tickerTask();

private:
    friend class ChimeModuleTestAccess;
    ChimeModule();
    bool rangAlready(const QDateTime& due) const;

    static QTimer* eventTicker;

    QDateTime lastTick;
    QDateTime nextChime; // time_t 0: nothing pending
    QString chimeSound; // sound number of the pending chime; empty plays nothing
    int cnt = 0; // ticks in a row that saw a clock jump
    // When the last chime that rang was due. A chime due at that moment or in
    // the day before it does not ring again when the clock is set back.
    QDateTime lastRung;
};
