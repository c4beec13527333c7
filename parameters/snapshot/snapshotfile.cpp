/* Snapshot dictionaries, their reader and writer, and ".veksnap" files
 * (see snapshotfile.h). */
#include "parameters/snapshot/snapshotfile.h"
#include "kernel/appinterfaces.h"
#include "kernel/compression.h"
#include "kernel/data/dicttext.h"
#include "kernel/data/json.h"
#include "kernel/eventcontext.h"
#include "kernel/files/itemname.h"
#include "kernel/files/path.h"
#include "kernel/files/fileops.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/searchpath.h"
#include "kernel/interfaces.h"
#include "kernel/systime.h"
#include "kernel/vek.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

// Both class pointers stay null until snapshotfile_initclasses runs. reader_on allocates from
// s_reader without testing it, so registration must come before the first reader;
// snapshotwriter_new does the registration itself.
vekclass *s_reader, *s_writer;
const char *const kSuffix = ".veksnap";
// Size of the name buffers, terminating zero included. snapshot_userpathtofilename also writes up
// to this many bytes into its caller's buffer.
const size_t kNameSize = 512;
const size_t kPathSize = 2048;

/* Files this program wrote as snapshots, by full path. */
std::set<std::string> &written()
{
    // The set is allocated on first use and never deleted, so it stays valid while other static
    // objects are destroyed at exit. It lives in memory only: a file written in an earlier run is
    // not in it and must pass may_touch through its folder instead.
    static std::set<std::string> *s = new std::set<std::string>();
    return *s;
}

symbol *empty() { return gensym(""); }
symbol *or_empty(symbol *s) { return s ? s : empty(); }

// Never returns null: a null dictionary, a missing key or a null value all give the empty symbol.
// Callers rely on this and read ->name without a test.
symbol *getsym(_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    return d && dictionary_getsym(d, gensym(key), &s) == VEK_ERR_NONE && s ? s : empty();
}

// The result still belongs to d and dies with it, so it must be cloned before d is freed if it is
// to be kept. A null d gives null, which lets lookups be chained.
_dictionary *subdictionary(_dictionary *d, const char *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, gensym(key), &o) == VEK_ERR_NONE ? (_dictionary *)o : nullptr;
}

// The length test comes first so that name + n - m cannot point before the name. For "a.veksnap",
// n is 9 and m is 8, so the comparison starts at index 1.
bool has_suffix(const char *name, const char *suffix)
{
    size_t n = std::strlen(name), m = std::strlen(suffix);
    return n >= m && std::strcmp(name + n - m, suffix) == 0;
}

// Gives an empty string when the path cannot be resolved; callers test for that as their failure
// sign. With an empty name it gives the path of the folder itself.
std::string full_path(short path, const char *name)
{
    char buf[kPathSize];
    buf[0] = 0;
    if (path_toabsolutesystempath(path, name, buf) != 0)
        return std::string();
    return buf;
}

// Turns a folder's path text into a path id, with 0 standing for no folder, an empty name or a
// failed lookup.
short folder_id(symbol *folder)
{
    if (!folder || !folder->name[0])
        return 0;
    short path = 0;
    char file[kNameSize];
    file[0] = 0;
    std::string name = folder->name;
    if (path_frompathname(name.c_str(), &path, file) != 0)
        return 0;
    // A leftover last component means the text was split into a parent and a name. That name is
    // looked up as a folder inside the parent, so a path written without a closing slash still
    // gives the folder itself and not its parent.
    if (file[0]) {
        short inner = 0;
        if (path_getpath(path, file, &inner) != 0)
            return 0;
        path = inner;
    }
    return path;
}

// A borrowing reader leaves the dictionary to its owner. The null test also serves
// read_snapshot_file, which takes the dictionary out of the reader before freeing it.
void free_reader(t_snapshotreader *r)
{
    if (r->dictionary && !r->borrowed)
        object_free(r->dictionary);
}

// Releases whatever the writer still holds. Parts that build moved into the output have had their
// own pointers cleared, so they go with the output and are not freed a second time.
void free_writer(t_snapshotwriter *w)
{
    for (_dictionary *d : {w->output, w->payload, w->list})
        if (d)
            object_free(d);
}

/* Reads the fields of the reader's dictionary; false when it is no snapshot. */
bool parse(t_snapshotreader *r)
{
    _dictionary *d = r->dictionary;
    atom version;
    // The file type, the type and a numeric version are all required, and a version stored as text
    // is refused. The symbols are read straight into the reader, so after a false result some
    // fields may already be set and the reader should be dropped.
    if (!d || dictionary_getsym(d, gensym("filetype"), &r->filetype) != VEK_ERR_NONE ||
        dictionary_getsym(d, gensym("type"), &r->type) != VEK_ERR_NONE ||
        dictionary_getatom(d, gensym("version"), &version) != VEK_ERR_NONE ||
        (version.a_type != ATOM_LONG && version.a_type != ATOM_FLOAT))
        return false;
    r->version = atom_getlong(&version);
    dictionary_getdeflong(d, gensym("minorversion"), &r->minorversion, 0);
    // Version 2 is what build writes; a higher number is refused and not read in part. The minor
    // version is kept but does not affect acceptance.
    if (r->version > 2)
        return false;
    if (dictionary_getsym(d, gensym("name"), &r->name) != VEK_ERR_NONE || !dictionary_hasentry(d, gensym("name")))
        return false;
    r->origin = getsym(d, "origin");
    r->subtype = getsym(d, "subtype");
    // These two point into the reader's own dictionary and are not clones. They must not be freed
    // separately, and they have to be fetched again by parse after that dictionary is edited.
    r->payload = subdictionary(d, "snapshot");
    r->list = subdictionary(d, "snapshotlist");
    r->filename = empty();
    r->folder = empty();
    // A file position of -1 is the default when the reference gives none. It is also part of the
    // text hashed by snapshot_createfileid, so changing this default would change the ids computed
    // from it.
    r->filepos = -1;
    if (_dictionary *ref = subdictionary(d, "fileref")) {
        r->filename = getsym(ref, "filename");
        // The folder may be stored as a string or as a symbol. The string form is tried first, as
        // that is what snapshot_append_fileref writes.
        const char *folder = nullptr;
        if (dictionary_getstring(ref, gensym("filepath"), &folder) == VEK_ERR_NONE && folder)
            r->folder = gensym(folder);
        else
            r->folder = getsym(ref, "filepath");
        dictionary_getdeflong(ref, gensym("filepos"), &r->filepos, -1);
    }
    return true;
}

