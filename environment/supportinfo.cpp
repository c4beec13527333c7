/* Support information of the vek object: one dictionary, bound to
 * "#vek:supportinfo", with the version, platform and system, refreshed
 * with the current settings before each use: "copysupportinfotoclipboard"
 * puts it on the clipboard as JSON, "getsupportinfo" hands its name to a
 * receiver. The process's environment is never part of it. Main thread. */
#include "environment/environment_internal.h"
#include "environment/packages/packages.h"
#include "environment/shell/sysinfo.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictobj.h"
#include "kernel/data/json.h"
#include "kernel/vek.h"
#include "patcher/clipboard/systemclip.h"

#include <cstdio>
#include <cstring>

namespace {

_dictionary *s_supportinfo = nullptr;

/* "Linux <release> <machine>". */
void build_once()
{
    if (s_supportinfo)
        return;
    s_supportinfo = dictionary_new();
    char text[600];
    std::snprintf(text, sizeof text, "Version %s (x64 linux)", vek_versionstring());
    dictionary_appendstring(s_supportinfo, VEK_SYM("version"), text);
    dictionary_appendstring(s_supportinfo, VEK_SYM("platform"), "linux");
    dictionary_appendstring(s_supportinfo, VEK_SYM("arch"), "x64");
    dictionary_appendstring(s_supportinfo, VEK_SYM("osversion"), sysinfo_getosversionstring());
    VEK_SYM("#vek:supportinfo")->thing = s_supportinfo;
}

t_atom_long attr_long(void *x, const char *name) { return object_attr_get(x, gensym(name)) ? object_attr_getlong(x, gensym(name)) : 0; }
double attr_float(void *x, const char *name) { return object_attr_get(x, gensym(name)) ? object_attr_getfloat(x, gensym(name)) : 0; }
symbol *attr_sym(void *x, const char *name)
{
    symbol *s = object_attr_get(x, gensym(name)) ? object_attr_getsym(x, gensym(name)) : nullptr;
    return s ? s : vek_sym_empty();
}

void clone_packages()
{
    if (_dictionary *packages = packages_cloneinfo(1))
        dictionary_appenddictionary(s_supportinfo, VEK_SYM("packages"), (object *)packages);
}

} // namespace

VEK_BEGIN_C

void vek_makesupportinfo(void)
{
    if (!s_supportinfo)
        return;
    t_vekobj *x = vek_getinstance();
    if (!x)
        return;
    _dictionary *d = s_supportinfo;
    dictionary_appendlong(d, VEK_SYM("eventinterval"), x->v_eventinterval);
    dictionary_appendfloat(d, VEK_SYM("schedinterval"), (float)attr_float(x, "setinterval"));
    dictionary_appendstring(d, VEK_SYM("overdrive"), g_vek_preempt ? "on" : "off");
    dictionary_appendlong(d, VEK_SYM("pollthrottle"), attr_long(x, "setpollthrottle"));
    dictionary_appendlong(d, VEK_SYM("queuethrottle"), attr_long(x, "setqueuethrottle"));
    dictionary_appendlong(d, VEK_SYM("sysqelemthrottle"), attr_long(x, "setsysqelemthrottle"));
    dictionary_appendfloat(d, VEK_SYM("refreshrate"), (float)g_vek_flushrate);
    dictionary_appendfloat(d, VEK_SYM("schedslop"), (float)attr_float(x, "setslop"));
    dictionary_appendlong(d, VEK_SYM("eventprobing"), attr_long(x, "eventprobing"));
    dictionary_appendstring(d, VEK_SYM("mixerparallel"), x->v_mixerparallel ? "on" : "off");
    dictionary_appendlong(d, VEK_SYM("mixercrossfade"), (signed char)attr_long(x, "mixercrossfade"));
    dictionary_appendfloat(d, VEK_SYM("mixerlatency"), x->v_mixerlatency);
    dictionary_appendfloat(d, VEK_SYM("mixerramptime"), x->v_mixerramptime);
    dictionary_appendsym(d, VEK_SYM("videoengine"), attr_sym(x, "videoengine"));
    dictionary_appendsym(d, VEK_SYM("gfxengine"), attr_sym(x, "gfxengine"));
    clone_packages();
}

VEK_END_C

namespace {

void m_copysupportinfo(void *)
{
    build_once();
    vek_makesupportinfo();
    _jsonwriter *w = jsonwriter_new();
    t_handle h = nullptr;
    if (w && jsonwriter_writedictionary(w, s_supportinfo) == VEK_ERR_NONE &&
        jsonwriter_getoutput(w, &h) == VEK_ERR_NONE && h)
        systemclip_puttext_open(*h, (long)std::strlen(*h));
    if (w)
        object_free(w);
}

void m_getsupportinfo(void *, symbol *receiver)
{
    build_once();
    if (!receiver || !receiver->thing || !object_valid(receiver->thing))
        return;
    vek_makesupportinfo();
    symbol *name = dictobj_namefromptr(s_supportinfo);
    if (!name)
        dictobj_register(s_supportinfo, &name);
    atom a;
    atom_setsym(&a, name);
    typedmess(receiver->thing, VEK_SYM("dictionary"), 1, &a);
}

} // namespace

void supportinfo_vekclass(vekclass *c)
{
    class_addmethod(c, (method)m_copysupportinfo, "copysupportinfotoclipboard", 0);
    class_addmethod(c, (method)m_getsupportinfo, "getsupportinfo", ATOM_SYM, 0);
}
