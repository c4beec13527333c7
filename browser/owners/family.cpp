/* The family of owner classes, each registered by its own source in the
 * family's order, and the attributes they share. */
#include "browser/owners/owner_internal.h"
#include "kernel/attr.h"

#include <cstddef>
#include <cstring>

namespace unibrowser {
namespace {

/* Registration order. */
const char *const kFamily[] = {
    "objects", "audio", "video", "image", "snippet_categoryowner", "vekfortarn_categoryowner",
    "glimbo_categoryowner", "drok_categoryowner", "collections_categoryowner", "plugin_categoryowner",
    "orudsp_categoryowner", "oruzvl_categoryowner", "oruop_dsp_categoryowner", "oruop_zvl_categoryowner",
    "zepo_categoryowner",
};

// Looks the name up among the four classes registered directly. A name that matches no row runs
// nothing. The order of these rows has no effect, because the caller's walk over kFamily sets the
// order.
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

} // namespace

// The offsets are measured from the start of t_categoryowner, so a class that calls this must have
// that struct as its record or as the record's first member. Otherwise each attribute would read
// some other field.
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
    static bool registered = false;
    if (registered)
        return;
    // Set before the loop, so a second call made while the members are still registering returns
    // at once and registers nothing twice.
    registered = true;
    // Each name goes first to categoryowner_registermember. Only a name it answers with false is
    // tried in own_register.
    for (const char *member : kFamily)
        if (!categoryowner_registermember(member))
            own_register(member);
    // Skipped when no "vek" class is found.
    if (vekclass *c = class_findbyname(gensym("nobox"), gensym("vek")))
        class_addmethod(c, (method)vek_exportobjects, "exportobjects", ATOM_DEFSYM, 0L);
}

long vek_exportobjects(object *, symbol *) { return 0; }

VEK_END_C
