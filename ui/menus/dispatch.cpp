/* Command dispatch and menu state. A chosen id becomes a message to the
 * command's receiver ("window": the window; "owner": the window's
 * associated object; any other name: the object bound to it); commands
 * are never bound to functions. The target window is set only while a
 * dispatch or popup runs, and cleared when that window is freed. */
#include "ui/menus/jmenu_private.h"
#include "ui/menus/sysmenu.h"
#include "ui/clue/jclue.h"
#include "ui/shellui/nativewindows.h"
#include "kernel/eventcontext.h"
#include "ui/windows/jwind.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Set by jmenu_popup and jmenuitem_process while they run. While it is set,
// interface_setmenus_forwindow uses it in place of the window it was given.
object *s_targetwind;
// The associated object of the window a popup was opened for. While it is set, jmenu_update uses
// it in place of its caller's target, submenus included.
object *s_popuptarget;
long s_editoverride;
std::vector<std::pair<object *, t_atom_long>> s_windowlist; /* {window, data} of the last listing */

object *vek_object() { return (object *)VEK_SYM("vek")->thing; }

// Null for a null window and for one whose class has no "getassoc" method, so callers need to
// check only the result.
object *assoc_of(object *window)
{
    return window && zgetfn(window, VEK_SYM("getassoc")) ? (object *)object_method(window, VEK_SYM("getassoc"))
                                                         : nullptr;
}

void send_long(object *receiver, symbol *message, t_atom_long value)
{
    atom a;
    atom_setlong(&a, value);
    jmenu_send(receiver, message, 1, &a);
}

/* A kind-1 item brought up to date for a target. */
void update_command_item(t_jmenuitem *item, object *target)
{
    _jcommand *c = item->command;
    if (!c)
        return;
    // The native text is rewritten only when the label was marked as changed. Clearing the mark
    // keeps the next update from doing it again.
    if (item->textchanged) {
        sysmenu_settext(item->menu->native, item->position, str_tr(c->label->name));
        item->textchanged = 0;
    }
    // -1 means that nobody could answer and is passed on as it is. Any other answer is reduced to
    // 0 or 1, so an answer of 5 becomes 1.
    long r = jmenu_askupdatecommand(jmenu_receiver(c, target), c->name);
    jmenuitem_apply_enable(item, r == -1 ? -1 : r != 0);
}

void update_submenu_item(t_jmenuitem *item, object *target)
{
    _jcommand *c = item->command;
    // A submenu item with an "owner" command of its own is switched by the target's answer alone,
    // and its contents are not updated here. A target without "updatecommand" answers -1, which
    // differs from 0 and so counts as enabled.
    if (c && c->target == VEK_SYM("owner") && target) {
        jmenuitem_apply_enable(item, jmenu_askupdatecommand(target, c->name) != 0);
        return;
    }
    if (!item->submenu)
        return;
    // Without an enabler the submenu item keeps its state and the update goes down into the
    // submenu's items, through jmenu_update and back here for deeper levels.
    if (jmenu_isnone(item->submenu->enabler)) {
        jmenu_update(item->submenu, target);
        return;
    }
    // With an enabler only the submenu item itself is switched. An unknown enabler, a missing
    // target or an enabler not aimed at "owner" leaves it as it was.
    _jcommand *enabler = jcommand_lookup(item->submenu->enabler);
    if (enabler && target && enabler->target == VEK_SYM("owner"))
        jmenuitem_apply_enable(item, jmenu_askupdatecommand(target, enabler->name) != 0);
}

void enable_fortarget_of(symbol *target, long state)
{
    jmenu_command_enableall_fortarget(target, state);
}

long close_enabled(object *window)
{
    // An object bound to "closetarget" decides for whatever window is asked about. Only without
    // one is the window asked, and a window with no "canclose" method counts as not closable.
    if (object *closer = jmenu_bound(VEK_SYM("closetarget")))
        return (long)(t_ptr_int)object_method(closer, VEK_SYM("enableclose"));
    return zgetfn(window, VEK_SYM("canclose")) ? (long)(t_ptr_int)object_method(window, VEK_SYM("canclose")) : 0;
}

