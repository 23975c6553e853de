#pragma once

// What the service clients have written into the terminal's tables, as one
// number that grows with every download whose reply was stored (wholly or in
// part). A data request that fails after some of its downloads were stored
// still changed those tables: the clock screen compares the number with the
// one it last loaded by, and reloads whatever was replaced. Read and written
// from any thread.
class DownloadedData
{
public:
    // A download is about to write its tables.
    static void replacing();
    static int generation();
};
