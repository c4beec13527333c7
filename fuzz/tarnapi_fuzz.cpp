// Fuzz target: the device helpers' text conversions on any reply text. The
// host-to-message form at most doubles the text and escapes every comma
// and semicolon; back to the host form it gives the original text with
// each "&quot;" as an escaped quote (for text without backslashes);
// unquoting never grows the text; the first token never writes past the
// buffer it is given. The first byte picks that buffer's size.
#include "externals/tarn/tarnapi.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

char *copy_block(const std::string &s)
{
    char *b = (char *)sysmem_newptr((long)s.size() + 1);
    std::memcpy(b, s.c_str(), s.size() + 1);
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t outsize = data[0] % 48;
    const std::string text(std::string((const char *)data + 1, size - 1).c_str());

    char *from = tarn_api_restring_fromtarn(text.c_str());
    check(from != nullptr);
    const size_t fromlen = std::strlen(from);
    check(fromlen <= 2 * text.size());
    for (size_t i = 0; i < fromlen; i++)
        if (from[i] == ',' || from[i] == ';')
            check(i > 0 && from[i - 1] == '\\');

    char *back = tarn_api_restring_totarn(from);
    check(back != nullptr && std::strlen(back) <= fromlen);
    if (text.find('\\') == std::string::npos) {
        std::string expected;
        for (size_t i = 0; i < text.size(); i++) {
            if (text.compare(i, 6, "&quot;") == 0) {
                expected += "\\\"";
                i += 5;
            } else {
                expected += text[i];
            }
        }
        check(expected == back);
    }
    sysmem_freeptr(back);

    char *again = tarn_api_restring_totarn(copy_block(text));
    check(again != nullptr && std::strlen(again) <= text.size());
    sysmem_freeptr(again);

    char *plain = tarn_api_unquote(text.c_str());
    check(plain != nullptr && std::strlen(plain) <= text.size());
    sysmem_freeptr(plain);

    char *quoted = nullptr;
    const long r = tarn_api_enquote_string(text.c_str(), &quoted);
    check((r == 0) == (text.find('"') != std::string::npos) && (r == 0) == (quoted != nullptr));
    sysmem_freeptr(quoted);

    // the token buffer sits inside guard bytes that must stay untouched
    const size_t guard = 16;
    std::string buffer(outsize + 2 * guard, '\x5a');
    const char *rest = tarn_api_firsttoken(text.c_str(), &buffer[guard], outsize);
    for (size_t i = 0; i < guard; i++)
        check(buffer[i] == '\x5a' && buffer[guard + outsize + i] == '\x5a');
    if (rest) {
        check(std::memchr(&buffer[guard], 0, outsize) != nullptr);
        check(rest >= text.c_str() && rest <= text.c_str() + text.size());
    }
    return 0;
}