// Takes ownership of d unless it is borrowed: on every failure an owned dictionary is freed here,
// so the caller must not touch it after a null result. A borrowed one is left alone in all cases.
t_snapshotreader *reader_on(_dictionary *d, bool borrowed = false)
{
    auto *r = (t_snapshotreader *)object_alloc(s_reader);
    if (!r) {
        if (!borrowed)
            object_free(d);
        return nullptr;
    }
    r->dictionary = d;
    r->borrowed = borrowed ? 1 : 0;
    if (!parse(r)) {
        // The ownership fields were set before parse ran, so free_reader releases d here when it
        // is owned and spares it when it is borrowed.
        object_free(r);
        return nullptr;
    }
    return r;
}

/* The dictionary of the snapshot file a reader's reference names, null when it cannot be read. */
_dictionary *referenced_file(symbol *filename, symbol *folder)
{
    if (!filename || !filename->name[0])
        return nullptr;
    _dictionary *d = nullptr;
    // A folder that resolves is used as it stands, with no search if the file is not in it. The
    // search by name is for references whose folder is empty or no longer found.
    short path = folder_id(folder);
    char name[kNameSize];
    std::snprintf(name, sizeof name, "%s", filename->name);
    if (!path) {
        t_fourcc type = SNAPSHOT_FILETYPE, out = 0;
        if (locatefile_extended(name, &path, &out, &type, 1) != 0)
            return nullptr;
    }
    if (dictionary_read(name, path, &d) != VEK_ERR_NONE)
        return nullptr;
    return d;
}

/* A snapshot from a file, checked. */
_dictionary *read_snapshot_file(const char *name, short path)
{
    _dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != VEK_ERR_NONE || !d)
        return nullptr;
    // The reader is used just as a validity test. If parse refuses the dictionary, reader_on has
    // already freed it.
    t_snapshotreader *r = reader_on(d);
    if (!r)
        return nullptr;
    _dictionary *out = r->dictionary;
    // Clearing the pointer takes the dictionary away from the reader, so that freeing the reader
    // does not destroy the result handed to the caller.
    r->dictionary = nullptr;
    object_free(r);
    return out;
}

// Month and day are padded to two digits so that dates sort as text: 7 March 2024 gives
// "20240307".
std::string date_text()
{
    _datetime now;
    std::memset(&now, 0, sizeof now);
    systime_datetime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%d%02d%02d", (int)now.year, (int)now.month, (int)now.day);
    return text;
}

bool exists(short path, const std::string &name)
{
    char full[kPathSize];
    return path_topotentialname(path, name.c_str(), full, 1) == 0;
}

/* The folders whose ".veksnap" files a document's reference may name for writing and deleting. */
bool in_snapshot_folders(const std::string &file)
{
    // True for direct children of the folder alone. With the folder "/s", "/s/a.veksnap" passes,
    // "/sx/a.veksnap" fails the slash test at index 2, and "/s/x/a.veksnap" fails because another
    // slash follows. Closing slashes are stripped first so that the index is right; a folder that
    // comes out empty matches nothing.
    auto inside = [&file](short path) {
        std::string folder = path ? full_path(path, "") : std::string();
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        return !folder.empty() && file.size() > folder.size() + 1 && file.compare(0, folder.size(), folder) == 0 &&
               file[folder.size()] == '/' && file.find('/', folder.size() + 1) == std::string::npos;
    };
    // Asking for the snapshot folder can create it as a side effect, see snapshot_snapshotfolder.
    symbol *folder = snapshot_snapshotfolder();
    if (inside(folder_id(folder)))
        return true;
    object *patcher = nullptr;
    object *project = vekcore_event_getproject(&patcher);
    if (project)
        if (short path = (short)(t_ptr_int)object_method(project, gensym("getpathforfilekind"), gensym("veksnapshot")))
            return inside(path);
    return false;
}

