// Fuzz target: the engine pipe's message reader on any bytes, as a broken
// or hostile engine program could write them, fed in pieces of varying
// size. A message that reads must pass its kind's check and read back the
// same after the writer has written it; a failed stream stays failed.
#include "web/protocol/protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vekweb::MessageReader reader;
    size_t pos = 0, step = size ? (size_t)data[0] % 17 + 1 : 1;
    bool failed = false;
    while (pos < size) {
        size_t n = std::min(step, size - pos);
        reader.feed((const char *)data + pos, n);
        pos += n;
        vekweb::Message m;
        for (;;) {
            vekweb::MessageReader::Status s = reader.next(&m);
            if (s == vekweb::MessageReader::NeedMore)
                break;
            if (s == vekweb::MessageReader::Bad) {
                failed = true;
                break;
            }
            if (failed || !vekweb::message_check(m))
                abort();
            std::string frame;
            if (!vekweb::message_encode(m, frame))
                abort();
            vekweb::MessageReader again;
            again.feed(frame.data(), frame.size());
            vekweb::Message back;
            if (again.next(&back) != vekweb::MessageReader::Got || back.kind != m.kind || back.view != m.view
                || back.args != m.args)
                abort();
        }
        if (failed && reader.next(&m) != vekweb::MessageReader::Bad)
            abort();
    }
    return 0;
}
