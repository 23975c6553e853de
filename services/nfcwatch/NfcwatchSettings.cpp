/*
 * Fills the settings from the command line, two words at a time. Each pair is stored as it is
 * read, so pairs before a stopping word stay in effect, and options not given keep their defaults.
 */
#include "NfcwatchSettings.h"

#include <cstdlib>

namespace {

enum class Option { None, Port, Speed, Timeout, Address, Wait };

Option optionOf(const std::string& word)
{
    if (word == "-p" || word == "c")
        return Option::Port;
    if (word == "-b" || word == "b")
        return Option::Speed;
    if (word == "-t" || word == "t")
        return Option::Timeout;
    if (word == "-a" || word == "a")
        return Option::Address;
    if (word == "-w" || word == "w")
        return Option::Wait;
    return Option::None;
}

// Decimal, 0x hexadecimal or leading-0 octal, as strtoul reads them.
unsigned unsignedValue(const std::string& text)
{
    // Text without a leading number gives 0; "115200" and "0x1C200" give the same speed.
    return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 0));
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& words, NfcwatchSettings* s)
{
    for (size_t i = 0; i < words.size(); i += 2) {
        const Option option = optionOf(words[i]);
        // An option without a value stops the reading like an unknown word. A lone "-p" therefore
        // asks for the usage text, while a lone "c" starts the service.
        if (option == Option::None || i + 1 >= words.size())
            return words[i].rfind('-', 0) == 0 ? CommandLine::Usage : CommandLine::Start;
        const std::string& value = words[i + 1];
        switch (option) {
        case Option::Port:
            s->s_port_name = value;
            break;
        case Option::Speed:
            s->s_speed = unsignedValue(value);
            break;
        case Option::Timeout:
            s->s_timeout = unsignedValue(value);
            break;
        case Option::Address:
            // Keeps at most 127 characters, leaving room for a terminator in the 128-byte buffer.
            s->s_server_path = value.substr(0, NfcwatchSettings::ServerPathBuffer - 1);
            break;
        case Option::Wait:
            // Read as decimal only, unlike the speed and time-out: "010" is ten here but eight
            // there.
            s->s_wait = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
            break;
        case Option::None:
            break;
        }
    }
    // Also reached with no words at all, which starts the service on its defaults.
    return CommandLine::Start;
}

std::string usageText(const std::string& program)
{
    return "Usage: " + program + " [options]\n"
           "  -p port\n"
           "   c port\n"
           "  -b UART speed\n"
           "   b UART speed\n"
           "  -t timeout at controller\n"
           "   t timeout at controller\n"
           "  -a server addr\n"
           "   a server addr\n"
           "  -w initialize wait micro second\n"
           "   w initialize wait micro second\n";
}