/* Whether a file named by a snapshot dictionary may be written over or deleted; refusals are posted. */
bool may_touch(_dictionary *d, const char *name, short path, const char *what)
{
    // Three conditions must hold in turn. The name must be a bare ".veksnap" name, either written
    // in this run or lying directly in a snapshot folder; the reference's id, if there is a
    // reference, must match; and a file already there must parse as a snapshot. A later test runs
    // only if the earlier ones passed.
    std::string file = full_path(path, name);
    bool ok = !file.empty() && has_suffix(name, kSuffix) && !std::strchr(name, '/') &&
              (written().count(file) || in_snapshot_folders(file));
    if (ok && d) {
        if (_dictionary *ref = subdictionary(d, "fileref")) {
            t_atom_long pos = -1;
            dictionary_getdeflong(ref, gensym("filepos"), &pos, -1);
            symbol *id = getsym(ref, "snapshotfileid");
            // The id is computed again from the actual name, folder, origin and position and
            // compared with the stored one. Symbols are interned, so comparing pointers compares
            // the text. A reference edited by hand or pointing to a file found elsewhere gives a
            // different id and is refused.
            ok = id == snapshot_createfileid(name, path, getsym(d, "origin"), pos);
        }
    }
    if (ok && exists(path, name)) {
        // Reads and parses the whole file, so one that merely carries the suffix but holds other
        // data is not replaced or removed.
        _dictionary *old = read_snapshot_file(name, path);
        ok = old != nullptr;
        if (old)
            object_free(old);
    }
    if (!ok)
        error("snapshot: refused to %s %s", what, file.empty() ? name : file.c_str());
    return ok;
}

/* The dictionary as JSON text into a file, replacing it whole. */
t_vek_err write_json(_dictionary *d, const char *name, short path)
{
    _jsonwriter *jw = jsonwriter_new();
    t_handle text = nullptr;
    // A failed allocation of the JSON writer becomes an error code here, and the steps below are
    // skipped through err.
    t_vek_err err = jw ? jsonwriter_writedictionary(jw, d) : (t_vek_err)VEK_ERR_OUT_OF_MEMORY;
    if (err == VEK_ERR_NONE)
        err = jsonwriter_getoutput(jw, &text);
    // Missing output counts as a failure, so an existing file is not replaced by nothing.
    if (err == VEK_ERR_NONE && text && *text) {
        if (path_writefile_safely(name, path, *text, (long)std::strlen(*text)) != 0)
            err = VEK_ERR_GENERIC;
    } else if (err == VEK_ERR_NONE) {
        err = VEK_ERR_GENERIC;
    }
    if (jw)
        object_free(jw); /* with the text it owns */
    if (err == VEK_ERR_NONE)
        written().insert(full_path(path, name));
    else
        error("snapshot: could not write %s", full_path(path, name).c_str());
    return err;
}

// Makes a new output dictionary from the writer's fields, releasing the one from an earlier build.
// withref is false for content going into a file, since the file reference belongs in the
// dictionary that points to the file.
void build(t_snapshotwriter *w, bool withref)
{
    if (w->output)
        object_free(w->output);
    _dictionary *d = dictionary_new();
    w->output = d;
    dictionary_appendsym(d, gensym("filetype"), gensym("Q31Snapshot"));
    dictionary_appendlong(d, gensym("version"), 2);
    dictionary_appendlong(d, gensym("minorversion"), 0);
    dictionary_appendsym(d, gensym("name"), or_empty(w->name));
    dictionary_appendsym(d, gensym("origin"), or_empty(w->origin));
    dictionary_appendsym(d, gensym("type"), or_empty(w->type));
    dictionary_appendsym(d, gensym("subtype"), or_empty(w->subtype));
    dictionary_appendlong(d, gensym("embed"), w->embed ? 1 : 0);
    if (w->zipped)
        dictionary_appendlong(d, gensym("snapshot_is_zipped"), 1);
    // The appended dictionary passes to the output. An ordinary writer therefore gives a clone and
    // keeps its own payload, while an adopting writer gives the payload itself.
    if (w->payload)
        dictionary_appenddictionary(d, gensym("snapshot"),
                                    (object *)(w->adopt ? w->payload : dictionary_clone(w->payload)));
    if (w->list)
        dictionary_appenddictionary(d, gensym("snapshotlist"),
                                    (object *)(w->adopt ? w->list : dictionary_clone(w->list)));
    // Once moved, the parts have the output as their one owner; leaving these pointers set would
    // make free_writer free them twice.
    if (w->adopt)
        w->payload = w->list = nullptr;
    if (withref && w->filename && w->filename->name[0])
        snapshot_append_fileref(d, w->name, w->filename, w->folder, w->origin, w->filepos);
}

// Adds the suffix only when the name holds no dot at all: "Lead" becomes "Lead.veksnap", while
// "Lead.1" stays. The strict comparison keeps a byte for the terminating zero, so with 512 bytes
// the longest name extended has 503 characters. A longer one is left unchanged.
void with_suffix(char *name, size_t size)
{
    if (!std::strchr(name, '.') && std::strlen(name) + std::strlen(kSuffix) < size)
        std::strcat(name, kSuffix);
}

} // namespace

VEK_BEGIN_C

void snapshotfile_initclasses(void)
{
    if (s_reader)
        return;
    s_reader = class_new("snapshotreader", nullptr, (method)free_reader, sizeof(t_snapshotreader), nullptr,
                         ATOM_CANT, 0);
    class_register(gensym("nobox"), s_reader);
    s_writer = class_new("snapshotwriter", nullptr, (method)free_writer, sizeof(t_snapshotwriter), nullptr,
                         ATOM_CANT, 0);
    class_register(gensym("nobox"), s_writer);
}

// Writing is refused only when bit 4 is set and bit 8 is clear: flags of 4 give 0, while 0, 8 and
// 12 give 1.
long snapshot_filewriting_allowed(void)
{
    long flags = vek_target_flags_get();
    return (flags & 4) && !(flags & 8) ? 0 : 1;
}

// The reader works on its own clone, so the caller may change or free d while the reader lives.
t_snapshotreader *snapshotreader_from_dictionary(_dictionary *d)
{
    return d ? reader_on(dictionary_clone(d)) : nullptr;
}

