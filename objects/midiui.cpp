/* The interface layer of the MIDI boxes: the port popup of a double-click,
 * the boxes' own menu items, and the MIDI system's link to the user
 * interface (the set-up window, and telling every box in every patcher
 * that a port was updated or deleted).
 *
 * Menus list only the ports not marked for deletion, in set-up order, so a
 * menu position maps back to a port with sysmidi_indextoport. The popup,
 * dialogs and set-up window belong to the user interface, which lends them
 * through midiobj_set_ui; until it does, a popup or dialog is cancelled. */
#include "objects/common.h"
#include "objects/midi.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace vekobj;

// Guards s_ui. Readers take a copy through midiobj_ui and call the functions after the lock is
// released, so a callback may itself call midiobj_set_ui without deadlock.
std::mutex s_uilock;
t_midiobj_ui s_ui;

const char *const kMidiClasses[] = {"bendin", "bendout", "ctlin",  "ctlout",  "midiin",  "xmidiin",
                                    "notein", "noteout", "midiout", "pgmin",  "pgmout",  "polyin",
                                    "polyout", "rtin",   "sysexin", "touchin", "touchout"};

std::string port_item(_midiportinfo *p)
{
    std::string s = p->p_name ? p->p_name->name : "";
    if (!p->p_enabled)
        s += " (disabled)";
    return s;
}

/* The ports a menu lists, in order. */
std::vector<_midiportinfo *> listed_ports(long input)
{
    std::vector<_midiportinfo *> v;
    _midiportinfo **ports = nullptr;
    // The array is freed below, once its pointers have been copied; the ports it points to are not
    // owned here.
    long n = sysmidi_getindexedports(input, &ports);
    if (ports)
        v.assign(ports, ports + n);
    sysmem_freeptr(ports);
    return v;
}

// Gives -1 for a null port or one that is not listed, which callers read as no current port.
long index_of(const std::vector<_midiportinfo *> &ports, _midiportinfo *p)
{
    for (size_t i = 0; p && i < ports.size(); i++)
        if (ports[i] == p)
            return (long)i;
    return -1;
}

// Flag 1 leaves out the "All Devices" item, 2 adds "None", and 4 together with 2 checks "None".
// Returns 0 when nothing was chosen, -1 for "None" and 1 for a port or for all devices, the latter
// with *port null. On 0, *port is left alone.
long portdialog(symbol *classname, long flags, _midiportinfo **port, long input)
{
    if (!port || !sysmidi_getinstance())
        return 0;
    std::vector<_midiportinfo *> ports = listed_ports(input);
    if (ports.empty())
        return 0;
    std::vector<std::string> items;
    // Item ids count from 1, so 0 can mean that the item is not in the menu, just as 0 from the
    // popup means cancelled.
    long noneid = 0, allid = 0;
    if (flags & 2) {
        items.push_back(str_tr("None"));
        noneid = (long)items.size();
        items.push_back("-");
    }
    if (input && !(flags & 1)) {
        bool bytes = classname == VEK_SYM("sysexin") || classname == VEK_SYM("xmidiin");
        items.push_back(str_tr(bytes ? "All Devices" : "All Devices by Channel"));
        allid = (long)items.size();
        items.push_back("-");
    }
    // Separators take up ids too: with "None" and "All Devices" both present, four items come
    // first and the first port has id 5.
    long first = (long)items.size() + 1;
    for (_midiportinfo *p : ports)
        items.push_back(port_item(p));
    long index = index_of(ports, *port);
    // Unlike the ids, checked counts from 0, hence the - 1 in each case; -1 checks nothing.
    long checked = -1;
    if ((flags & 6) == 6 && noneid)
        checked = noneid - 1;
    else if (index >= 0)
        checked = first - 1 + index;
    else if (allid)
        checked = allid - 1;
    else if (noneid)
        checked = noneid - 1;
    long dy = flags & 1 ? -12 * index : *port ? -12 * (index + 1) : 0;
    // These pointers lead into the strings of items, so items must not change from here until the
    // popup returns.
    std::vector<const char *> texts;
    for (const std::string &s : items)
        texts.push_back(s.c_str());
    const t_midiobj_ui ui = midiobj_ui();
    long chosen = ui.popup ? ui.popup((long)texts.size(), texts.data(), checked, -50, dy) & 0x7FFF : 0;
    if (!chosen)
        return 0;
    if ((flags & 2) && chosen == noneid) {
        *port = nullptr;
        return -1;
    }
    if (allid && chosen == allid) {
        *port = nullptr;
        return 1;
    }
    // Choosing a separator ends here as a cancel: with first = 5, id 4 gives i = -1.
    long i = chosen - first;
    if (i < 0 || i >= (long)ports.size())
        return 0;
    *port = ports[(size_t)i];
    return 1;
}

