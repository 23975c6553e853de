#pragma once

#include <QtGlobal>

// One entry of a data-update check: the service's update time of a data kind
// (seconds since 1970, 0 when the kind is not to be recorded), the count
// recorded with it, the kind, and whether its download is still to run.
struct UpdateState {
    quint32 updateTime = 0;
    int count = 0;
    int dataKind = 0;
    bool pending = false;
};
