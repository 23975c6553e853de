#pragma once

#include "SimReader.h"

#include <map>
#include <string>
#include <thread>

namespace rcs956sim {

// The simulated reader's control channel: a local stream socket at the
// reader's device path, served by a thread of its own so that cards can be
// presented while the program using the reader is busy elsewhere. Requests
// and replies are lines (rcs956_sim.h).
class SimControlServer
{
public:
    explicit SimControlServer(SimReader& reader) : m_reader(reader) {}
    ~SimControlServer();
    SimControlServer(const SimControlServer&) = delete;
    SimControlServer& operator=(const SimControlServer&) = delete;

    // Listens at `path` and starts serving; 0, or an error number.
    unsigned start(const std::string& path);
    // Stops serving and removes the socket file.
    void stop();

private:
    void run();
    void accept();
    // False when the client is to be dropped.
    bool receive(int fd);
    void drop(int fd);

    SimReader& m_reader;
    std::string m_path;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::map<int, std::string> m_clients;  // fd -> unfinished line
};

}  // namespace rcs956sim
