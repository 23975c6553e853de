/*
 * Puts the swipe's result, id size in bytes and id into one string.
 */
#include "MagcardMessage.h"

std::string magcardMessage(int result, const std::string& id)
{
    return "<magcard><result>" + std::to_string(result) + "</result><len>"
        + std::to_string(id.size()) + "</len><id>" + id + "</id></magcard>";
}
