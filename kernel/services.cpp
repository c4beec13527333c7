/* Small services: semantic versions, device-document types, the host
 * program's version and the font substitution table.
 *
 * A parsed _semver owns its pre-release and build texts (sysmem blocks,
 * null when absent) until semver_free; a failed parse never touches the
 * caller's record.
 */
#include "kernel/services.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <unordered_map>

namespace {

constexpr size_t kMaxVersionText = 255;
constexpr size_t kMaxNumberText = 50;

/* Digits at p as a 32-bit number; advances p. False for none, too many or overflow. */
bool parse_number(const char *&p, t_int32 &out)
{
    const char *start = p;
    long long value = 0;
    while (std::isdigit((unsigned char)*p)) {
        // Once the value passes INT32_MAX it stops growing while the digits are still consumed, so
        // a long run can't overflow the long long. 2147483648 is stored as such and then refused
        // by the range check below.
        if (value <= INT32_MAX)
            value = value * 10 + (*p - '0');
        ++p;
    }
    size_t n = (size_t)(p - start);
    if (n == 0 || n > kMaxNumberText || value > INT32_MAX)
        return false;
    out = (t_int32)value;
    return true;
}

/* Dot-separated non-empty identifiers of [0-9A-Za-z-], up to stop or the end. */
bool parse_identifiers(const char *&p, char stop, std::string &out)
{
    const char *start = p;
    // True at the start and after each dot, so a leading, doubled or trailing dot fails, as does
    // an empty text.
    bool empty_ident = true;
    for (; *p && *p != stop; ++p) {
        if (*p == '.') {
            if (empty_ident)
                return false;
            empty_ident = true;
        } else if (std::isalnum((unsigned char)*p) || *p == '-') {
            empty_ident = false;
        } else {
            return false;
        }
    }
    if (empty_ident)
        return false;
    out.assign(start, (size_t)(p - start));
    return true;
}

// The caller owns the block; null means the allocation failed.
char *copy_text(const std::string &s)
{
    char *t = (char *)sysmem_newptr((long)s.size() + 1);
    if (t)
        std::memcpy(t, s.c_str(), s.size() + 1);
    return t;
}

// An empty run is not numeric.
bool is_numeric(const char *s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isdigit((unsigned char)s[i]))
            return false;
    return n > 0;
}

/* Pre-release precedence: identifier by identifier, numbers numerically and
 * below words, words by their bytes; a shorter list that agrees so far is lower. */
long compare_prerelease(const char *a, const char *b)
{
    while (*a && *b) {
        // Each pass compares one identifier from both texts. With "alpha.2" and "alpha.10" the
        // first pass ties, and the second finds two numbers of one and two digits, giving -1.
        size_t na = std::strcspn(a, "."), nb = std::strcspn(b, ".");
        bool da = is_numeric(a, na), db = is_numeric(b, nb);
        long c;
        if (da && db) {
            while (na > 1 && *a == '0') ++a, --na;
            while (nb > 1 && *b == '0') ++b, --nb;
            // With leading zeros stripped, the longer number is the larger, and equal lengths
            // compare digit by digit. Nothing is converted, so a number of any length can't
            // overflow. Stripping moves the pointer and shortens the length together, so the
            // advance below still lands on the dot.
            c = na != nb ? (na < nb ? -1 : 1) : std::strncmp(a, b, na);
        } else if (da != db) {
            c = da ? -1 : 1;
        } else {
            c = std::strncmp(a, b, na < nb ? na : nb);
            if (!c && na != nb)
                c = na < nb ? -1 : 1;
        }
        if (c)
            return c < 0 ? -1 : 1;
        // Steps over the dot if there is one; at the end of the text it adds nothing, leaving the
        // pointer on the terminator to end the loop.
        a += na + (a[na] == '.');
        b += nb + (b[nb] == '.');
    }
    return *a ? 1 : *b ? -1 : 0;
}

// Takes a long long because the difference of two 32-bit numbers may not fit in 32 bits; callers
// widen the first operand before subtracting.
inline long sign(long long d) { return d > 0 ? 1 : d < 0 ? -1 : 0; }

/* The part of a pre-release text before its last ".", empty when it has none. */
std::string before_last_dot(const char *s)
{
    const char *dot = std::strrchr(s, '.');
    return dot ? std::string(s, (size_t)(dot - s)) : std::string();
}

