#pragma once

// One entry of the data-update check of both cloud clients: the service's
// update time of a data kind and whether the kind still has to be downloaded
// in the running data request.
struct UpdateState {
    int updateTime = 0; // time_t; 0 when the kind is not to be recorded
    int count = 0; // recorded with the kind; the Cloud check leaves it 0
    int dataKind = 0;
    bool pending = false;
};
