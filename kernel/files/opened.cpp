/* The old-style box "opened": reports the files the application opened
 * without loading them itself, filtered by type, and may open a patcher
 * for each report.
 *
 * All instances are on one list, newest first; a report stores the file in
 * every instance that matches and sets its queue element, so each instance
 * puts out what it stored itself, on the main thread and after the load
 * that triggered it. The first report with no instance makes a hidden one
 * that stays for the run. */
#include "kernel/files/files_internal.h"
#include "kernel/files/loading_internal.h"
#include "kernel/once.h"

#include <cstdio>
#include <mutex>

namespace {

constexpr t_fourcc kAnyType = VEK_FOURCC('-', '-', '-', '-');

struct opened {
    object ob;
    outlet *out[3];       /* full name, file name, type */
    qelem *q;
    t_fourcc filter;
    symbol *toopen;
    symbol *fullname, *filename, *type;
    opened *next;
};

vekclass *s_class;
opened *s_first;

void build(vekclass **pclass);

void output(opened *x)
{
    atom a;
    atom_setsym(&a, x->type);
    outlet_anything(x->out[2], VEK_SYM("symbol"), 1, &a);
    atom_setsym(&a, x->filename);
    outlet_anything(x->out[1], VEK_SYM("symbol"), 1, &a);
    atom_setsym(&a, x->fullname);
    outlet_anything(x->out[0], VEK_SYM("symbol"), 1, &a);
}

void *make(symbol *filter, symbol *toopen)
{
    opened *x = (opened *)box_obj_new(&s_class, build);
    if (!x)
        return nullptr;
    for (int i = 2; i >= 0; i--)      /* each new outlet becomes the leftmost */
        x->out[i] = outlet_new(x, nullptr);
    x->q = qelem_new(x, (method)output);
    x->filter = kAnyType;
    if (filter && *filter->name)
        fileformat_symtofiletype(filter, &x->filter);
    x->toopen = toopen ? toopen : VEK_SYM("");
    x->fullname = x->filename = x->type = VEK_SYM("");
    x->next = s_first;
    s_first = x;
    return x;
}

void opened_free(opened *x)
{
    for (opened **p = &s_first; *p; p = &(*p)->next)
        if (*p == x) {
            *p = x->next;
            break;
        }
    if (x->q)
        qelem_free(x->q);
    x->q = nullptr;
}

void assist(opened *, void *, long kind, long index, char *text)
{
    static const char *const outlets[] = {" Pathname", " Filename", " Four-character Type Code"};
    if (!text)
        return;
    if (kind == 1 && index == 0)
        std::snprintf(text, 500, "%s", " bang Reports Opened Filename and Type");
    else if (kind == 2 && index >= 0 && index < 3)
        std::snprintf(text, 500, "%s", outlets[index]);
}

void build(vekclass **pclass)
{
    vekclass *c = class_new("opened", nullptr, (method)opened_free, sizeof(opened), nullptr, 0, 0);
    class_addmethod(c, (method)output, "bang", 0);
    class_addmethod(c, (method)assist, "assist", ATOM_CANT, 0);
    *pclass = c;
}

void *qnew_opened(object *, symbol *filter, symbol *toopen) { return make(filter, toopen); }

void add_creator(vekclass *c)
{
    if (c)
        class_addmethod(c, (method)qnew_opened, "opened", ATOM_DEFSYM, ATOM_DEFSYM, 0);
}

} // namespace

VEK_BEGIN_C

void opened_initclass(void)
{
    vek_once([] { build(&s_class); });
    if (g_vek_qnewobj && object_valid(g_vek_qnewobj) && !class_method(object_class(g_vek_qnewobj), VEK_SYM("opened")))
        add_creator(object_class(g_vek_qnewobj));
}

long opened_load(const char *name, short path, t_fourcc type)
{
    if (!name)
        return 0;
    opened_initclass();
    if (!s_first)
        make(nullptr, nullptr);
    char text[5];
    fileformat_typetostring(type, text);
    char full[VEK_PATH_MAX];
    symbol *fullname = gensym(path_topathname(path, name, full) == 0 ? full : "");
    long matched = 0;
    for (opened *x = s_first; x; x = x->next) {
        if (x->filter != type && x->filter != kAnyType)
            continue;
        x->filename = gensym(name);
        x->fullname = fullname;
        x->type = gensym(text);
        if (*x->toopen->name) {
            static const t_fourcc types[] = {VEK_FOURCC('v', 'e', 'k', 'b'), kTypeText};
            char file[VEK_PATH_MAX];
            short where = 0;
            t_fourcc found = 0;
            posix_copy(file, sizeof file, x->toopen->name);
            if (locatefile_extended(file, &where, &found, types, 2) == 0) {
                if (void *o = fileload(file, where))
                    object_method(o, VEK_SYM("front"));
            } else {
                object_error(x, "can't open %s", x->toopen->name);
            }
        }
        qelem_set(x->q);
        matched = 1;
    }
    return matched;
}

VEK_END_C
