#include "HxcrService.h"

#include "CardMessage.h"
#include "MagcardSender.h"

int hxcrdPoll(user_hxcr& hxcr, hxcr_queue& queue, std::string& text, const std::string& socketPath)
{
    const int result = hxcrMain(hxcr, queue, text);
    if (result == 0)
        sendMagcard(socketPath, CardMessage::writeMagCard(CardMessage::MagResultGood, text));
    // A failed swipe carries no id: an earlier card's id would let the
    // failed read pass for that card wherever only the id is looked at.
    else if (result == -2)
        sendMagcard(socketPath,
                    CardMessage::writeMagCard(CardMessage::MagResultCheckError, std::string()));
    return result;
}
