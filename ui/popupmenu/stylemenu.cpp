/* The style menu (see the header). */
#include "ui/popupmenu/stylemenu.h"
#include "kernel/vek.h"
#include "style/style.h"

#include <cstdio>

namespace {

// Each table gets its own range of ids, 2000 wide, so the id alone tells style_handlemenu which
// table to list again and which index to take: 4003 is the fourth library name. style_getmenu ORs
// base into these ids while style_handlemenu compares them bare, so a caller that passes a base
// has to take its bits off first.
enum { kNoStyle = 1, kLocal = 2000, kLibrary = 4000, kFactory = 6000 };

/* A table's names, sorted, freed with the list. */
struct names {
    long count = 0;
    symbol **list = nullptr;
    ~names()
    {
        // Runs on every return path of the functions below. Pass names by reference: a copy would
        // free the same list twice.
        if (list)
            sysmem_freeptr(list);
    }
    // An index past the end gives null, which covers an id chosen from a menu built before its
    // table shrank.
    symbol *at(long i) const { return i >= 0 && i < count ? list[i] : nullptr; }
};

void local_names(object *context, names &n) { style_getnames(context, &n.count, &n.list); }
void library_names(names &n) { style_getnames(nullptr, &n.count, &n.list); }
void factory_names(names &n) { style_getfactorynames(&n.count, &n.list); }

char s_title[256];

bool has_parent(const _style *s) { return s && s->parentstyle && s->parentstyle != gensym(""); }

} // namespace

VEK_BEGIN_C

void style_menutitle(object *context, symbol *name, char **title)
{
    if (!title)
        return;
    const char *text = name ? name->name : "";
    _style *s = name ? style_lookup(context, name) : nullptr;
    if (has_parent(s))
        snprintf(s_title, sizeof s_title, "%s (%s %s)", text, str_tr("based on"), s->parentstyle->name);
    else
        snprintf(s_title, sizeof s_title, "%s", text);
    *title = s_title;
}

t_jpopupmenu *style_getmenu(object *context, symbol *current, long base, long *row, long *section)
{
    if (!context)
        return nullptr;
    long r = -1, sec = 0;
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    names local, library, factory;
    local_names(context, local);
    library_names(library);
    factory_names(factory);
    // With no style in any table the menu stays empty, without even "No Style", and the row is -1.
    if (local.count + library.count + factory.count == 0) {
        if (row)
            *row = r;
        if (section)
            *section = sec;
        return menu;
    }
    const bool none = !current || current == gensym("");
    jpopupmenu_additem(menu, (int)(base | kNoStyle), str_tr("No Style"), nullptr, 0, 0, nullptr);
    jpopupmenu_addseparator(menu);
    if (none)
        r = 0;
    // Rows 0 and 1 are "No Style" and its separator, so the first header is row 2. With two local
    // styles and the second one current, the styles are rows 3 and 4, giving row 4 and section 1.
    long position = 2;
    long headers = 0;
    auto add_section = [&](const char *header, const names &n, int first, bool titled, bool checkable) {
        if (n.count == 0)
            return;
        jpopupmenu_addheader(menu, str_tr(header));
        headers++;
        position++;
        for (long i = 0; i < n.count; i++, position++) {
            const char *title = n.list[i]->name;
            char *made = nullptr;
            if (titled) {
                style_menutitle(nullptr, n.list[i], &made);
                title = made;
            }
            const bool checked = checkable && !none && n.list[i] == current;
            jpopupmenu_additem(menu, (int)(base | (first + i)), title, nullptr, checked ? 1 : 0, 0, nullptr);
            if (checked) {
                r = position;
                sec = headers;
            }
        }
    };
    add_section("Local Styles:", local, kLocal, true, true);
    // Library items are not checkable: choosing one makes style_merge put a copy in the patcher,
    // and that copy is then listed and checked among the local styles.
    add_section("Library Styles:", library, kLibrary, true, false);
    add_section("Factory Styles:", factory, kFactory, false, true);
    if (row)
        *row = r;
    if (section)
        *section = sec;
    return menu;
}

void style_merge(object *context, symbol **name)
{
    if (!name || !*name)
        return;
    _style *library = style_lookup(nullptr, *name);
    if (!library)
        return;
    void *patcher = style_context(context);
    _style *local = style_lookup(context, *name);
    if (local && local->patcher != patcher)
        local = nullptr; /* found in the shared tables, not the patcher's own */
    if (local) {
        if (style_equal(local, library)) {
            *name = local->name;
            return;
        }
        _hashtab *table = style_gethashtab(patcher, 0);
        char candidate[512];
        // Counts up until the patcher's table has no such name: with "Frame" and "Frame-1" held,
        // the third name tried is "Frame-2". Without a table the first candidate is taken.
        for (long n = 1;; n++) {
            snprintf(candidate, sizeof candidate, "%s-%ld", (*name)->name, n);
            void *held = nullptr;
            if (!table || hashtab_lookup(table, style_hash(context, gensym(candidate)), &held) != VEK_ERR_NONE)
                break;
        }
        *name = gensym(candidate);
    }
    _style *copy = style_new(*name);
    if (!copy)
        return;
    style_copy(context, library, copy);
    if (has_parent(library))
        style_setparent(copy, library->parentstyle);
    // Set after style_copy, so the copy carries the name it is stored under and not the library's.
    copy->name = *name;
    style_store(patcher, *name, copy);
}

void style_handlemenu(object *context, long id, symbol **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (id < 0)
        return;
    // The ranges are tested from the highest down. The names are listed afresh here, so an index
    // means the item the user saw only while the tables have not changed since the menu was built.
    if (id >= kFactory) {
        names n;
        factory_names(n);
        *out = n.at(id - kFactory);
    } else if (id >= kLibrary) {
        names n;
        library_names(n);
        symbol *name = n.at(id - kLibrary);
        if (name)
            style_merge(context, &name);
        *out = name;
    } else if (id >= kLocal) {
        names n;
        local_names(context, n);
        *out = n.at(id - kLocal);
    } else {
        *out = gensym("");
    }
}

VEK_END_C