// No clone is made: d must outlive the reader, and its "snapshot" and "snapshotlist" entries must
// stay in place while the reader is in use. In return, large payloads are not copied.
t_snapshotreader *snapshotreader_borrowing(_dictionary *d) { return d ? reader_on(d, true) : nullptr; }

t_snapshotreader *snapshotreader_from_filename(const char *name, short path)
{
    _dictionary *d = name ? read_snapshot_file(name, path) : nullptr;
    return d ? reader_on(d) : nullptr;
}

// An empty path opens a file dialog; otherwise the name is searched for as given and then, if it
// has no dot, once more with the suffix. Null means not found, cancelled or not a snapshot.
t_snapshotreader *snapshotreader_from_userpath(symbol *path, char refresh)
{
    char name[kNameSize];
    short folder = 0;
    t_fourcc type = SNAPSHOT_FILETYPE, out = 0;
    if (path && path->name[0]) {
        // The search gets a local copy because it takes a writable buffer, and a symbol's text is
        // shared by everyone who holds that symbol.
        std::snprintf(name, sizeof name, "%s", path->name);
        if (locatefile_extended(name, &folder, &out, &type, 1) != 0) {
            if (std::strchr(name, '.'))
                return nullptr;
            with_suffix(name, sizeof name);
            if (locatefile_extended(name, &folder, &out, &type, 1) != 0)
                return nullptr;
        }
    } else {
        name[0] = 0;
        interface_dialog_setkey(SNAPSHOT_FILETYPE);
        unsigned int types[1] = {SNAPSHOT_FILETYPE};
        if (interface_open_dialog(name, &folder, &out, types, 1) != 0)
            return nullptr;
    }
    t_snapshotreader *r = snapshotreader_from_filename(name, folder);
    if (!r)
        return nullptr;
    std::string foldername = full_path(folder, "");
    if (!foldername.empty()) {
        symbol *file = gensym(name), *where = gensym(foldername.c_str());
        if (refresh) {
            // With refresh, the snapshot may get a fresh file in the snapshot folder. Empty names
            // come back when none was needed or writing is not allowed, and then the reference
            // keeps naming the file just read.
            symbol *newfile = nullptr, *newfolder = nullptr;
            if (snapshot_ensurefilesnapshot(r->dictionary, &newfile, &newfolder) == VEK_ERR_NONE && newfile &&
                newfile->name[0]) {
                file = newfile;
                where = newfolder;
            }
        }
        // The file's own reference, if it had one, is replaced by one that names where the
        // snapshot now lies. Parsing again brings the reader's filename, folder and position into
        // line with the edited dictionary.
        dictionary_deleteentry(r->dictionary, gensym("fileref"));
        snapshot_append_fileref(r->dictionary, r->name, file, where, r->origin, -1);
        parse(r);
    }
    return r;
}

// For a list, every entry that can be read as a snapshot must have one of the given types. Entries
// that are no dictionaries or do not parse are passed over, so an empty or unreadable list fits. A
// null reader, or a single snapshot with no types given, does not fit.
long snapshotreader_fitstype(t_snapshotreader *r, long count, symbol **types, char listsallowed)
{
    if (!r)
        return 0;
    auto among = [count, types](symbol *t) {
        for (long i = 0; i < count && types; i++)
            if (types[i] == t)
                return true;
        return false;
    };
    if (listsallowed && r->type == gensym("list")) {
        _dictionary *list = r->list;
        _dictionary *loaded = nullptr;
        // A list not held in the dictionary is loaded from the referenced file. The entries array
        // points into it, so it is freed only after the loop.
        if (!list) {
            snapshotreader_getlist(r, &loaded);
            list = loaded;
        }
        long n = 0;
        atom *entries = nullptr;
        long fits = 1;
        if (list && dictionary_getatoms(list, gensym("entries"), &n, &entries) == VEK_ERR_NONE) {
            for (long i = 0; i < n && fits; i++) {
                if (!atomisdictionary(entries + i))
                    continue;
                t_snapshotreader *e = snapshotreader_from_dictionary((_dictionary *)entries[i].a_w.w_obj);
                if (e) {
                    if (!among(e->type))
                        fits = 0;
                    object_free(e);
                }
            }
        }
        if (loaded)
            object_free(loaded);
        return fits;
    }
    return count > 0 && among(r->type) ? 1 : 0;
}

static void from_reference(t_snapshotreader *r, const char *key, _dictionary **out)
{
    *out = nullptr;
    _dictionary *file = referenced_file(r->filename, r->folder);
    if (!file)
        return;
    // The part belongs to the file's dictionary, which is freed next, hence the clone.
    if (_dictionary *part = subdictionary(file, key))
        *out = dictionary_clone(part);
    object_free(file);
}

/* A clone of the reader's own part, else the part of its referenced file. */
static void get_part(t_snapshotreader *r, _dictionary *own, const char *key, _dictionary **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (!r)
        return;
    // Either way the caller receives a dictionary of its own to free, or null. The referenced file
    // is read again on each call that needs it; nothing is cached in the reader.
    if (own)
        *out = dictionary_clone(own);
    else
        from_reference(r, key, out);
}

void snapshotreader_getpayload(t_snapshotreader *r, _dictionary **out)
{
    get_part(r, r ? r->payload : nullptr, "snapshot", out);
}

void snapshotreader_getlist(t_snapshotreader *r, _dictionary **out)
{
    get_part(r, r ? r->list : nullptr, "snapshotlist", out);
}

// The caller owns the result. The referenced file is used only if the reader has no dictionary to
// clone.
void snapshotreader_getsnapshot(t_snapshotreader *r, _dictionary **out)
{
    if (!out)
        return;
    *out = r && r->dictionary ? dictionary_clone(r->dictionary) : nullptr;
    if (!*out && r)
        *out = referenced_file(r->filename, r->folder);
}

