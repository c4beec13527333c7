/* "projectsave": the save-by-name bar's client for duplicating a project.
 * It proposes "<name> Copy", "<name> Copy 1", ... (the first that names no
 * folder in the project's default folder) and clones the project under
 * the typed name there. A name that would leave that folder (a path
 * separator, "." or "..") is refused, and the bar then shows the refusal. */
#include "browser/projectview/projectview.h"
#include "kernel/atom.h"
#include "kernel/class.h"
#include "kernel/files/path.h"
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "ui/menus/jmenu.h"
#include "ui/widgets/favoritesave.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstring>

namespace {

// Duplicates a project under a name typed into a save bar. projectsave_initclass must run first;
// ps_new then makes the client and hands it to the bar's host, which drives it by the registered
// messages. ps_gettext proposes a name, ps_returnkey clones the project and sets the text that
// ps_successstring returns, and ps_cleanup frees the client. The proposal buffer and the disappear
// time are shared by all clients.
struct t_projectsave {
    object ob;
    object *owner;
    symbol *command;
    object *project;
    const char *result; /* the text the bar shows after Return */
};

vekclass *s_class;
long long s_projectsave_disappeartime = 0;
char s_proposal[256];

short default_folder(t_projectsave *x)
{
    return (short)(t_ptr_int)object_method(x->project, VEK_SYM("getdefaultpath"));
}

void *ps_new(symbol *, long argc, atom *argv)
{
    // Gives null for an argument that is absent or not an object. The order is owner, bar host,
    // command symbol, project.
    auto arg = [&](long i) { return argc > i && atom_gettype(argv + i) == ATOM_OBJ ? atom_getobj(argv + i) : nullptr; };
    // No new client is made within a second of the last disappearance: with a stored time of 5000,
    // a call at 5900 returns null and one at 6000 goes on. The stored time must come from the same
    // clock.
    if (juce::Time::currentTimeMillis() - s_projectsave_disappeartime < 1000)
        return nullptr;
    auto *x = (t_projectsave *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->owner = (object *)arg(0);
    x->command = argc > 2 && atom_gettype(argv + 2) == ATOM_SYM ? atom_getsym(argv + 2) : VEK_SYM("");
    x->project = (object *)arg(3);
    x->result = str_tr("Project Duplicated!");
    // The cast starts from a plain pointer, so the atom must hold exactly a SaveByNameHost
    // pointer.
    if (auto *frame = static_cast<SaveByNameHost *>((void *)arg(1)))
        frame->showSaveByName((object *)x);
    return x;
}

void ps_getcount(t_projectsave *, long *count)
{
    if (count)
        *count = 1;
}

void ps_gettext(t_projectsave *x, const char **text)
{
    s_proposal[0] = 0;
    symbol *name = x->project ? object_attr_getsym(x->project, VEK_SYM("name")) : nullptr;
    const short folder = x->project ? default_folder(x) : 0;
    const char *base = name ? name->name : "";
    for (long n = 0;; ++n) {
        char suffix[32] = "";
        if (n)
            std::snprintf(suffix, sizeof suffix, " %ld", n);
        std::snprintf(s_proposal, sizeof s_proposal, "%s Copy%s", base, suffix);
        short found = 0;
        // A nonzero answer means the name was not found and is free. If "Demo Copy" and "Demo Copy
        // 1" exist, the loop stops at "Demo Copy 2". Without a folder the first proposal stands,
        // and the count limit ends the search in any case.
        if (!folder || path_getpath(folder, s_proposal, &found) != 0 || n > 10000)
            break;
    }
    if (text)
        *text = s_proposal;
}

void ps_getcmd(t_projectsave *x, symbol **command)
{
    if (command)
        *command = x->command;
}

void ps_nothing(t_projectsave *) {}

/* One folder name: no separator, not "." or "..", not empty. */
bool one_name(const char *name)
{
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") && std::strcmp(name, "..");
}

void ps_returnkey(t_projectsave *x, const char *text)
{
    // The check comes before the clone, so a refused name never reaches the project.
    if (!one_name(text)) {
        object_error((object *)x, "duplicate project: the name %s is refused (one folder name is needed)",
                     text ? text : "");
        x->result = str_tr("Name refused: use one folder name");
        return;
    }
    object *copy = x->project ? (object *)object_method(x->project, VEK_SYM("clone"), gensym(text),
                                                        (void *)(t_ptr_int)default_folder(x))
                              : nullptr;
    // The clone's object is not kept; the message below depends only on whether there was one.
    if (copy)
        object_free(copy);
    x->result = copy ? str_tr("Project Duplicated!") : str_tr("Project not duplicated");
}

const char *ps_successstring(t_projectsave *x) { return x->result; }

const char *ps_descriptionstring(t_projectsave *) { return str_tr("Duplicate Project"); }

void ps_disappeartime(t_projectsave *, t_atom_long ms) { s_projectsave_disappeartime = (long long)ms; }

void ps_cleanup(t_projectsave *x)
{
    jmenu_command_setstate(x->command, 0);
    // The owner may have been freed while the bar was open, so it is checked before the message.
    // The client frees itself last, as its fields are needed until then.
    if (object_valid(x->owner))
        object_method(x->owner, VEK_SYM("commandupdate"));
    object_free(x);
}

} // namespace

VEK_BEGIN_C

void projectsave_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("projectsave", (method)ps_new, nullptr, sizeof(t_projectsave), nullptr, ATOM_GIMME, 0L);
    // The casts hide the real signatures from the compiler, so each function must match the
    // arguments its message is sent with. Messages that need no action share ps_nothing.
    const std::pair<method, const char *> cant[] = {
        {(method)ps_nothing, "notify"},
        {(method)ps_getcount, "getcount"},
        {(method)ps_gettext, "gettext"},
        {(method)ps_getcmd, "getcmd"},
        {(method)ps_nothing, "editclicked"},
        {(method)ps_nothing, "savebynamefocuslost"},
        {(method)ps_returnkey, "savebynamereturnkey"},
        {(method)ps_successstring, "savebynamesuccessstring"},
        {(method)ps_descriptionstring, "savebynamedescriptionstring"},
        {(method)ps_disappeartime, "disappeartime"},
        {(method)ps_cleanup, "cleanup"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
}

VEK_END_C
