/* The object database's categories as far as the vek object reaches them:
 * an object name joins a category of the finder's table (made by "oblist")
 * and a category gets the badge the browser shows for it. A name that is
 * neither a box class nor in the name table, or a category the table does
 * not have, changes nothing. */
#include "environment/vekobject/vekobj_private.h"

#include <mutex>
#include <unordered_map>

namespace {

struct badges {
    std::mutex m;
    std::unordered_map<symbol *, symbol *> of;
};
badges &B()
{
    static badges *b = new badges;
    return *b;
}

bool known_object(symbol *name)
{
    char file[VEK_PATH_MAX];
    return class_findbyname(VEK_SYM("box"), name) || nametab_filename(file, name);
}

void m_addobjecttocategory(t_vekobj *, symbol *name, symbol *category) { objdata_addobjecttocategory(name, category); }
void m_setbadgeforcategory(t_vekobj *, symbol *category, symbol *badge) { objdata_setcategorybadge(category, badge); }

} // namespace

long objdata_addobjecttocategory(symbol *name, symbol *category)
{
    if (!name || !known_object(name) || finder_categoryholds(category, name) < 0)
        return -1;
    finder_symaddclass(category, name, nullptr);
    return 0;
}

long objdata_setcategorybadge(symbol *category, symbol *badge)
{
    if (!badge || finder_categoryholds(category, nullptr) < 0)
        return -1;
    badges &b = B();
    std::lock_guard<std::mutex> lock(b.m);
    b.of[category] = badge;
    return 0;
}

symbol *objdata_getcategorybadge(symbol *category)
{
    badges &b = B();
    std::lock_guard<std::mutex> lock(b.m);
    auto it = b.of.find(category);
    return it == b.of.end() ? nullptr : it->second;
}

void vekobj_register_objdata(vekclass *c)
{
    class_addmethod(c, (method)m_addobjecttocategory, "addobjecttocategory", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, (method)m_setbadgeforcategory, "setbadgeforcategory", ATOM_SYM, ATOM_SYM, 0);
}