/* The flags of a box's popup and menu items. */
long flags_of(t_midicommon *x)
{
    // "None" is always offered. It is the checked choice only when the box has no port and does
    // not listen to all; a raw box gets no "All Devices" item.
    return (x->port || x->allports == 1 ? 2 : 6) | (x->raw ? 1 : 0);
}

/* ---- the MIDI system's methods ---- */

struct update {
    symbol *sel;
    _midiportinfo *port;
    long flag;
};

long update_object(void *arg, void *o)
{
    update *u = (update *)arg;
    // Boxes without a method for the selector are passed over, so only those that handle this kind
    // of port change are called.
    if (o && object_valid(o) && zgetfn(o, u->sel))
        object_method(o, u->sel, u->port, (void *)(t_ptr_int)u->flag);
    return 0;
}

long update_patcher(void *patcher, void *arg)
{
    long result = 0;
    object_method(patcher, VEK_SYM("iterate"), (void *)update_object, arg, (void *)(t_ptr_int)2, &result);
    return 0;
}

// Carries a port change to the boxes: patcher_eachdo visits the patchers, update_patcher iterates
// over the objects in each, and update_object sends them the selector with port and flag.
void sysmidi_ui_update(symbol *sel, _midiportinfo *port, long flag)
{
    update u = {sel, port, flag};
    patcher_eachdo(update_patcher, &u);
}

void sm_nothing(void *) {}

void sysmidi_setup(void *, symbol *, long, atom *)
{
    if (auto show = midiobj_ui().setup_show)
        show();
}

void sm_open(void *x)
{
    // Puts the window on the low-priority queue instead of opening it inside the caller's message.
    defer_low(x, (method)sysmidi_setup, nullptr, 0, nullptr);
}

void sm_updateobjects(void *, _midiportinfo *port, long input)
{
    sysmidi_ui_update(input ? VEK_SYM("inportupdate") : VEK_SYM("outportupdate"), port, input);
}

void sm_reassignobjects(void *, _midiportinfo *port, long input)
{
    sysmidi_ui_update(input ? VEK_SYM("inportdeleted") : VEK_SYM("outportdeleted"), port, input);
}

void sm_invalidate(void *)
{
    if (auto invalidate = midiobj_ui().setup_invalidate)
        invalidate();
}

} // namespace

namespace vekobj {

t_midiobj_ui midiobj_ui()
{
    std::lock_guard<std::mutex> g(s_uilock);
    return s_ui;
}

} // namespace vekobj

VEK_BEGIN_C

void midiobj_set_ui(const t_midiobj_ui *ui)
{
    // The table is copied, so the caller need not keep its own. A null pointer clears every
    // callback, after which popups count as cancelled and the set-up calls do nothing.
    std::lock_guard<std::mutex> g(s_uilock);
    s_ui = ui ? *ui : t_midiobj_ui{};
}

long sysmidi_inputdialog(symbol *classname, long flags, _midiportinfo **port)
{
    return portdialog(classname, flags, port, 1);
}

long sysmidi_outputdialog(symbol *classname, long flags, _midiportinfo **port)
{
    return portdialog(classname, flags, port, 0);
}

void midicommon_ui_dblclick(t_midicommon *x)
{
    if (x->plug)
        return;
    // The dialog works on a local copy, so x->port changes only through bind and unbind. A result
    // of 1 with a null port means all devices, which becomes midicommon_unbind(x, 1); -1 becomes
    // midicommon_unbind(x, 0).
    _midiportinfo *p = x->port;
    long r = portdialog(object_classname(x), flags_of(x), &p, x->input);
    if (r == 1 && p)
        midicommon_bind(x, p);
    else if (r != 0)
        midicommon_unbind(x, r == 1);
}

