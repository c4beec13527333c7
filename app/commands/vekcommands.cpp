/* The menu commands of the "vek" object: new documents, opening, the
 * template and example lists and their items, closing every window, the
 * menu-state answers, the key-command tables and help by class name.
 *
 * A chosen generated item arrives as (text, id, data) and its handler uses
 * the id; every handler does nothing for missing or wrongly typed
 * arguments. The commands marked editor-only do nothing unless the kernel
 * runs as an editor (target flag 0x01 or 0x20). */
#include "app/commands/commands.h"
#include "app/commands/commands_private.h"
#include "browser/refpage/refpage.h"
#include "editors/jed/jed.h"
#include "ui/windows/jwind.h"
#include "environment/projects/project.h"
#include "environment/recent.h"
#include "kernel/core.h"
#include "kernel/msgstack.h"
#include "kernel/eventcontext.h"
#include "kernel/time/sched.h"
#include "ui/menus/jmenu.h"
#include "ui/menus/keycommands.h"


// Fills the message table of the "vek" object and supplies the handlers behind it.
// commands_add_vek_messages registers kRows; a message then reaches its handler directly or
// through an on_main_thread wrapper. Shared helpers check the atoms and turn an item's id or name
// into a file name and path, which go to an opener function. The list handlers push their items
// into the menu sink, and the ids of chosen items come back later to the handlers that open them.
// The one value kept here is g_vek_snaptogrid, which set_snaptogrid writes after a defer.
t_atom_long g_vek_snaptogrid = 0;