std::string title_of(object *window)
{
    symbol *t = nullptr;
    long n = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(window, VEK_SYM("title"), &n, &av) == VEK_ERR_NONE && n > 0 && av[0].a_type == ATOM_SYM)
        t = av[0].a_w.w_sym;
    // The atoms are this function's to free. The title symbol taken from them is not part of that
    // array, so its name can still be read below.
    sysmem_freeptr(av);
    // A missing title and an empty one both become "<untitled>". The result is cut to 511 bytes,
    // which leaves room for a terminator in a 512-byte buffer.
    std::string s = t && *t->name ? t->name : "<untitled>";
    return s.substr(0, 511);
}

void *collect_window(object *, void *, object *window)
{
    if (object_attr_getlong(window, VEK_SYM("listwindow")) && object_attr_getlong(window, VEK_SYM("visible")))
        s_windowlist.emplace_back(window, 0);
    return nullptr;
}

void *find_window(object *, void *wanted, object *window) { return window == wanted ? window : nullptr; }

/* Whether a window is still one of the document windows, asked without
 * reading the window itself. */
bool still_open(object *window) { return jwind_iterate(nullptr, (method)find_window, window) != 0; }

} // namespace

/* ---- receivers ---- */

/* Sends a command's message. A receiver whose method takes no typed
 * arguments (a direct method) gets the same arguments as plain words, so
 * every kind of method can serve as a command. */
void jmenu_send(object *receiver, symbol *message, long argc, atom *argv)
{
    messlist *m = class_mess(object_class(receiver), message);
    // ATOM_CANT as the first argument type marks a method that cannot be called with typed atoms.
    // A message the class does not know also takes the typed route.
    if (!m || m->m_type[0] != ATOM_CANT) {
        object_method_typed(receiver, message, argc, argv, nullptr);
        return;
    }
    // The words start as null, so a method always gets three defined arguments. A message with
    // only an id arrives as id, null, null, and arguments after the third are dropped.
    void *words[3] = {};
    for (long i = 0; i < argc && i < 3; ++i)
        words[i] = argv[i].a_type == ATOM_SYM   ? (void *)argv[i].a_w.w_sym
                   : argv[i].a_type == ATOM_OBJ ? (void *)argv[i].a_w.w_obj
                                                : (void *)(t_ptr_int)atom_getlong(argv + i);
    object_method(receiver, message, words[0], words[1], words[2]);
}


object *jmenu_receiver(_jcommand *command, object *target)
{
    // Only "owner" depends on the target passed in, and the result is then null when the target
    // is. Every other name is looked up as a bound object.
    if (command->target == VEK_SYM("owner"))
        return target;
    return jmenu_bound(command->target);
}

long jmenu_askupdatecommand(object *receiver, symbol *name)
{
    // The -1 keeps "no receiver, or one that cannot answer" apart from a real answer of 0, which
    // means disabled. Callers that test only for != 0 therefore treat no answer as enabled.
    if (!receiver || !zgetfn(receiver, VEK_SYM("updatecommand")))
        return -1;
    t_atom_long extra = 0;
    return (long)(t_ptr_int)object_method(receiver, VEK_SYM("updatecommand"), name, &extra);
}

VEK_BEGIN_C

long interface_process(t_atom_long id, object *window)
{
    // The difference from calling jmenu_process directly, as jmenu_popup does, is the jm_update
    // afterwards. It also runs when the dispatch returned -1.
    long r = jmenu_process(id, window);
    jm_update();
    return r;
}

long jmenu_process(t_atom_long id, object *window)
{
    // An unknown id is turned away before the event context is begun, so the begin and end below
    // stay paired on every return.
    _jcommand *c = jcommand_fromid(id);
    if (!c)
        return -1;
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_UI, 256, 0, window);
    long r = jmenuitem_process(c, jmenuitem_fromid(id), id, window);
    eventcontext_end(ec);
    return r;
}

