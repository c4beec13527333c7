/* The prototype table (see the header). Main thread only: it is filled by
 * one start-up step and read by drops and box edits.
 *
 * Invariant: a class record's prototypes hold each name once, and no real
 * folder (device and inode) is read twice for one record, however many
 * links lead to it. */
#include "patcher/prototype.h"
#include "kernel/binbuf.h"
#include "kernel/class.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/external.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/object.h"
#include "kernel/symbol.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const t_fourcc kFolder = VEK_FOURCC('f', 'o', 'l', 'd');

// The name is an interned symbol, so records and prototypes are matched by pointer rather than by
// text.
struct classrecord {
    symbol *name;
    std::vector<t_prototype> prototypes; /* in the order found */
    std::vector<short> folders;          /* each real folder once */
};

// Filled by the one prototype_collect call that gets past its checks. The type list has to be set
// before any folder is scanned, because scan and add_file both read it.
struct store {
    bool done = false;
    std::vector<classrecord> classes; /* in the order first found */
    t_fourcc types[TYPELIST_MAX];
    short ntypes = 0;
};

store &table()
{
    // Allocated once and not deleted, so pointers handed out by prototype_getnamed are not cut
    // short by static destruction at exit.
    static auto *s = new store;
    return *s;
}

using identity = std::pair<unsigned long long, unsigned long long>;