long snapshotreader_haspayload(t_snapshotreader *r) { return r && r->dictionary && r->payload ? 1 : 0; }
long snapshotreader_haslist(t_snapshotreader *r) { return r && r->dictionary && r->list ? 1 : 0; }
symbol *snapshotreader_getname(t_snapshotreader *r) { return r ? or_empty(r->name) : empty(); }
symbol *snapshotreader_getorigin(t_snapshotreader *r) { return r ? or_empty(r->origin) : empty(); }
symbol *snapshotreader_getfileid(t_snapshotreader *r) { return r ? snapshot_getfileid(r->dictionary) : empty(); }

// With adopt set, dictionaries given to the writer later become its property; without it they are
// cloned. Null type or subtype text gives null, while a null name or origin becomes the empty
// symbol.
t_snapshotwriter *snapshotwriter_new(symbol *name, symbol *origin, const char *type, const char *subtype, char embed,
                                     char adopt)
{
    if (!type || !subtype)
        return nullptr;
    snapshotfile_initclasses();
    auto *w = (t_snapshotwriter *)object_alloc(s_writer);
    if (!w)
        return nullptr;
    w->name = or_empty(name);
    w->origin = or_empty(origin);
    w->type = gensym(type);
    w->subtype = gensym(subtype);
    w->filename = w->folder = empty();
    w->filepos = -1;
    w->embed = embed;
    w->adopt = adopt;
    return w;
}

// Builds a writer holding copies of d's contents, with the parts fetched from the referenced file
// when d lacks them. d itself is left unchanged.
t_snapshotwriter *snapshotwriter_fromsnapshot(_dictionary *d)
{
    if (!d)
        return nullptr;
    t_snapshotwriter *w = snapshotwriter_new(getsym(d, "name"), getsym(d, "origin"), getsym(d, "type")->name,
                                             getsym(d, "subtype")->name, snapshot_getembed(d), 0);
    if (!w)
        return nullptr;
    snapshotwriter_copyfileref(w, d);
    t_snapshotreader *r = snapshotreader_from_dictionary(d);
    if (r) {
        // The reader hands back clones, so they are stored directly. Going through
        // snapshotwriter_addpayload would clone them once more, as this writer does not adopt.
        snapshotreader_getpayload(r, &w->payload);
        snapshotreader_getlist(r, &w->list);
        object_free(r);
    }
    return w;
}

// Without a reference in d the writer keeps the file fields it had.
void snapshotwriter_copyfileref(t_snapshotwriter *w, _dictionary *d)
{
    _dictionary *ref = subdictionary(d, "fileref");
    if (!w || !ref)
        return;
    w->filename = getsym(ref, "filename");
    const char *folder = nullptr;
    w->folder = dictionary_getstring(ref, gensym("filepath"), &folder) == VEK_ERR_NONE && folder ? gensym(folder)
                                                                                                : getsym(ref, "filepath");
    dictionary_getdeflong(ref, gensym("filepos"), &w->filepos, -1);
}

// An empty name stays empty and gets no suffix, because an empty filename is what tells
// snapshotwriter_writefilesnapshot to choose a new one.
void snapshotwriter_addfileref(t_snapshotwriter *w, symbol *filename, symbol *folder, t_atom_long pos)
{
    if (!w)
        return;
    char name[kNameSize];
    std::snprintf(name, sizeof name, "%s", filename ? filename->name : "");
    if (name[0])
        with_suffix(name, sizeof name);
    w->filename = gensym(name);
    w->folder = or_empty(folder);
    w->filepos = pos;
}

void snapshotwriter_setembed(t_snapshotwriter *w, char embed)
{
    if (w)
        w->embed = embed;
}
void snapshotwriter_setorigin(t_snapshotwriter *w, symbol *origin)
{
    if (w)
        w->origin = or_empty(origin);
}
// Makes the next file write count as fresh, so a new unused name is chosen and no existing file is
// written over.
void snapshotwriter_resetfilename(t_snapshotwriter *w)
{
    if (w)
        w->filename = empty();
}

// The payload held before is freed first, so d must not be that same dictionary. A null d leaves
// the writer without a payload.
void snapshotwriter_addpayload(t_snapshotwriter *w, _dictionary *d)
{
    if (!w)
        return;
    if (w->payload)
        object_free(w->payload);
    w->payload = d && !w->adopt ? dictionary_clone(d) : d;
}

void snapshotwriter_addlist(t_snapshotwriter *w, _dictionary *d)
{
    if (!w)
        return;
    if (w->list)
        object_free(w->list);
    w->list = d && !w->adopt ? dictionary_clone(d) : d;
}

t_vek_err snapshotwriter_buildtodictionary(t_snapshotwriter *w, _dictionary **out)
{
    if (!w || !out)
        return VEK_ERR_GENERIC;
    build(w, true);
    *out = dictionary_clone(w->output);
    return VEK_ERR_NONE;
}

_dictionary *snapshotwriter_extractdictionary(t_snapshotwriter *w)
{
    if (!w)
        return nullptr;
    // Building and then clearing the pointer hands the output over without a copy; the caller must
    // free it.
    build(w, true);
    _dictionary *out = w->output;
    w->output = nullptr;
    return out;
}