long jmenuitem_process(_jcommand *command, t_jmenuitem *item, t_atom_long id, object *window)
{
    char text[256] = "";
    jmenuitem_gettext(item, text);
    object *receiver = nullptr;
    if (command->target == VEK_SYM("window"))
        receiver = window;
    else if (command->target == VEK_SYM("owner"))
        receiver = window ? assoc_of(window) : nullptr;
    else
        receiver = jmenu_bound(command->target);
    // This return must stay ahead of the change to s_targetwind, since only the end of the
    // function puts the old value back.
    if (!receiver)
        return -1;
    // Kept so that a dispatch started from inside another one, or from a popup, hands the outer
    // target window back when it ends.
    object *saved = s_targetwind;
    s_targetwind = window;
    // A toggle sends the state it should change to: a checked item sends 0, an unchecked one 1. An
    // item that belongs to no menu sends 0. With no item at all nothing is sent, yet the result is
    // still 0.
    if (command->flags & JCOMMAND_TOGGLE) {
        if (item) {
            long checked = 0;
            jmenuitem_getcheck(item, &checked);
            send_long(receiver, command->name, item->menu ? !checked : 0);
            if (!(command->flags & JCOMMAND_NOPREFSDIRTY) && vek_object())
                object_method_typed(vek_object(), VEK_SYM("optionsdirty"), 0, nullptr, nullptr);
        }
    } else if (!jmenu_isnone(command->enummsg)) {
        // An enumerated command covers many items, so the receiver gets what tells them apart: the
        // item's text, its id and its data, in that order. Without an item the data is 0.
        atom av[3];
        atom_setsym(av, gensym(text));
        atom_setlong(av + 1, id);
        atom_setlong(av + 2, item ? item->data : 0);
        jmenu_send(receiver, command->name, 3, av);
    } else {
        symbol *message = command->name;
        // The text the item shows decides the direction. If the inverse label is "Hide Grid" and
        // the item reads "Hide Grid", invmsg is sent; with any other text the command's own name
        // is. The inverse label is translated first because it is compared with the text on
        // display.
        if (!jmenu_isnone(command->invmsg) && !jmenu_isnone(command->invlabel) &&
            std::strcmp(text, str_tr(command->invlabel->name)) == 0)
            message = command->invmsg;
        send_long(receiver, message, id);
    }
    s_targetwind = saved;
    return 0;
}

long jmenu_processitem(t_jmenu *menu, t_atom_long id, object *window)
{
    struct finder {
        static t_jmenuitem *find(t_jmenu *m, t_atom_long id)
        {
            // Depth first, in menu order, so the first match wins. Only command items can match,
            // but the submenu of any item that is not a separator is searched.
            for (t_jmenuitem *i : *m->items) {
                if (i->kind == JMENUITEM_SEPARATOR)
                    continue;
                if (i->id == id && i->kind == JMENUITEM_COMMAND)
                    return i;
                if (i->submenu)
                    if (t_jmenuitem *f = find(i->submenu, id))
                        return f;
            }
            return nullptr;
        }
    };
    t_jmenuitem *item = menu ? finder::find(menu, id) : nullptr;
    if (item && item->command)
        jmenuitem_process(item->command, item, id, window);
    // The result is 0 whether or not the id was found, so a caller cannot tell the two apart from
    // it.
    return 0;
}

