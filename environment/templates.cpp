/* Templates: finding, applying, saving and listing them, and the default
 * template of each kind (see templates.h).
 *
 * Applying walks the template's "patcher" dictionary in its own order and
 * sets only patcher settings: the fixed template names, attributes the
 * patcher saves, style attributes and background fills; boxes, cords and
 * anything else of the document are skipped, so a template never adds
 * content to the patcher it is applied to. */
#include "environment/templates.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dicttext.h"
#include "kernel/external.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/fileops.h"
#include "kernel/files/loader.h"
#include "kernel/files/itemname.h"
#include "kernel/files/path.h"
#include "kernel/interfaces.h"
#include "patcher/attrdefaults.h"
#include "patcher/jpatcher.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kSaveNameMax = 512;

struct templatestate {
    std::vector<short> folders;
    void *command = nullptr;
    templates_watchfn watch = nullptr;
    std::map<symbol *, symbol *> defaults;
} s;

const char *const kTemplateAttributes[] = {
    "defrect", "locked_bgcolor", "editing_bgcolor", "bglocked", "openinpresentation", "default_fontsize",
    "default_fontface", "default_fontname", "gridonopen", "gridsize", "gridsnaponopen", "statusbarvisible",
    "toolbarvisible", "lefttoolbarpinned", "toptoolbarpinned", "righttoolbarpinned", "bottomtoolbarpinned",
    "toolbars_unpinned_last_save", "tallnewobj", "boxanimatetime", "enablehscroll", "enablevscroll", "devicewidth",
    "style", "showrootpatcherontab", "objectsnaponopen", "subpatcher_template", "default_bgcolor", "rect",
};

bool is_template_attribute(const char *key)
{
    for (const char *name : kTemplateAttributes)
        if (!std::strcmp(name, key))
            return true;
    return false;
}

bool applies(object *patcher, symbol *key)
{
    if (is_template_attribute(key->name) || std::strstr(key->name, "bgfillcolor"))
        return true;
    if (object_attr_get(patcher, key) && object_attr_attr_getlong(patcher, key, VEK_SYM("save")))
        return true;
    return interface_object_attr_isstyleattr(patcher, key) != 0;
}

symbol *receiver(symbol *key)
{
    static const char *const renamed[][2] = {
        {"default_bgcolor", "bgcolor"},   {"bgcolor", "locked_bgcolor"},    {"default_fontname", "fontname"},
        {"default_fontface", "fontface"}, {"default_fontsize", "fontsize"},
    };
    for (const auto &r : renamed)
        if (!std::strcmp(key->name, r[0]))
            return gensym(r[1]);
    return key;
}

/* The file name of a template: the name, with the suffix when it holds none. */
std::string file_name(const char *name)
{
    std::string file = name ? name : "";
    if (file.find(".vekpat") == std::string::npos)
        file += ".vekpat";
    return file;
}

/* A name that would not stay a file in the template folder. */
bool refused(const char *name)
{
    if (std::strchr(name, '/') || !std::strcmp(name, "..") || !std::strcmp(name, ".")) {
        error("%s: a template name cannot name a folder", name);
        return true;
    }
    if (file_name(name).size() >= kSaveNameMax) {
        error("%s: template name too long", name);
        return true;
    }
    return false;
}

/* The user's template folder, made when missing; its watcher is asked for. */
short user_folder()
{
    short base = path_uservekfolder();
    short folder = 0;
    if (!base || path_createfolder(base, "Templates", &folder) != 0)
        return 0;
    if (s.watch && s.command)
        s.watch(s.command, folder);
    return folder;
}

object *load(symbol *name)
{
    char file[TEMPLATES_FILENAME_MAX];
    short folder = 0;
    if (!name || !name->name[0] || templates_find(name->name, file, &folder) != 0)
        return nullptr;
    void *p = fileload(file, folder);
    if (!p || !object_valid(p) || !jpatcher_is_patcher(p))
        return nullptr;
    jpatcher_filename((_jpatcher *)p, "", 0); /* a new document, not the template file */
    return (object *)p;
}

} // namespace

void templates_setfolders(const std::vector<short> &folders, void *command, templates_watchfn watch)
{
    s.folders = folders;
    s.command = command;
    s.watch = watch;
}

VEK_BEGIN_C

long templates_find(const char *name, char *filename, short *folder)
{
    if (!name || !filename)
        return -1;
    std::string file = file_name(name);
    if (file.size() >= TEMPLATES_FILENAME_MAX)
        return -1;
    std::memcpy(filename, file.c_str(), file.size() + 1);
    for (short f : s.folders) {
        t_atom_ulong date = 0;
        if (path_getfilemoddate(filename, f, &date) == 0) {
            if (folder)
                *folder = f;
            return 0;
        }
    }
    return -1;
}

void templates_applyattributes(object *patcher, symbol *name)
{
    char file[TEMPLATES_FILENAME_MAX];
    short folder = 0;
    _dictionary *d = nullptr;
    if (!patcher || !name || templates_find(name->name, file, &folder) != 0 ||
        dictionary_read(file, folder, &d) != VEK_ERR_NONE || !d)
        return;
    templates_applyattributesfrompatcherdictionary(patcher, d);
    object_free(d);
}

