// The fixtures of paramfixture.h and the environment that starts the kernel.
#include "parameters/tests/paramfixture.h"
#include "kernel/files/path.h"
#include "objects/objects.h"
#include "parameters/core/paramvalue.h"
#include "objects/vekpcre.h"
#include "kernel/files/loader.h"
#include "parameters/parameters.h"
#include "tests/support/kernel.h"

#include <cmath>
#include <cstdio>

namespace ptest {

const char *const kTwins[] = {"_parameter_range",    "_parameter_exponent", "_parameter_steps",
                              "_parameter_speedlim", "_parameter_defer",    "_parameter_unitstyle",
                              "_parameter_units",    "_parameter_info",     "_parameter_modmode",
                              "_parameter_modrange", "_parameter_enum_icons", "_parameter_invisible",
                              nullptr};

namespace {

vekclass *s_owner;
vekclass *s_valued;

t_vek_err valued_get(Valued *x, long *ac, atom **av) { return atom_answer_float(ac, av, x->value); }
t_vek_err valued_set(Valued *x, long ac, atom *av)
{
    if (ac < 1)
        return VEK_ERR_NONE;
    long now = __atomic_add_fetch(&x->inside, 1, __ATOMIC_ACQ_REL);
    if (now > x->overlap)
        x->overlap = now;
    x->value = atom_getfloat(av);
    x->sets++;
    x->offmain += !systhread_ismainthread();
    std::string chain;
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        if (ec->kind == EVENTCONTEXT_PARAMETER) {
            char hex[32];
            std::snprintf(hex, sizeof hex, "%s%#lx", chain.empty() ? "" : " ", (unsigned long)ec->variant);
            chain += hex;
        }
    *x->contexts = chain;
    if (x->reenter)
        x->reentered = object_parameter_value_setvalueof(x, ac, av, 1);
    if (x->taking)
        (*x->taking)();
    __atomic_sub_fetch(&x->inside, 1, __ATOMIC_ACQ_REL);
    return VEK_ERR_NONE;
}
void *valued_new()
{
    auto *x = (Valued *)object_alloc(s_valued);
    if (x)
        x->contexts = new std::string;
    return x;
}
void valued_free(Valued *x) { delete x->contexts; }

void register_valued()
{
    vekclass *c = class_new("ptest_valued", (method)valued_new, (method)valued_free, sizeof(Valued), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)valued_get, "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, (method)valued_set, "setvalueof", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_valued = c;
}

void *owner_new() { return object_alloc(s_owner); }

void register_owner()
{
    vekclass *c = class_new("ptest_owner", (method)owner_new, nullptr, sizeof(Owner), nullptr, ATOM_NOTHING, 0);
    class_addattr(c, attr_offset_new("parameter_enable", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(Owner, enabled)));
    class_addattr(c, attr_offset_new("valueof", gensym("float64"), 0, nullptr, nullptr, (long)offsetof(Owner, value)));
    class_addattr(c, attr_offset_new("annotation", gensym("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(Owner, annotation)));
    class_addattr(c, attr_offset_new("annotation_name", gensym("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(Owner, annotation_name)));
    class_addattr(c, attr_offset_new("parameter_mappable", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(Owner, mappable)));
    for (const char *const *t = kTwins; *t; t++)
        class_addattr(c, attribute_new(*t, gensym("atom"), 0, nullptr, nullptr));
    class_register(gensym("nobox"), c);
    s_owner = c;
}

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    vekpcre_init();
    parameter_init();
    vek_internals_init();
    register_owner();
    register_valued();
});

} // namespace

Parameter::Parameter(long type)
{
    owner = (Owner *)object_new(gensym("nobox"), gensym("ptest_owner"));
    param = param_object_new((object *)owner);
    object_obex_storeflags(owner, gensym("_parameter"), param, OBEX_STORE_REFERENCE);
    owner->enabled = 1;
    if (type != PARAM_TYPE_FLOAT)
        set(param, "parameter_type", (double)type);
}

Parameter::~Parameter()
{
    object_free(param);
    object_free(owner);
}

std::string document(const std::vector<std::string> &boxes)
{
    std::string list;
    for (const std::string &b : boxes)
        list += (list.empty() ? "" : ", ") + b;
    return "{\"patcher\": {\"rect\": [0, 0, 400, 300], \"boxes\": [" + list + "], \"lines\": []}}";
}

_jpatcher *load(const std::string &json)
{
    return (_jpatcher *)lowload_jpatcher_frombuffer(json.c_str(), (long)json.size());
}

std::string save(_jpatcher *p)
{
    t_handle h = nullptr;
    jpatcher_savetohandle(p, &h);
    std::string s = h && *h ? *h : "";
    if (h)
        sysmem_freehandle(h);
    return s;
}

_jbox *box(_jpatcher *p, const char *id) { return jpatcher_getboxfromid(p, gensym(id)); }

void *object_of(_jpatcher *p, const char *id)
{
    _jbox *b = box(p, id);
    return b ? jbox_get_object(b) : nullptr;
}

std::string param_box(const std::string &id, const std::string &cls, const std::string &settings,
                      const std::string &more)
{
    return "{\"box\": {\"id\": \"" + id + "\", \"vekclass\": \"" + cls +
           "\", \"patching_rect\": [10, 10, 50, 22], \"parameter_enable\": 1" + (more.empty() ? "" : ", " + more) +
           ", \"saved_attribute_attributes\": {\"valueof\": {" + settings + "}}}}";
}

std::string param_newobj(const std::string &id, const std::string &text, const std::string &settings)
{
    return "{\"box\": {\"id\": \"" + id + "\", \"vekclass\": \"newobj\", \"text\": \"" + text +
           "\", \"patching_rect\": [10, 40, 80, 22], \"saved_object_attributes\": {\"parameter_enable\": 1}, "
           "\"saved_attribute_attributes\": {\"valueof\": {" + settings + "}}}}";
}

double value_of(void *o)
{
    long ac = 0;
    atom *av = nullptr;
    double v = NAN;
    if (object_getvalueof(o, &ac, &av) == VEK_ERR_NONE && ac > 0)
        v = atom_getfloat(av);
    sysmem_freeptr(av);
    return v;
}

Valued *new_valued() { return (Valued *)object_new(gensym("box"), gensym("ptest_valued")); }

t_param_object *param_of(_jpatcher *p, const char *id) { return object_parameter_get(object_of(p, id)); }

void run_queue()
{
    for (int i = 0; i < 100 && qelem_pendingcount() > 0; i++)
        sched_dequeue();
}

void set(void *o, const char *name, std::vector<atom> av)
{
    object_attr_setvalueof(o, gensym(name), (long)av.size(), av.data());
}

void set(void *o, const char *name, double v)
{
    atom a;
    if (v == (double)(long)v)
        atom_setlong(&a, (long)v);
    else
        atom_setfloat(&a, v);
    set(o, name, std::vector<atom>{a});
}

std::vector<atom> get(void *o, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<atom> out;
    if (object_attr_getvalueof(o, gensym(name), &ac, &av) == VEK_ERR_NONE && av)
        out.assign(av, av + ac);
    sysmem_freeptr(av);
    return out;
}

double getf(void *o, const char *name)
{
    std::vector<atom> v = get(o, name);
    return v.empty() ? -12345 : atom_getfloat(&v[0]);
}

std::string text(const std::vector<atom> &av)
{
    std::string out;
    for (const atom &a : av) {
        if (!out.empty())
            out += ' ';
        char buf[64];
        if (a.a_type == ATOM_LONG)
            std::snprintf(buf, sizeof buf, "%ld", (long)a.a_w.w_long);
        else if (a.a_type == ATOM_FLOAT)
            std::snprintf(buf, sizeof buf, "%g", a.a_w.w_float);
        else if (a.a_type == ATOM_SYM)
            std::snprintf(buf, sizeof buf, "%s", a.a_w.w_sym->name);
        else
            std::snprintf(buf, sizeof buf, "?");
        out += buf;
    }
    return out;
}

short folder_id(const std::string &dir)
{
    short path = 0;
    char file[512];
    path_frompathname(dir.c_str(), &path, file);
    return path;
}

} // namespace ptest