/* ---- fonts ---- */

struct fontsub { const char *from; const char *to; };
// Scanned from the top, the first match winning. The two symbol arrays below run parallel to it,
// so an index found in one is valid in all three.
const fontsub kFontSubs[] = {
    {"Arial", "Liberation Sans"},          {"Helvetica", "Liberation Sans"},
    {"Helvetica Neue", "Liberation Sans"}, {"Lato", "Liberation Sans"},
    {"Geneva", "DejaVu Sans"},             {"Lucida Grande", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},            {"Times", "Liberation Serif"},
    {"Times New Roman", "Liberation Serif"}, {"Georgia", "DejaVu Serif"},
    {"Courier", "DejaVu Sans Mono"},       {"Courier New", "DejaVu Sans Mono"},
    {"Monaco", "DejaVu Sans Mono"},        {"Menlo", "DejaVu Sans Mono"},
    {"Andale Mono", "DejaVu Sans Mono"},
};
constexpr size_t kFontSubCount = sizeof kFontSubs / sizeof kFontSubs[0];

std::once_flag g_fontmap_once;
symbol *g_fontmap_from[kFontSubCount];
symbol *g_fontmap_to[kFontSubCount];

// Indexed by the FONTMAP_ values 0 to 3; one lock guards all four maps.
struct usermaps {
    std::mutex lock;
    std::unordered_map<symbol *, symbol *> map[4];
};
// Made at the first call and never deleted, so calls made while the process exits still find it.
usermaps &fontmaps()
{
    static usermaps *m = new usermaps;
    return *m;
}

} // namespace

VEK_BEGIN_C

long semver_parse(const char *text, _semver *out)
{
    if (!text || !out || std::strlen(text) > kMaxVersionText)
        return -1;
    const char *p = text;
    t_int32 major, minor, patch;
    // A missing dot ends the chain at once, so p is never read after stepping past the terminator.
    if (!parse_number(p, major) || *p++ != '.' || !parse_number(p, minor) || *p++ != '.' || !parse_number(p, patch))
        return -1;
    std::string pre, build;
    bool haspre = false, hasbuild = false;
    if (*p == '-') {
        ++p;
        // Stops on the "+" without consuming it, so the build test below sees it: "1.2.3-rc.1+b5"
        // gives "rc.1" and then "b5".
        if (!parse_identifiers(p, '+', pre))
            return -1;
        haspre = true;
    }
    if (*p == '+') {
        ++p;
        if (!parse_identifiers(p, 0, build))
            return -1;
        hasbuild = true;
    }
    if (*p)
        return -1;
    char *pretext = haspre ? copy_text(pre) : nullptr;
    char *buildtext = hasbuild ? copy_text(build) : nullptr;
    if ((haspre && !pretext) || (hasbuild && !buildtext)) {
        sysmem_freeptr(pretext);
        sysmem_freeptr(buildtext);
        return -1;
    }
    // Any texts already in the record are overwritten, not released, so a record being reused must
    // go through semver_free first.
    out->major = major;
    out->minor = minor;
    out->patch = patch;
    out->prerelease = pretext;
    out->build = buildtext;
    return 0;
}

void semver_free(_semver *v)
{
    if (!v)
        return;
    sysmem_freeptr(v->prerelease);
    sysmem_freeptr(v->build);
    v->prerelease = nullptr;
    v->build = nullptr;
}

// Both records must be parsed ones. Build texts take no part: "1.0.0+a" and "1.0.0+b" compare as
// 0.
long semver_compare(const _semver *a, const _semver *b)
{
    if (long c = sign((long long)a->major - b->major))
        return c;
    if (long c = sign((long long)a->minor - b->minor))
        return c;
    if (long c = sign((long long)a->patch - b->patch))
        return c;
    // With equal numbers, a release ranks above its pre-releases: "1.0.0-rc.1" is below "1.0.0".
    if (!a->prerelease || !b->prerelease)
        return a->prerelease ? -1 : b->prerelease ? 1 : 0;
    return compare_prerelease(a->prerelease, b->prerelease);
}

