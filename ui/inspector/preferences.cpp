/* The inspector's preferences. */
#include "ui/inspector/preferences.h"

#include "environment/preferences.h"
#include "kernel/sysmem.h"

namespace inspector {

// Keeps the inspector's settings in plain globals and registers four of them with the preference
// system as invisible entries. Each entry has a getter that packs its global into newly allocated
// atoms and a setter that copies atoms back, so the globals are the live values and the preference
// system reaches them through these pairs. s_showpatcher has no such pair and is held in memory
// alone. define_prefs has to run once preferences exist.
double s_rect[4] = {0, 0, 0, 0};
long s_lasttab = -1, s_showattrs = 0, s_showheader = 0;
char s_showpatcher = 0;

namespace {

t_vek_err rect_get(void *, void *, long *ac, atom **av)
{
    *ac = 4;
    *av = (atom *)sysmem_newptr((long)sizeof(atom) * 4);
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, s_rect[i]);
    return VEK_ERR_NONE;
}

// A short list changes just the leading values: given two atoms, s_rect[0] and s_rect[1] change
// and the other two stay. Atoms past the fourth are ignored.
t_vek_err rect_set(void *, void *, long ac, atom *av)
{
    for (long i = 0; i < 4 && i < ac; i++)
        s_rect[i] = atom_getfloat(av + i);
    return VEK_ERR_NONE;
}

// Pastes the name into both functions and the global: LONG_PREF(lasttab) makes lasttab_get and
// lasttab_set over s_lasttab. A new entry therefore needs a long called s_ plus that name. An
// empty list leaves the value as it was.
#define LONG_PREF(var)                                                                                              \
    t_vek_err var##_get(void *, void *, long *ac, atom **av)                                                        \
    {                                                                                                               \
        *ac = 1;                                                                                                    \
        *av = (atom *)sysmem_newptr((long)sizeof(atom));                                                            \
        atom_setlong(*av, s_##var);                                                                                 \
        return VEK_ERR_NONE;                                                                                        \
    }                                                                                                               \
    t_vek_err var##_set(void *, void *, long ac, atom *av)                                                          \
    {                                                                                                               \
        if (ac > 0)                                                                                                 \
            s_##var = (long)atom_getlong(av);                                                                       \
        return VEK_ERR_NONE;                                                                                        \
    }
LONG_PREF(lasttab)
LONG_PREF(showattrs)
LONG_PREF(showheader)

} // namespace

void define_prefs()
{
    // The flag is set only after preferences_class() answers, so a call made too early does
    // nothing and a later one still registers the entries.
    static bool defined = false;
    if (defined || !preferences_class())
        return;
    defined = true;
    preferences_define("inspectorwindow_rect", "atom", "Inspector Location", "rect", "Inspector", 0, (method)rect_get,
                       (method)rect_set, PREFERENCES_FLAG_INVISIBLE);
    preferences_define("inspector_tab", "long", "Inspector Tab", nullptr, "Inspector", 0, (method)lasttab_get,
                       (method)lasttab_set, PREFERENCES_FLAG_INVISIBLE);
    preferences_define("inspector_showattrs", "long", "Inspector Show Attribute Names", nullptr, "Inspector", 0,
                       (method)showattrs_get, (method)showattrs_set, PREFERENCES_FLAG_INVISIBLE);
    preferences_define("inspector_showcolumnheader", "long", "Inspector Show Column Header", nullptr, "Inspector", 0,
                       (method)showheader_get, (method)showheader_set, PREFERENCES_FLAG_INVISIBLE);
}

long pref_showheader() { return s_showheader; }
void set_pref_showheader(long on) { s_showheader = on; }

} // namespace inspector