namespace {

// One of the two bits is enough: flags 0x24 & 0x21 leave 0x20, so the answer is true, while 0x04
// leaves 0. The flags are read again at each call.
bool editor() { return (vek_target_flags_get() & (0x01 | 0x20)) != 0; }

/* Runs fn with no event context, as a menu command does. */
template <typename F> void without_context(F fn)
{
    // The previous context goes back after fn, so the caller continues with the one it had. The
    // restore is a plain statement, so fn has to return normally for it to run.
    eventcontext *saved = eventcontext_set(nullptr);
    fn();
    eventcontext_set(saved);
}

// Reads the id from the second atom and does not look at the first, the item's text. *id is
// written only when the result is true; a float in that place is refused, not converted.
bool item_id(long argc, atom *argv, t_atom_long *id)
{
    if (argc < 2 || atom_gettype(argv + 1) != ATOM_LONG)
        return false;
    *id = atom_getlong(argv + 1);
    return true;
}

// argc is tested before argv is read, so an empty message is fine. nullptr covers both a missing
// atom and one of another type, which leaves callers a single test.
symbol *first_symbol(long argc, atom *argv)
{
    return argc >= 1 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
}

using opener = void (*)(const char *name, short path);

// The id is looked up only after item_id has set it, and fn runs only when the lookup answers 0.
// The name buffer belongs to this frame, so fn must not keep the pointer after it returns.
void open_by_id(t_jenumtable *table, long argc, atom *argv, opener fn)
{
    t_atom_long id = 0;
    char name[512];
    short path = 0;
    if (item_id(argc, argv, &id) && jmenu_enumerate_getfile(table, id, nullptr, name, &path, nullptr) == 0)
        fn(name, path);
}

// Works like open_by_id but takes its key from the first atom, so a message holding just the
// item's name is enough.
void open_by_name(t_jenumtable *table, long argc, atom *argv, opener fn)
{
    symbol *s = first_symbol(argc, argv);
    char name[512];
    short path = 0;
    if (s && jmenu_enumerate_getfilebyname(table, s, nullptr, name, &path, nullptr) == 0)
        fn(name, path);
}

/* ---- documents ---- */

void m_newjpatcher(object *)
{
    // The editor test comes first, so outside an editor the event context is not touched at all.
    if (editor())
        without_context([] { jpatcher_newdefault(); });
}

void m_newproj(object *)
{
    if (editor())
        without_context([] { project_newfrommenu(); });
}

// There is no editor test here: opening works whatever the target flags are.
void m_open(object *) { without_context(menuload); }

void m_listtemplates(object *, void *menu, void *command) { templates_enumerate(menu, command); }
void m_listexamples(object *, void *menu, void *command) { commands_listexamples(menu, command); }
void m_listextras(object *, void *menu, void *command) { commands_listextras(menu, command); }
void m_listextras_packages(object *, void *menu, void *command) { commands_listextras_packages(menu, command); }

void m_template(object *, symbol *, long argc, atom *argv)
{
    if (editor())
        open_by_id(templates_table(), argc, argv, commands_opentemplate);
}

void m_templatebyname(object *, symbol *, long argc, atom *argv)
{
    if (editor())
        open_by_name(templates_table(), argc, argv, commands_opentemplate);
}

void m_example(object *, symbol *, long argc, atom *argv)
{
    // Tests the single bit 0x10 instead of editor(), so outside an editor an example still opens
    // as long as that bit is clear.
    if (!(vek_target_flags_get() & 0x10))
        open_by_id(examples_table(), argc, argv, commands_openexample);
}

void m_examplebyname(object *, symbol *, long argc, atom *argv)
{
    open_by_name(examples_table(), argc, argv, commands_openexample);
}

/* ---- recent files and projects ---- */

template <long List> void m_listrecent(object *, void *menu, void *command)
{
    const t_jmenu_sink *sink = jmenu_getsink();
    if (!sink)
        return;
    // A failed entry is skipped without shifting the others: when entry 1 of 0, 1 and 2 cannot be
    // read, items are recorded for indices 0 and 2. The index stays the position in the recent
    // list, not in the menu.
    for (long i = 0, n = recent_count(List); i < n; i++) {
        t_recent_entry e;
        if (recent_entry(List, i, &e) == 0)
            recent_setmenuentry(List, i, sink->addenum(menu, command, e.name->name));
    }
}

template <long List> void m_openrecent(object *, symbol *, long argc, atom *argv)
{
    t_atom_long id = 0;
    // The id is the menu item's and not a list position, so recent_fromcmd has to translate it
    // before recent_open can use it.
    if (item_id(argc, argv, &id))
        without_context([id] { recent_open(List, recent_fromcmd(List, id)); });
}

template <long List> void m_recentbyname(object *, symbol *, long argc, atom *argv)
{
    if (symbol *s = first_symbol(argc, argv))
        without_context([s] { recent_open(List, recent_fromname(List, s)); });
}

void m_closeall(object *, symbol *, long, atom *)
{
    // The method is looked up in the window class itself, so no window has to exist. It is called
    // with a null receiver and therefore must not use it. When the class or its method is not
    // found, nothing closes.
    vekclass *c = class_findbyname(VEK_SYM("nobox"), VEK_SYM("jwind"));
    method closeall = c ? class_method(c, VEK_SYM("closeall")) : nullptr;
    if (closeall)
        ((long (*)(void *))closeall)(nullptr);
}

/* ---- menu state ---- */

/* A long attribute of the vek object named like the command sets its check
 * mark. */
void check_from_attribute(object *x, symbol *command)
{
    long ac = 0;
    atom *av = nullptr;
    if (!object_attr_get(x, command) || object_attr_getvalueof(x, command, &ac, &av) != VEK_ERR_NONE)
        return;
    // An empty attribute or one of another type leaves the check mark as it was.
    if (ac >= 1 && atom_gettype(av) == ATOM_LONG)
        jmenu_command_setstate(command, (long)atom_getlong(av));
    // av went in as null, so the array comes from the attribute getter and is freed here, also
    // when its type did not fit.
    sysmem_freeptr(av);
}

// Without an active window the answer is 1. With one, the object it is associated with decides,
// and a window with no such object, or one whose object lacks "reference_enable", gives 0.
long reference_enabled(object *x)
{
    object *window = (object *)object_attr_getobj(x, VEK_SYM("activewindow"));
    object *view = window ? (object *)object_method(window, VEK_SYM("getassoc")) : nullptr;
    if (!window)
        return 1;
    return view && zgetfn(view, VEK_SYM("reference_enable"))
               ? (long)(t_ptr_int)object_method(view, VEK_SYM("reference_enable"))
               : 0;
}

// Returns 0 or 1 for the commands named here and -1 for a null or other command. Symbols are
// unique per name, so comparing pointers is enough.
long m_updatecommand(object *x, symbol *command)
{
    if (!command)
        return -1;
    if (command == VEK_SYM("tracestep") || command == VEK_SYM("tracecontinue") || command == VEK_SYM("traceabort"))
        return msg_debug_canstep() != 0;
    if (command == VEK_SYM("tracepause"))
        return msg_debug_canpause() != 0;
    // This and "resume" read the same scheduler flag in opposite senses: while stopped,
    // "stopscheduler" gives 0 and "resume" gives 1.
    if (command == VEK_SYM("stopscheduler"))
        return !sched_isstopped();
    if (command == VEK_SYM("resume"))
        return sched_isstopped() != 0;
    if (command == VEK_SYM("reference"))
        return reference_enabled(x);
    if (command == VEK_SYM("newproj"))
        return 1;
    if (command == VEK_SYM("about")) /* enabled when the About window can open */
        return zgetfn(x, VEK_SYM("about")) != nullptr;
    check_from_attribute(x, command);
    return -1;
}

long tell_snaptogrid(void *patcher, void *)
{
    if (zgetfn((object *)patcher, VEK_SYM("snaptogrid_notify")))
        object_method(patcher, VEK_SYM("snaptogrid_notify"));
    return 0;
}

// Reads argv without looking at argc because m_snaptogrid, which schedules it, packs exactly one
// atom.
void set_snaptogrid(object *, symbol *, long, atom *argv)
{
    const long v = (long)atom_getlong(argv);
    // A repeated value ends here, so neither the menu nor the patchers are told again.
    if (v == g_vek_snaptogrid)
        return;
    // Stored before the patchers are notified, so one that reads the global while handling the
    // notification sees the new value.
    g_vek_snaptogrid = v;
    jmenu_command_setstate(VEK_SYM("snaptogrid"), v);
    patcher_eachdo(tell_snaptogrid, nullptr);
}

/* The menu's check mark follows: on the main thread. */
void m_snaptogrid(object *x, long v)
{
    atom a;
    atom_setlong(&a, v);
    defer(x, (method)set_snaptogrid, nullptr, 1, &a);
}

/* Seventeen items without text: the menu draws them as colour swatches. */
void m_listcolors(object *, void *menu, void *command)
{
    const t_jmenu_sink *sink = jmenu_getsink();
    // The sink is part of the loop condition, so without a menu sink no item is added.
    for (int i = 0; sink && i < 17; ++i)
        sink->addenum(menu, command, "");
}

/* "openhelp" (class name, optional help name), run later at low
 * priority: the class's help, or the help patcher of the help name. */
void openhelp_later(object *, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    const char *cls = atom_getsym(argv)->name;
    // A second atom of another type counts as no help name, and so does an empty symbol in the
    // test below; both fall back to the class's help.
    symbol *help = argc > 1 && atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1) : nullptr;
    if (!help || !*help->name)
        classname_openhelp(cls);
    else if (refpage_openhelpfile(help->name) != 0)
        error("no help file found for %s", cls);
}