void templates_applyattributesfrompatcherdictionary(object *patcher, _dictionary *document)
{
    object *o = nullptr;
    if (!patcher || !document || dictionary_getdictionary(document, VEK_SYM("patcher"), &o) != VEK_ERR_NONE || !o)
        return;
    _dictionary *pd = (_dictionary *)o;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(pd, &n, &keys);
    for (long i = 0; i < n; i++) {
        symbol *key = keys[i];
        if (!applies(patcher, key))
            continue;
        dictionary_getattribute(pd, key, receiver(key), patcher);
        if (key == VEK_SYM("gridonopen") || key == VEK_SYM("gridsnaponopen")) {
            t_atom_long v = 0;
            dictionary_getlong(pd, key, &v);
            object_attr_setlong(patcher, key, v == 2 ? 1 : 0);
        }
    }
    if (keys)
        dictionary_freekeys(pd, n, keys);
    object_process_saved_attr_attributes(patcher, pd);
    vekcore_object_dynamiccolor_postprocess(patcher, pd);
    interface_jpatcher_toolbarmods_fromdictionary((_jpatcher *)patcher, pd);
    long conflicts = 0;
    jpatcher_definestylesfromdictionary((_jpatcher *)patcher, pd, &conflicts);
}

t_vek_err templates_savepatcher(object *patcher, symbol *name, long setdefault)
{
    short folder = user_folder();
    const char *text = name ? name->name : "";
    if (!folder) {
        error("%s: can't create templates folder", text);
        return VEK_ERR_GENERIC;
    }
    if (path_blankname(text)) {
        error("can't create template with a blank name");
        return VEK_ERR_GENERIC;
    }
    if (!patcher || refused(text))
        return VEK_ERR_GENERIC;
    t_handle h = nullptr;
    if (jpatcher_savetohandle((_jpatcher *)patcher, &h) != VEK_ERR_NONE || !h || !*h) {
        sysmem_freehandle(h);
        error("%s: the patcher could not be written as a template", text);
        return VEK_ERR_GENERIC;
    }
    std::string file = file_name(text);
    short err = path_writefile_safely(file.c_str(), folder, *h, (long)std::strlen(*h));
    sysmem_freehandle(h);
    if (err) {
        error("%s: the template file %s could not be written", text, file.c_str());
        return VEK_ERR_GENERIC;
    }
    if (setdefault) {
        symbol *kind = object_attr_getsym(patcher, VEK_SYM("classnamespace"));
        templates_setdefault(kind && kind->name[0] ? kind : VEK_SYM("box"),
                             name == gensym_tr("<none>") ? VEK_SYM("") : name);
    }
    return VEK_ERR_NONE;
}

object *templates_loaddefault(symbol *kind) { return load(templates_getdefault(kind)); }
object *templates_load(symbol *name) { return load(name); }
object *templates_load_quiet(symbol *name) { return load(name); }

symbol *templates_getdefault(symbol *kind)
{
    auto it = s.defaults.find(kind ? kind : VEK_SYM("box"));
    return it == s.defaults.end() ? VEK_SYM("") : it->second;
}

void templates_setdefault(symbol *kind, symbol *name)
{
    s.defaults[kind ? kind : VEK_SYM("box")] = name ? name : VEK_SYM("");
}

void templates_getfilenames(long *count, symbol ***names)
{
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    t_fourcc types[TYPELIST_MAX];
    short ntypes = 0;
    typelist_make(types, 1, &ntypes);
    std::vector<symbol *> found;
    for (short f : s.folders) {
        void *folder = path_openfolder(f);
        if (!folder)
            continue;
        t_fourcc type = 0;
        char name[VEK_PATH_MAX];
        while (path_foldernextfile(folder, &type, name, 0)) {
            bool patcher = false;
            for (short i = 0; i < ntypes && !patcher; i++)
                patcher = types[i] == type;
            if (!patcher)
                continue;
            char full[VEK_PATH_MAX];
            if (path_topathname(f, name, full) == 0)
                cpost("appending file %s\n", full);
            fileformat_stripsuffix(name, types, ntypes);
            found.push_back(gensym(name));
        }
        path_closefolder(folder);
    }
    if (found.empty())
        return;
    symbolarray_sort((long)found.size(), found.data());
    auto *out = (symbol **)sysmem_newptr((long)((found.size() + 1) * sizeof(symbol *)));
    if (!out)
        return;
    out[0] = gensym_tr("<none>");
    std::memcpy(out + 1, found.data(), found.size() * sizeof(symbol *));
    *count = (long)found.size() + 1;
    *names = out;
}

t_vek_err templates_getenum(object *, void *, long *argc, atom **argv)
{
    if (!argc || !argv)
        return VEK_ERR_GENERIC;
    long n = 0;
    symbol **names = nullptr;
    templates_getfilenames(&n, &names);
    if (n == 0)
        return VEK_ERR_NONE;
    char alloc = 0;
    if (atom_alloc_array(n, argc, argv, &alloc) != VEK_ERR_NONE) {
        sysmem_freeptr(names);
        return VEK_ERR_GENERIC;
    }
    *argc = n;
    for (long i = 0; i < n; i++)
        atom_setsym(*argv + i, names[i]);
    sysmem_freeptr(names);
    return VEK_ERR_NONE;
}

VEK_END_C
