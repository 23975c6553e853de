#pragma once

#include <QString>
#include <QStringList>

// The rules of the cloud operations screen (page 14): its six operations by
// title, each with three page modes (start, running, result) numbered from
// its start mode, the button and picture of each, which service offers it,
// and the four text lines of every page mode.
class TsushinShosai2Rules
{
public:
    enum StartMode {
        CheckServer = 0,
        UpdateData = 3,
        SendUnsent = 6,
        SendAll = 9,
        TimeSync = 12,
        SendPeriod = 15,
        NoOperation = -1,
    };

    static int startModeOf(const QString& title);
    // The operation a page mode belongs to.
    static int operationOf(int pageMode) { return pageMode < 0 ? -1 : pageMode - pageMode % 3; }
    static bool isRunning(int pageMode) { return pageMode >= 0 && pageMode % 3 == 1; }
    static bool isResult(int pageMode) { return pageMode >= 0 && pageMode % 3 == 2; }
    static QString buttonOf(int pageMode);
    // "../Parts/通信CloudVelto/<name>.png" for the operating mode (1 Cloud, 2 Velto).
    static QString pictureOf(int pageMode, int xmode);
    // Whether the operating mode's service offers the operation.
    static bool offeredIn(int pageMode, int xmode);

    // What the lines of a page mode need.
    struct State {
        int blink = 0;
        int unsent = 0;
        int all = 0;
        QString resultCode;
        int sentCount = 0;
        QString syncResult;
    };
    // The four lines; empty lines are not drawn.
    static QStringList lines(int pageMode, const State& state);

    // The all-stamp code as compared: the typed value as six digits.
    static QString codeText(int value);
};
