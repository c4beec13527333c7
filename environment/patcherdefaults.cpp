/* Patcher defaults (a table made on first use, kept for the run, never
 * saved: key -> patcher -> atoms it owns) and the settings files of the
 * object-defaults object, which are preferences files under the key
 * "defaults". */
#include "environment/patcherdefaults.h"
#include "environment/dialogs.h"
#include "environment/preferences.h"
#include "environment/settingsfile.h"
#include "kernel/files/itemname.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using atoms = std::vector<atom>;
std::map<symbol *, std::map<void *, atoms>> &table()
{
    // The map is allocated and never deleted, so it outlives static destruction and code running
    // during exit can still use it.
    static auto *t = new std::map<symbol *, std::map<void *, atoms>>;
    return *t;
}

/* The "default-settings" folder, looked up until found, then remembered. */
short settings_folder()
{
    static short found = 0;
    if (!found)
        path_sysnameinpath("default-settings", &found);
    return found;
}

/* The file name of a settings name, or false when it does not fit or would
 * name something outside the folder. */
bool settings_filename(const char *name, std::string &out)
{
    if (path_blankname(name) || std::strchr(name, '/') || !std::strcmp(name, "..") || !std::strcmp(name, ".")) {
        error("defaults: refused settings name \"%s\"", name ? name : "");
        return false;
    }
    out = std::string(name) + SETTINGSFILE_SUFFIX;
    // The comparison is >= because the name also needs room for its closing zero: "warm" becomes
    // "warm.vekdefaults", 16 characters in 17 bytes.
    if (out.size() >= VEK_FILENAME_MAX) {
        error("defaults: settings name too long: %s", name);
        return false;
    }
    return true;
}

} // namespace

VEK_BEGIN_C

t_vek_err patcher_setdefault(void *patcher, symbol *key, long argc, const atom *argv)
{
    // argc 0 is valid, with argv null or not, and stores an empty list. patcher_getdefault finds
    // that list and answers a count of 0, so it hides a parent's value.
    if (!key || argc < 0 || (argc > 0 && !argv))
        return VEK_ERR_GENERIC;
    table()[key][patcher] = atoms(argv, argv + argc);
    return VEK_ERR_NONE;
}

t_vek_err patcher_getdefault(void *patcher, symbol *key, long *argc, atom *argv)
{
    auto inner = table().find(key);
    if (inner == table().end() || !argc)
        return VEK_ERR_GENERIC;
    const atoms *found = nullptr;
    // Climbs from the patcher through "parentpatcher" until an entry is found or no parent is
    // left. PATCHERDEFAULT_ALL is a marker and no object, so the test keeps it from being asked
    // for its parent.
    for (void *p = patcher; p && p != PATCHERDEFAULT_ALL && !found;) {
        auto it = inner->second.find(p);
        if (it != inner->second.end())
            found = &it->second;
        else
            p = object_attr_getobj(p, VEK_SYM("parentpatcher"));
    }
    if (!found) {
        auto all = inner->second.find(PATCHERDEFAULT_ALL);
        if (all == inner->second.end())
            return VEK_ERR_GENERIC;
        found = &all->second;
    }
    *argc = (long)found->size();
    // A null argv gets the count alone, which lets a caller ask first and then pass an array large
    // enough.
    if (argv && !found->empty())
        std::memcpy(argv, found->data(), found->size() * sizeof(atom));
    return VEK_ERR_NONE;
}

t_vek_err patcher_removedefault(void *patcher, symbol *key)
{
    auto inner = table().find(key);
    if (inner == table().end() || !inner->second.erase(patcher))
        return VEK_ERR_GENERIC;
    // An inner map left empty is dropped, so the table does not fill up with keys that no patcher
    // uses.
    if (inner->second.empty())
        table().erase(inner);
    return VEK_ERR_NONE;
}

long defaults_loadskin(void *defaults, symbol *, long argc, atom *argv)
{
    std::string filename;
    short folder = settings_folder();
    if (!defaults || argc < 1 || !folder || !settings_filename(atom_getsym(argv)->name, filename))
        return 0;
    // The values take effect inside preferences_restore. whole is handed back only to be freed
    // here, and sub lies inside it and must not be freed separately.
    _dictionary *whole = nullptr, *sub = nullptr;
    if (preferences_restore(defaults, filename.c_str(), "defaults", folder, &whole, &sub) == 0 && whole)
        object_free(whole);
    return 0;
}

long defaults_saveskin(void *defaults)
{
    short folder = settings_folder();
    if (!defaults || !folder)
        return 0;
    char answer[VEK_FILENAME_MAX] = "";
    std::string filename;
    // A dialog that fails, an empty answer and a refused name all end here, before anything is
    // serialized.
    if (envdialog_showtext("Settings Filename", "untitled", answer, sizeof answer) != 0 || !answer[0] ||
        !settings_filename(answer, filename))
        return 0;
    t_handle text = nullptr;
    if (preferences_savetohandle(defaults, "defaults", &text, PREFERENCES_SAVE_ALL) == 0 && text && *text)
        settingsfile_write(filename.c_str(), folder, *text, std::strlen(*text), 0);
    sysmem_freehandle(text);
    return 0;
}

// Does nothing, but vekobj_register_defaults still adds it, so the class has a method for the
// message.
void defaults_listskinfiles(void *) {}

void defaults_register_editor(vekclass *c)
{
    class_addmethod(c, (method)defaults_loadskin, "loadskin", ATOM_GIMME, 0);
    class_addmethod(c, (method)defaults_saveskin, "saveskin", 0);
}

void vekobj_register_defaults(vekclass *c)
{
    class_addmethod(c, (method)defaults_listskinfiles, "listskinfiles", 0);
}

VEK_END_C
