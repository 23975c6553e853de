#pragma once

#include "HxcrQueue.h"

#include <string>
#include <utility>
#include <vector>

// Start and end sentinel of a magnetic track frame.
constexpr int HxcrSentinel = 0x7F;
// Data characters a frame may carry before it is given up.
constexpr int HxcrDataMax = 128;
// How often the main loop looks at the queue, and how long a silence
// inside a frame may last before the frame is given up.
constexpr int HxcrPollMs = 20;
constexpr int HxcrIdleMs = 500;

// The frame assembler. A frame is the start sentinel, data characters 0x00
// to 0x7E, the end sentinel, then a check character: the exclusive or of the
// data and of the end sentinel.
//
// A burst of frames is read frame by frame. A sentinel cannot tell by itself
// whether it starts or ends a frame, or stands for a check character of
// 0x7F: when a frame fails its check, its bytes after its start sentinel are
// read again, so that a frame which lost its end sentinel, its check
// character or a character in between costs only itself, and a check
// character of 0x7F is also tried as the next frame's start. A frame that
// starts inside a frame already reported (failed, or passed with a check
// character of 0x7F) is a guess: only its success is reported.
struct user_hxcr {
    int state = 0; // 0 waiting for the start, 1 in the data, 2 expecting the check
    int length = 0; // data characters so far
    char data[HxcrDataMax]; // the data (cleared at each start sentinel)
    unsigned char check = 0;
    int idle = 0; // consecutive polls that found no byte
    int pollMs = HxcrPollMs;
    int idleLimit = 0; // polls of silence that give a frame up
    // Bytes to read again before the queue's, each with whether it belongs
    // to a frame already reported.
    std::vector<std::pair<unsigned char, bool>> replay;
    bool guessed = false; // the frame is a guess
};

// Sets the assembler up for a poll period of pollMs milliseconds.
void hxcrInit(user_hxcr& hxcr, int pollMs);

// One poll: takes the waiting bytes. 0 when a frame with a good check
// character was completed (text receives its data, every character that is
// not a decimal digit turned into a blank), -2 when a frame failed its
// check (text unchanged), -1 when no frame was completed. A completed frame
// ends the poll, so a second frame already waiting gets its own result at
// the next poll. The id line it prints shows the last four characters only.
int hxcrMain(user_hxcr& hxcr, hxcr_queue& queue, std::string& text);