// Writes the snapshot into its folder and leaves the name, folder and position actually used in
// the writer, where callers read them to build a reference. When file writing is not allowed it
// reports success with nothing written.
t_vek_err snapshotwriter_writefilesnapshot(t_snapshotwriter *w)
{
    if (!w)
        return VEK_ERR_GENERIC;
    if (!snapshot_filewriting_allowed())
        return VEK_ERR_NONE;
    // A fresh name was picked because no such file exists, so the overwrite check below is limited
    // to names that came from a reference or the caller.
    bool fresh = !w->filename || !w->filename->name[0];
    if (fresh) {
        w->filename = snapshot_newname(w);
        w->filepos = -1;
        if (!w->filename->name[0])
            return VEK_ERR_GENERIC;
    }
    // snapshot_newname falls back to the same folder when none is set, so the name was tested
    // against the folder it will be written to.
    if (!w->folder || !w->folder->name[0])
        w->folder = snapshot_snapshotfolder();
    char name[kNameSize];
    std::snprintf(name, sizeof name, "%s", w->filename->name);
    with_suffix(name, sizeof name);
    const size_t suffix = std::strlen(kSuffix), length = std::strlen(name);
    // The blank test needs the name without its suffix: "Lead.veksnap" has 12 characters, 8 of
    // them suffix, leaving "Lead", while a bare ".veksnap" leaves nothing. A name with another
    // ending is tested whole.
    std::string stem(name, length >= suffix && !std::strcmp(name + length - suffix, kSuffix) ? length - suffix : length);
    bool blank = path_blankname(stem.c_str());
    // Stored before any build, because the reference id is hashed from this name and may_touch
    // compares it with the id of the completed name.
    w->filename = gensym(name);
    short path = folder_id(w->folder);
    if (!path || blank || std::strchr(name, '/') || !std::strcmp(name, "..")) {
        error("snapshot: refused to write %s/%s", w->folder->name, name);
        return VEK_ERR_GENERIC;
    }
    if (!fresh && exists(path, name)) {
        /* overwriting: only a snapshot file this program may touch */
        build(w, true);
        if (!may_touch(w->output, name, path, "overwrite"))
            return VEK_ERR_GENERIC;
    }
    build(w, false);
    // The dictionary is taken out of the writer, so it is freed here once and not again by
    // free_writer.
    _dictionary *d = w->output;
    w->output = nullptr;
    t_vek_err err = write_json(d, name, path);
    object_free(d);
    return err;
}

// Writes to exactly the name and folder given, with no suffix added, no overwrite check and no
// test of snapshot_filewriting_allowed; those decisions rest with the caller.
t_vek_err snapshotwriter_writeto(t_snapshotwriter *w, const char *name, short path)
{
    if (!w || !name || !name[0])
        return VEK_ERR_GENERIC;
    build(w, false);
    _dictionary *d = w->output;
    w->output = nullptr;
    t_vek_err err = write_json(d, name, path);
    object_free(d);
    return err;
}

// Finds a name not yet in use, or gives the empty symbol when there is no folder or no path can be
// formed. For "Lead" on 7 March 2024 it tries "Lead.veksnap", then "Lead_20240307.veksnap", then
// "Lead_20240307_1.veksnap" and upwards.
symbol *snapshot_newname(t_snapshotwriter *w)
{
    symbol *foldername = w && w->folder && w->folder->name[0] ? w->folder : snapshot_snapshotfolder();
    short path = folder_id(foldername);
    std::string base = w && w->name && !path_blankname(w->name->name) ? w->name->name : "Snapshot";
    // Slash and colon act as path separators, so "a/b:c" becomes "a_b_c" and stays a single file
    // name.
    for (char &c : base)
        if (c == '/' || c == ':')
            c = '_';
    char full[kPathSize];
    if (!path || path_topotentialname(path, (base + kSuffix).c_str(), full, 0) != 0)
        return empty();
    std::string candidate = base + kSuffix;
    if (!exists(path, candidate))
        return gensym(candidate.c_str());
    std::string dated = base + "_" + date_text();
    candidate = dated + kSuffix;
    for (int n = 1; exists(path, candidate); n++)
        candidate = dated + "_" + std::to_string(n) + kSuffix;
    return gensym(candidate.c_str());
}

// Tries the project's snapshot folder, then "Snapshots" in the user's Vek folder, creating it if
// needed, then the desktop. Each step falls through when its path cannot be resolved, so the
// result may be the empty symbol but not null.
symbol *snapshot_snapshotfolder(void)
{
    object *patcher = nullptr;
    if (object *project = vekcore_event_getproject(&patcher)) {
        short path = (short)(t_ptr_int)object_method(project, gensym("getpathforfilekind"), gensym("veksnapshot"));
        std::string name = path ? full_path(path, "") : std::string();
        if (!name.empty())
            return gensym(name.c_str());
    }
    short vek = path_uservekfolder();
    if (vek) {
        short folder = 0;
        if (path_getpath(vek, "Snapshots", &folder) != 0) {
            short err = path_createfolder(vek, "Snapshots", &folder);
            if (err) {
                error("could not create '%s' folder in the Vek folder (%i)", "Snapshots", (int)err);
                folder = 0;
            }
        }
        std::string name = folder ? full_path(folder, "") : std::string();
        if (!name.empty())
            return gensym(name.c_str());
    }
    short desktop = path_desktopfolder();
    std::string name = desktop ? full_path(desktop, "") : std::string();
    return gensym(name.c_str());
}

