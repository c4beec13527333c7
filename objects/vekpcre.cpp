/* vekpcre: matching texts against a regular expression with PCRE, and
 * building substituted texts from a template.
 *
 * The compiled pattern, its study data and its character tables are
 * replaced together, only after a new pattern compiled and studied, so a
 * failed "set" leaves the object exactly as it was. Every match runs under
 * match and recursion limits: a pathological pattern fails with an error
 * instead of holding its thread. */
#include "objects/builtins.h"
#include "objects/common.h"

#include <pcre.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vekobj;

constexpr long PIECE_MAX = 32767;   /* texts are cut to this many bytes */
constexpr int MAX_GROUPS = 255;
// pcre_exec keeps offset pairs in the first two thirds and uses the last third as workspace, so
// each pair costs three ints: 256 * 3 = 768. Change it together with MAX_GROUPS.
constexpr int OVECTOR_SIZE = 768;   /* the whole match and 255 groups */
constexpr unsigned long MATCH_LIMIT = 1000000;
constexpr unsigned long RECURSION_LIMIT = 4000; /* well inside a thread's stack */

// code is null until a pattern compiles, and vekpcre_execute answers -1 until then. The compiled
// code refers to tables, so they must live as long as it does.
struct t_vekpcre {
    object ob;
    pcre *code;
    pcre_extra *study;
    _string *substitution;
    const unsigned char *tables;
};

/* One recorded match: its bytes and, when groups took part, their atoms
 * (owned by the result array). */
struct t_match {
    int start, end;
    _atomarray *groups;
};

vekclass *s_vekpcre_class;

/* A text as an atom: the atom it reads as when it is one number or word,
 * else the symbol of the text. */
atom text_atom(const char *p, long len)
{
    std::string text(p, (size_t)(len > PIECE_MAX ? PIECE_MAX : len));
    atom a, next;
    long pos = 0;
    long n = (long)text.size();
    // The second read must fail: 12 alone becomes a number, while 12 13 yields a second atom and
    // so stays one symbol holding the whole text.
    if (readatom_flags(nullptr, text.c_str(), &pos, n, &a, 19) && !readatom_flags(nullptr, text.c_str(), &pos, n, &next, 19) &&
        (a.a_type == ATOM_LONG || a.a_type == ATOM_FLOAT || a.a_type == ATOM_SYM))
        return a;
    atom_setsym(&a, gensym(text.c_str()));
    return a;
}

void release_pattern(t_vekpcre *x)
{
    if (x->study)
        pcre_free_study(x->study);
    if (x->code)
        pcre_free(x->code);
    if (x->tables)
        pcre_free((void *)x->tables);
    x->study = nullptr;
    x->code = nullptr;
    x->tables = nullptr;
}

long vekpcre_compile(t_vekpcre *x, const char *pattern)
{
    if (!pattern)
        return -1;
    const unsigned char *tables = pcre_maketables();
    const char *message = nullptr;
    int offset = 0;
    pcre *code = pcre_compile(pattern, PCRE_UTF8, &message, &offset, tables);
    if (message || !code) {
        object_error(x, "PCRE compile error %s", message ? message : "");
        if (code)
            pcre_free(code);
        pcre_free((void *)tables);
        return -1;
    }
    message = nullptr;
    // A null study without a message is no error: PCRE found nothing to speed up, and run then
    // starts from an empty extra block.
    pcre_extra *study = pcre_study(code, 0, &message);
    if (message) {
        object_error(x, "PCRE study error %s", message);
        if (study)
            pcre_free_study(study);
        pcre_free(code);
        pcre_free((void *)tables);
        return -1;
    }
    release_pattern(x);
    x->code = code;
    x->study = study;
    x->tables = tables;
    return 0;
}

/* Whether a CR LF pair counts as one newline for this pattern. */
bool crlf_newline(pcre *code)
{
    unsigned long options = 0;
    pcre_fullinfo(code, nullptr, PCRE_INFO_OPTIONS, &options);
    long newline = 0;
    switch (options & (PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_CRLF | PCRE_NEWLINE_ANY |
                       PCRE_NEWLINE_ANYCRLF)) {
    case PCRE_NEWLINE_CR: newline = 13; break;
    case PCRE_NEWLINE_LF: newline = 10; break;
    case PCRE_NEWLINE_CRLF: newline = 3338; break;
    case PCRE_NEWLINE_ANYCRLF: newline = -2; break;
    case PCRE_NEWLINE_ANY: newline = -1; break;
    default: {
        int config = 0;
        // Without a newline option in the pattern, the library's built-in default decides, in the
        // same codes: 3338 is CR LF as 13 * 256 + 10.
        pcre_config(PCRE_CONFIG_NEWLINE, &config);
        newline = config;
    }
    }
    return newline == 3338 || newline == -1 || newline == -2;
}

