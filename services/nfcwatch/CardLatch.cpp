/*
 * Folds the reader's polling replies into the latch and tells the caller what each one meant. Both
 * functions take the same path: check the reply, reset on an empty field, store the read in the
 * next slot, and compare the slots once both are filled. Each sets the latch's type without
 * comparing it to the first read's, so the caller must poll only the latched kind between two
 * reads.
 */
#include "CardLatch.h"

#include <cstring>

namespace {

constexpr uint32_t kCardsAt = 2;
constexpr uint32_t kTargetAt = 3;

}  // namespace

ReadOutcome takeFelicaReply(CardLatch& latch, const uint8_t* r, uint32_t length)
{
    if (length <= kCardsAt)
        return ReadOutcome::NotTaken;
    if (r[kCardsAt] == 0) {
        // Only an empty field clears a reported card here, so the card can be caught again after
        // it has been lifted.
        latch.reset();
        return ReadOutcome::NoCard;
    }
    // A count of 2 refuses further reads of a card that stays.
    if (r[kCardsAt] != 1 || latch.count > 1 || length <= 5 || r[kTargetAt] != 1)
        return ReadOutcome::NotTaken;
    const uint32_t responseLength = r[4];
    // 18 counts itself, the code, IDm and PMm; with the four bytes before it the reply needs 22,
    // which covers r[14] to r[21].
    if ((responseLength != 18 && responseLength != 20) || length < responseLength + 4 || r[5] != 1)
        return ReadOutcome::NotTaken;

    const int slot = latch.count;
    latch.type = CardLatch::FeliCa;
    std::memcpy(latch.id[slot], r + 6, 8);    // IDm
    std::memcpy(latch.extra[slot], r + 14, 8);  // PMm
    if (++latch.count < 2)
        return ReadOutcome::Latched;
    if (std::memcmp(latch.id[0], latch.id[1], 8) == 0 && std::memcmp(latch.extra[0], latch.extra[1], 8) == 0)
        return ReadOutcome::Caught;
    return ReadOutcome::Discord;
}

ReadOutcome takeTypeAReply(CardLatch& latch, const uint8_t* r, uint32_t length)
{
    if (length <= kCardsAt)
        return ReadOutcome::NotTaken;
    if (r[kCardsAt] == 0) {
        latch.reset();
        return ReadOutcome::NoCard;
    }
    if (r[kCardsAt] != 1 || latch.count > 1 || length <= 7 || r[kTargetAt] != 1)
        return ReadOutcome::NotTaken;
    const uint32_t uidLength = r[7];
    // The length must fit exactly: a 7-byte UID makes a 15-byte reply.
    if (length != 8 + uidLength || (r[4] == 0 && r[5] == 0) || uidLength > CardLatch::SlotBytes)
        return ReadOutcome::NotTaken;

    const int slot = latch.count;
    latch.type = CardLatch::TypeA;
    // The slots are compared in full, so the bytes behind a short UID must be zero.
    std::memset(latch.id[slot], 0, CardLatch::SlotBytes);
    std::memcpy(latch.id[slot], r + 8, uidLength);
    latch.extra[slot][0] = static_cast<uint8_t>(uidLength);
    if (++latch.count < 2)
        return ReadOutcome::Latched;
    // The whole UID decides: 7- and 10-byte UIDs that share their first
    // bytes are different cards.
    if (latch.extra[0][0] == latch.extra[1][0]
        && std::memcmp(latch.id[0], latch.id[1], CardLatch::SlotBytes) == 0)
        return ReadOutcome::Caught;
    return ReadOutcome::Discord;
}
