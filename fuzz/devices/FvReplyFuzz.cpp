// The finger vein client's handling of the reply queue on any bytes. An input
// is the message type (8 bytes, little-endian, cut to the platform's long)
// followed by the message text as msgrcv() would return it. The same text is
// then handed on once more as a whole record of type 2, so every reply
// handler sees it whatever its length. Besides staying inside memory, the
// handling must keep to what the client relies on.
#include "FvQueue.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A trace line holds no control character but its final new line: a peer's
// text never reaches the console as it came.
void checkTrace(const char* line)
{
    const std::size_t n = std::strlen(line);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        check(c >= 0x20 || (c == '\n' && i == n - 1));
    }
}

class CheckingSink : public FvReplySink
{
public:
    void recvDetectFinger(int ret, int status) override
    {
        (void)ret;
        check(status >= 0 && status <= 255);
    }
    void recvConfirm(int ret, int id) override
    {
        if (ret == 0)
            check(id >= 0 && id <= 65535 * 100 + 99);
        else
            check(id == -1);
    }
    void recvRecvData(int ret, const char* data) override
    {
        check((ret >= 1 && ret <= 5) == (data != nullptr));
        if (data) {
            unsigned sum = 0;
            for (std::size_t i = 0; i < FvBufSize; ++i)
                sum += static_cast<unsigned char>(data[i]);
            (void)sum;
        }
    }
    void recvTmpWrite(int) override { }
    void confirmNextStep() override { }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fvSetTraceOutput(checkTrace);
    CheckingSink sink;

    std::uint64_t type = 0;
    for (std::size_t i = 0; i < 8 && i < size; ++i)
        type |= std::uint64_t(data[i]) << (8 * i);
    const uint8_t* text = size > 8 ? data + 8 : data + size;
    std::size_t textSize = size > 8 ? size - 8 : 0;
    if (textSize > FvQueueTextMax)
        textSize = FvQueueTextMax;

    FvQueueMessage raw;
    std::memset(&raw, 0, sizeof raw);
    raw.mtype = static_cast<long>(type);
    std::memcpy(raw.mtext, text, textSize);
    fvReceived(raw, textSize, sink);

    // The same bytes as a whole reply record.
    FvQueueMessage whole;
    std::memset(&whole, 0, sizeof whole);
    whole.mtype = FvTypeToApp;
    std::memcpy(whole.mtext, text, textSize < FvPayloadSize ? textSize : FvPayloadSize);
    fvReceived(whole, FvPayloadSize, sink);
    return 0;
}
