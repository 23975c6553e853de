#pragma once

#include <QString>

// Presents identifications to the simulated devices of a running terminal
// below a platform root: an IC card to the reader inside Nfcwatch (its
// control channel at dev/ttyS0), a swipe into the magnetic reader's FIFO
// dev/hx_cr that hxcrd reads, a finger to the finger vein sensor simulator
// (its control channel sim/fvsensor.sock). Each call reaches its device once
// and returns; what the terminal makes of it is the terminal's business.
class Presenter
{
public:
    explicit Presenter(const QString& root);

    // A FeliCa card with `idm` and `pmm` (16 hexadecimal digits each) enters
    // the reader's field. A touch leaves again after a few polls that found
    // it, as a card held to the reader and taken away; `rest` keeps it in the
    // field until removeCard().
    bool touchCard(const QString& idm, const QString& pmm, bool rest);
    bool removeCard();

    // One swipe of a magnetic card with `track`; `badCheck` spoils its check
    // character, as a dirty card does.
    bool swipe(const QString& track, bool badCheck);

    // The finger whose first template is FvSensorSim::veinOf(seed) rests on
    // the sensor until liftFinger().
    bool placeFinger(int seed);
    // A finger the sensor has never seen, another one at every call (for
    // enrolling new fingers).
    bool placeNewFinger();
    bool liftFinger();

    // Why the last call failed.
    QString error() const { return m_error; }

    // How many polls that find a touched card it stays for: the reader
    // service reports a card once two reads in a row agree.
    static constexpr int TouchPolls = 3;

private:
    bool readerRequest(const QString& line);
    bool sensorRequest(const QString& line);

    QString m_root;
    QString m_error;
};
