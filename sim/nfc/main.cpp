// hx_nfccard: presents cards to the simulated card reader of a running
// Nfcwatch, takes them away and makes reader commands fail.
//
//   hx_nfccard [-p port] felica 0123456789abcdef 0011223344556677
//   hx_nfccard typea 04a1b2c3d4e5f6
//   hx_nfccard remove
//   hx_nfccard fail timeout 3
//
// The reader is the one below $HX_ROOT (the simulated terminal's root),
// on port /dev/ttyS0 unless -p names another. The words after the options
// are one request of the reader's control channel; its reply is printed.
#include "NfcReaderControl.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    std::string port = "/dev/ttyS0";
    int i = 1;
    if (i + 1 < argc && std::string(argv[i]) == "-p") {
        port = argv[i + 1];
        i += 2;
    }
    if (i >= argc) {
        std::fprintf(stderr,
                     "Usage: %s [-p port] felica <IDm> <PMm> [n] | typea <UID> [n] | remove [n] |\n"
                     "       then ... | fail timeout|other <k> | pass <k> | polls <k> | status | trace\n",
                     argv[0]);
        return 2;
    }
    std::string line;
    for (; i < argc; ++i)
        line += (line.empty() ? "" : " ") + std::string(argv[i]);

    const char* root = std::getenv("HX_ROOT");
    NfcReaderControl reader;
    const std::string path = NfcReaderControl::channelPath(root ? root : "", port);
    if (!reader.connectTo(path, 2000)) {
        std::fprintf(stderr, "No card reader at %s (is Nfcwatch running with this HX_ROOT?)\n", path.c_str());
        return 1;
    }
    std::string reply;
    const bool ok = reader.request(line, &reply, 60000);
    if (ok)
        std::printf("ok%s%s\n", reply.empty() ? "" : " ", reply.c_str());
    else
        std::printf("%s\n", reply.empty() ? "no answer" : reply.c_str());
    return ok ? 0 : 1;
}