// The sign is the reverse of semver_compare: positive when b is later, so "1.0.0-beta.1" against
// "1.0.0-beta.3" gives 1, while "1.0.0-beta.1" against "1.0.0-rc.1" gives -1. A 0 means equal or
// that either text could not be parsed.
long versioncmp(const char *a, const char *b)
{
    _semver va, vb;
    if (semver_parse(a, &va) != 0)
        return 0;
    if (semver_parse(b, &vb) != 0) {
        semver_free(&va);
        return 0;
    }
    long result;
    if (va.major == vb.major && va.minor == vb.minor && va.patch == vb.patch && va.prerelease && vb.prerelease &&
        before_last_dot(va.prerelease) != before_last_dot(vb.prerelease))
        result = -1;  /* different pre-release lines: b never counts as later */
    else
        result = -semver_compare(&va, &vb);
    semver_free(&va);
    semver_free(&vb);
    return result;
}

// True for the codes of types 1 to 3 below, false for those of types 4 and 5.
long is_processing_tvkd_type(t_fourcc code)
{
    return code == VEK_FOURCC('a', 'a', 'a', 'a') || code == VEK_FOURCC('i', 'i', 'i', 'i') ||
           code == VEK_FOURCC('m', 'm', 'm', 'm');
}

t_fourcc tvkdtype_to_fourcharcode(long type)
{
    switch (type) {
    case 1: return VEK_FOURCC('a', 'a', 'a', 'a');
    case 2: return VEK_FOURCC('m', 'm', 'm', 'm');
    case 3: return VEK_FOURCC('i', 'i', 'i', 'i');
    case 4: return VEK_FOURCC('n', 'a', 'g', 'g');
    case 5: return VEK_FOURCC('n', 'a', 't', 't');
    default: return 0;
    }
}

// Returns 0 on success, not the version, and -1 with *version untouched when the symbol holds no
// text starting with a digit. At most two digits are read: "9.1" gives 9 and "12.3" gives 12.
long tarn_major_version(long *version)
{
    const char *text = (const char *)VEK_SYM("##tarn_version##")->thing;
    if (!text || !std::isdigit((unsigned char)text[0]))
        return -1;
    long major = text[0] - '0';
    if (std::isdigit((unsigned char)text[1]))
        major = major * 10 + (text[1] - '0');
    if (version)
        *version = major;
    return 0;
}

void fontmap_init(void)
{
    // Concurrent callers wait here until both arrays are filled, so none can see a half-built
    // table.
    std::call_once(g_fontmap_once, [] {
        for (size_t i = 0; i < kFontSubCount; ++i) {
            g_fontmap_from[i] = gensym(kFontSubs[i].from);
            g_fontmap_to[i] = gensym(kFontSubs[i].to);
        }
    });
}

void fontmap_set(long map, symbol *from, symbol *to)
{
    if (map < FONTMAP_LOAD || map > FONTMAP_GENERICSAVE || !from || !to)
        return;
    usermaps &m = fontmaps();
    std::lock_guard<std::mutex> guard(m.lock);
    // An empty name is never stored; it removes the entry, and removing an absent one does
    // nothing.
    if (*to->name)
        m.map[map][from] = to;
    else
        m.map[map].erase(from);
}

symbol *fontmap_getmapping(long map, symbol *from)
{
    if (map < FONTMAP_LOAD || map > FONTMAP_GENERICSAVE || !from)
        return nullptr;
    usermaps &m = fontmaps();
    std::lock_guard<std::mutex> guard(m.lock);
    // Keys are symbol pointers, so a name in different letter case is a different key, unlike in
    // the built-in list.
    auto it = m.map[map].find(from);
    return it == m.map[map].end() ? nullptr : it->second;
}

symbol *fontmap_substitute(symbol *family)
{
    if (!family || !family->name)
        return family;
    // The lock is taken afresh for each map, so a change made between the two lookups can be seen
    // by the second.
    for (long map : {FONTMAP_LOAD, FONTMAP_GENERIC})
        if (symbol *to = fontmap_getmapping(map, family))
            return to;
    fontmap_init();
    // The symbol test settles exact names cheaply; the text comparison then catches other letter
    // cases, such as "arial". The result is not substituted again.
    for (size_t i = 0; i < kFontSubCount; ++i)
        if (family == g_fontmap_from[i] || strcasecmp(family->name, kFontSubs[i].from) == 0)
            return g_fontmap_to[i];
    return family;
}

VEK_END_C