void jmenu_popup(t_jmenu *menu, object *window, double x, double y, symbol *name)
{
    if (!menu)
        return;
    long position = 0;
    // Finds the item the popup should open at: the first whose command has the given name. With no
    // match the position stays 0.
    for (t_jmenuitem *i : *menu->items)
        if (i->command && i->command->name == name) {
            position = i->position;
            break;
        }
    // Set before the popup opens, so that menu updates made while it is up ask this window's
    // associated object.
    if (window) {
        s_targetwind = window;
        s_popuptarget = assoc_of(window);
    }
    // An id of 0 means nothing was chosen. The choice is dispatched before the two targets are
    // cleared below.
    t_atom_long id = sysmenu_cmdid_popup(menu->native, x, y, position);
    if (id)
        jmenu_process(id, window);
    s_popuptarget = nullptr;
    s_targetwind = nullptr;
}

object *jmenu_gettargetwind(void) { return s_targetwind; }

void jmenu_cleartargetwind(object *window)
{
    // Only the window being freed is compared, so freeing some other window during a dispatch
    // leaves the target alone.
    if (s_targetwind == window)
        s_targetwind = nullptr;
}

/* The help line of a highlighted item: the clue of its command (keyed by
 * its clue name, else its name) in the section "commands", headed by the
 * command's label when the clue has no headline. */
long jmenu_showcmdclue(t_atom_long id)
{
    _jcommand *command = jcommand_fromid(id);
    if (!command)
        return -1;
    symbol *key = command->cluename && *command->cluename->name ? command->cluename : command->name;
    const char *headline = nullptr, *text = nullptr;
    jclue_getmessage("commands", key->name, &headline, &text);
    // Without a clue text the line is cleared, so the clue of the item highlighted before does not
    // stay on show.
    if (!text) {
        jclue_clear();
        return 0;
    }
    const char *label = command->label ? str_tr(command->label->name) : "";
    jclue_writetext(0, headline && *headline ? headline : label, text);
    return 0;
}

void jmenu_update(t_jmenu *menu, object *target)
{
    // While updates are inhibited the whole pass is skipped, and the items keep the states they
    // had.
    if (!menu || jmenu_updatesinhibited())
        return;
    if (s_popuptarget)
        target = s_popuptarget;
    for (t_jmenuitem *i : *menu->items)
        jmenu_updatecommand(i, target);
}

void jmenu_updatecommand(t_jmenuitem *item, object *target)
{
    if (!item || !item->menu)
        return;
    // Command items of a generated menu are not asked about their state, but submenu items are
    // updated in any menu.
    if (item->kind == JMENUITEM_COMMAND && !(item->menu->flags & JMENU_GENERATED))
        update_command_item(item, target);
    else if (item->kind == JMENUITEM_SUBMENU)
        update_submenu_item(item, target);
}

long jcommand_getenable(_jcommand *command, object *target)
{
    if (!command)
        return -1;
    long r = jmenu_askupdatecommand(jmenu_receiver(command, target), command->name);
    return r == -1 ? -1 : r != 0;
}

void interface_setmenus_default(void)
{
    // The blanket disabling comes first and the edit commands are switched on after it. In the
    // other order, any of the six that aim at "owner" or "window" would end up disabled.
    enable_fortarget_of(VEK_SYM("owner"), 0);
    enable_fortarget_of(VEK_SYM("window"), 0);
    if (s_editoverride)
        for (const char *name : {"cut", "copy", "paste", "undo", "redo", "selectall"})
            jmenu_command_enable(gensym(name), 1);
}