// The layout is fixed by position, and itemchosen relies on it: 0 separator, 1 "None", 2
// separator, then ports from 3 for a raw box; otherwise 3 is "All Devices", 4 a separator and
// ports start at 5. Change both methods together.
void midicommon_ui_objectspecific_enumerate(t_midicommon *x, long *count, symbol ***items)
{
    if (!count || !items)
        return;
    *count = 0;
    *items = nullptr;
    if (x->plug)
        return;
    long flags = flags_of(x);
    std::vector<symbol *> v;
    long checked = -1;
    v.push_back(VEK_SYM("-"));
    if (flags & 2) {
        v.push_back(gensym_tr("None"));
        if (!x->port && (flags & 4))
            checked = (long)v.size() - 1;
        v.push_back(VEK_SYM("-"));
    }
    if (!(flags & 1)) {
        v.push_back(gensym_tr("All Devices by Channel"));
        if (!x->port && !(flags & 4))
            checked = (long)v.size() - 1;
        v.push_back(VEK_SYM("-"));
    }
    for (_midiportinfo *p : listed_ports(x->input)) {
        if (p == x->port)
            checked = (long)v.size();
        v.push_back(gensym(port_item(p).c_str()));
    }
    // A leading "!" marks the checked item. It is added last, when the position of the current
    // port is known.
    if (checked >= 0)
        v[(size_t)checked] = gensym(("!" + std::string(v[(size_t)checked]->name)).c_str());
    *items = (symbol **)sysmem_newptr((long)(v.size() * sizeof(symbol *)));
    // The count is still 0 here, so a failed allocation leaves an empty menu.
    if (!*items)
        return;
    for (size_t i = 0; i < v.size(); i++)
        (*items)[i] = v[i];
    *count = (long)v.size();
}

void midicommon_ui_objectspecific_itemchosen(t_midicommon *x, long index)
{
    if (x->plug)
        return;
    // Position 3 is "All Devices" only for a box that is not raw; for a raw one it is the first
    // port, which the subtraction below maps to index 0.
    if (index == 1 || (index == 3 && !x->raw)) {
        midicommon_unbind(x, index == 3);
        return;
    }
    if (_midiportinfo *p = sysmidi_indextoport(index - (x->raw ? 3 : 5), x->input))
        midicommon_bind(x, p);
}

void midicommon_ui_initclass(vekclass *c)
{
    if (!c)
        return;
    class_addmethod(c, (method)midicommon_ui_dblclick, "dblclick", ATOM_CANT, 0);
    class_addmethod(c, (method)midicommon_ui_objectspecific_enumerate, "objectspecific_enumerate", ATOM_CANT, 0);
    class_addmethod(c, (method)midicommon_ui_objectspecific_itemchosen, "objectspecific_itemchosen", ATOM_CANT, 0);
}

void midicommon_ui_initclasses(void)
{
    // A class that is not registered when this runs is skipped and gets no menu methods, so the
    // boxes must be registered first.
    for (const char *name : kMidiClasses)
        midicommon_ui_initclass(class_findbyname(VEK_SYM("box"), gensym(name)));
}

void sysmidi_ui_initclass(void)
{
    // The class has to exist before the lookup, which otherwise finds nothing to add methods to.
    sysmidi_initclass();
    vekclass *c = class_findbyname(VEK_SYM("nobox"), VEK_SYM("sysmidi"));
    if (!c)
        return;
    class_addmethod(c, (method)sm_nothing, "init", ATOM_CANT, 0);
    class_addmethod(c, (method)sm_nothing, "uninit", ATOM_CANT, 0);
    class_addmethod(c, (method)sm_open, "open", ATOM_CANT, 0);
    class_addmethod(c, (method)sm_updateobjects, "updateobjects", ATOM_CANT, 0);
    class_addmethod(c, (method)sm_reassignobjects, "reassignobjects", ATOM_CANT, 0);
    class_addmethod(c, (method)sm_invalidate, "midisetup_invalidate", ATOM_CANT, 0);
}

VEK_END_C
