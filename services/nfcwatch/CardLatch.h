#pragma once

#include <cstddef>
#include <cstdint>

// The card on the reader, as the last polls found it: a card is reported
// once two consecutive reads of it agree, and not again while it stays.
struct CardLatch {
    enum Type : uint8_t { FeliCa = 0, TypeA = 1 };
    static constexpr size_t SlotBytes = 16;

    uint8_t count = 0;  // reads latched for the card on the reader: 0, 1 or 2
    uint8_t type = FeliCa;
    // Per read: the FeliCa IDm or the Type A UID...
    uint8_t id[2][SlotBytes] = {};
    // ...and the FeliCa PMm, or the Type A UID's length in the first byte.
    uint8_t extra[2][SlotBytes] = {};

    void reset() { *this = CardLatch(); }
    bool empty() const { return count == 0; }
    // Bytes of the identifier: 8 for FeliCa, the UID's length for Type A.
    size_t idLength() const { return type == FeliCa ? 8 : extra[0][0]; }
};

// What one polling reply did to the latch.
enum class ReadOutcome {
    NoCard,    // nothing on the reader: the latch was reset
    NotTaken,  // a reply the latch does not take (malformed, or the card was already reported)
    Latched,   // the first read of a card
    Caught,    // the second read agrees with the first: report the card
    Discord,   // the second read differs: the caller shows both reads, then resets the latch
};

// A FeliCa polling reply: header (2), number of cards, target number,
// response length (18 or 20), response code 1, IDm (8), PMm (8).
ReadOutcome takeFelicaReply(CardLatch& latch, const uint8_t* reply, uint32_t length);

// A Type A polling reply: header (2), number of cards, target number, answer
// to request (2), select acknowledge, UID length, UID.
ReadOutcome takeTypeAReply(CardLatch& latch, const uint8_t* reply, uint32_t length);