void interface_setmenus_forwindow(object *window, _jm *native)
{
    // While the edit override is on, no window is asked anything: the menus get the default state
    // with the edit commands enabled.
    if (s_editoverride) {
        interface_setmenus_default();
        return;
    }
    if (s_targetwind)
        window = s_targetwind;
    t_jmenu *menu = native ? (t_jmenu *)jm_getreference(native) : nullptr;
    if (!menu)
        return;
    object *assoc = nullptr;
    if (window) {
        // The blanket states come first, then "close" and "selectwindow" get their own, so the
        // later calls decide for those two. "selectwindow" is enabled only when this window is not
        // the top one.
        if (object_classname(window) == VEK_SYM("jwind"))
            enable_fortarget_of(VEK_SYM("window"), 1);
        else
            interface_setmenus_default();
        assoc = assoc_of(window);
        jmenu_command_enable(VEK_SYM("close"), close_enabled(window) != 0);
        jmenu_command_enable(VEK_SYM("selectwindow"), (object *)jwind_gettopwindow() != window);
    } else {
        interface_setmenus_default();
    }
    // Runs after the blanket states, so that the answers of the single commands are applied on top
    // of them. Without a window the associated object is null, and commands aimed at "owner" have
    // nobody to ask.
    jmenu_update(menu, assoc);
    if (menu->id == VEK_SYM("windowmenu") || menu->id == VEK_SYM("windowsubmenu"))
        jmenu_command_invalidate(VEK_SYM("window"), nullptr, nullptr);
    // The state follows whether an object is bound to this name at the moment.
    jmenu_command_setstate(VEK_SYM("showmatrixprobe"), VEK_SYM("__zvl_matrix_probe_receive")->thing != nullptr);
}

object *interface_gettopwindow(void)
{
    object *vek = vek_object();
    return vek ? (object *)object_attr_getobj(vek, VEK_SYM("activewindow")) : nullptr;
}

object *interface_gettopnonfloatingwindow(void)
{
    object *vek = vek_object();
    return vek ? (object *)object_attr_getobj(vek, VEK_SYM("activenonfloatingwindow")) : nullptr;
}

void interface_listwindows(t_jmenu *menu, _jcommand *command)
{
    s_windowlist.clear();
    if (menu)
        jmenu_clearcommands(menu, command);
    // First pass: the visible windows that ask to be listed, in iteration order. They are then
    // paired with their titles and sorted, and the list is rebuilt in that order.
    jwind_iterate(nullptr, (method)collect_window, nullptr);
    std::vector<std::pair<std::string, object *>> sorted;
    for (const auto &w : s_windowlist)
        sorted.emplace_back(title_of(w.first), w.first);
    // The order is by bytes, so "Zebra" comes before "apple". The stable sort keeps windows with
    // equal titles, such as two "<untitled>" ones, in iteration order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    s_windowlist.clear();
    for (const auto &w : sorted) {
        t_jmenuitem *item = nullptr;
        jmenu_addenum2(menu, command, w.first.c_str(), &item);
        // The item carries the window's pointer as a number. interface_selectwindow_fromcmd turns
        // it back, so both casts have to change together.
        if (item)
            item->data = (t_atom_long)(t_ptr_int)w.second;
        s_windowlist.emplace_back(w.second, item ? item->data : 0);
    }
}

void interface_selectwindow_fromcmd(t_atom_long id)
{
    t_jmenuitem *item = jmenuitem_fromid(id);
    if (!item)
        return;
    // An item with data 0 names no window and goes straight to the menu bar notice below. A window
    // that has closed ends the call without that notice.
    if (object *window = (object *)(t_ptr_int)item->data) {
        /* The window may have closed since the list was made. */
        object *wind = still_open(window) && zgetfn(window, VEK_SYM("getwind"))
                           ? (object *)object_method(window, VEK_SYM("getwind"))
                           : nullptr;
        if (!wind)
            return;
        // With the option key down the window is first moved to the main screen and then brought
        // to the front.
        if (cocoa_utils_optiondown())
            object_method(wind, VEK_SYM("movetomainscreen"));
        object_method(wind, VEK_SYM("bringtofront"));
    }
    interface_menubar_process(id);
}

void interface_menubar_process(t_atom_long id)
{
    t_jmenuitem *item = jmenuitem_fromid(id);
    object *bar = jmenu_bound(VEK_SYM("menubar"));
    if (item && bar)
        send_long(bar, VEK_SYM("windowmenuindex"), item->position);
}

void interface_editmenuoverride_enable(long on) { s_editoverride = on; }
long interface_editmenuoverride_enabled(void) { return s_editoverride; }

void jmenu_startup(void) { sysmenu_setbar(sysmenu_getbar()); }

VEK_END_C
