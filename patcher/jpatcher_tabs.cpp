/* Patchers shown on tabs of another patcher's window. A patcher whose
 * "showontab" is set keeps one `patchertabimpl` entry; the patcher that
 * shows the tabs (the host: the parent or the top-level patcher) lists the
 * entries, ordered by their boxes' places, and reports "tabschanged" to its
 * views. With "showrootpatcherontab" the host lists an entry of its own,
 * first, while it lists any other. */
#include "patcher/jpatcher_tabs.h"
#include "patcher/patcher_extensions.h"
#include "patcher/patcher_registrations.h"
#include "patcher/patcher_private.h"
#include "kernel/external.h"

#include <string>

// An entry is kept by its patcher in p_tabowner, while a host's p_tabs only points at it. host is
// set just while the entry is listed; host equal to tabpatcher marks the host's own entry, and the
// sorting, naming and addtab code all test for that.
struct t_patchertabimpl {
    object ob;
    long mode;            /* 0 none, 1 parent, 2 top-level; the root shown, for a host's own entry */
    _jpatcher *host;      /* the patcher whose list holds the entry, or null */
    _jpatcher *tabpatcher;
    _jbox *box;           /* the box holding the tab patcher, watched for moves */
    char boxfound;
};

namespace {

vekclass *s_tabclass = nullptr;

/* The box of the tab patcher: its own, else the one its associated object names. */
_jbox *find_box(_jpatcher *p)
{
    if (!patcher_is(p))
        return nullptr;
    if (p->p_box)
        return p->p_box;
    if (object_valid(p->p_assoc) && zgetfn(p->p_assoc, VEK_SYM("parentbox")))
        return (_jbox *)object_method(p->p_assoc, VEK_SYM("parentbox"));
    return nullptr;
}

void attach_box(t_patchertabimpl *x)
{
    if (x->boxfound)
        return;
    // Set before the search and never cleared, so the box is looked for once per entry, even when
    // none is found.
    x->boxfound = 1;
    x->box = find_box(x->tabpatcher);
    // The registration is what brings the box's attr_modified and free notices to tab_notify.
    if (x->box)
        object_attach_byptr_register(x, x->box, VEK_SYM("box"));
}

void tabschanged(_jpatcher *host) { jpatcher_patchernotify(host, VEK_SYM("tabschanged")); }

bool sorted(_linklist *list)
{
    // The compare function answers nonzero when its first argument belongs before its second, so a
    // hit on (i, i - 1) means that neighbours stand in the wrong order.
    for (long i = 1, n = linklist_getsize(list); i < n; ++i)
        if (jpatcher_addtab_cmpfun(linklist_getindex(list, i), linklist_getindex(list, i - 1)))
            return false;
    return true;
}

t_vek_err get_tabname(t_patchertabimpl *x, void *, long *ac, atom **av)
{
    symbol *title = patcher_is(x->tabpatcher) ? jpatcher_get_windowtitle(x->tabpatcher, nullptr) : nullptr;
    // An empty title counts as no title. A host titled Mixer shows its own entry as "Mixer
    // (root)".
    std::string name = title && *title->name ? title->name : "unnamed";
    if (x->host && x->host == x->tabpatcher)
        name += " (root)";
    return atom_answer_sym(ac, av, gensym(name.c_str()));
}

void *tab_notify(t_patchertabimpl *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Forgetting the dying box keeps patchertabimpl_free from detaching from it and the compare
    // function from reading its rectangle.
    if (msg == VEK_SYM("free") && sender == x->box) {
        x->box = nullptr;
        return nullptr;
    }
    if (msg != VEK_SYM("attr_modified") || sender != x->box || !x->host || !x->host->p_tabs)
        return nullptr;
    symbol *name = data ? (symbol *)object_method(data, VEK_SYM("getname")) : nullptr;
    // A box move that leaves the tab order intact neither sorts nor notifies, so dragging a box
    // does not make the views rebuild at every step.
    if (name == VEK_SYM("patching_rect") && !sorted(x->host->p_tabs)) {
        linklist_sort(x->host->p_tabs, jpatcher_addtab_cmpfun);
        tabschanged(x->host);
    }
    return nullptr;
}

void *tab_updatename(t_patchertabimpl *x)
{
    if (x->host)
        tabschanged(x->host);
    return nullptr;
}

/* Sent when the tab patcher goes into a box: a host's own entry stays. */
void *tab_addtab(t_patchertabimpl *x, _jpatcher *host)
{
    if (x->host && x->host == x->tabpatcher)
        return nullptr;
    // jpatcher_imbed passes the patcher directly around the box; mode 2 replaces it with the
    // top-level one.
    if (x->mode == 2)
        host = jpatcher_get_toppatcher(x->tabpatcher);
    patchertabimpl_addtab(x, host);
    return nullptr;
}

void *tab_removetab(t_patchertabimpl *x)
{
    if (x->host)
        jpatcher_removetab(x->host, x);
    return nullptr;
}

/* ---- the patcher's attributes and lookups ---- */

_jpatcher *tab_target(_jpatcher *x, long mode)
{
    if (!x->p_box && !object_valid(x->p_assoc))
        return nullptr;
    // Mode 0 also answers the parent. That is harmless, since patchertabimpl_addtab takes the
    // entry off its list and then stops at mode 0.
    return mode == 2 ? jpatcher_get_toppatcher(x) : jpatcher_get_parentpatcher(x);
}

t_vek_err get_showontab(_jpatcher *x, void *, long *ac, atom **av)
{
    auto *own = (t_patchertabimpl *)x->p_tabowner;
    return atom_answer_long(ac, av, own && object_valid(own) ? own->mode : 0);
}

t_vek_err set_showontab(_jpatcher *x, void *, long ac, atom *av)
{
    if (x->p_tabs) /* a host shows on no tab itself */
        return VEK_ERR_GENERIC;
    long mode = ac && av ? (long)atom_getlong(av) : 0;
    _jpatcher *target = tab_target(x, mode);
    auto *own = (t_patchertabimpl *)x->p_tabowner;
    if (!own)
        x->p_tabowner = (object *)(own = patchertabimpl_new(x, mode));
    else if (own->mode != mode) {
        // The entry goes back on its old host here; the call after this block moves it on. Going
        // from 1 to 2, it leaves the parent, returns to it with mode 2, then leaves again for the
        // top-level patcher.
        if (_jpatcher *host = own->host) {
            jpatcher_removetab(host, own);
            own->mode = mode;
            jpatcher_addtab(host, own);
        } else
            own->mode = mode;
    }
    // Runs for an unchanged mode too, so setting the same value again lists the entry on the host
    // that applies now.
    if (own && target)
        patchertabimpl_addtab(own, target);
    return VEK_ERR_NONE;
}

t_vek_err get_showroot(_jpatcher *x, void *, long *ac, atom **av)
{
    return atom_answer_long(ac, av, x->p_showrootpatcherontab);
}

t_vek_err set_showroot(_jpatcher *x, void *, long ac, atom *av)
{
    jpatcher_set_showrootpatcherontab(x, ac && av ? (char)(atom_getlong(av) != 0) : 0);
    return VEK_ERR_NONE;
}

void *gettabpatcherbyname(_jpatcher *x, symbol *name)
{
    if (!x->p_tabs)
        return nullptr;
    // Entries are tried in tab order, so the first of several patchers with the same name wins.
    for (long i = 0, n = linklist_getsize(x->p_tabs); i < n; ++i) {
        auto *e = (t_patchertabimpl *)linklist_getindex(x->p_tabs, i);
        if (jpatcher_matchtabname(e, name))
            return e->tabpatcher;
    }
    return nullptr;
}

void *gettabpatcherbyindex(_jpatcher *x, long index)
{
    auto *e = x->p_tabs ? (t_patchertabimpl *)linklist_getindex(x->p_tabs, index) : nullptr;
    return e ? e->tabpatcher : nullptr;
}

void register_tab(vekclass *c) { jpatcher_register_tab(c); }

} // namespace