// Appends the match text and, when groups took part, one more atom holding their array. rc is one
// more than the highest group set, so trailing unused groups are left out: (a)|(b) gives one group
// on a, but two on b, the first of them empty.
void record_match(const char *subject, int len, const int *ov, int rc, _atomarray *result,
                  std::vector<t_match> &matches)
{
    // An empty match at the very end adds nothing; otherwise a* on baaa would report an extra
    // empty text at offset 4.
    if (ov[0] == ov[1] && ov[0] == len)
        return;
    atom a = text_atom(subject + ov[0], ov[1] - ov[0]);
    atomarray_appendatom(result, &a);
    t_match m = {ov[0], ov[1], nullptr};
    if (rc > 1) {
        m.groups = atomarray_new(0, nullptr);
        for (int g = 1; g < rc && m.groups; g++) {
            atom ga;
            // An unset group has offset -1; the empty symbol holds its place so that %2 still
            // finds group 2.
            if (ov[2 * g] < 0)
                atom_setsym(&ga, VEK_SYM(""));
            else
                ga = text_atom(subject + ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
            atomarray_appendatom(m.groups, &ga);
        }
        if (m.groups) {
            atom_setobj(&a, m.groups);
            atomarray_appendatom(result, &a);
        }
    }
    matches.push_back(m);
}

int run(t_vekpcre *x, const char *subject, int len, int start, int options, int *ov)
{
    // The limits go into a copy, leaving the stored study data unchanged; the flags are or-ed in
    // to keep those pcre_study set.
    pcre_extra extra = {};
    if (x->study)
        extra = *x->study;
    extra.flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra.match_limit = MATCH_LIMIT;
    extra.match_limit_recursion = RECURSION_LIMIT;
    int rc = pcre_exec(x->code, &extra, subject, len, start, options, ov, OVECTOR_SIZE);
    if (rc == PCRE_ERROR_MATCHLIMIT || rc == PCRE_ERROR_RECURSIONLIMIT)
        object_error(x, "PCRE execute error %d: the %s limit (%lu) was reached; no answer", rc,
                     rc == PCRE_ERROR_MATCHLIMIT ? "match" : "recursion",
                     rc == PCRE_ERROR_MATCHLIMIT ? MATCH_LIMIT : RECURSION_LIMIT);
    // Zero means a match with more groups than the vector holds. Its 256 pairs are filled, so rc
    // becomes 256 and record_match reads groups 1 to 255.
    if (rc == 0) {
        object_error(x, "too many substrings, max: %d\n", MAX_GROUPS);
        rc = MAX_GROUPS + 1;
    }
    return rc;
}

/* Every match of the subject into result; 0, or a negative PCRE result. */
long vekpcre_do_execute(t_vekpcre *x, const char *subject, _atomarray *result, std::vector<t_match> &matches)
{
    if (!x->code)
        return -1;
    long length = (long)std::strlen(subject);
    int len = length > 0x7fffffff ? 0x7fffffff : (int)length;
    int ov[OVECTOR_SIZE];
    int rc = run(x, subject, len, 0, 0, ov);
    if (rc < 0)
        return rc;
    record_match(subject, len, ov, rc, result, matches);
    bool crlf = crlf_newline(x->code);
    for (;;) {
        int options = 0;
        int start = ov[1];
        // After an empty match the same place is tried again, anchored, for a non-empty one; a
        // plain search from there would find the same empty match forever.
        if (ov[0] == ov[1]) {
            if (ov[0] == len)
                break;
            options = PCRE_NOTEMPTY_ATSTART | PCRE_ANCHORED;
        }
        rc = run(x, subject, len, start, options, ov);
        if (rc == PCRE_ERROR_NOMATCH) {
            if (options == 0)
                break;
            // The retry failed, so one character is stepped over as if matched, which makes the
            // next round an ordinary search. On baaa, a* matches empty at 0, the retry fails, ov
            // becomes 0, 1, and the search from 1 finds aaa. A CR LF pair or a multi-byte UTF-8
            // character is stepped over whole.
            ov[0] = start;
            ov[1] = start + 1;
            if (crlf && start < len - 1 && subject[start] == '\r' && subject[start + 1] == '\n')
                ov[1]++;
            else
                while (ov[1] < len && ((unsigned char)subject[ov[1]] & 0xC0) == 0x80)
                    ov[1]++;
            continue;
        }
        // An error midway ends the run, and vekpcre_execute then discards the matches already
        // recorded.
        if (rc < 0)
            return rc;
        record_match(subject, len, ov, rc, result, matches);
    }
    return 0;
}

void append_piece(std::string &out, const char *p, long n)
{
    out.append(p, (size_t)(n > PIECE_MAX ? PIECE_MAX : n));
}

// Groups are stored as atoms, so numbers are printed anew: a float 2.5 comes out as 2.500000.
void append_group(std::string &out, const atom &a)
{
    char number[64];
    switch (a.a_type) {
    case ATOM_SYM: out += a.a_w.w_sym ? a.a_w.w_sym->name : ""; return;
    case ATOM_LONG: snprintf(number, sizeof number, "%lld", (long long)a.a_w.w_long); break;
    case ATOM_FLOAT: snprintf(number, sizeof number, "%f", a.a_w.w_float); break;
    default: return;
    }
    out += number;
}

/* The template for one match: %N its group N, %% one percent sign. */
void vekpcre_prepare_substitution_string(t_vekpcre *x, const char *tpl, _atomarray *groups, std::string &out)
{
    long ngroups = groups ? atomarray_getsize(groups) : 0;
    const char *p = tpl;
    while (*p) {
        if (*p != '%' || !p[1]) {
            out += *p++;
            continue;
        }
        const char *after = p + 1;
        if (*after == '%') {
            out += '%';
            p = after + 1;
            continue;
        }
        char *end = nullptr;
        // All following digits count: %12 is group 12, not group 1 followed by a 2. Base 0 also
        // accepts octal and hexadecimal, so %010 is group 8.
        long n = std::strtol(after, &end, 0);
        if (end != after && n > 0) {
            // This also covers a match without groups, where ngroups is 0 and groups is null. The
            // rest of the template is copied unexpanded and ends this match's text.
            if (n > ngroups) {
                object_error(x, "only %d backreferences in result\n", (int)ngroups);
                out += after;
                return;
            }
            atom a;
            atomarray_getindex(groups, n - 1, &a);
            append_group(out, a);
            p = end;
        } else if (*after == '0') {
            p = after + 1;
        } else {
            out += '%';
            out += *after;
            p = after + 1;
        }
    }
}

_string *vekpcre_substitute(t_vekpcre *x, const char *subject, const std::vector<t_match> &matches)
{
    const char *tpl = string_getptr(x->substitution);
    std::string out;
    long read = 0;
    // read is the end of the previous match, so the text between matches is kept. With ([0-9]) and
    // the template <%1>, a1b2 has matches at 1-2 and 3-4 and becomes a<1>b<2>.
    for (const t_match &m : matches) {
        append_piece(out, subject + read, m.start - read);
        vekpcre_prepare_substitution_string(x, tpl ? tpl : "", m.groups, out);
        read = m.end;
    }
    append_piece(out, subject + read, (long)std::strlen(subject + read));
    return string_new(out.c_str());
}

// Returns 0 with at least one recorded match, else a negative value with both outputs null. text
// is filled only when a template is set; an array handed out through result is no longer freed
// here.
long vekpcre_execute(t_vekpcre *x, const char *subject, _atomarray **result, _string **text)
{
    if (result)
        *result = nullptr;
    if (text)
        *text = nullptr;
    if (!x->code || !subject)
        return -1;
    _atomarray *found = atomarray_new(0, nullptr);
    if (!found)
        return -1;
    atomarray_flags(found, ATOMARRAY_FLAG_FREECHILDREN);
    std::vector<t_match> matches;
    long rc = vekpcre_do_execute(x, subject, found, matches);
    // a* on an empty subject succeeds but records nothing, which is reported as a failure.
    if (rc == 0 && atomarray_getsize(found) == 0)
        rc = -1;
    // Must come before found is freed, since the matches point to group arrays it owns.
    if (rc == 0 && x->substitution && text)
        *text = vekpcre_substitute(x, subject, matches);
    if (rc == 0 && result)
        *result = found;
    else
        object_free(found);
    return rc;
}

long vekpcre_set(t_vekpcre *x, const char *pattern)
{
    return vekpcre_compile(x, pattern);
}

void vekpcre_set_substitution_string(t_vekpcre *x, const char *tpl)
{
    if (x->substitution)
        object_free(x->substitution);
    // A null template turns substitution off; the pattern is not touched.
    x->substitution = tpl ? string_new(tpl) : nullptr;
}

void *vekpcre_new(const char *pattern, const char *tpl)
{
    t_vekpcre *x = (t_vekpcre *)object_alloc(s_vekpcre_class);
    if (!x)
        return nullptr;
    // A pattern that fails to compile still gives an object, which answers -1 until a later set
    // succeeds.
    if (pattern)
        vekpcre_compile(x, pattern);
    if (tpl)
        vekpcre_set_substitution_string(x, tpl);
    return x;
}

void vekpcre_free(t_vekpcre *x)
{
    release_pattern(x);
    if (x->substitution)
        object_free(x->substitution);
}

} // namespace

VEK_BEGIN_C

void vekpcre_init(void)
{
    if (s_vekpcre_class)
        return;
    common_symbols_init();
    vekclass *c = class_new("vekpcre", (method)vekpcre_new, (method)vekpcre_free, sizeof(t_vekpcre), nullptr,
                            ATOM_CANT, 0);
    class_addmethod(c, (method)vekpcre_set, "set", ATOM_CANT, 0);
    class_addmethod(c, (method)vekpcre_set_substitution_string, "set_substitution_string", ATOM_CANT, 0);
    class_addmethod(c, (method)vekpcre_execute, "execute", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), c);
    // vekpcre_new allocates from this pointer, so this function must have run before the first
    // object is made.
    s_vekpcre_class = c;
}

VEK_END_C