/* The folder's device and inode; false when it cannot be read. */
bool real_folder(short folder, identity *id)
{
    char native[VEK_FILENAME_MAX];
    struct stat st;
    // stat follows symbolic links, so a link and its target folder give the same identity.
    if (path_toabsolutesystempath(folder, "", native) != 0 || stat(native, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    *id = {(unsigned long long)st.st_dev, (unsigned long long)st.st_ino};
    return true;
}


short subfolder(short folder, const char *name)
{
    // 0 stands for "no such folder", and callers skip it.
    short id = 0;
    return path_getpath(folder, name, &id) == 0 ? id : 0;
}

// The first file found under a stripped name wins. If "big.vekproto" strips to "big", a later file
// that also strips to "big" is dropped, even from another folder, so the order of scanning decides
// which one is kept.
void add_file(classrecord &c, const char *file, short folder)
{
    char stripped[VEK_FILENAME_MAX];
    std::snprintf(stripped, sizeof stripped, "%s", file);
    fileformat_stripsuffix(stripped, table().types, table().ntypes);
    symbol *name = gensym(stripped);
    for (const t_prototype &p : c.prototypes)
        if (p.name == name)
            return;
    c.prototypes.push_back({gensym(file), name, folder});
}

void scan(classrecord &c, short folder, std::set<identity> &seen)
{
    identity id;
    // The identity is recorded before the folder is listed, so a link leading back to a parent
    // folder ends the recursion here.
    if (!real_folder(folder, &id) || !seen.insert(id).second)
        return;
    const store &s = table();
    for (const path_entry &e : path_listfolder(folder)) {
        if (e.type == kFolder) {
            if (short sub = subfolder(folder, e.name.c_str()))
                scan(c, sub, seen);
        } else if (typelist_included(e.type, s.types, s.ntypes) && s.ntypes > 0) {
            add_file(c, e.name.c_str(), folder);
        }
    }
}

void update_class(symbol *classname, short folder)
{
    std::vector<classrecord> &classes = table().classes;
    classrecord *c = nullptr;
    for (classrecord &r : classes)
        if (r.name == classname)
            c = &r;
    if (!c) {
        // The record is made before the folder is checked, so a class whose folder cannot be read
        // still has a record, possibly an empty one.
        classes.push_back({classname, {}, {}});
        c = &classes.back();
    }
    identity id, other;
    if (!real_folder(folder, &id))
        return;
    bool known = false;
    for (short f : c->folders)
        known = known || (real_folder(f, &other) && other == id);
    if (!known)
        c->folders.push_back(folder);
    // One set serves all the folders of this pass, so a folder nested in another is read once. It
    // starts empty on each call: folders recorded earlier are listed again, and add_file drops the
    // names already held.
    std::set<identity> seen;
    for (short f : c->folders)
        scan(*c, f, seen);
}

void gather(short folder)
{
    for (const path_entry &e : path_listfolder(folder)) {
        if (e.type != kFolder)
            continue; /* files directly in a prototypes folder are no class's */
        short sub = subfolder(folder, e.name.c_str());
        if (!sub)
            continue;
        // These two folders group classes one level further down, so "vek/dial" and a plain "dial"
        // both feed the class "dial".
        if (e.name == "vek" || e.name == "v4t") {
            for (const path_entry &inner : path_listfolder(sub))
                if (inner.type == kFolder)
                    if (short cls = subfolder(sub, inner.name.c_str()))
                        update_class(gensym(inner.name.c_str()), cls);
        } else {
            update_class(gensym(e.name.c_str()), sub);
        }
    }
}

void protoxxx_anything(object *, symbol *, long, atom *) {}

/* Messages to "#XXX" while prototype files are read go to an object that
 * ignores them. */
void bind_holder()
{
    vekclass *c = class_new("protoxxx", nullptr, nullptr, (long)sizeof(object) + 16, nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, (method)protoxxx_anything, "anything", ATOM_GIMME, 0);
    if (void *holder = object_alloc(c))
        gensym("#XXX")->thing = (object *)holder;
}

// A null class name searches the records in the order first found. With a class name the search
// ends at its record, since update_class keeps one record per name.
const t_prototype *find(symbol *classname, symbol *name)
{
    for (const classrecord &c : table().classes) {
        if (classname && c.name != classname)
            continue;
        for (const t_prototype &p : c.prototypes)
            if (p.name == name)
                return &p;
        if (classname)
            return nullptr;
    }
    return nullptr;
}

} // namespace

VEK_BEGIN_C

void prototype_collect(const short *folders, long count, long own)
{
    store &s = table();
    // A call without folders leaves the table unfilled and open to a later call; after one with
    // folders, further calls do nothing.
    if (s.done || count <= 0 || !folders)
        return;
    bind_holder();
    s.done = true;
    typelist_make(s.types, 1, &s.ntypes);
    // The first folder goes first, so its files win name clashes with the later folders.
    gather(folders[0]);
    if (own)
        path_removepath(folders[0]);
    for (long i = 1; i < count; i++)
        gather(folders[i]);
}

// The result points into the table, which keeps ownership. It stays in place once
// prototype_collect has finished, as nothing adds records afterwards.
t_prototype *prototype_getnamed(symbol *classname, symbol *name)
{
    return classname && name ? const_cast<t_prototype *>(find(classname, name)) : nullptr;
}

// Unlike prototype_getbinbuf, this accepts a null class name and then takes the first match in any
// class. Only file names containing ".vekproto" are read.
long prototype_getdictionary(symbol *classname, symbol *name, _dictionary **d)
{
    if (!d)
        return -1;
    *d = nullptr;
    const t_prototype *p = name ? find(classname, name) : nullptr;
    if (!p || !std::strstr(p->filename->name, ".vekproto"))
        return -1;
    // The table dates from start-up, so the file may have gone since.
    if (!path_exists(p->folder, p->filename->name))
        return -1;
    return (long)dictionary_read(p->filename->name, p->folder, d);
}

long prototype_getbinbuf(symbol *classname, symbol *name, binbuf **b)
{
    if (!b)
        return -1;
    *b = nullptr;
    const t_prototype *p = classname && name ? find(classname, name) : nullptr;
    if (!p)
        return -1;
    *b = binbuf_new();
    // The new binbuf is already in *b here, so the caller holds one even when the read returns an
    // error.
    return (long)binbuf_read(*b, p->filename->name, p->folder, 1);
}

VEK_END_C