VEK_BEGIN_C

void patchertabimpl_initclass(void)
{
    if (s_tabclass)
        return;
    vekclass *c = class_new("patchertabimpl", (method)patchertabimpl_new, (method)patchertabimpl_free,
                            sizeof(t_patchertabimpl), nullptr, ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("tabpatcher", VEK_SYM("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_patchertabimpl, tabpatcher)));
    class_addattr(c, attribute_new("tabname", VEK_SYM("symbol"), 514, (method)get_tabname, nullptr));
    class_addmethod(c, (method)tab_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)tab_updatename, "updatename", ATOM_CANT, 0);
    class_addmethod(c, (method)tab_addtab, "addtab", ATOM_CANT, 0);
    class_addmethod(c, (method)tab_removetab, "removetab", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), c);
    s_tabclass = c;
}

t_patchertabimpl *patchertabimpl_new(_jpatcher *tabpatcher, long mode)
{
    // Registering on demand lets entries be made without a separate start-up call; repeated calls
    // return at once.
    patchertabimpl_initclass();
    auto *x = (t_patchertabimpl *)object_alloc(s_tabclass);
    if (!x)
        return nullptr;
    x->mode = mode;
    x->tabpatcher = tabpatcher;
    return x;
}

void patchertabimpl_free(t_patchertabimpl *x)
{
    // Leaving the list comes first, so the host never holds a pointer to a freed entry. A caller
    // that has already cleared host skips this step.
    if (x->host)
        jpatcher_removetab(x->host, x);
    if (x->box)
        object_detach_byptr(x, x->box);
    x->box = nullptr;
}

void patchertabimpl_addtab(t_patchertabimpl *x, _jpatcher *host)
{
    if (!x)
        return;
    // Done before the mode is tested, which makes a call with mode 0 a plain removal.
    if (x->host)
        jpatcher_removetab(x->host, x);
    if (!x->mode || !patcher_is(host))
        return;
    // The box must be known before the insertion, because its place decides the entry's position.
    attach_box(x);
    x->host = host;
    jpatcher_addtab(host, x);
}

void jpatcher_addtab(_jpatcher *host, t_patchertabimpl *entry)
{
    if (!host->p_tabs) {
        host->p_tabs = linklist_new();
        // The list has to exist by now, or this call would only store the flag. When the flag is
        // on, it makes the host's own entry and re-enters jpatcher_addtab, which finds the list
        // made and does not come here again.
        jpatcher_set_showrootpatcherontab(host, host->p_showrootpatcherontab);
        object_attr_setdisabled(host, VEK_SYM("showontab"), 1);
    }
    // The compare function recognises the host's own entry by its host field, so this precedes the
    // insertion.
    entry->host = host;
    // An entry already listed is not inserted twice, though the views are still told.
    if (linklist_objptr2index(host->p_tabs, entry) < 0)
        linklist_insert_sorted(host->p_tabs, entry, jpatcher_addtab_cmpfun);
    tabschanged(host);
}

void jpatcher_removetab(_jpatcher *host, t_patchertabimpl *entry)
{
    if (entry->host == host)
        entry->host = nullptr;
    if (!host->p_tabs)
        return;
    linklist_chuckobject(host->p_tabs, entry);
    auto *own = (t_patchertabimpl *)host->p_tabowner;
    // A host's own entry does not stay alone: removing A from [root, A] leaves [root], so that
    // entry and the list both go. When the own entry itself is being removed, its host is already
    // null and this block is skipped.
    if (own && own->host == host && linklist_getsize(host->p_tabs) == 1 && linklist_getindex(host->p_tabs, 0) == own) {
        // Cleared before object_free, so that patchertabimpl_free does not call back into this
        // function.
        own->host = nullptr;
        host->p_tabowner = nullptr;
        object_free(own);
        linklist_chuck(host->p_tabs);
        host->p_tabs = nullptr;
    }
    tabschanged(host);
}

void jpatcher_set_showrootpatcherontab(_jpatcher *x, char on)
{
    x->p_showrootpatcherontab = on != 0;
    // Without a list the flag is only remembered; jpatcher_addtab applies it when the first entry
    // arrives.
    if (!x->p_tabs)
        return;
    auto *own = (t_patchertabimpl *)x->p_tabowner;
    if (!own)
        x->p_tabowner = (object *)(own = patchertabimpl_new(x, on));
    if (!own)
        return;
    own->mode = on;
    // Taken off whether the flag goes on or off; when on, it is inserted afresh below.
    if (own->host)
        jpatcher_removetab(own->host, own);
    if (on && x->p_tabs) {
        attach_box(own);
        own->host = x;
        jpatcher_addtab(x, own);
    }
}

/* The host's entries freed before the host: their patchers keep them. */
void jpatcher_freetabs(_jpatcher *x)
{
    if (!x->p_tabs)
        return;
    // The entries live on, so their host is cleared; otherwise their own free would later reach
    // into a freed host. linklist_chuck drops the list without freeing its items.
    for (long i = 0, n = linklist_getsize(x->p_tabs); i < n; ++i)
        if (auto *e = (t_patchertabimpl *)linklist_getindex(x->p_tabs, i); e && e->host == x)
            e->host = nullptr;
    linklist_chuck(x->p_tabs);
    x->p_tabs = nullptr;
}

_linklist *jpatcher_gettablist(_jpatcher *x) { return patcher_is(x) ? x->p_tabs : nullptr; }

/* The host's own entry counts as boxless: its box is not among the others'. */
long jpatcher_addtab_cmpfun(void *a, void *b)
{
    auto *ea = (t_patchertabimpl *)a, *eb = (t_patchertabimpl *)b;
    // Nonzero puts a before b, so entries without a usable box come ahead of those with one.
    if (!ea->box || ea->tabpatcher == ea->host)
        return 1;
    if (!eb->box || eb->tabpatcher == eb->host)
        return 0;
    const _rect ra = jbox_patchingrect(ea->box), rb = jbox_patchingrect(eb->box);
    // Left to right, then top to bottom: boxes at (40,0), (10,50) and (10,20) give (10,20),
    // (10,50), (40,0). Equal places answer 0 both ways, so a tie never counts as unsorted.
    return ra.x < rb.x || (ra.x == rb.x && ra.y < rb.y);
}

long jpatcher_matchtabname(t_patchertabimpl *entry, symbol *name)
{
    _jpatcher *p = entry ? entry->tabpatcher : nullptr;
    if (!patcher_is(p) || !name)
        return 0;
    // A title, when set, hides the name altogether. Symbols are unique per text, so comparing
    // pointers is an exact match; the " (root)" suffix from get_tabname takes no part.
    if (p->p_title && p->p_title != VEK_SYM(""))
        return p->p_title == name;
    return p->p_name == name;
}

void jpatcher_register_tab(vekclass *c)
{
    class_addattr(c, attribute_new("showontab", VEK_SYM("atom"), 0, (method)get_showontab, (method)set_showontab));
    std::string values;
    // The order gives the stored index, which is the entry's mode: none 0, parent 1, top-level 2.
    // The labels are translated, so code must rely on the index. Each is quoted and separated by a
    // space.
    for (const char *v : {"none", "parent", "top-level"})
        values += std::string(values.empty() ? "" : " ") + "\"" + str_tr(v) + "\"";
    jpatcher_attr_settings(c, "showontab",
                           ("label=Show on Patcher Tab|style=enumindex|values=" + values + "|selfsave|category=View").c_str());
    class_addattr(c, attribute_new("showrootpatcherontab", VEK_SYM("char"), 0, (method)get_showroot, (method)set_showroot));
    jpatcher_attr_settings(c, "showrootpatcherontab", "style=onoff|label=Show Root Patcher on Tab|invisible");
    class_addmethod(c, (method)gettabpatcherbyname, "gettabpatcherbyname", ATOM_CANT, 0);
    class_addmethod(c, (method)gettabpatcherbyindex, "gettabpatcherbyindex", ATOM_CANT, 0);
}

VEK_END_C

void tabs_register(void) { class_extend(&jpatcher_extensions, "patcher: register_tab", register_tab); }
