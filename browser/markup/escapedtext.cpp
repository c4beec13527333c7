/*
 * Walks the text once, so the ampersand of a replacement is never itself replaced, and hands over
 * a zero-terminated copy; a null out pointer ends the call before anything is allocated.
 */
#include "browser/markup/markup.h"

#include "kernel/sysmem.h"

#include <cstring>
#include <string>

void markup_escapedtext_util(const char *text, char **out) {
    if (!out)
        return;
    std::string s;
    for (const char *p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '&': s += "&#0038;"; break;
        case '<': s += "&#0060;"; break;
        case '>': s += "&#0062;"; break;
        default: s += *p;
        }
    }
    *out = static_cast<char *>(sysmem_newptr(static_cast<long>(s.size()) + 1));
    if (*out)
        std::memcpy(*out, s.c_str(), s.size() + 1);
}
