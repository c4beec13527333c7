/* The family of owner classes: the image owner has its own source; the
 * others are registered here with their attributes, keeping each row as
 * it comes until their own messages are written. */
#include "browser/owners/owner_internal.h"
#include "kernel/attr.h"

#include <cstddef>
#include <cstring>

namespace unibrowser {
namespace {

struct member {
    const char *classname, *key, *label, *description, *omnistring, *kind, *prefix;
    long rowheight, detailsheight;
    char multiselect;
};

/* Registration order; a row without a key is an owner with a source of its own. */
const member kFamily[] = {
    {"objects", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0},
    {"audio", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0},
    {"video", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0},
    {"image", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0},
    {"snippet_categoryowner", "browser_snippet", "Snippets", "snippets", "kind:snippet factory:true", "snippetfile", "", 20, 60, 0},
    {"vekfortarn_categoryowner", "browsevekfortarn", "Vek for Tarn", "vekfortarn", "package:Vek for Tarn", "patcher", "", 20, 60, 1},
    {"glimbo_categoryowner", "browseglimbo", "Glimbo", "glimbo", "package:glimbo", "patcher", "", 20, 60, 1},
    {"drok_categoryowner", "browsedrok", "DROK", "DROK files", "package:drok", "patcher", ".dk", 20, 60, 1},
    {"collections_categoryowner", "browsecollections", "Collections", "collections", "", "", "", 20, 40, 0},
    {"plugin_categoryowner", "browser_plugin", "Plug-ins", "Plug-in files", "kind:audioplugin", "", "", 20, 40, 0},
    {"orudsp_categoryowner", "browseorudsp", "Oru DSP", "Oru DSP files", "kind:orudsp", "", "", 20, 40, 0},
    {"oruzvl_categoryowner", "browseoruzvl", "Oru Zarvel", "Oru Zarvel files", "kind:oruzvl", "", "", 20, 40, 0},
    {"oruop_dsp_categoryowner", "browseoruop_dsp", "Operators", "Oru DSP Operators", "", "", "", 20, 40, 0},
    {"oruop_zvl_categoryowner", "browseoruop_zvl", "Operators", "Oru Zarvl Operators", "", "", "", 20, 40, 0},
    {"zepo_categoryowner", "browsezepo", "Objects", "Zepo Objects", "", "", "", 20, 40, 0},
};

void own_register(const char *which)
{
    const std::pair<const char *, void (*)()> own[] = {
        {"image", imageowner_register},
        {"audio", audioowner_register},
        {"video", videoowner_register},
        {"objects", objectsowner_register},
    };
    for (auto &o : own)
        if (!std::strcmp(o.first, which))
            o.second();
}

struct made {
    vekclass *c;
    const member *m;
};
std::vector<made> s_made;

const member *member_of(symbol *key)
{
    for (const member &m : kFamily)
        if (m.key && key == gensym(m.key))
            return &m;
    return nullptr;
}

object *member_new(symbol *key, symbol *)
{
    for (const made &e : s_made) {
        if (e.m != member_of(key))
            continue;
        auto *x = (t_categoryowner *)object_alloc(e.c);
        if (!x)
            return nullptr;
        x->rowheight = e.m->rowheight;
        x->detailsheight = e.m->detailsheight;
        x->label = gensym_tr(e.m->label);
        x->description = gensym_tr(e.m->description);
        x->omnistring = gensym(e.m->omnistring);
        x->prefix = gensym(e.m->prefix);
        x->kind = gensym(e.m->kind);
        x->multiselect = e.m->multiselect;
        x->results_classname = gensym("results");
        x->text = new std::string;
        return (object *)x;
    }
    return nullptr;
}

/* Keeps the row under its file name, as its kind. */
void member_filter(t_categoryowner *x, long, long fields, char **row, _dictionary *, const char **name, char *skip,
                   _dictionary **, symbol **kind)
{
    if (fields < 1 || !row[0]) {
        *skip = 1;
        return;
    }
    x->text->assign(row[0]);
    *name = x->text->c_str();
    *kind = x->kind;
}

} // namespace

void categoryowner_addattrs(vekclass *c)
{
    const struct {
        const char *name, *type;
        long offset;
    } attrs[] = {
        {"rowheight", "long", (long)offsetof(t_categoryowner, rowheight)},
        {"detailsheight", "long", (long)offsetof(t_categoryowner, detailsheight)},
        {"label", "symbol", (long)offsetof(t_categoryowner, label)},
        {"description", "symbol", (long)offsetof(t_categoryowner, description)},
        {"omnistring", "symbol", (long)offsetof(t_categoryowner, omnistring)},
        {"prefix", "symbol", (long)offsetof(t_categoryowner, prefix)},
        {"kind", "symbol", (long)offsetof(t_categoryowner, kind)},
        {"multiselect", "char", (long)offsetof(t_categoryowner, multiselect)},
        {"results_classname", "symbol", (long)offsetof(t_categoryowner, results_classname)},
    };
    for (auto &a : attrs)
        class_addattr(c, attr_offset_new(a.name, gensym(a.type), 0, nullptr, nullptr, a.offset));
}

} // namespace unibrowser

using namespace unibrowser;

VEK_BEGIN_C

void browsercategories_initclass(void)
{
    if (!s_made.empty())
        return;
    for (const member &m : kFamily) {
        if (!m.key) {
            own_register(m.classname);
            continue;
        }
        vekclass *c = class_new(m.classname, (method)member_new, nullptr, sizeof(t_categoryowner), nullptr,
                                ATOM_CANT, 0L);
        class_addmethod(c, (method)member_filter, "filter", ATOM_CANT, 0L);
        categoryowner_addattrs(c);
        class_register(gensym("nobox"), c);
        s_made.push_back({c, &m});
        categoryowner_register(gensym(m.key), member_new);
    }
    if (vekclass *c = class_findbyname(gensym("nobox"), gensym("vek")))
        class_addmethod(c, (method)vek_exportobjects, "exportobjects", ATOM_DEFSYM, 0L);
}

long vek_exportobjects(object *, symbol *) { return 0; }

VEK_END_C