// A given path is split without asking the user; otherwise a save dialog opens with a proposed
// name. filename must have room for 512 bytes. Null outputs give -1.
short snapshot_userpathtofilename(symbol *path, symbol *name, char *filename, short *outpath)
{
    if (!filename || !outpath)
        return -1;
    if (path && path->name[0])
        return path_frompotentialpathname(path->name, outpath, filename);
    char proposal[kNameSize];
    std::snprintf(proposal, sizeof proposal, "%s", name ? name->name : "");
    // Cuts at the last dot so that the suffix is not doubled: "Lead.veksnap" is proposed
    // unchanged, and "Lead.v2" becomes "Lead.veksnap".
    if (char *dot = std::strrchr(proposal, '.'))
        *dot = 0;
    if (std::strlen(proposal) + std::strlen(kSuffix) < sizeof proposal)
        std::strcat(proposal, kSuffix);
    interface_saveas_promptset("Save Snapshot...");
    interface_saveas_setselectedtype(SNAPSHOT_FILETYPE);
    interface_saveas_autoextension(true);
    unsigned int types[1] = {SNAPSHOT_FILETYPE}, out = 0;
    std::snprintf(filename, kNameSize, "%s", proposal);
    return interface_saveasdialog_extended(filename, outpath, &out, types, 1);
}

symbol *snapshot_getname(_dictionary *d) { return getsym(d, "name"); }
symbol *snapshot_getorigin(_dictionary *d) { return getsym(d, "origin"); }
symbol *snapshot_gettype(_dictionary *d) { return getsym(d, "type"); }
symbol *snapshot_getsubtype(_dictionary *d) { return getsym(d, "subtype"); }

void snapshot_setname(_dictionary *d, symbol *name)
{
    if (d)
        dictionary_appendsym(d, gensym("name"), or_empty(name));
}

char snapshot_getembed(_dictionary *d)
{
    t_atom_long v = 0;
    // Only the low byte is kept, so a stored 256 reads as 0.
    return d && dictionary_getlong(d, gensym("embed"), &v) == VEK_ERR_NONE ? (char)(v & 0xff) : 0;
}