void m_openhelp(object *x, symbol *s, long argc, atom *argv) { defer_low(x, (method)openhelp_later, s, argc, argv); }

/* A text window is made in a runtime build too. */
void m_newtext(object *)
{
    // The title is set only when the window could be made, so a failed attempt does not use up an
    // untitled name.
    if (t_jed *ed = jed_new(nullptr, 0))
        object_attr_setsym(ed, VEK_SYM("title"), gensym(jwind_nextuntitled()));
}

void m_newfromclipboard(object *)
{
    if (!editor())
        return;
    // The clipboard object is needed just for the "newfrom" call and is freed right after it.
    if (object *clip = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("clipboard"))) {
        object_method(clip, VEK_SYM("newfrom"));
        object_free(clip);
    }
}

void m_openastext(object *) { without_context([] { jed_open(); }); }

void m_refreshmenu(object *, symbol *, long argc, atom *argv)
{
    const t_jmenu_sink *sink = jmenu_getsink();
    symbol *name = first_symbol(argc, argv);
    // The tests run left to right, so lookup is called only when the sink, its lookup function and
    // a name are all there. invalidate is optional too and has its own test.
    void *command = sink && sink->lookup && name ? sink->lookup(name) : nullptr;
    if (command && sink->invalidate)
        sink->invalidate(command);
}

