/* The completion queries of the object box: the caret's mode, candidate
 * names, their digests, the arguments and attributes of the class being
 * typed, and putting a chosen name into the text.
 *
 * Candidates come from the classes of the box's name space (standing in
 * for the object database, searched the way its name queries search:
 * ignoring case), the object-name table and the user history. What the
 * popup shows of a class comes from its class record: its settable
 * attributes with their types, sizes, defaults and labels. That record is
 * built once per class and kept, so the texts records point into stay. */
#include "patcher/completion.h"
#include "patcher/patcher_extensions.h"
#include "patcher/patcher_registrations.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "kernel/appinterfaces.h"
#include "kernel/external.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

// Falls back to "box" when the box is null or no longer valid, has no patcher, or its patcher
// names no name space. Symbols are unique per text, so callers may compare the result by pointer.
symbol *name_space(void *box)
{
    void *p = box && object_valid(box) ? jbox_get_patcher((_jbox *)box) : nullptr;
    symbol *ns = p ? object_attr_getsym(p, VEK_SYM("classnamespace")) : nullptr;
    return ns && ns != VEK_SYM("") ? ns : VEK_SYM("box");
}

// Compares as many characters as w has, so an empty word matches every name.
bool begins_nocase(const char *s, const char *w) { return !strncasecmp(s, w, std::strlen(w)); }

bool contains_nocase(const char *s, const char *w)
{
    size_t n = std::strlen(w);
    for (; *s; s++)
        if (!strncasecmp(s, w, n))
            return true;
    // Reached with an empty w when s is empty too; for a longer s the loop has already matched.
    return !n;
}

