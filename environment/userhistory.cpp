/* User history. Each class keeps its entries in a list, most recent first,
 * and a counter that dates them: an add moves its text to the front with
 * the next count. Reading the file renumbers the dates from the entry
 * count down to 1 in file order, so the order, not the stored dates, is
 * what survives a restart. */
#include "environment/userhistory.h"
#include "environment/settingsfile.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace {

struct history {
    std::deque<t_userhistory_entry> entries; /* most recent first */
    t_atom_long counter = 0;
};

struct historystate {
    bool initialised = false;
    std::vector<symbol *> order;              /* classes in the order they were made */
    std::map<symbol *, history> classes;
};

historystate &H()
{
    static historystate *s = new historystate;
    return *s;
}

symbol *or_empty(symbol *s) { return s ? s : VEK_SYM(""); }

history &class_named(symbol *name)
{
    historystate &s = H();
    auto it = s.classes.find(name);
    if (it == s.classes.end()) {
        s.order.push_back(name);
        it = s.classes.emplace(name, history()).first;
    }
    return it->second;
}

/* An entry from its file dictionary; one without a text is skipped, a
 * missing kind is the empty symbol. */
bool entry_from(_dictionary *d, t_userhistory_entry &e)
{
    symbol *text = nullptr, *kind = nullptr, *other = nullptr;
    if (dictionary_getsym(d, VEK_SYM("text"), &text) != VEK_ERR_NONE || !text || !text->name[0])
        return false;
    dictionary_getsym(d, VEK_SYM("kind"), &kind);
    if (dictionary_getsym(d, VEK_SYM("othertext"), &other) != VEK_ERR_NONE)
        other = nullptr;
    e.text = text;
    e.kind = or_empty(kind);
    e.othertext = or_empty(other);
    return true;
}

void restore_class(_dictionary *file, symbol *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(file, name, &ac, &av) != VEK_ERR_NONE || ac <= 0)
        return;
    history &h = class_named(name);
    for (long j = 0; j < ac; j++) {
        t_userhistory_entry e;
        if (atomisdictionary(av + j) && entry_from((_dictionary *)atom_getobj(av + j), e)) {
            e.date = ac - j;
            h.entries.push_back(e);
        }
    }
    h.counter = ac;
}

void restore()
{
    short folder = 0;
    _dictionary *file = nullptr;
    if (preferences_path(nullptr, 1, &folder) != 0 ||
        settingsfile_read(USERHISTORY_FILENAME, folder, &file) != VEK_ERR_NONE)
        return;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(file, &count, &keys) == VEK_ERR_NONE) {
        for (long i = 0; i < count; i++)
            restore_class(file, keys[i]);
        dictionary_freekeys(file, count, keys);
    }
    object_free(file);
}

_dictionary *entry_dictionary(const t_userhistory_entry &e)
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("kind"), e.kind);
    if (e.othertext->name[0])
        dictionary_appendsym(d, VEK_SYM("othertext"), e.othertext);
    dictionary_appendlong(d, VEK_SYM("date"), e.date);
    dictionary_appendsym(d, VEK_SYM("text"), e.text);
    return d;
}

} // namespace

VEK_BEGIN_C

void userhistory_init(void)
{
    historystate &s = H();
    if (s.initialised)
        return;
    s.initialised = true;
    restore();
}

void userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *othertext)
{
    if (!historyclass || !text)
        return;
    userhistory_init();
    history &h = class_named(historyclass);
    for (auto it = h.entries.begin(); it != h.entries.end(); ++it)
        if (it->text == text) {
            h.entries.erase(it);
            break;
        }
    h.entries.push_front({text, or_empty(kind), or_empty(othertext), ++h.counter});
}

void userhistory_search(symbol *historyclass, const char *text, long *count, t_userhistory_entry **entries)
{
    if (!historyclass || !count || !entries)
        return;
    userhistory_init();
    auto it = H().classes.find(historyclass);
    if (it == H().classes.end())
        return;
    std::vector<t_userhistory_entry> found;
    for (const t_userhistory_entry &e : it->second.entries)
        if (!text || std::strstr(e.text->name, text))
            found.push_back(e);
    *count = (long)found.size();
    *entries = nullptr;
    if (found.empty())
        return;
    *entries = (t_userhistory_entry *)sysmem_newptr((long)(found.size() * sizeof(t_userhistory_entry)));
    if (!*entries) {
        *count = 0;
        return;
    }
    std::memcpy(*entries, found.data(), found.size() * sizeof(t_userhistory_entry));
}

void userhistory_save(void)
{
    historystate &s = H();
    if (s.order.empty())
        return;
    _dictionary *file = dictionary_new();
    for (symbol *name : s.order) {
        const history &h = s.classes[name];
        std::vector<atom> list(h.entries.size());
        for (size_t i = 0; i < h.entries.size(); i++)
            atom_setobj(&list[i], entry_dictionary(h.entries[i]));
        if (!list.empty())
            dictionary_appendatoms(file, name, (long)list.size(), list.data());
    }
    short folder = 0;
    if (preferences_path(nullptr, 1, &folder) == 0)
        settingsfile_writedictionary(file, USERHISTORY_FILENAME, folder, 0);
    object_free(file);
}

VEK_END_C
