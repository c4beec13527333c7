/* Collectives as volumes: the "xpcoll" object, the list of open
 * collectives, lookups of entries by name, opening entries as files,
 * extraction into a temporary folder, loading the marked documents and
 * reference counting.
 *
 * Everything here runs on the main thread. A collective is in the list
 * exactly while it has a non-zero volume id; an entry file holds a
 * reference and gives it back through "fclose" when closed, so the
 * collective outlives every file read from it. Names that come from a
 * collective and are used to write files pass xpcoll_safe_itemname first. */
#include "kernel/files/collective_internal.h"
#include "kernel/files/files_internal.h"
#include "kernel/external.h"
#include "kernel/files/loader.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/pathcache.h"
#include "kernel/noboxclass.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>

#include <sys/stat.h>

namespace {

// The type code that marks a file as a collective. xpcoll_open accepts no other, while
// xpcoll_opensysfile takes it as one of three codes whose file starts with a directory to read.
constexpr t_fourcc kTypeCollective = VEK_FOURCC('v', 'k', '@', 'c');
constexpr t_fourcc kTypeVekb = VEK_FOURCC('v', 'e', 'k', 'b');
constexpr t_fourcc kTypeExternal = VEK_FOURCC('k', 'W', 'o', 'X');
constexpr t_fourcc kTypePackage = VEK_FOURCC('p', 'k', 'g', '@');
// Delay handed to a named-data collective's clock at each xpcoll_dereference. It gives a document
// that reads the same data again shortly afterwards a chance to find the collective still in the
// list.
constexpr double kNamedDataGrace = 60000;

std::atomic<vekclass *> s_class;
std::vector<t_xpcoll *> *s_list;
// The next volume id to hand out. It is a long although volume ids are shorts, so it can step past
// XPCOLL_MAX_VOLUME and be compared there instead of wrapping to a negative id.
long s_counter = 10;
bool s_debug;
// Zero until vkt_folder has made or found the folder. xpcoll_extload reads it directly, which is
// valid only after vkt_folder has answered nonzero.
short s_vkt;   /* the collectives' temporary folder */

struct transform {
    std::string name;
    xpcoll_transform_fn encode, decode;
};
// Made on first use and never destroyed, so transforms can be registered from static initializers
// and looked up during exit without depending on the order in which static objects are built.
std::map<t_fourcc, transform> &transforms()
{
    static auto *t = new std::map<t_fourcc, transform>();
    return *t;
}

const char *collname(t_xpcoll *x) { return x && x->name ? x->name->name : ""; }

// Forms the key that names are compared by. The cut at XPCOLL_NAME_MAX matches the one in
// xpcentry_setname, so an overlong name being searched for is shortened the same way as the stored
// one and still matches.
std::string lower(const char *s)
{
    std::string out(s, std::min(std::strlen(s), (size_t)XPCOLL_NAME_MAX));
    // The cast matters for bytes above 127: where char is signed they would be negative, and
    // std::tolower is undefined for negative values other than EOF.
    for (char &c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

/* Externals: bundles of the stored form, and this platform's shared libraries. */
bool is_external(t_fourcc type) { return type == kTypeExternal || type == EXTERNAL_FILETYPE; }

// The guard of the exported functions that take a collective. The entries test also turns calls
// away once xpcoll_destroy has deleted the entry list, so a late reference or dereference does
// nothing.
bool valid_coll(t_xpcoll *x) { return x && object_valid((object *)x) && x->entries; }

/* ---- the object ---- */

void xpcoll_destroy(t_xpcoll *x);
void m_fopen(t_xpcoll *x) { xpcoll_reference(x); }
// Told when a file tied to the collective by sysfile_setobject is closed. It balances the
// xpcoll_reference taken when that file was opened, so closing the last entry file may free the
// collective.
void m_fclose(t_xpcoll *x) { xpcoll_dereference(x); }

// Methods answer through a pointer-sized value, so the counts here are widened by way of t_ptr_int
// and the receiver must read the answer back as an integer, not follow it as a pointer.
void *m_initmerge(t_xpcoll *x, long flags) { return (void *)(t_ptr_int)xpcoll_initmerge(x, flags); }
void *m_numunresolved(t_xpcoll *x) { return (void *)(t_ptr_int)xpcoll_countconflicts(x, 1); }
void *m_numconflicts(t_xpcoll *x) { return (void *)(t_ptr_int)xpcoll_countconflicts(x, 0); }
void *m_nummergeaction(t_xpcoll *x, long a) { return (void *)(t_ptr_int)xpcoll_countmergeaction(x, a); }
void *m_numusedisk(t_xpcoll *x) { return (void *)(t_ptr_int)xpcoll_countmergeaction(x, XPC_MERGE_USEDISK); }
void *m_numusecoll(t_xpcoll *x) { return (void *)(t_ptr_int)xpcoll_countmergeaction(x, XPC_MERGE_USECOLL); }
void *m_merge(t_xpcoll *x, object *patcher, long parent, symbol *folder, long flags)
{
    xpcoll_merge(x, patcher, (short)parent, folder ? folder->name : "", flags);
    return nullptr;
}
void *m_haslowpriority(t_xpcoll *x)
{
    for (t_xpcentry *e : *x->entries)
        if (e->flags & XPCENTRY_FLAG_LOWPRIORITY)
            return (void *)1;
    return nullptr;
}
// Goes through xpcentry_setname so that the lookup key changes together with the visible name.
// Setting filename alone would leave the entry findable only under its old name.
void m_renameentry(t_xpcoll *x, symbol *from, symbol *to)
{
    if (t_xpcentry *e = xpcoll_getnamedentry(x, from))
        if (to)
            xpcentry_setname(e, to->name);
}
void *m_getentryflags(t_xpcoll *x, symbol *name)
{
    t_xpcentry *e = xpcoll_getnamedentry(x, name);
    return (void *)(t_ptr_int)(e ? e->flags : 0);
}
void m_setentryflags(t_xpcoll *x, symbol *name, long flags)
{
    if (t_xpcentry *e = xpcoll_getnamedentry(x, name))
        e->flags = flags;
}

vekclass *make_class()
{
    static const kernel_cant_method methods[] = {
        {kernel_method(m_fopen), "fopen"},
        {kernel_method(m_fclose), "fclose"},
        {kernel_method(m_initmerge), "initmerge"},
        {kernel_method(m_numunresolved), "numunresolvedconflicts"},
        {kernel_method(m_numconflicts), "numconflicts"},
        {kernel_method(m_nummergeaction), "nummergeaction"},
        {kernel_method(m_numusedisk), "nummergeactionusedisk"},
        {kernel_method(m_numusecoll), "nummergeactionusecollective"},
        {kernel_method(m_merge), "merge"},
        {kernel_method(m_haslowpriority), "haslowpriority"},
        {kernel_method(m_renameentry), "renameentry"},
        {kernel_method(m_getentryflags), "getentryflags"},
        {kernel_method(m_setentryflags), "setentryflags"},
    };
    return kernel_class_make("xpcoll", nullptr, kernel_method(xpcoll_destroy), (long)sizeof(t_xpcoll), methods);
}

void remove_from_list(t_xpcoll *x)
{
    std::vector<t_xpcoll *> &l = xpcoll_list();
    l.erase(std::remove(l.begin(), l.end(), x), l.end());
}

void delete_temp_folder(t_xpcoll *x)
{
    if (!x->temppath)
        return;
    // The folder is removed by parent and name, so both are recovered from the path id first. The
    // id is cleared even if that fails, and no second attempt is made.
    char name[VEK_PATH_MAX];
    short parent = 0;
    if (path_getname(x->temppath, name, &parent) == 0)
        path_deletefolder(parent, name);
    x->temppath = 0;
}

// Runs when the object is freed. The collective leaves the list first, so no lookup by volume or
// name can reach it while its parts are being taken down.
void xpcoll_destroy(t_xpcoll *x)
{
    remove_from_list(x);
    if (x->entries) {
        for (t_xpcentry *e : *x->entries)
            sysmem_freeptr(e);
        // The entries belong to the collective alone and were freed just above. Any entry pointer
        // obtained from xpcoll_getnamedentry or xpcoll_entryat is dead from here on.
        delete x->entries;
        x->entries = nullptr;
    }
    if (x->freeclock)
        object_free(x->freeclock);
    if (x->cache)
        object_free(x->cache);
    // The file is closed only when the collective owns it. A caller that wants to keep its file
    // open must clear x->file before freeing, as xpcoll_opensysfile does when the directory cannot
    // be read.
    if (x->file && x->ownfile)
        sysfile_close(x->file);
    x->file = nullptr;
    delete_temp_folder(x);
    delete x->tmpnative;
    delete x->finalnative;
}

/* The collectives' folder "vkt" in the temporary-files folder, made when a
 * collective first needs it. */
short vkt_folder()
{
    if (s_vkt)
        return s_vkt;
    short temp = path_tempfolder();
    if (!temp)
        return 0;
    // A failure leaves s_vkt at zero, so the next collective that needs the folder tries again; a
    // success is remembered for the rest of the run.
    if (path_createfolder(temp, "vkt", &s_vkt) != 0) {
        error("error %d creating folder '%s' in '%s'\n", -1, "vkt", path_native(temp).c_str());
        s_vkt = 0;
    }
    return s_vkt;
}

/* A folder of this collective's own in "vkt": the name without its suffix,
 * "_coll_" and a unique name; made anew, never shared with another process. */
void make_temp_folder(t_xpcoll *x)
{
    short vkt = vkt_folder();
    if (!vkt)
        return;
    // The cut at 512 bytes leaves room for "_coll_" and the unique part. For example,
    // "demo.v2.coll" becomes "demo.v2" and the folder "demo.v2_coll_" plus a unique name.
    std::string base(collname(x), std::min(std::strlen(collname(x)), (size_t)512));
    size_t dot = base.rfind('.');
    // Only the last suffix goes, and a dot in first place is kept: ".demo" stays ".demo" instead
    // of becoming empty.
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    // A slash would turn the name into a path of several folders, so each one is replaced and the
    // result is a single folder inside "vkt".
    std::replace(base.begin(), base.end(), '/', '_');
    std::string folder = path_native(vkt);
    for (int tries = 0; tries < 100 && !x->temppath; tries++) {
        std::string name = base + "_coll_" + symbol_unique()->name;
        // mkdir fails when the name already exists, so success proves this call made the folder.
        // On failure the loop takes another unique name, up to 100 times; after that temppath
        // stays zero and extract_entry reports it.
        if (mkdir(native_join(folder, name.c_str()).c_str(), 0755) == 0)
            path_getpath(vkt, name.c_str(), &x->temppath);
    }
}

/* The collective's own hold goes; one a patcher took with object_retain
 * keeps it until that patcher lets go too. */
void release(t_xpcoll *x) { object_release((object *)x); }

void named_data_free_task(t_xpcoll *x)
{
    // The count is tested again because xpcoll_dereference starts the clock even when other
    // references remain. With two files open and one closed, the clock fires at count 1 and
    // nothing is freed.
    if (x->refcount <= 0)
        release(x);
}

// Searches the contents of the open collectives, not their own names. They are tried in the order
// they were opened, and within each one the entries come before the extracted files, so the
// earliest collective wins when several hold the same name.
t_xpcoll *find_by_name(const char *name)
{
    std::string key = lower(name);
    for (t_xpcoll *x : xpcoll_list()) {
        if (x->flags & 1)
            continue;
        for (t_xpcentry *e : *x->entries)
            if (!(e->flags & XPCENTRY_FLAG_RESOURCE) && e->key && key == e->key->name)
                return x;
        char buf[VEK_PATH_MAX];
        // The lookup gets a private copy, so whatever it does to its buffer cannot reach the
        // caller's string.
        posix_copy(buf, sizeof buf, name);
        if (x->cache && pathcache_fast_locatefile(x->cache, buf, nullptr, nullptr, nullptr, 0) == 0)
            return x;
    }
    return nullptr;
}

t_xpcentry *entry_by_name(t_xpcoll *x, const char *name)
{
    // No name means the main entry: the first one flagged XPCENTRY_FLAG_MAIN, or null if none is.
    // Calling xpcoll_openfile with a volume and a null name therefore opens the main document.
    if (!name) {
        for (t_xpcentry *e : *x->entries)
            if (e->flags & XPCENTRY_FLAG_MAIN)
                return e;
        return nullptr;
    }
    std::string key = lower(name);
    for (t_xpcentry *e : *x->entries)
        if (!(e->flags & XPCENTRY_FLAG_RESOURCE) && e->key && key == e->key->name)
            return e;
    return nullptr;
}

bool type_passes(t_fourcc type, const t_fourcc *typelist, short count)
{
    // A missing or empty type list accepts every type, so callers that do not care pass null and
    // 0.
    if (count <= 0 || !typelist)
        return true;
    return std::find(typelist, typelist + count, type) != typelist + count;
}

// Looks among the files extracted to the temporary folder. On a hit, outpath receives that
// folder's path id, not the collective's volume id, so the file opens as an ordinary file on disk.
bool found_in_cache(t_xpcoll *x, const char *name, short *outpath, t_fourcc *outtype)
{
    if (!x->cache || !name)
        return false;
    char buf[VEK_PATH_MAX];
    posix_copy(buf, sizeof buf, name);
    return pathcache_fast_locatefile(x->cache, buf, outpath, outtype, nullptr, 0) == 0;
}

/* ---- extraction ---- */

bool write_entry_file(t_xpcoll *x, t_xpcentry *e, short folder, const char *name)
{
    std::string bytes;
    // The name is checked before any byte is read or written, because it comes from the
    // collective's directory and is about to become a file name. The whole entry is then held in
    // memory while it is written.
    if (!xpcoll_safe_itemname(name, "collective entry") || !xpcoll_readentry(x, e, bytes))
        return false;
    if (path_writefile_intofreshfolder(name, folder, bytes.data(), (long)bytes.size()) != 0) {
        error("error creating file '%s' in temporary folder '%s'\n", name, path_native(folder).c_str());
        return false;
    }
    return true;
}

void extract_entry(t_xpcoll *x, t_xpcentry *e)
{
    // Folder and package entries have no single file to write, and externals are left out while
    // single_check answers nonzero. These are skipped silently, unlike a missing temporary folder.
    if (e->type == kTypeFolder || e->type == kTypePackage || (is_external(e->type) && single_check()))
        return;
    if (!x->temppath) {
        error("error getting temporary path for '%s'\n", x->name && x->name->name[0] ? x->name->name : "unknown");
        return;
    }
    write_entry_file(x, e, x->temppath, e->filename ? e->filename->name : "");
}

// The cache is thrown away and built anew from the temporary folder. Without such a folder
// x->cache stays null, and found_in_cache then sends every lookup to the entries.
void rebuild_cache(t_xpcoll *x)
{
    if (x->cache) {
        object_free(x->cache);
        x->cache = nullptr;
    }
    if (!x->temppath)
        return;
    x->cache = pathcache_fast_new(0);
    if (x->cache)
        pathcache_fast_addfolder(x->cache, x->temppath);
}

void xpcoll_copyassets(t_xpcoll *x)
{
    // Extracting opens and closes entry files, each taking and giving back a reference. On a fresh
    // collective the count would go 0, 1, 0 and release it after the first entry; with this hold
    // it goes 1, 2, 1.
    xpcoll_reference(x);
    bool extracted = false;
    for (t_xpcentry *e : *x->entries)
        if (e->flags & XPCENTRY_FLAG_EXTRACT) {
            extract_entry(x, e);
            extracted = true;
        }
    if (extracted)
        rebuild_cache(x);
    // A plain decrement on purpose: xpcoll_dereference would release the collective when the count
    // falls back to zero.
    x->refcount--;   /* the reference held meanwhile; the caller keeps the collective */
}

/* ---- opening ---- */

t_xpcoll *fail_open(t_xpcoll *x, const char *name, long err)
{
    error("%s: error %ld making directory", name ? name : "", err);
    // Freeing runs xpcoll_destroy, which also takes the collective off the list and closes x->file
    // unless the caller cleared it. The volume id it used is not given out again.
    object_free((object *)x);
    return nullptr;
}

void after_open(t_xpcoll *x, long load, short loadpath, void *loaddata)
{
    xpcoll_copyassets(x);
    if (load)
        xpcoll_load(x, loadpath, loaddata);
}

/* Loaded objects are handed to the client, or told "frontcoll". */
void hand_over(t_xpcoll *x, void *o)
{
    // A client with a callback gets every result, including null for a document that failed to
    // load, and must test it. Without a client, only a valid object is told.
    if (x->client && x->callback) {
        ((void (*)(object *, t_xpcoll *, void *))x->callback)(x->client, x, o);
        return;
    }
    if (o && object_valid((object *)o))
        object_method(o, VEK_SYM("frontcoll"), x, (void *)0);
}

void load_entry(t_xpcoll *x, t_xpcentry *e)
{
    if (!e->filename)
        return;
    // The volume id serves as the path, so the loader reads the document from this collective
    // rather than searching the disk.
    hand_over(x, fileload_type(e->filename->name, x->vol, e->type));
}

bool is_init_entry(t_xpcentry *e)
{
    return e->type == kTypeText && e->key && std::strncmp(e->key->name, "init*", 5) == 0;
}

} // namespace

/* ---- shared with the other collective sources ---- */

std::vector<t_xpcoll *> &xpcoll_list()
{
    if (!s_list)
        s_list = new std::vector<t_xpcoll *>();
    return *s_list;
}

bool xpcoll_debug() { return s_debug; }
void xpcoll_setnextvolume_for_test(long next) { s_counter = next; }
long xpcoll_nextvolume_for_test() { return s_counter; }

t_xpcoll *xpcoll_make(symbol *name, short path, _filestruct *file, bool mount)
{
    // The test comes before anything is allocated. The id XPCOLL_MAX_VOLUME itself can still be
    // used; the counter then stands one above it and every later mount is refused.
    if (mount && s_counter > XPCOLL_MAX_VOLUME) {
        error("%s: too many collectives opened (volume ids end at %d)", name ? name->name : "", XPCOLL_MAX_VOLUME);
        return nullptr;
    }
    vekclass *c = kernel_nobox_class(&s_class, make_class);
    t_xpcoll *x = c ? (t_xpcoll *)object_alloc(c) : nullptr;
    if (!x)
        return nullptr;
    x->entries = new std::vector<t_xpcentry *>();
    // A null name becomes the empty symbol, so code such as xpcoll_openentry can read
    // x->name->name without a test.
    x->name = name ? name : VEK_SYM("");
    x->path = path;
    x->file = file;
    x->dirty = 1;
    // From here the collective closes the file when destroyed. When this function returns null the
    // file was not taken over, and the caller still has to close it.
    x->ownfile = 1;
    // Mounting gives the collective an id, a place in the list and a temporary folder together. An
    // unmounted one keeps none of them: lookups by volume cannot find it, and extract_entry has
    // nowhere to write.
    if (mount) {
        x->vol = (short)s_counter++;
        xpcoll_list().push_back(x);
        make_temp_folder(x);
    }
    return x;
}

t_xpcentry *xpcentry_new(t_xpcoll *x)
{
    // The cleared memory matters: offset, size, flags and both names start at zero, and callers
    // set only the fields they need. The entry belongs to no list until the caller pushes it.
    auto *e = (t_xpcentry *)sysmem_newptrclear((long)sizeof(t_xpcentry));
    if (!e)
        return nullptr;
    e->owner = x;
    e->transform = VEK_SYM("");
    e->mergeaction = XPC_MERGE_USECOLL;
    return e;
}

void xpcentry_setname(t_xpcentry *e, const char *name)
{
    // filename keeps the letter case for display and for files written to disk, while key is the
    // lowercase form used by lookups. An entry stored as "Intro.JSON" is thus found as
    // "intro.json".
    std::string given(name, std::min(std::strlen(name), (size_t)XPCOLL_NAME_MAX));
    e->filename = gensym(given.c_str());
    e->key = gensym(lower(given.c_str()).c_str());
}

bool xpcoll_safe_itemname(const char *name, const char *what)
{
    // Besides what path_valid_itemname demands, colons and backslashes are refused, since other
    // platforms use them as path separators. A null name fails as well and is reported as empty.
    if (name && path_valid_itemname(name) && !std::strchr(name, ':') && !std::strchr(name, '\\'))
        return true;
    error("%s name refused: \"%s\" could leave its folder", what, name ? name : "");
    return false;
}

// The reference points into the table, so it must not be kept across a call to
// xpcoll_registertransform, which can erase or overwrite the name. An unregistered type answers an
// empty string.
const std::string &xpcoll_transformname(t_fourcc type)
{
    static const std::string none;
    auto it = transforms().find(type);
    return it == transforms().end() ? none : it->second.name;
}

bool xpcoll_applytransform(const char *name, bool encode, const char *data, long size, std::string &out)
{
    // The table is keyed by type, so finding a name means walking it. The first match decides: if
    // it lacks the function for the wanted direction, the answer is false and no later match is
    // tried.
    for (auto &t : transforms())
        if (t.second.name == name) {
            xpcoll_transform_fn fn = encode ? t.second.encode : t.second.decode;
            t_handle h = nullptr;
            if (!fn || fn(data, size, &h) != 0 || !h) {
                sysmem_freehandle(h);
                return false;
            }
            out.assign(*h, (size_t)sysmem_handlesize(h));
            sysmem_freehandle(h);
            return true;
        }
    return false;
}

// Reads an entry whole, already decoded by xpcoll_openentry. On failure out keeps its earlier
// content. Closing the file gives back the reference that opening took, so a caller working
// through several entries should hold one of its own.
bool xpcoll_readentry(t_xpcoll *x, t_xpcentry *e, std::string &out)
{
    _filestruct *f = nullptr;
    if (xpcoll_openentry(x, e, &f) != 0 || !f)
        return false;
    t_handle h = nullptr;
    bool ok = sysfile_readtohandle(f, &h) == 0 && h;
    if (ok)
        out.assign(*h, (size_t)sysmem_handlesize(h));
    sysmem_freehandle(h);
    sysfile_close(f);
    return ok;
}

namespace {
void *hook_fromvolid(short vol) { return xpcoll_fromvolid(vol); }
void *hook_getnamedentry(void *coll, const char *name)
{
    return name ? xpcoll_getnamedentry((t_xpcoll *)coll, gensym(name)) : nullptr;
}
short hook_getpath(void *coll) { return xpcoll_getpath((t_xpcoll *)coll); }
short hook_gettype(short vol, const char *name, t_fileinfo *info)
{
    t_fourcc type = 0;
    if (xpcoll_gettype(name, vol, nullptr, 0, &type) != 0)
        return -1;
    if (info)
        info->type = type;
    return 0;
}
short hook_gettemppath(void *coll) { return xpcoll_gettemppath_forinstance((t_xpcoll *)coll); }
short hook_openfile(short vol, const char *name, _filestruct **out, short perm)
{
    return xpcoll_openfile(name, vol, out, perm);
}
long hook_sourcetype(short vol) { return xpcoll_sourcetype(nullptr, vol); }
} // namespace

void xpcoll_fillhooks(vek_files_hooks *h)
{
    // Only empty slots are filled, so a hook installed earlier stays in place, and calling this
    // again changes nothing.
    if (!h->xpcoll_fromvolid)
        h->xpcoll_fromvolid = hook_fromvolid;
    if (!h->xpcoll_getnamedentry)
        h->xpcoll_getnamedentry = hook_getnamedentry;
    if (!h->xpcoll_getpath)
        h->xpcoll_getpath = hook_getpath;
    if (!h->xpcoll_gettype)
        h->xpcoll_gettype = hook_gettype;
    if (!h->xpcoll_gettemppath_forinstance)
        h->xpcoll_gettemppath_forinstance = hook_gettemppath;
    if (!h->xpcoll_openfile)
        h->xpcoll_openfile = hook_openfile;
    if (!h->xpcoll_sourcetype)
        h->xpcoll_sourcetype = hook_sourcetype;
}

VEK_BEGIN_C

void xpcoll_init(void)
{
    /* once per process: volume ids are never handed out twice */
    if (!s_list)
        xpcoll_list();
}

void xpcoll_close(void) {}

void xpcoll_setdebug(long on) { s_debug = on != 0; }

void xpcoll_registertransform(t_fourcc type, const char *name, xpcoll_transform_fn encode, xpcoll_transform_fn decode)
{
    // An empty name removes the type's transform. Otherwise a second registration for the same
    // type replaces the first; either function may be null, and that direction then fails in
    // xpcoll_applytransform.
    if (!name || !*name)
        transforms().erase(type);
    else
        transforms()[type] = {name, encode, decode};
}

void xpcoll_free(t_xpcoll *x)
{
    if (valid_coll(x))
        object_free((object *)x);
}

/* The collectives being opened, by native name. A collective whose
 * patchers open it again (or a chain of collectives opening each other) is
 * refused where it comes round: while it loads, and, when it loaded its
 * documents, until the work they deferred while loading has run (a
 * loadbang that opens it again through a deferred message). Main thread
 * only. */
namespace {

std::vector<std::string> &opening_list()
{
    static std::vector<std::string> *list = new std::vector<std::string>();
    return *list;
}

void forget_opening(const std::string &native)
{
    std::vector<std::string> &list = opening_list();
    auto it = std::find(list.begin(), list.end(), native);
    if (it != list.end())
        list.erase(it);
}

// Has the argument list of a message handler because defer_low calls it. The native name travels
// as a symbol, which outlives the local strings of the xpcoll_open call that queued it.
void opened_after_deferred(void *, symbol *native, long, atom *) { forget_opening(native->name); }

} // namespace

t_xpcoll *xpcoll_open(const char *name, short path, t_fourcc type, long load, short loadpath, void *loaddata)
{
    std::vector<std::string> &opening = opening_list();
    char native[VEK_PATH_MAX] = "";
    // When no absolute path can be formed, the name as given stands in, so a repeated open of the
    // same name is still recognized.
    if (name && path_toabsolutesystempath(path, name, native) != 0)
        std::snprintf(native, sizeof native, "%s", name);
    // The size limit stops long chains of different collectives, which the name test cannot catch.
    // Names waiting for deferred work count too: with 32 in the list, the next open is refused.
    if (std::find(opening.begin(), opening.end(), native) != opening.end() || opening.size() >= 32) {
        error("%s: opened again while it opens, refused", native);
        return nullptr;
    }
    opening.push_back(native);
    // The destructor takes the name off the list on every way out. While loaded is false, as after
    // a failed open or one without loading, this happens at once and the collective can be opened
    // again immediately.
    struct closing {
        std::string native;
        bool loaded = false;
        ~closing()
        {
            /* queued behind what the documents deferred while they loaded */
            if (!loaded || !defer_low(nullptr, (method)opened_after_deferred, gensym(native.c_str()), 0, nullptr))
                forget_opening(native);
        }
    } done{native};
    _filestruct *f = nullptr;
    // Positive paths are volume ids, so path <= 0 admits only collectives lying on disk, not one
    // stored inside another collective.
    if (type == kTypeCollective && name && path <= 0 && path_opensysfile(name, path, &f, PATH_READ_PERM) != 0)
        f = nullptr;
    t_xpcoll *x = f ? xpcoll_make(gensym(name), path, f, true) : nullptr;
    if (!x) {
        /* other types are resource-fork collectives, which this platform has none of */
        if (f)
            sysfile_close(f);
        error("%s: error opening file", name ? name : "");
        return nullptr;
    }
    if (long err = xpcoll_loaddirectory(x))
        return fail_open(x, name, err);
    done.loaded = load != 0;
    after_open(x, load, loadpath > 0 ? loadpath : 0, loaddata);
    return x;
}

t_xpcoll *xpcoll_opensysfile(const char *name, t_fourcc type, _filestruct *file, long load, short loadpath,
                             void *loaddata)
{
    t_xpcoll *x = file ? xpcoll_make(gensym(name ? name : ""), XPCOLL_MEMORY_PATH, file, true) : nullptr;
    if (!x) {
        error("%s: error opening file", name ? name : "");
        return nullptr;
    }
    // These three types carry a directory. Any other file is treated as a collective of one entry:
    // it starts at offset 0, spans the whole file and is flagged for loading.
    if (type == VEK_FOURCC('v', 'e', 'k', 'c') || type == kTypeCollective || type == VEK_FOURCC('v', 'k', 'f', 'r')) {
        if (long err = xpcoll_loaddirectory(x)) {
            x->file = nullptr;   /* the caller's file stays open */
            return fail_open(x, name, err);
        }
    } else {
        long long size = 0;
        sysfile_geteof_64(file, &size);
        t_xpcentry *e = xpcentry_new(x);
        xpcentry_setname(e, name ? name : "");
        e->type = type;
        // The entry's size is 32 bits wide, so a longer file is capped at 0xFFFFFFFF bytes instead
        // of wrapping to a small number.
        e->size = (t_uint32)std::min(size, 0xFFFFFFFFLL);
        e->flags = XPCENTRY_FLAG_LOAD;
        x->entries->push_back(e);
    }
    after_open(x, load, loadpath, loaddata);
    return x;
}

void xpcoll_load(t_xpcoll *x, short loadpath, void *loaddata)
{
    if (!valid_coll(x))
        return;
    // Held for the whole load: the documents open and close files of this collective, and without
    // this reference the count could reach zero and free it between two entries.
    xpcoll_reference(x);
    x->loadpath = loadpath;
    x->loaddata = loaddata;
    x->loading = 1;
    std::vector<t_xpcentry *> entries = *x->entries;   /* a load may rename entries */
    // Init entries go first, in directory order, so what they set up is in place before the
    // flagged documents load in the second pass.
    for (t_xpcentry *e : entries)
        if (is_init_entry(e))
            load_entry(x, e);
    for (t_xpcentry *e : entries)
        if ((e->flags & XPCENTRY_FLAG_LOAD) && (e->type == kTypeJson || e->type == kTypeText || e->type == kTypeVekb))
            load_entry(x, e);
    x->loading = 0;
    xpcoll_dereference(x);
}

t_xpcoll *xpcoll_fromnameddata(t_handle data, long create, const char *name)
{
    // An open collective that already holds an entry of this name is returned as it is, and data
    // is not looked at. With create zero or data null the call is purely a lookup.
    if (name && *name)
        if (t_xpcoll *x = find_by_name(name))
            return x;
    if (!data || !create)
        return nullptr;
    t_handle h = sysmem_newhandleclear(16);
    _filestruct *f = nullptr;
    if (!h || sysfile_openhandle(h, 0, &f) != 0) {
        sysmem_freehandle(h);
        return nullptr;
    }
    t_xpcoll *x = xpcoll_make(symbol_unique(), XPCOLL_MEMORY_PATH, f, true);
    if (!x) {
        sysfile_close(f);
        return nullptr;
    }
    // The clock marks a named-data collective: its presence makes xpcoll_dereference delay the
    // release. It is not started here, so nothing expires before the first reference has been
    // given back.
    x->freeclock = clock_new(x, (method)named_data_free_task);
    clock_set_mainthread(x->freeclock, 1);
    /* the entry's bytes follow the 16 zero bytes, as a written collective's would */
    long long at = 16;
    // For data of 100 bytes, writing starts at 16, the file grows to 116 bytes, and the entry gets
    // offset 16 and size 100. The bytes are copied, and the caller's handle is not freed here.
    long n = sysmem_handlesize(data);
    sysfile_setpos_64(f, SYSFILE_FROMSTART, at);
    long written = n;
    if (sysfile_write(f, &written, *data) != 0 || written != n) {
        // The collective owns f by now, so freeing the object closes the file too; closing it here
        // as well would close it twice.
        object_free((object *)x);
        return nullptr;
    }
    t_xpcentry *e = xpcentry_new(x);
    xpcentry_setname(e, name ? name : "");
    char suffix[FILEFORMAT_SUFFIX_MAX];
    fileformat_suffix(name ? name : "", suffix);
    e->type = fileformat_suffixtotype(gensym(suffix));
    e->offset = (t_uint32)at;
    e->size = (t_uint32)n;
    x->entries->push_back(e);
    return x;
}

short xpcoll_filesearch(const char *name, short vol, short *outpath, t_fourcc *outtype, const t_fourcc *typelist,
                        short count, char *lowpriority)
{
    if (lowpriority)
        *lowpriority = 0;
    // Volume 0 means any open collective that holds the name; a positive volume restricts the
    // search to that one. A null name with volume 0 finds nothing.
    t_xpcoll *x = vol == 0 ? (name ? find_by_name(name) : nullptr) : xpcoll_fromvolid(vol);
    if (!x || x->vol == 0)
        return -1;
    // An extracted copy wins over the entry it came from. The type list and the low-priority flag
    // concern only entries, so they are not consulted on this way out.
    if (name && found_in_cache(x, name, outpath, outtype))
        return 0;
    t_xpcentry *e = entry_by_name(x, name);
    if (!e || !type_passes(e->type, typelist, count) || (is_external(e->type) && single_check()))
        return -1;
    if (outtype)
        *outtype = e->type;
    if (outpath)
        *outpath = x->vol;
    if (lowpriority)
        *lowpriority = (e->flags & XPCENTRY_FLAG_LOWPRIORITY) ? 1 : 0;
    return 0;
}

short xpcoll_gettype(const char *name, short vol, const t_fourcc *typelist, short count, t_fourcc *outtype)
{
    t_xpcoll *x = xpcoll_fromvolid(vol);
    if (!x)
        return -1;
    if (name && found_in_cache(x, name, nullptr, outtype))
        return 0;
    t_xpcentry *e = entry_by_name(x, name);
    if (!e || !type_passes(e->type, typelist, count))
        return -1;
    if (outtype)
        *outtype = e->type;
    return 0;
}

short xpcoll_openfile(const char *name, short vol, _filestruct **out, short perm)
{
    if (!out)
        return -1;
    *out = nullptr;
    t_xpcoll *x = xpcoll_fromvolid(vol);
    if (!x) {
        char buf[VEK_PATH_MAX];
        short path = 0;
        t_fourcc type = 0;
        posix_copy(buf, sizeof buf, name ? name : "");
        // With no such collective the name is searched for on disk. A positive path would again be
        // a volume id, so that result is refused rather than opened as a file.
        if (!*buf || locatefile_extended(buf, &path, &type, nullptr, 0) != 0 || path > 0)
            return -1;
        return path_opensysfile(buf, path, out, perm);
    }
    short folder = 0;
    if (name && found_in_cache(x, name, &folder, nullptr)) {
        short err = path_opensysfile(name, folder, out, perm);
        if (err == 0 && *out) {
            // The extracted file lies in the temporary folder, which is deleted with the
            // collective. The reference, tied to the file by sysfile_setobject, keeps both until
            // the file is closed.
            xpcoll_reference(x);
            sysfile_setobject(*out, (object *)x);
        }
        return err;
    }
    t_xpcentry *e = entry_by_name(x, name);
    // perm applies only to files on disk: xpcoll_openentry takes no permission, so entries read
    // from the collective itself are for reading.
    return e ? xpcoll_openentry(x, e, out) : (short)-1;
}

short xpcoll_openentry(t_xpcoll *x, t_xpcentry *e, _filestruct **out)
{
    if (!out || !valid_coll(x) || !e || !x->file)
        return -1;
    *out = nullptr;
    long long eof = 0;
    // The sum is formed in 64 bits. In 32 bits, offset 0xFFFFFFF0 plus size 0x20 would wrap to
    // 0x10 and pass as lying inside the file.
    if (x->resfile || sysfile_geteof_64(x->file, &eof) != 0 || (long long)e->offset + e->size > eof) {
        error("Unable to open entry %s", e->filename ? e->filename->name : "");
        return -1;
    }
    _filestruct *f = nullptr;
    if (x->path == XPCOLL_MEMORY_PATH) {
        // A collective in memory has no file to open again by name, so the entry's address is
        // computed from the block: its start, the file's window and the entry's offset. One on
        // disk is opened anew and narrowed to the entry, which leaves x->file's own position
        // alone.
        const char *base = *x->file->memory + x->file->winstart + e->offset;
        if (sysfile_openptrsize(base, (long)e->size, 0, &f) != 0)
            return -1;
    } else if (path_opensysfile(x->name->name, x->path, &f, PATH_READ_PERM) != 0 || !f ||
               sysfile_subfile(f, e->offset, e->size) != 0) {
        if (f)
            sysfile_close(f);
        return -1;
    }
    // A transformed entry is read whole, decoded in memory and replaced by a file over the decoded
    // bytes, so the reader sees plain content whose length may differ from e->size.
    if (e->transform && e->transform->name[0]) {
        t_handle h = nullptr;
        std::string raw, decoded;
        bool ok = sysfile_readtohandle(f, &h) == 0 && h;
        if (ok)
            raw.assign(*h, (size_t)sysmem_handlesize(h));
        sysmem_freehandle(h);
        sysfile_close(f);
        f = nullptr;
        t_handle dh = nullptr;
        if (ok && xpcoll_applytransform(e->transform->name, false, raw.data(), (long)raw.size(), decoded) &&
            (dh = sysmem_newhandle((long)decoded.size())) && (std::memcpy(*dh, decoded.data(), decoded.size()), true) &&
            sysfile_openhandle(dh, 0, &f) == 0) {
        } else {
            sysmem_freehandle(dh);
            error("Unable to open entry %s", e->filename ? e->filename->name : "");
            return -1;
        }
    }
    // Taken last, once nothing can fail any more, so no error return above has a reference to give
    // back.
    xpcoll_reference(x);
    sysfile_setobject(f, (object *)x);
    *out = f;
    return 0;
}

t_xpcentry *xpcoll_getnamedentry(t_xpcoll *x, symbol *name)
{
    return valid_coll(x) && name ? entry_by_name(x, name->name) : nullptr;
}

t_xpcoll *xpcoll_fromvolid(short vol)
{
    if (vol <= 0)
        return nullptr;
    for (t_xpcoll *x : xpcoll_list())
        if (x->vol == vol)
            return x;
    return nullptr;
}

short xpcoll_voltoname(short vol, char *name)
{
    t_xpcoll *x = xpcoll_fromvolid(vol);
    if (!x)
        return -1;
    // The caller's buffer must hold VEK_FILENAME_MAX bytes. A null name turns the call into a test
    // of whether the volume exists.
    if (name)
        posix_copy(name, VEK_FILENAME_MAX, collname(x));
    return 0;
}

short xpcoll_getvol(t_xpcoll *x) { return valid_coll(x) ? x->vol : 0; }
short xpcoll_getpath(t_xpcoll *x) { return valid_coll(x) ? x->path : 0; }
short xpcoll_gettemppath_forinstance(t_xpcoll *x) { return valid_coll(x) ? x->temppath : 0; }

long xpcoll_sourcetype(const char *, short vol)
{
    t_xpcoll *x = xpcoll_fromvolid(vol);
    return x && x->resfile ? 1 : 0;
}

void xpcoll_setclientcallback(t_xpcoll *x, object *client, method callback)
{
    if (valid_coll(x)) {
        x->client = client;
        x->callback = callback;
    }
}

long xpcoll_extload(const char *name, symbol *classname, short vol)
{
    t_xpcoll *x = vol > 0 ? xpcoll_fromvolid(vol) : nullptr;
    t_xpcentry *e = x && name ? entry_by_name(x, name) : nullptr;
    // vkt_folder is called here so that s_vkt is set for the lines below. The external goes into
    // that shared folder, not the collective's own, so destroying the collective does not remove
    // it.
    if (!e || !is_external(e->type) || single_check() || !vkt_folder())
        return -1;
    if (!write_entry_file(x, e, s_vkt, e->filename->name))
        return -1;
    /* a copy elsewhere that passes the version check wins over one that fails it */
    if (classfilename_verify_version(e->filename->name, s_vkt, classname) != 0) {
        char found[VEK_PATH_MAX];
        posix_copy(found, sizeof found, e->filename->name);
        short path = 0;
        t_fourcc type = 0;
        t_fourcc types[TYPELIST_MAX];
        short n = 0;
        typelist_make(types, 2, &n);
        if (locatefile_extended_flags(found, &path, &type, types, n, LOCATEFILE_SKIP_COLLECTIVES) == 0 && path <= 0 &&
            classfilename_verify_version(found, path, classname) == 0)
            return external_bundleload(found, path, classname) == VEK_ERR_NONE ? 0 : -1;
    }
    /* external_bundleload refuses a file that fails the external check */
    return external_bundleload(e->filename->name, s_vkt, classname) == VEK_ERR_NONE ? 0 : -1;
}

void xpcoll_reference(t_xpcoll *x)
{
    if (!valid_coll(x))
        return;
    // A reference taken during the grace period stops the clock, so named data that is in use
    // again is not freed underneath its reader.
    x->refcount++;
    if (x->freeclock)
        clock_unset(x->freeclock);
}

void xpcoll_dereference(t_xpcoll *x)
{
    if (!valid_coll(x))
        return;
    if (x->freeclock) {
        // Each dereference starts the delay afresh, even when references remain;
        // named_data_free_task sorts that out when the clock fires.
        x->refcount--;
        clock_fdelay(x->freeclock, kNamedDataGrace);
        return;
    }
    // The old count is compared: from 2 it drops to 1 and nothing happens, from 1 it drops to 0
    // and the collective's own hold is released. The caller must not use x afterwards unless it
    // holds the object another way.
    if (x->refcount-- <= 1)
        release(x);
}

long xpcoll_entrycount(t_xpcoll *x) { return valid_coll(x) ? (long)x->entries->size() : 0; }

t_xpcentry *xpcoll_entryat(t_xpcoll *x, long index)
{
    return valid_coll(x) && index >= 0 && index < (long)x->entries->size() ? (*x->entries)[(size_t)index] : nullptr;
}

VEK_END_C
