/* A project's open actions: message text stored in the project dictionary
 * ("openactions_internal") and in "openactions.txt" of the project folder,
 * run after the project is read.
 *
 * The text comes with the document, so it may reach only the project and
 * its patchers: a message goes to "project" (the project itself), to the
 * name of one of the project's open patcher items, or to a name bound to
 * the project or to one of its patchers. Every other receiver is refused
 * with a line naming it, and nothing is sent to it. */
#include "environment/projects/project_internal.h"
#include "kernel/files/path.h"

#include <cstring>

namespace {

const char *kActionsFile = "openactions.txt";

bool belongs(t_project *x, object *o)
{
    if (!o || !object_valid(o))
        return false;
    if (o == (object *)x)
        return true;
    object *top = (object *)object_top_patcher(o);
    return ispatcher(o) && top && object_attr_getobj(top, VEK_SYM("project")) == x;
}

/* The open document of the patcher item named so (with or without its suffix). */
object *item_patcher(t_project *x, symbol *name)
{
    if (!x->items || x->items->empty())
        return nullptr;
    for (auto &e : (*x->items)[0]) {
        const char *n = e.first->name;
        const char *dot = std::strrchr(n, '.');
        bool match = e.first == name || (dot && std::strlen(name->name) == (size_t)(dot - n) &&
                                         !std::strncmp(n, name->name, (size_t)(dot - n)));
        if (match && e.second->patcher && object_valid(e.second->patcher))
            return e.second->patcher;
    }
    return nullptr;
}

/* Where a message to `receiver` may go, or null (refused, with a line). */
object *destination(t_project *x, symbol *receiver, const char *source)
{
    if (receiver == VEK_SYM("project"))
        return (object *)x;
    if (object *doc = item_patcher(x, receiver))
        return doc;
    if (belongs(x, (object *)receiver->thing))
        return (object *)receiver->thing;
    object_error((object *)x, "%s: message to %s refused: open actions reach only the project and its patchers",
                 source, receiver->name);
    return nullptr;
}

void deliver(object *target, long argc, const atom *argv)
{
    symbol *sel = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    if (!sel)
        return;
    if (object_attr_get(target, sel))
        object_attr_setvalueof(target, sel, argc - 1, argv + 1);
    else
        typedmess(target, sel, argc - 1, argv + 1);
}

/* Each message is "receiver selector arguments;"; comma segments go to the
 * same receiver. */
void run(t_project *x, binbuf *b, const char *source)
{
    long n = 0;
    atom *av = nullptr;
    if (binbuf_getatoms(b, &n, &av) != 0 || !av)
        return;
    object *target = nullptr;
    bool start = true, refused = false;
    std::vector<atom> seg;
    for (long i = 0; i <= n; i++) {
        short type = i < n ? atom_gettype(av + i) : (short)ATOM_SEMI;
        if (type != ATOM_SEMI && type != ATOM_COMMA) {
            seg.push_back(av[i]);
            continue;
        }
        const atom *m = seg.data();
        long k = (long)seg.size();
        if (start && k > 0) {
            symbol *receiver = atom_gettype(m) == ATOM_SYM ? atom_getsym(m) : nullptr;
            target = receiver ? destination(x, receiver, source) : nullptr;
            refused = !target;
            m++;
            k--;
        }
        if (target && !refused && k > 0)
            deliver(target, k, m);
        start = type == ATOM_SEMI;
        seg.clear();
    }
    sysmem_freeptr(av);
}

} // namespace

void project_openactions_read(t_project *x)
{
    if (!project_name_valid(x, "project_has_path()"))
        return;
    short folder = project_getprojectfolder_impl(x, 1);
    if (!folder || (interface_CmdKeyDown() && interface_ShiftKeyDown()))
        return;
    if (x->openactions && !x->openactions->empty()) {
        binbuf *b = binbuf_new();
        t_handle h = sysmem_newhandle((long)x->openactions->size() + 1);
        std::memcpy(*h, x->openactions->c_str(), x->openactions->size() + 1);
        if (binbuf_text(b, h, (long)x->openactions->size()) == 0)
            run(x, b, "openactions_internal");
        sysmem_freehandle(h);
        object_free(b);
    }
    if (path_exists(folder, kActionsFile)) {
        binbuf *b = binbuf_new();
        if (binbuf_read(b, kActionsFile, folder, 0) == 0)
            run(x, b, kActionsFile);
        object_free(b);
    }
}
