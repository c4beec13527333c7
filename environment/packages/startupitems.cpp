/* Folders by role across the search path and the enabled packages: the
 * sub-folder lists, the start-up items of "init" and "extensions", the file
 * filters of the Extras and Examples menus and a package's folder by name.
 *
 * Invariant: a sub-folder list names each folder once and records each
 * with the package it belongs to, so the search path can later drop a
 * package's folders together. Start-up files are handed to the loader by
 * type; externals go through external_load, which checks the file first. */
#include "environment/packages/packages.h"
#include "kernel/appinterfaces.h"
#include "kernel/external.h"
#include "kernel/files/loader.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

const t_fourcc kFolder = VEK_FOURCC('f', 'o', 'l', 'd');

bool is_external(t_fourcc type)
{
    t_fourcc types[TYPELIST_MAX];
    short count = 0;
    typelist_make(types, 2, &count);
    return typelist_included(type, types, count);
}

/* One start-up file by its type; other types are left alone. */
void load_one(const char *file, short folder, t_fourcc type)
{
    if (type == VEK_FOURCC('J', 'S', 'O', 'N') || type == VEK_FOURCC('T', 'E', 'X', 'T') ||
        type == VEK_FOURCC('v', 'e', 'k', 'b')) {
        startupfile(file, folder, type);
    } else if (is_external(type)) {
        symbol *classname = nullptr;
        nametab_objectname(file, &classname);
        char name[VEK_FILENAME_MAX];
        snprintf(name, sizeof name, "%s", file);
        external_load(name, folder, classname);
    }
}


void add_once(std::vector<short> &list, short folder, symbol *package, long recurse)
{
    if (!folder || std::find(list.begin(), list.end(), folder) != list.end())
        return;
    list.push_back(folder);
    if (package)
        packages_cachepathsforpackage(folder, package, recurse);
}

short subfolder(short folder, const char *name)
{
    short id = 0;
    return folder && path_getpath(folder, name, &id) == 0 ? id : 0;
}

/* The entry names of each folder listed within a listing scope; a folder
 * that could not be listed has none, and its names are looked up. */
struct listing {
    bool listed;
    std::set<std::string> names;
};
std::map<short, listing> *s_listings = nullptr;

short package_subfolder(short folder, const char *name)
{
    if (folder && s_listings) {
        auto it = s_listings->find(folder);
        if (it == s_listings->end()) {
            listing l;
            l.listed = path_entrynames(folder, l.names);
            it = s_listings->emplace(folder, std::move(l)).first;
        }
        if (it->second.listed && !it->second.names.count(name))
            return 0;
    }
    return subfolder(folder, name);
}

} // namespace

packages_listing_scope::packages_listing_scope() : outer_(!s_listings)
{
    if (outer_)
        s_listings = new std::map<short, listing>;
}

packages_listing_scope::~packages_listing_scope()
{
    if (!outer_)
        return;
    delete s_listings;
    s_listings = nullptr;
}

std::vector<short> packages_createsubpathlist(const char *name, short base)
{
    std::vector<short> list;
    _dictionary *infos = packages_getinfo();
    if (!packages_active() || !infos)
        return list;
    bool self = std::strcmp(name, ".") == 0;
    if (base < 0) {
        add_once(list, base, nullptr, 0);
    } else if (base > 0) {
        short first = 0;
        if (self)
            first = path_getsupportpath();
        else if (path_sysnameinpath(name, &first) != 0)
            first = 0;
        add_once(list, first, nullptr, 0);
    }
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(infos, &n, &keys);
    for (long i = 0; i < n; i++) {
        _dictionary *d = packages_getdescription(keys[i]);
        short vol = (short)packages_getlong(d, "vol"), basevol = (short)packages_getlong(d, "basevol");
        if (!vol || !packages_getenable(keys[i]))
            continue;
        if (self) {
            add_once(list, vol, keys[i], 0);
            continue;
        }
        short sub = package_subfolder(vol, name);
        if (!sub && basevol && basevol != vol)
            sub = package_subfolder(basevol, name);
        add_once(list, sub, keys[i], 1);
    }
    dictionary_freekeys(infos, n, keys);
    return list;
}

VEK_BEGIN_C

void startup_doload(short folder)
{
    for (const path_entry &e : path_listfolder(folder)) {
        if (e.type == kFolder) {
            if (e.name != "disabled")
                startup_doload(subfolder(folder, e.name.c_str()));
            continue;
        }
        veklogger_log(nullptr, VEKLOG_TRACE, "-> %s(%s)", "startup_load_one", e.name.c_str());
        double start = systimer_gettime();
        load_one(e.name.c_str(), folder, e.type);
        veklogger_log(nullptr, VEKLOG_TRACE, "<- %s(%s): %0.3f\n", "startup_load_one", e.name.c_str(),
                      systimer_gettime() - start);
    }
}

/* A package's folder found on the search path is left to the package
 * pass, which loads it in its turn: nothing starts twice. */
void startup_load(const char *name)
{
    short folder = 0;
    if (path_sysnameinpath(name, &folder) == 0 && folder && !packages_pathowner(folder))
        startup_doload(folder);
}

void startup_load_from_packages(const char *name)
{
    for (short folder : packages_createsubpathlist(name, 0))
        for (const path_entry &e : path_listfolder(folder))
            if (e.type != kFolder)
                load_one(e.name.c_str(), folder, e.type);
}

long extras_filter(t_fourcc, const char *filename) { return !std::strstr(filename, ".vekpat"); }

long examples_filter(t_fourcc type, const char *filename)
{
    if (type == kFolder)
        return std::strcmp(filename, "lib") == 0;
    bool keep = std::strstr(filename, ".vekpat") || std::strstr(filename, ".vekhelp") || std::strstr(filename, ".tvkd");
    return !keep;
}

long prefeditors_filter(t_fourcc, const char *filename) { return std::strstr(filename, "Audio Status") != nullptr; }

short packages_getpackagepath(symbol *name)
{
    if (short vol = (short)packages_getlong(packages_getdescription(name), "vol"))
        return vol;
    return interface_project_getpackagepath(name->name);
}

void fileusage_addpackage(binbuf *report, symbol *name, long argc, const atom *argv)
{
    std::string key = argc ? name->name : "";
    for (long i = 0; i < argc; i++)
        key += std::string("_") + atom_getsym(argv + i)->name;
    if (!packages_getpackagepath(name)) {
        error("unable to locate package '%s', could not add to standalone", name->name);
        return;
    }
    binbuf_vinsert(report, (char *)"ssss", VEK_SYM("#CX"), VEK_SYM("addpackage"), name, gensym(key.c_str()));
}

VEK_END_C