// The list rows and "updatecommand" take raw pointers, hence ATOM_CANT and no wrapper.
// "snaptogrid" and "openhelp" have no wrapper because they defer by themselves. The recent rows
// share templates whose argument picks the list.
const commands_message kRows[] = {
    {"newjpatcher", (method)on_main_thread_noargs<m_newjpatcher>, ATOM_NOTHING},
    {"newproj", (method)on_main_thread_noargs<m_newproj>, ATOM_NOTHING},
    {"about", (method)on_main_thread_noargs<commands_about>, ATOM_NOTHING},
    {"newtext", (method)on_main_thread_noargs<m_newtext>, ATOM_NOTHING},
    {"runtime_newtext", (method)on_main_thread_noargs<m_newtext>, ATOM_NOTHING},
    {"openastext", (method)on_main_thread_noargs<m_openastext>, ATOM_NOTHING},
    {"newfromclipboard", (method)on_main_thread_noargs<m_newfromclipboard>, ATOM_NOTHING},
    {"open", (method)on_main_thread_noargs<m_open>, ATOM_NOTHING},
    {"jopen", (method)on_main_thread_noargs<m_open>, ATOM_NOTHING},
    {"listtemplates", (method)m_listtemplates, ATOM_CANT},
    {"template", (method)on_main_thread<m_template>, ATOM_GIMME},
    {"templatebyname", (method)on_main_thread<m_templatebyname>, ATOM_GIMME},
    {"listexamples", (method)m_listexamples, ATOM_CANT},
    {"listextras", (method)m_listextras, ATOM_CANT},
    {"listextras_packages", (method)m_listextras_packages, ATOM_CANT},
    {"example", (method)on_main_thread<m_example>, ATOM_GIMME},
    {"examplebyname", (method)on_main_thread<m_examplebyname>, ATOM_GIMME},
    {"listrecent", (method)m_listrecent<RECENT_FILES>, ATOM_CANT},
    {"listrecentprojects", (method)m_listrecent<RECENT_PROJECTS>, ATOM_CANT},
    {"openrecent", (method)on_main_thread<m_openrecent<RECENT_FILES>>, ATOM_GIMME},
    {"openrecentproject", (method)on_main_thread<m_openrecent<RECENT_PROJECTS>>, ATOM_GIMME},
    {"recentbyname", (method)on_main_thread<m_recentbyname<RECENT_FILES>>, ATOM_GIMME},
    {"recentprojectbyname", (method)on_main_thread<m_recentbyname<RECENT_PROJECTS>>, ATOM_GIMME},
    {"closeall", (method)on_main_thread<m_closeall>, ATOM_GIMME},
    {"updatecommand", (method)m_updatecommand, ATOM_CANT},
    {"snaptogrid", (method)m_snaptogrid, ATOM_LONG},
    {"refreshmenu", (method)on_main_thread<m_refreshmenu>, ATOM_GIMME},
    {"openhelp", (method)m_openhelp, ATOM_GIMME},
    {"listcolors", (method)m_listcolors, ATOM_CANT},
    {"definecommand", (method)keycommands_define, ATOM_GIMMEBACK},
    {"lookupcommand", (method)keycommands_lookup, ATOM_GIMMEBACK},
    {"definecommandinstructions", (method)keycommands_defineinstructions, ATOM_GIMMEBACK},
    {"lookupcommandinstructions", (method)keycommands_lookupinstructions, ATOM_GIMMEBACK},
};

} // namespace

/* The menus send these directly; patchers reach them with their atoms. */
void commands_add_vek_messages(vekclass *c) { commands_addmessages(c, kRows); }
