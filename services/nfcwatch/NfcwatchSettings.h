#pragma once

#include <string>
#include <vector>

// What the command line sets, with the defaults the service starts with.
struct NfcwatchSettings {
    std::string s_port_name = "/dev/ttyS0";       // serial device of the reader
    unsigned s_speed = 115200;                    // serial speed
    unsigned s_timeout = 100;                     // time-out of every reader call
    std::string s_server_path = "/tmp/iccard.uds";  // the application's card socket
    int s_wait = 0;                               // ms to wait before initialising

    // The socket path is kept in a buffer of this size on the terminal: a
    // longer one on the command line is cut to one byte less.
    static constexpr size_t ServerPathBuffer = 128;
};

enum class CommandLine { Start, Usage };

// Reads the option pairs ("-p"/"c" port, "-b"/"b" speed, "-t"/"t" time-out,
// "-a"/"a" socket path, "-w"/"w" wait) from the words after the program's
// name into `settings`. Reading stops at the first word that is not an option
// followed by a value: the service starts with what was read, unless that
// word begins with "-", which asks for the usage text.
CommandLine parseCommandLine(const std::vector<std::string>& words, NfcwatchSettings* settings);

// "Usage: <program> [options]" and one line per option form.
std::string usageText(const std::string& program);
