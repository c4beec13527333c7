// The fixtures of paramfixture.h and the environment that starts the kernel.
#include "parameters/tests/paramfixture.h"
#include "objects/vekpcre.h"
#include "parameters/parameters.h"
#include "tests/support/kernel.h"

#include <cstdio>

namespace ptest {

const char *const kTwins[] = {"_parameter_range",    "_parameter_exponent", "_parameter_steps",
                              "_parameter_speedlim", "_parameter_defer",    "_parameter_unitstyle",
                              "_parameter_units",    "_parameter_info",     "_parameter_modmode",
                              "_parameter_modrange", "_parameter_enum_icons", "_parameter_invisible",
                              nullptr};

namespace {

vekclass *s_owner;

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
    register_owner();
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

} // namespace ptest