/* The payload and list loaded into the dictionary itself. */
static t_vek_err load_into(_dictionary *d)
{
    // The reader holds a clone, so d can be changed below while nothing in the reader points into
    // it.
    t_snapshotreader *r = snapshotreader_from_dictionary(d);
    if (!r)
        return VEK_ERR_GENERIC;
    _dictionary *payload = nullptr, *list = nullptr;
    snapshotreader_getpayload(r, &payload);
    snapshotreader_getlist(r, &list);
    // Tested before the reader is freed, since r->payload and r->list point into its dictionary.
    bool found = payload || list || r->payload || r->list;
    object_free(r);
    if (payload)
        dictionary_appenddictionary(d, gensym("snapshot"), (object *)payload);
    if (list)
        dictionary_appenddictionary(d, gensym("snapshotlist"), (object *)list);
    return found ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

// Mode 0 brings the contents into the dictionary and marks it embedded, mode 1 moves them out to a
// file, and mode 2 loads them while leaving the embed mark as it was. If file writing is not
// allowed nothing changes and success is returned.
t_vek_err snapshot_setembed(_dictionary *d, long mode)
{
    if (!d || !snapshot_filewriting_allowed())
        return VEK_ERR_NONE;
    if (mode == 2)
        return load_into(d);
    char was = snapshot_getembed(d);
    if (mode == 0) {
        t_vek_err err = was ? (t_vek_err)VEK_ERR_NONE : load_into(d);
        // A failed load is an error only if d holds neither part; contents already present are
        // enough to embed.
        if (err != VEK_ERR_NONE && !dictionary_hasentry(d, gensym("snapshot")) &&
            !dictionary_hasentry(d, gensym("snapshotlist"))) {
            error("snapshot: could not read the file of %s", snapshot_getname(d)->name);
            return err;
        }
        dictionary_appendlong(d, gensym("embed"), 1);
        return VEK_ERR_NONE;
    }
    if (mode == 1 && was) {
        // The file is written before anything is removed from d, so a failed write leaves the
        // contents in the dictionary.
        t_snapshotwriter *w = snapshotwriter_fromsnapshot(d);
        t_vek_err err = w ? snapshotwriter_writefilesnapshot(w) : (t_vek_err)VEK_ERR_GENERIC;
        if (err == VEK_ERR_NONE && w) {
            /* the file may be new: the reference follows it */
            snapshotwriter_setembed(w, 0);
            dictionary_deleteentry(d, gensym("fileref"));
            snapshot_append_fileref(d, w->name, w->filename, w->folder, w->origin, w->filepos);
            dictionary_deleteentry(d, gensym("snapshot"));
            dictionary_deleteentry(d, gensym("snapshotlist"));
        }
        if (w)
            object_free(w);
        if (err != VEK_ERR_NONE)
            return err;
    }
    dictionary_appendlong(d, gensym("embed"), mode == 0 ? 1 : 0);
    return VEK_ERR_NONE;
}

// A missing reference gives a null dictionary, which getsym turns into the empty symbol.
symbol *snapshot_getfileid(_dictionary *d) { return getsym(subdictionary(d, "fileref"), "snapshotfileid"); }

void snapshot_getfilepathandname(_dictionary *d, symbol **folder, symbol **filename)
{
    _dictionary *ref = subdictionary(d, "fileref");
    if (folder) {
        const char *text = nullptr;
        *folder = ref && dictionary_getstring(ref, gensym("filepath"), &text) == VEK_ERR_NONE && text
                      ? gensym(text)
                      : getsym(ref, "filepath");
    }
    if (filename)
        *filename = getsym(ref, "filename");
}

// Looks in the folder the reference names and then falls back to a search by name. Returns 0 when
// found and -1 otherwise; path is not set on failure, so callers should initialise it.
short snapshot_getfilenameandvol(_dictionary *d, symbol **filename, short *path)
{
    symbol *folder = nullptr, *file = nullptr;
    snapshot_getfilepathandname(d, &folder, &file);
    if (filename)
        *filename = empty();
    if (!file || !file->name[0])
        return -1;
    char name[kNameSize];
    std::snprintf(name, sizeof name, "%s", file->name);
    short found = folder_id(folder);
    if (found && exists(found, name)) {
        if (filename)
            *filename = gensym(name);
        if (path)
            *path = found;
        return 0;
    }
    t_fourcc type = SNAPSHOT_FILETYPE, out = 0;
    if (locatefile_extended(name, &found, &out, &type, 1) != 0)
        return -1;
    if (filename)
        *filename = gensym(name);
    if (path)
        *path = found;
    return 0;
}

long snapshot_fileexists(_dictionary *d)
{
    symbol *name = nullptr;
    short path = 0;
    return snapshot_getfilenameandvol(d, &name, &path) == 0 ? 1 : 0;
}

// Writes a file for a snapshot whose referenced file cannot be found. The outputs stay empty when
// the file exists or writing is not allowed, which is how callers tell that nothing was written.
t_vek_err snapshot_ensurefilesnapshot(_dictionary *d, symbol **filename, symbol **folder)
{
    if (filename)
        *filename = empty();
    if (folder)
        *folder = empty();
    if (!d || !snapshot_filewriting_allowed() || snapshot_fileexists(d))
        return VEK_ERR_NONE;
    t_snapshotwriter *w = snapshotwriter_fromsnapshot(d);
    if (!w)
        return VEK_ERR_GENERIC;
    /* a new file in the snapshot folder: the reference's name is not written over */
    snapshotwriter_resetfilename(w);
    w->folder = empty();
    t_vek_err err = VEK_ERR_GENERIC;
    // With neither part there is nothing worth a file, and the error set above is returned.
    if (w->payload || w->list)
        err = snapshotwriter_writefilesnapshot(w);
    if (err == VEK_ERR_NONE) {
        if (filename)
            *filename = w->filename;
        if (folder)
            *folder = w->folder;
        // Only a dictionary that already had a reference gets the new one; for others the caller
        // learns the place from the outputs.
        if (dictionary_hasentry(d, gensym("fileref"))) {
            dictionary_deleteentry(d, gensym("fileref"));
            snapshot_append_fileref(d, w->name, w->filename, w->folder, w->origin, w->filepos);
        }
    }
    object_free(w);
    return err;
}

// A snapshot with no file to be found counts as success. The dictionary and its reference are not
// changed by the deletion.
t_vek_err snapshot_deletefile(_dictionary *d)
{
    symbol *name = nullptr;
    short path = 0;
    if (!d || snapshot_getfilenameandvol(d, &name, &path) != 0)
        return VEK_ERR_NONE;
    if (!may_touch(d, name->name, path, "delete"))
        return VEK_ERR_GENERIC;
    std::string full = full_path(path, name->name);
    if (path_deletefile(name->name, path) != 0)
        return VEK_ERR_GENERIC;
    // Forgetting the path matters because a different file could later appear there, and may_touch
    // would still count it as written by this program.
    written().erase(full);
    interface_vekdb_removefile(full.c_str());
    return VEK_ERR_NONE;
}

void snapshot_append_fileref(_dictionary *d, symbol *name, symbol *filename, symbol *folder, symbol *origin,
                             t_atom_long pos)
{
    if (!d)
        return;
    _dictionary *ref = dictionary_new();
    dictionary_appendsym(ref, gensym("name"), or_empty(name));
    dictionary_appendsym(ref, gensym("filename"), or_empty(filename));
    // The folder is resolved and stored again as a full path, so different spellings of one folder
    // give the same text and the same id. A folder that cannot be resolved is stored as empty
    // text.
    short path = folder_id(folder);
    std::string conformed = path ? full_path(path, "") : std::string();
    dictionary_appendstring(ref, gensym("filepath"), conformed.c_str());
    dictionary_appendlong(ref, gensym("filepos"), pos);
    dictionary_appendsym(ref, gensym("snapshotfileid"),
                         snapshot_createfileid(filename ? filename->name : "", path, or_empty(origin), pos));
    dictionary_appenddictionary(d, gensym("fileref"), (object *)ref);
}

// The id is the MD5 of the full path, the origin and the position as decimal text, given as 32 hex
// digits. may_touch compares it with stored ids, so any change to this text or its order would
// make existing references fail that check.
symbol *snapshot_createfileid(const char *filename, short path, symbol *origin, t_atom_long pos)
{
    char full[kPathSize];
    full[0] = 0;
    path_topotentialname(path, filename ? filename : "", full, 0);
    /* at most 2048 bytes in all */
    std::string text = std::string(full) + (origin ? origin->name : "") + std::to_string((int)pos);
    if (text.size() > kPathSize - 1)
        text.resize(kPathSize - 1);
    /* each byte read as the character of its code, as UTF-8 */
    std::string utf8;
    // Bytes of 0x80 and above become two: 0xE9 gives 0xC3 and 0xA9. Text that is already UTF-8 is
    // thus encoded a second time, and the stored ids depend on it.
    for (const unsigned char *c = (const unsigned char *)text.c_str(); *c; c++) {
        if (*c < 0x80) {
            utf8 += (char)*c;
        } else {
            utf8 += (char)(0xc0 | (*c >> 6));
            utf8 += (char)(0x80 | (*c & 0x3f));
        }
    }
    char hex[33];
    md5_string(utf8.data(), (long)utf8.size(), hex);
    return gensym(hex);
}

VEK_END_C