/* The class names of a name space, alphabetical. */
std::vector<symbol *> class_names(symbol *ns)
{
    std::vector<symbol *> out;
    long n = 0;
    symbol **keys = nullptr;
    if (_hashtab *t = class_namespace_fromsym(ns))
        hashtab_getkeys(t, &n, &keys);
    // An unknown name space leaves keys null and n 0, which assigns an empty list.
    out.assign(keys, keys + n);
    // Frees the key array; the symbols it pointed to stay valid.
    sysmem_freeptr(keys);
    // Orders by byte value, so capitals come before small letters: "Zed" before "abs".
    std::sort(out.begin(), out.end(), [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    return out;
}

/* The name queries of the object database over the class names. */
std::vector<symbol *> database(symbol *ns, const char *word, long mode)
{
    // Used in the modes for arguments and attributes: there a name has to contain the word right
    // after a dot, so "map" finds "x.map" but not "map".
    std::string dotted = std::string(".") + word;
    std::vector<symbol *> out;
    for (symbol *name : class_names(ns)) {
        const char *s = name->name;
        bool hit = false;
        // A single letter is tried as a prefix even in the anywhere mode, since as a substring it
        // would match a large part of the names.
        if (mode == COMPLETION_NAME || (mode == COMPLETION_ANYWHERE && std::strlen(word) == 1))
            hit = begins_nocase(s, word);
        else if (mode == COMPLETION_ANYWHERE)
            hit = contains_nocase(s, word);
        else
            hit = contains_nocase(s, dotted.c_str());
        if (hit)
            out.push_back(name);
    }
    return out;
}

// Ignores case, so of two spellings such as "Metro" and "metro" the one added first stays. It
// walks the whole list for each test.
bool listed(const std::vector<symbol *> &names, symbol *s)
{
    for (symbol *n : names)
        if (!strcasecmp(n->name, s->name))
            return true;
    return false;
}

/* One history entry, gathered before the table of dates is made. */
void remember_date(symbol *text, t_atom_long date, void *arg)
{
    ((std::vector<std::pair<symbol *, t_atom_long>> *)arg)->emplace_back(text, date);
}

// Fills names from the classes first and the object-name table second, so a class's spelling wins
// over a table entry that differs in case. History goes to its own table and adds no names.
void box_class_query(symbol *ns, const char *word, long mode, std::vector<symbol *> &names, _hashtab **history)
{
    for (symbol *s : database(ns, word, mode))
        if (!(mode != COMPLETION_NAME && begins_nocase(s->name, word)) && !listed(names, s))
            names.push_back(s);
    if (mode == COMPLETION_NAME || mode == COMPLETION_ARGUMENTS) {
        long n = 0;
        symbol **table = nametab_getmatches(word, &n, mode == COMPLETION_NAME ? 1 : -1);
        for (long i = 0; i < n; i++)
            if (!listed(names, table[i]))
                names.push_back(table[i]);
        // Frees the array of matches, not the symbols now held in names.
        sysmem_freeptr(table);
    }
    std::vector<std::pair<symbol *, t_atom_long>> dates;
    interface_userhistory_foreach(VEK_SYM("newobj"), word, remember_date, &dates);
    // Without history for this word *history keeps its value, which is null when completion_query
    // calls.
    if (dates.empty())
        return;
    /* a slot for each entry: the table's slots are fixed when it is made,
     * and a history may hold a hundred thousand texts */
    if (!*history) {
        *history = hashtab_new((long)std::min(std::max(dates.size(), (size_t)HASHTAB_DEFAULT_SLOTS), (size_t)1 << 20));
        hashtab_flags(*history, 2);
    }
    for (const auto &[text, date] : dates)
        hashtab_storelong(*history, text, date);
}

/* What the popup shows of a class, built from its class record. */
struct classinfo {
    std::vector<completion_attribute> attributes;
    std::vector<completion_argument> arguments;
    bool ui = false;
    bool known = false;
};

// The records hold bare pointers, while the strings passed in are temporaries. Interning the text
// gives a pointer that outlives them, as the cached records need.
const char *text_of(const std::string &s) { return gensym(s.c_str())->name; } /* symbols stay */

// Reads one setting of an attribute, such as its "label", and renders its atoms as text. A setting
// that is missing, empty or cannot be rendered gives an empty string, so callers need no error
// path.
std::string setting_text(vekclass *c, symbol *attr, const char *setting)
{
    long n = 0;
    atom *av = nullptr;
    std::string out;
    if (class_attr_attr_getvalueof(c, attr, gensym(setting), &n, &av) == VEK_ERR_NONE && n > 0) {
        long size = 0;
        char *text = nullptr;
        if (atom_gettext(n, av, &size, &text, 0) == VEK_ERR_NONE && text)
            out = text;
        sysmem_freeptr(text);
    }
    sysmem_freeptr(av);
    return out;
}

classinfo build_info(vekclass *c)
{
    classinfo info;
    info.known = true;
    info.ui = class_is_ui(c) != 0;
    long n = 0;
    symbol **names = nullptr;
    class_attr_getnames(c, &n, &names);
    for (long i = 0; i < n; i++) {
        auto *a = (_attr *)class_attr_get(c, names[i]);
        // Attributes opaque to setting are left out, as the popup offers what a user can set.
        if (!a || (a->flags & (ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER)))
            continue;
        std::string label = setting_text(c, names[i], "label");
        completion_attribute r = {};
        r.name = names[i];
        r.type = a->type ? a->type->name : "";
        r.description = text_of(label);
        r.digest = r.description;
        // Size is reported for arrays alone: 4 stays 4, while 1 becomes 0 to mean a single value.
        r.size = a->size > 1 ? a->size : 0;
        r.defaultvalue = text_of(setting_text(c, names[i], "default"));
        info.attributes.push_back(r);
    }
    sysmem_freeptr(names);
    // Sorted once here, so the copies handed out later are in name order without further work.
    std::sort(info.attributes.begin(), info.attributes.end(),
              [](const completion_attribute &a, const completion_attribute &b) {
                  return std::strcmp(a.name->name, b.name->name) < 0;
              });
    return info;
}

// Returns a pointer into the cache. A std::map does not move its entries when others are added, so
// the pointer stays good across later lookups; a container that relocates its elements would break
// that. The key includes the name space because the same class name may exist in several.
const classinfo *info_for(symbol *ns, symbol *classname)
{
    static std::map<std::pair<symbol *, symbol *>, classinfo> cache;
    auto key = std::make_pair(ns, classname);
    auto it = cache.find(key);
    if (it != cache.end())
        return &it->second;
    vekclass *c = classname ? class_findbyname(ns, classname) : nullptr;
    // A miss is not cached, so a class registered later is found at the next query.
    if (!c)
        return nullptr;
    return &(cache[key] = build_info(c));
}

// Copies the records into one block for the caller to free. The copy is shallow: names and texts
// still point to symbols and must not be freed with it. An empty list gives null.
template <typename T> T *copy_records(const std::vector<T> &v)
{
    if (v.empty())
        return nullptr;
    T *out = (T *)sysmem_newptr((long)(sizeof(T) * v.size()));
    if (out)
        std::copy(v.begin(), v.end(), out);
    return out;
}

symbol **symbol_array(const std::vector<symbol *> &v)
{
    // Asks for one slot even for an empty list, so no matches still gives a block, unlike
    // copy_records, which gives null.
    symbol **out = (symbol **)sysmem_newptr((long)(sizeof(symbol *) * (v.empty() ? 1 : v.size())));
    if (out)
        std::copy(v.begin(), v.end(), out);
    return out;
}

/* Marks of the patcher-domain query: 2 an exact-case prefix, 1 a match.
 * The class records carry no digest, so the attribute mode, which searches
 * digests, marks nothing beyond the prefixes. */
long domain_mark(symbol *name, const char *word, long mode)
{
    size_t n = std::strlen(word);
    // Prefixes count in the name mode alone. For "me", "metro" marks 2 and "Metro" 1; in the other
    // modes both mark 0.
    if (begins_nocase(name->name, word))
        return mode == COMPLETION_NAME ? (!std::strncmp(name->name, word, n) ? 2 : 1) : 0;
    // In the arguments mode a word of two or more letters may stand inside the name, here with its
    // case respected: "me" marks "timer" 1 but not "TIMER".
    return n >= 2 && mode == COMPLETION_ARGUMENTS && std::strstr(name->name, word) ? 1 : 0;
}

// Puts exact-case prefixes before the other matches. class_names is sorted and both groups keep
// its order, so each group is alphabetical in itself.
void domain_query(symbol *ns, const char *word, long mode, std::vector<symbol *> &names)
{
    std::vector<symbol *> all = class_names(ns), second;
    for (symbol *s : all) {
        long mark = domain_mark(s, word, mode);
        if (mark == 2)
            names.push_back(s);
        else if (mark == 1)
            second.push_back(s);
    }
    names.insert(names.end(), second.begin(), second.end());
}

// The copy includes the terminating zero; the caller releases it with sysmem_freeptr.
char *new_text(const std::string &s)
{
    char *out = (char *)sysmem_newptr((long)s.size() + 1);
    if (out)
        std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

void autocompletion(void *box, void **out)
{
    if (out)
        *out = box;
}

} // namespace

VEK_BEGIN_C

long completion_tokenmode(void *, const char *text, long caret, char **trimmed)
{
    std::string s = text ? text : "";
    size_t start = s.find_first_not_of(' ');
    // A text of nothing but spaces, or none, has no first word: start moves to the end, the
    // trimmed text is empty and the mode is the name mode.
    if (start == std::string::npos)
        start = s.size();
    if (trimmed)
        *trimmed = new_text(s.substr(start));
    size_t space = s.find(' ', start);
    // Both positions count from the start of the untrimmed text. In "metro 100" the space is at 5,
    // so caret 4 is in the name mode while caret 5 goes on to the checks below.
    if (space == std::string::npos || (long)space > caret)
        return COMPLETION_NAME;
    // The whole rest of the text is searched, whatever the caret: in "metro 100 @active 1" a caret
    // in "100" already gives the attributes mode. An "@" inside a word does not count. s[at - 1]
    // is in range because a word comes before the first space.
    for (size_t at = space; at < s.size(); at++)
        if (s[at] == '@' && s[at - 1] == ' ')
            return COMPLETION_ATTRIBUTES;
    return COMPLETION_ARGUMENTS;
}

void completion_query(void *box, const char *word, long mode, long *count, symbol ***names, symbol ***kinds,
                      _hashtab **history, long *sort)
{
    // sort and history are set ahead of the argument check, so they hold defined values even when
    // the query returns early.
    if (sort)
        *sort = 1;
    if (history)
        *history = nullptr;
    if (!word || !count || !names)
        return;
    symbol *ns = name_space(box);
    std::vector<symbol *> found;
    _hashtab *h = nullptr;
    // Name spaces other than "box" are answered from their classes alone, without the object-name
    // table or the history, so h stays null for them.
    if (ns != VEK_SYM("box"))
        domain_query(ns, word, mode, found);
    else
        box_class_query(ns, word, mode, found, &h);
    // The table passes to the caller, or is freed here when the caller did not ask for it.
    if (history)
        *history = h;
    else if (h)
        object_free(h);
    // In other name spaces no match leaves *count and *names untouched, so callers must set them
    // beforehand. In "box" the same case writes 0 and a block to free.
    if (found.empty() && ns != VEK_SYM("box"))
        return;
    *count = (long)found.size();
    *names = symbol_array(found);
    // Runs parallel to names: one kind for each name, the same for all.
    if (kinds)
        *kinds = symbol_array(std::vector<symbol *>(found.size(), VEK_SYM("object")));
}

void completion_replacenametext(void *, symbol *name, const char *text, long, char **newtext, long *start, long *end)
{
    // Example: "  metro 100" with the name "counter" has its first word at 2 and the next space at
    // 7, so the result is "counter 100" and both selection ends are 7. Leading spaces are dropped;
    // a text without a second part becomes the name alone.
    std::string s = text ? text : "", n = name ? name->name : "";
    size_t first = s.find_first_not_of(' ');
    size_t space = first == std::string::npos ? std::string::npos : s.find(' ', first);
    std::string out = space == std::string::npos ? n : n + s.substr(space);
    if (newtext)
        *newtext = new_text(out);
    if (start)
        *start = (long)n.size();
    if (end)
        *end = (long)n.size();
}

long completion_getargumentinfo(void *box, symbol *classname, long *count, completion_argument **records)
{
    // Cleared before the lookup, so an unknown class answers 0 with no stale values left behind.
    if (count)
        *count = 0;
    if (records)
        *records = nullptr;
    const classinfo *info = info_for(name_space(box), classname);
    if (!info)
        return 0;
    // A user interface class answers 1 with *count still 0 and *records null, so the answer must
    // not be taken as the number of records.
    if (info->ui)
        return 1;
    if (count)
        *count = (long)info->arguments.size();
    if (records)
        *records = copy_records(info->arguments);
    return count ? *count : 0;
}

long completion_getattributeinfo(void *box, symbol *classname, long *count, completion_attribute **records)
{
    if (count)
        *count = 0;
    if (records)
        *records = nullptr;
    const classinfo *info = info_for(name_space(box), classname);
    // Without count the caller could not tell how many records it got, so none are made. User
    // interface classes get their attributes here like the others.
    if (!info || !count)
        return 0;
    *count = (long)info->attributes.size();
    if (records)
        *records = copy_records(info->attributes);
    return *count;
}

void completion_getdescription(void *, symbol *, symbol *, const char **text)
{
    // A literal, so the caller must not free it.
    if (text)
        *text = "";
}

void completion_getnametextandicon(void *, symbol *, symbol *, const char **digest, void **icon)
{
    if (digest)
        *digest = "";
    if (icon)
        *icon = nullptr;
}

// The casts to method drop the signatures and ATOM_CANT declares no argument types, so nothing
// checks a call against its function. A changed parameter list has to be changed at the callers of
// that name too.
void completion_addmethods(vekclass *c)
{
    const struct {
        const char *name;
        method fn;
    } kQueries[] = {
        {"autocompletion", (method)autocompletion},
        {"tokenmode", (method)completion_tokenmode},
        {"autocompletion_query", (method)completion_query},
        {"getdescription", (method)completion_getdescription},
        {"getnametextandicon", (method)completion_getnametextandicon},
        {"getargumentinfo", (method)completion_getargumentinfo},
        {"getattributeinfo", (method)completion_getattributeinfo},
        {"replacenametext", (method)completion_replacenametext},
    };
    for (const auto &q : kQueries)
        class_addmethod(c, q.fn, q.name, ATOM_CANT, 0);
}

VEK_END_C

void completion_register(void) { class_extend(&newobj_extensions, "patcher: completion_addmethods", completion_addmethods); }
