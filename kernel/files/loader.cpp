/* The document loader: files read by type into patchers, device documents
 * by their chunks, object creation by class name, the standalone test and
 * the interface to the application's project, keys and text editor.
 *
 * A load that finds the in-load flag clear is top-level: it owns the flag
 * until it ends and only then gives the whole tree its load bangs, so every
 * abstraction it pulled in has been built by then. The recursion list holds
 * the file of every load in progress; a file found in it again is a patcher
 * loading itself and is refused. While a top-level JSON load (or a bulk
 * load) runs, each parsed file stays in the JSON cache under its name and
 * folder and is never parsed again before the load ends. Every exit after
 * the recursion guard restores the list, the no-unlock flag and the in-load
 * flag. A document the loader owns (not cached) is parsed without its box
 * and cord records, which stay text until each is made: the text lives
 * until the last record is taken, giving back its pages as they are read. */
#include "kernel/files/atomicfile.h"
#include "kernel/files/files_internal.h"
#include "kernel/files/loading_internal.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/collective.h"
#include "kernel/files/fileusage.h"
#include "kernel/internal.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

long g_loader_inlowload;
long g_jpatcher_loaddepth;
char g_vek_no_unlock;
short g_vek_memislow;

namespace {

constexpr t_fourcc kVekb = VEK_FOURCC('v', 'e', 'k', 'b');
constexpr t_fourcc kTvkd = VEK_FOURCC('t', 'v', 'k', 'd');
constexpr t_fourcc kSnapshot = VEK_FOURCC('m', 'S', 'n', 'p');
constexpr t_fourcc kOldText = VEK_FOURCC('O', 'r', 'u', 'X');
constexpr t_fourcc kCollective = VEK_FOURCC('v', 'k', '@', 'c');
constexpr long kKeyBytes = 256;
/* The size of a patcher file's text from which its load ends by giving the
 * general heap's free blocks back to the system. */
constexpr size_t kTrimAfterText = (size_t)1 << 20;
/* Files loading inside one another (each abstraction is one), and patcher
 * loads in progress of any kind: past these a load is refused, well before
 * the stack runs out. */
constexpr long kMaxFileNesting = 256;
constexpr long kMaxLoadDepth = 512;

/* Every mutable setting and table of the loader. Loads run on the main
 * thread, but any thread may set the use-path, the old-reader switch or
 * the application's interface, or ask for the standalone answer, so each
 * field is read and written under the lock; the lock is never held while
 * a load or a callback runs, since a load re-enters the loader. */
struct loaderstate {
    std::mutex lock;
    vek_loading_interface app{};
    std::vector<symbol *> recursion;   /* the file of every load in progress */
    _hashtab *jsoncache = nullptr;     /* parsed files of the running top-level or bulk load */
    long bulk = 0;                     /* 1: the cache belongs to a bulk load */
    long disableoldreadatom = 0;
    short usepath = 0;                 /* loader_setpath: the folder and type of the next load by name */
    t_fourcc usetype = 0;
    _dictionary *deprecatedfile = nullptr;
    _dictionary *deprecated = nullptr;  /* inside deprecatedfile */
    bool deprecatedread = false;
    long single = 0;
    bool singledone = false;
    char singlehas = 0;
    long parses = 0;

    /* Back to the state of a fresh start; what the tables held is freed. */
    void reset()
    {
        _hashtab *cache = nullptr;
        _dictionary *dep = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock);
            cache = jsoncache;
            dep = deprecatedfile;
            app = vek_loading_interface();
            recursion.clear();
            jsoncache = nullptr, bulk = 0, disableoldreadatom = 0, usepath = 0, usetype = 0;
            deprecatedfile = deprecated = nullptr, deprecatedread = false;
            single = 0, singledone = false, singlehas = 0, parses = 0;
        }
        if (cache)
            object_free(cache);
        if (dep)
            object_free(dep);
    }
};

loaderstate &ls()
{
    static loaderstate *s = new loaderstate;
    return *s;
}

/* Runs f on the state under its lock and answers what f answers. */
template <class F> auto locked(F f)
{
    loaderstate &s = ls();
    std::lock_guard<std::mutex> guard(s.lock);
    return f(s);
}

vek_loading_interface app_interface()
{
    return locked([](loaderstate &s) { return s.app; });
}

bool oldreader_disabled()
{
    return locked([](loaderstate &s) { return s.disableoldreadatom != 0; });
}

struct usepath {
    short path;
    t_fourcc type;
};

usepath current_usepath()
{
    return locked([](loaderstate &s) { return usepath{s.usepath, s.usetype}; });
}

void clear_usepath()
{
    locked([](loaderstate &s) { s.usepath = 0, s.usetype = 0; });
}

void clear_recursion()
{
    locked([](loaderstate &s) { s.recursion.clear(); });
}

/* Adds the file to the loads in progress; false when it is loading already. */
bool enter_recursion(symbol *file)
{
    return locked([file](loaderstate &s) {
        if (std::find(s.recursion.begin(), s.recursion.end(), file) != s.recursion.end())
            return false;
        s.recursion.push_back(file);
        return true;
    });
}

void leave_recursion()
{
    locked([](loaderstate &s) {
        if (!s.recursion.empty())
            s.recursion.pop_back();
    });
}

_hashtab *json_cache()
{
    return locked([](loaderstate &s) { return s.jsoncache; });
}

/* Makes the JSON cache when there is none (marked as a bulk load's when
 * bulk is set); true when this call made it. */
bool open_json_cache(bool bulk)
{
    _hashtab *made = hashtab_new(0);
    bool taken = locked([&](loaderstate &s) {
        if (s.jsoncache)
            return false;
        s.jsoncache = made;
        if (bulk)
            s.bulk = 1;
        return true;
    });
    if (!taken)
        object_free(made);
    return taken;
}

/* Frees the JSON cache (only a bulk load's when bulkonly is set). */
void close_json_cache(bool bulkonly)
{
    _hashtab *cache = locked([bulkonly](loaderstate &s) {
        _hashtab *c = !bulkonly || s.bulk == 1 ? s.jsoncache : nullptr;
        if (c)
            s.jsoncache = nullptr;
        s.bulk = 0;
        return c;
    });
    if (cache)
        object_free(cache);
}



/* The ten symbols "#0" to "#9": a document opened directly keeps its own
 * "#n" references. */
atom *crosshatch()
{
    static atom args[10];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 10; i++) {
            char text[3] = {'#', (char)('0' + i), 0};
            atom_setsym(args + i, gensym(text));
        }
        made = true;
    }
    return args;
}

/* The "%s+%d" key of the JSON cache. */
symbol *cache_key(const char *name, short path)
{
    std::string key = std::string(name) + "+" + std::to_string(path);
    return gensym(key.c_str());
}

/* The first 256 bytes hold the key "patcher" with its quotation marks.
 * -1 when the file cannot be opened or read. */
int has_patcher_key(const char *name, short path)
{
    _filestruct *f = nullptr;
    if (path_opensysfile(name, path, &f, PATH_READ_PERM) != 0 || !f)
        return -1;
    char buf[kKeyBytes + 1] = {};
    long n = kKeyBytes;
    t_vek_err err = sysfile_read(f, &n, buf);
    sysfile_close(f);
    if (err != 0 && n <= 0)
        return -1;
    static const char key[] = "\"patcher\"";
    const char *end = buf + std::max(0L, std::min(n, kKeyBytes));
    return std::search((const char *)buf, end, key, key + sizeof key - 1) != end ? 1 : 0;
}

bool suspended() { return loadbang_suspendcount() > 0; }

/* One load-bang pass over a finished top-level load. */
void give_loadbangs(void *o)
{
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_LOADING, 0x401, 0, o);
    loadbang_patcher(o);
    loadbang_clearqueue();
    eventcontext_end(ec);
}

/* Takes the in-load flag when no load is in progress; true when taken. */
bool begin_toplevel()
{
    if (g_loader_inlowload)
        return false;
    if (!suspended())
        loadbang_clearqueue();
    g_loader_inlowload = 1;
    return true;
}

void end_toplevel(bool owned, void *o)
{
    if (!owned)
        return;
    g_loader_inlowload = 0;
    if (o && !suspended())
        give_loadbangs(o);
}

/* The next patcher's load table, published under "##nextobexprototype##". */
void *swap_prototype(void *table)
{
    symbol *s = VEK_SYM("##nextobexprototype##");
    void *previous = s->thing;
    s->thing = table;
    return previous;
}

void *app_object() { return object_valid(VEK_SYM("vek")->thing) ? VEK_SYM("vek")->thing : nullptr; }

/* Elements in pages mapped for the loader alone, zeroed: the pages wholly
 * before an element can go back to the system while the rest is still
 * read, and all of them go at once when done, never left behind as free
 * memory of the heap. Less than a page has no page to give back early and
 * comes from the heap, sparing the mapping's calls and its fault. */
template <class T> class mappedarray {
public:
    mappedarray() = default;
    mappedarray(const mappedarray &) = delete;
    mappedarray &operator=(const mappedarray &) = delete;
    ~mappedarray() { clear(); }

    /* Room for n elements and extra zeroed ones after them; false when
     * there is no memory for it. */
    bool map(size_t n, size_t extra = 0)
    {
        clear();
        size_t length = std::max<size_t>((n + extra) * sizeof(T), 1);
        heap_ = length < pagesize();
        void *block = heap_ ? std::calloc(1, length)
                            : mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (!block || block == MAP_FAILED)
            return false;
        base_ = (T *)block;
        mapped_ = length;
        count_ = n;
        return true;
    }
    T *begin() const { return base_; }
    T *end() const { return base_ + count_; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void swap(mappedarray &other)
    {
        std::swap(base_, other.base_);
        std::swap(mapped_, other.mapped_);
        std::swap(released_, other.released_);
        std::swap(count_, other.count_);
        std::swap(heap_, other.heap_);
    }
    /* Gives back the pages wholly before element i. */
    void release_before(size_t i)
    {
        size_t end = std::min(i * sizeof(T), mapped_) / pagesize() * pagesize();
        if (base_ && !heap_ && end > released_) {
            madvise((char *)base_ + released_, end - released_, MADV_DONTNEED);
            released_ = end;
        }
    }
    void clear()
    {
        if (base_ && heap_)
            std::free(base_);
        else if (base_)
            munmap(base_, mapped_);
        base_ = nullptr;
        mapped_ = released_ = count_ = 0;
        heap_ = false;
    }

private:
    static size_t pagesize()
    {
        static const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        return page;
    }
    T *base_ = nullptr;
    size_t mapped_ = 0, released_ = 0, count_ = 0;
    bool heap_ = false;
};

/* A file's text with a zero byte after it; false when it cannot be read. */
bool read_whole_file(mappedarray<char> &text, _filestruct *f)
{
    text.clear();
    long long size = 0;
    if (sysfile_geteof_64(f, &size) != VEK_ERR_NONE || size < 0 || size >= LONG_MAX ||
        sysfile_setpos_64(f, SYSFILE_FROMSTART, 0) != VEK_ERR_NONE || !text.map((size_t)size, 1))
        return false;
    long count = (long)size;
    t_vek_err err = VEK_ERR_NONE;
    if (size)
        err = sysfile_read(f, &count, text.begin());
    if ((err != VEK_ERR_NONE && err != SYSFILE_ERR_EOF) || count != (long)size) {
        text.clear();
        return false;
    }
    return true;
}

/* The records of one list in their document order, in pages of their own:
 * those of the records taken go back as the taking moves on. */
using recordlist = mappedarray<jsonreader_record>;

/* The records of a document the loader owns that its parse left as text
 * (the dictionaries among the patcher's "boxes" and "lines"), each parsed
 * when its box or cord is made. The text stays until the last is taken. */
struct deferred_records {
    const char *text = nullptr;
    mappedarray<char> owned;                  /* the text, when the loader read it */
    recordlist lists[2];                      /* "boxes", "lines": by index, a taken one of length 0 */
    long left = 0;
    _dictionary *patcher = nullptr;           /* the document's patcher dictionary, once it builds */
    _jsonreader *reader = nullptr;            /* of the records, made at the first */
    size_t first[2] = {0, 0};                 /* of each list, the first not taken */

    /* Gives back the text and the list pages of the records taken, up to
     * the first one left; a list whose records are all taken goes whole. */
    void release_taken()
    {
        size_t from = SIZE_MAX;
        for (int which = 0; which < 2; which++) {
            recordlist &list = lists[which];
            while (first[which] < list.size() && !list.begin()[first[which]].length)
                first[which]++;
            if (first[which] < list.size())
                from = std::min(from, (size_t)list.begin()[first[which]].start);
            else if (!list.empty())
                list.clear();
            list.release_before(first[which]);
        }
        owned.release_before(from);
    }
    void release_text()
    {
        owned.clear();
        text = nullptr;
        for (auto &list : lists)
            list.clear();
        if (reader)
            object_free(reader);
        reader = nullptr;
    }
    ~deferred_records() { release_text(); }
};

/* The records of the document building on this thread. */
thread_local deferred_records *t_records = nullptr;

/* One JSON value; the error stays with the reader. */
t_vek_err parse_value(_jsonreader *reader, const char *text, long length, atom *result)
{
    result->a_type = ATOM_NOTHING;
    result->a_w.w_obj = nullptr;
    vek_generalheap_scope scope;
    return jsonreader_parse_len(reader, text, length, result);
}

/* The lists of the records a parse left as text, which refer to the text;
 * false when there was no memory for them. */
bool keep_records(_jsonreader *reader, const char *text, deferred_records *records)
{
    for (long which = 0; which < 2; which++) {
        const jsonreader_record *list = nullptr;
        long n = jsonreader_getrecords(reader, which, &list);
        recordlist &kept = records->lists[which];
        if (n > 0 && !kept.map((size_t)n))
            return false;
        if (n > 0)
            std::memcpy(kept.begin(), list, (size_t)n * sizeof(jsonreader_record));
        records->left += n;
    }
    records->text = text;
    return true;
}

/* Parses JSON text; the dictionary, or null with the reader's error posted.
 * Given records, the patcher's box and cord records are only checked and
 * listed there. */
_dictionary *parse_patcher(const char *name, const char *text, long length, bool report,
                           deferred_records *records = nullptr)
{
    _jsonreader *reader = jsonreader_new();
    if (!reader)
        return nullptr;
    atom result;
    locked([](loaderstate &s) { s.parses++; });
    jsonreader_deferrecords(reader, records != nullptr);
    t_vek_err err = parse_value(reader, text, length, &result);
    bool kept = err != VEK_ERR_NONE || !records || keep_records(reader, text, records);
    _dictionary *d = nullptr;
    if (!kept) {
        if (result.a_type == ATOM_OBJ)
            object_free(atom_getobj(&result));
        records->release_text();
        error("%s %s", str_tr("can't load patcher: out of memory for"), name ? name : "");
    } else if (err == VEK_ERR_NONE && result.a_type == ATOM_OBJ && atomisdictionary(&result)) {
        d = (_dictionary *)atom_getobj(&result);
    } else if (err == VEK_ERR_NONE && result.a_type == ATOM_OBJ) {
        object_free(atom_getobj(&result));
        if (report)
            error("patcher file %s missing patcher!", name ? name : "");
    } else if (report) {
        char why[256] = "";
        jsonreader_errorstring(reader, text, why);
        error("%s %s", str_tr("error parsing patcher file"), name ? name : "");
        error("%s", why);
    }
    object_free(reader);
    return d;
}

/* The patcher dictionary the loader builds from and owns, on this thread. */
thread_local _dictionary *t_owned = nullptr;

/* The record at its place in a list, parsed: the caller's. */
_dictionary *parse_record(deferred_records &records, const jsonreader_record &r)
{
    if (!records.reader && !(records.reader = jsonreader_new()))
        return nullptr;
    atom result;
    _dictionary *d = nullptr;
    if (parse_value(records.reader, records.text + r.start, (long)r.length, &result) == VEK_ERR_NONE &&
        result.a_type == ATOM_OBJ) {
        if (atomisdictionary(&result))
            d = (_dictionary *)result.a_w.w_obj;
        else
            object_free(result.a_w.w_obj);
    }
    return d;
}

/* A patcher file's text parsed; null with the error posted. The text is
 * freed before anything is built from it, unless records refer to it: they
 * then own it. */
_dictionary *read_patcher_file(const char *name, short path, deferred_records *records, size_t *textsize)
{
    _filestruct *f = nullptr;
    short err = path_opensysfile(name, path, &f, PATH_READ_PERM);
    if (err || !f) {
        error("%s %d %s %s", str_tr("can't load patcher: error"), (int)err, str_tr("opening"), name);
        return nullptr;
    }
    mappedarray<char> text;
    bool read = read_whole_file(text, f);
    sysfile_close(f);
    if (!read) {
        error("jpatcher_load_namespace: patcher [%s] is too big!", name);
        return nullptr;
    }
    *textsize = text.size();
    _dictionary *d = parse_patcher(name, text.begin(), (long)text.size(), true, records);
    if (d && records && records->left)
        records->owned.swap(text);
    return d;
}

/* Builds the patcher of a parsed document, then keeps the document in the
 * cache when one is given, else frees it. Uncached, the loader owns the
 * document while it builds, so each box's record may go once made, and
 * the records its parse left as text are made from there. */
void *load_parsed(const char *name, short path, _dictionary *d, long argc, atom *argv, symbol *name_space,
                  _hashtab *cache, deferred_records *records = nullptr)
{
    if (cache) {
        void *o = jpatcher_load_fromdictionary_namespace(name, path, d, argc, argv, name_space);
        hashtab_store(cache, cache_key(name, path), d);
        return o;
    }
    object *patcher = nullptr;
    _dictionary *saved = t_owned;
    deferred_records *savedrecords = t_records;
    if (dictionary_getdictionary(d, VEK_SYM("patcher"), &patcher) == VEK_ERR_NONE)
        t_owned = (_dictionary *)patcher;
    if (records)
        records->patcher = t_owned;
    t_records = records;
    void *o = jpatcher_load_fromdictionary_namespace(name, path, d, argc, argv, name_space);
    t_owned = saved;
    t_records = savedrecords;
    object_free(d);
    if (records)
        records->release_text();
    return o;
}

/* What saves of the document killed midway left beside it goes when it loads. */
void remove_stale_temporaries(const char *name, short path)
{
    char native[VEK_PATH_MAX];
    if (path_toabsolutesystempath(path, name, native) == 0)
        atomicfile_removestale(native);
}

/* Refuses a file that would nest too deep, saying so. */
bool nests_too_deep(const char *name)
{
    long files = locked([](loaderstate &s) { return (long)s.recursion.size(); });
    if (files <= kMaxFileNesting && g_jpatcher_loaddepth < kMaxLoadDepth) /* this file counted */
        return false;
    error("patcher nesting too deep (more than %ld files inside one another): %s", kMaxFileNesting, name);
    return true;
}

void post_recursion(const char *name)
{
    error("patcher attempting to load itself: %s", name);
    error("perhaps you have mistakenly named a patcher file the same name as an object it contains. this is not "
          "permitted.");
}

/* Reads a chunk header's four bytes. */
bool read4(_filestruct *f, unsigned char *out)
{
    long n = 4;
    return sysfile_read(f, &n, out) == 0 && n == 4;
}

long long bytes_left(_filestruct *f)
{
    long long pos = 0, eof = 0;
    if (sysfile_getpos_64(f, &pos) != 0 || sysfile_geteof_64(f, &eof) != 0)
        return 0;
    return std::max(0LL, eof - pos);
}

/* A patcher in an open window of the file, through the window class's "iterate". */
struct windowsearch {
    symbol *full;
    void *patcher;
};

void window_visit(object *window, void *data)
{
    windowsearch *w = (windowsearch *)data;
    if (!w->patcher && object_valid(window) && object_attr_getsym(window, VEK_SYM("filepath")) == w->full)
        w->patcher = object_attr_getobj(window, VEK_SYM("patcher"));
}

/* newload's last step: "No such object", then the package hint or the
 * deprecation notes. */
void report_missing(symbol *classname)
{
    /* an error of the box is already headed by the box's name */
    if (object *box = (object *)VEK_SYM("#B")->thing)
        object_error(box, "%s", str_tr("No such object"));
    else
        object_error(nullptr, "%s: %s", classname->name, str_tr("No such object"));
    vek_loading_interface app = app_interface();
    _dictionary *packages = app.getserverpackages ? app.getserverpackages() : nullptr;
    if (!packages)
        return;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(packages, &n, &keys);
    for (long i = 0; i < n; i++) {
        object *package = nullptr, *filelist = nullptr;
        long count = 0;
        atom *externals = nullptr;
        if (dictionary_getdictionary(packages, keys[i], &package) != VEK_ERR_NONE || !package ||
            dictionary_getdictionary((_dictionary *)package, VEK_SYM("filelist"), &filelist) != VEK_ERR_NONE ||
            !filelist || dictionary_getatoms((_dictionary *)filelist, VEK_SYM("externals"), &count, &externals) != 0)
            continue;
        for (long k = 0; k < count; k++) {
            std::string entry = std::string(atom_getsym(externals + k)->name).substr(0, 511);
            size_t dot = entry.rfind('.');
            if (dot != std::string::npos)
                entry.erase(dot);
            if (entry == classname->name) {
                object_bug(nullptr, "%s: object is available in the %s package", classname->name, keys[i]->name);
                dictionary_freekeys(packages, n, keys);
                return;
            }
        }
    }
    dictionary_freekeys(packages, n, keys);
    loader_initdeprecated();
    _dictionary *deprecated = locked([](loaderstate &s) { return s.deprecated; });
    object *entry = nullptr;
    if (deprecated && dictionary_getdictionary(deprecated, classname, &entry) == VEK_ERR_NONE && entry) {
        error("%s is no longer supported", classname->name);
        const char *version = nullptr;
        if (dictionary_getstring((_dictionary *)entry, VEK_SYM("version"), &version) == VEK_ERR_NONE && version)
            error("the last version containing %s is %s", classname->name, version);
    }
}

void *newload_internal(symbol *classname, long argc, const atom *argv, bool setclass)
{
    symbol *P = VEK_SYM("#P");
    void *savedP = P->thing;
    long found = 0;
    void *o = auxtable_search(&found, classname, argc, argv);
    if (!found && class_load(classname) == VEK_ERR_NONE)
        o = auxtable_search(&found, classname, argc, argv);
    bool done = found != 0;
    if (!done) {
        t_fourcc docs[TYPELIST_MAX], externals[TYPELIST_MAX];
        short ndocs = 0, next = 0;
        typelist_make(docs, 1 | 2, &ndocs);
        typelist_make(externals, 2, &next);
        char file[VEK_PATH_MAX];
        long registered = nametab_filename(file, classname);
        method handler = registered && object_valid(g_vek_qnewobj) ? class_method(object_class(g_vek_qnewobj), gensym(file))
                                                            : nullptr;
        if (handler) {
            o = typedmess(g_vek_qnewobj, gensym(file), argc, (atom *)argv);
            done = true;
        } else {
            short path = 0;
            usepath use = current_usepath();
            t_fourcc type = use.type;
            bool located = use.path != 0 || locatefile_extended(file, &path, &type, docs, ndocs) == 0;
            if (located && !registered && typelist_included(type, externals, next))
                if ((o = auxtable_checkname(file, argc, argv)))
                    done = true;
            if (located && !done) {
                if (use.path) {
                    path = use.path;
                    type = use.type;
                    clear_usepath();
                }
                symbol *kind = nullptr;
                if (typelist_included(type, externals, next)) {
                    /* externals come from the search path only, never from a named folder */
                    if (!classname_ispath(classname))
                        o = extload(file, path, classname, (short)argc, (atom *)argv);
                } else if (!(type == kTypeText && filekind_getname(file, path, &kind) == 0 && kind == VEK_SYM("reffile"))) {
                    o = intload_type(file, path, type, (short)argc, (atom *)argv);
                    if (o && setclass && ispatcher(o))
                        object_method(o, VEK_SYM("setclass"));
                }
                done = o != nullptr;
            }
        }
    }
    if (!done)
        report_missing(classname);
    clear_usepath();
    P->thing = savedP;
    return o;
}

/* A load by name: a fresh "#0" and the given arguments; nothing while memory is low. */
void *padded_lowload(const char *name, short path, t_fourcc type, short argc, atom *argv, short openastext)
{
    if (g_vek_memislow)
        return nullptr;
    long n = 0;
    atom *padded = nullptr;
    argpad(argc, argv, &n, &padded);
    void *o = lowload_type(name, path, type, (short)n, padded, openastext);
    sysmem_freeptr(padded);
    return o;
}

void *nameload_unique_internal(const char *name, short path, t_fourcc type, short argc, atom *argv, char front,
                               char unique)
{
    if (unique)
        if (void *open = loader_findtoplevelwindow(name, path)) {
            if (front)
                object_method(open, VEK_SYM("front"));
            return open;
        }
    if (type == kTypeJson || type == kTypeText || type == kSnapshot || type == kVekb) {
        clear_recursion();
        void *o = padded_lowload(name, path, type, argc, argv, 0);
        if (front && o) {
            char sfx[FILEFORMAT_SUFFIX_MAX];
            fileformat_suffix(name, sfx);
            if (lower_copy(sfx) == ".vekhelp")
                object_attr_setchar(o, VEK_SYM("ishelpfile"), 1);
            object_method(o, VEK_SYM("vis"));
        }
        return o;
    }
    if (type == kCollective || type == VEK_FOURCC('v', 'e', 'k', 'c'))
        xpcoll_open(name, path, type, 1, 0, nullptr);   /* its documents open themselves */
    return nullptr;
}

/* Locates a name among a kind of document (typelist_make flags). */
bool locate_kind(const char *name, long flags, char *found, short *path, t_fourcc *type)
{
    t_fourcc types[TYPELIST_MAX];
    short n = 0;
    typelist_make(types, flags, &n);
    posix_copy(found, VEK_PATH_MAX, name ? name : "");
    return *found && locatefile_extended(found, path, type, types, n) == 0;
}

/* The type of a file to open: the patcher-file test, then the registry. */
t_fourcc document_type(const char *name, short path)
{
    t_fourcc type = 0;
    if (path_getvekfiletype(name, path, &type) == 0 && type)
        return type;
    t_fileinfo info = {};
    return path_extendedfileinfo(name, path, &info, nullptr, 0, 1) == 0 ? info.type : 0;
}

} // namespace

/* After the kernel's "#N" is made: the load-time classes. */
void loader_startup(void)
{
    loadbang_initclass();
    pvar_initclass();
    opened_initclass();
}

long loader_jsonparsecount()
{
    return locked([](loaderstate &s) { return s.parses; });
}

long loader_recursiondepth()
{
    return locked([](loaderstate &s) { return (long)s.recursion.size(); });
}

void loader_reset_for_test() { ls().reset(); }

VEK_BEGIN_C

/* ---- the application's operations ---- */

void loading_set_interface(const vek_loading_interface *i)
{
    vek_loading_interface next = i ? *i : vek_loading_interface();
    locked([&next](loaderstate &s) { s.app = next; });
}

long loading_interface_has_project_locatefile(void) { return app_interface().project_locatefile != nullptr; }

short project_object_locatefile(object *project, char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                short count, long flags)
{
    vek_loading_interface app = app_interface();
    return app.project_locatefile ? app.project_locatefile(project, name, path, type, types, count, flags) : -1;
}

long interface_CmdKeyDown(void)
{
    vek_loading_interface app = app_interface();
    return app.cmdkeydown ? app.cmdkeydown() : 0;
}

long interface_ShiftKeyDown(void)
{
    vek_loading_interface app = app_interface();
    return app.shiftkeydown ? app.shiftkeydown() : 0;
}

void interface_jed_openfile(const char *name, short path)
{
    vek_loading_interface app = app_interface();
    if (app.jed_openfile)
        app.jed_openfile(name, path);
}

void interface_jed_binbuf(binbuf *b)
{
    vek_loading_interface app = app_interface();
    if (app.jed_binbuf)
        app.jed_binbuf(b);
}

/* ---- loading files ---- */

namespace {

/* Reads a file into b; unless the old-reader switch is set, with the text
 * reader in old-format mode for the read. */
t_vek_err read_text(binbuf *b, const char *name, short path, bool binary)
{
    bool keep = oldreader_disabled();
    long previous = keep ? 0 : cmdlex_setoldreadatom(1);
    t_vek_err err = binbuf_read(b, name, path, binary ? 1 : 0);
    if (!keep)
        cmdlex_setoldreadatom(previous);
    return err;
}

/* A settings or start-up text that is no patcher holds messages to named
 * receivers ("vek setsearchpath ..."): each is sent. False for a patcher
 * text, which loads as a patcher. */
bool eval_message_file(const char *name, short path)
{
    binbuf *b = binbuf_new();
    t_vek_err err = read_text(b, name, path, false);
    bool messages = err == VEK_ERR_NONE && !binbuf_chkload(b);
    if (messages)
        binbuf_eval(b, 0, nullptr, nullptr);
    freeobject(b);
    return messages;
}

/* A text that is no patcher is a message file: true once it was sent. */
bool evaluated_as_messages(const char *name, short path, t_fourcc type)
{
    return type == kTypeText && has_patcher_key(name, path) != 1 && eval_message_file(name, path);
}

/* jpatcher_load_namespace for a file already seen to hold a patcher. */
void *load_patcher_document(const char *name, short path, long argc, atom *argv, symbol *name_space)
{
    g_jpatcher_loaddepth++;
    bool made = false;
    if (_hashtab *cache = json_cache()) {
        void *cached = nullptr;
        if (hashtab_lookup(cache, cache_key(name, path), &cached) == VEK_ERR_NONE && cached) {
            void *o = jpatcher_load_fromdictionary_namespace(name, path, (_dictionary *)cached, argc, argv,
                                                             name_space);
            g_jpatcher_loaddepth--;
            return o;
        }
    } else {
        made = open_json_cache(false);
    }
    void *o = nullptr;
    /* a cache this load made closes with it: nothing could reuse the document */
    _hashtab *cache = made ? nullptr : json_cache();
    deferred_records records;
    size_t textsize = 0;
    if (_dictionary *d = read_patcher_file(name, path, cache ? nullptr : &records, &textsize))
        o = load_parsed(name, path, d, argc, argv, name_space, cache, &records);
    if (made)
        close_json_cache(false);
    /* A large document's parse leaves the general heap with free blocks
     * that stay resident: they go back to the system once it is built. */
    if (--g_jpatcher_loaddepth == 0 && textsize >= kTrimAfterText)
        malloc_trim(0);
    return o;
}

} // namespace

void *lowload_type(const char *name, short path, t_fourcc type, short argc, atom *argv, short openastext)
{
    if (!name || !*name)
        return nullptr;
    if (type == kTvkd) {
        _dictionary *info = dictionary_new();
        dictionary_appendsym(info, VEK_SYM("name"), gensym(name));
        eventcontext *ec = eventcontext_begin(EVENTCONTEXT_LOADING, 0x403, 0, info);
        void *o = nullptr;
        t_handle chunk = nullptr;
        if (loader_loadtvkd_tohandle(name, path, &chunk) == 0) {
            _hashtab *table = hashtab_new(0);
            hashtab_flags(table, HASHTAB_FLAG_REFERENCE);
            hashtab_storelong(table, VEK_SYM("###pluginvol###"), path);
            hashtab_storesym(table, VEK_SYM("###pluginfilename###"), gensym(name));
            hashtab_storeflags(table, VEK_SYM("##attributedefiner##"), nullptr, HASHTAB_FLAG_REFERENCE);
            o = lowload_jpatcher_fromtvkd_data(gensym(name), *chunk, (long)sysmem_handlesize(chunk), table);
            object_free(table);
            sysmem_freehandle(chunk);
        }
        eventcontext_end(ec);
        object_free(info);
        return o;
    }
    char sfx[FILEFORMAT_SUFFIX_MAX];
    fileformat_suffix(name, sfx);
    bool json = false, docpage = false;
    if (type == kTypeJson || type == kSnapshot) {
        json = has_patcher_key(name, path) == 1;
    } else if (type == kTypeText) {
        if (*sfx && fileformat_suffixtotype(gensym(sfx)) == kTypeJson) {
            json = has_patcher_key(name, path) == 1;
        } else if (*sfx) {
            char doubled[FILEFORMAT_SUFFIX_MAX];
            if (fileformat_isxml_doublesuffix(name, doubled) &&
                (std::strstr(doubled, ".vekref.") || std::strstr(doubled, ".vektut.") ||
                 std::strstr(doubled, ".vekvig."))) {
                docpage = true;
                char full[VEK_PATH_MAX];
                if (path_topathname(path, name, full) == 0)
                    if (void *app = app_object())
                        object_method(app, VEK_SYM("showdoc"), gensym(full));
            }
        }
    } else if (type != kOldText && type != kVekb) {
        return nullptr;
    }

    if (!enter_recursion(gensym(name))) {
        post_recursion(name);
        return nullptr;
    }
    if (nests_too_deep(name)) {
        leave_recursion();
        return nullptr;
    }
    remove_stale_temporaries(name, path);
    bool owned = begin_toplevel();
    if (path > 0)
        g_vek_no_unlock = 1;

    void *o = nullptr;
    long format = 0;
    if (json) {
        o = load_patcher_document(name, path, argc, argv, VEK_SYM("box"));
    } else {
        bool direct = false, readable = true;
        if (type == kVekb) {
            long fast = 0;
            if (bf_newformat(name, path, &fast) != 0) {
                readable = false;
            } else if (fast) {
                o = bf_fastload(name, path, 1, argc, argv);
                format = 2;
                direct = true;
            }
        }
        if (readable && !direct) {
            binbuf *b = binbuf_new();
            t_vek_err err = read_text(b, name, path, type == kVekb);
            if (err == VEK_ERR_NONE) {
                if (binbuf_chkload(b)) {
                    g_vek_memislow = 0;
                    o = binbuf_loadeval(b, argc, argv, 0);
                    format = type == kVekb ? 1 : 0;
                } else if (openastext) {
                    if (type == kVekb)
                        interface_jed_binbuf(b);
                    else if (!docpage)
                        interface_jed_openfile(name, path);
                }
            }
            freeobject(b);
        }
    }

    if (g_vek_memislow && o) {
        if (g_vek_memislow == 1)
            error("%s: can't load, out of memory", name);
        object_free(o);
        o = nullptr;
    } else if (o && zgetfn(o, VEK_SYM("filename"))) {
        object_method(o, VEK_SYM("filename"), (void *)name, (void *)(t_ptr_int)path, (void *)(t_ptr_int)format);
    }
    leave_recursion();
    g_vek_no_unlock = 0;
    end_toplevel(owned, o);
    return o;
}

void *fileload_extended(const char *name, short path, t_fourcc type, short argc, atom *argv, short *out)
{
    if (!name)
        return nullptr;
    char copy[VEK_FILENAME_MAX];
    posix_copy(copy, sizeof copy, name);
    path_setdefault(path, 0);
    if (path > 0)
        g_vek_no_unlock = 1;
    if (!type)
        type = document_type(copy, path);
    clear_recursion();
    void *o = lowload_type(copy, path, type, argc, argv, 1);
    g_vek_no_unlock = 0;
    if (out)
        *out = 0;
    return o;
}

void *fileload(const char *name, short path) { return fileload_type(name, path, 0); }

void *fileload_type(const char *name, short path, t_fourcc type)
{
    short ignored = 0;
    return fileload_extended(name, path, type, 10, crosshatch(), &ignored);
}

void *fileload_unique(const char *name, short path, t_fourcc type, char unique)
{
    if (unique)
        if (void *open = loader_findtoplevelwindow(name, path))
            return open;
    return fileload_type(name, path, type);
}

void *primload(const char *name, short path)
{
    if (!name)
        return nullptr;
    t_fileinfo info = {};
    if (path_extendedfileinfo(name, path, &info, nullptr, 0, 1) != 0)
        return nullptr;
    path_setdefault(path, 0);
    if (evaluated_as_messages(name, path, info.type))
        return nullptr;
    if (path > 0)
        g_vek_no_unlock = 1;
    void *o = lowload_type(name, path, info.type, 10, crosshatch(), 0);
    g_vek_no_unlock = 0;
    return o;
}

long startupfile(const char *name, short path, t_fourcc type)
{
    if (!name)
        return 0;
    symbol *comment = VEK_SYM("//");
    void *saved = comment->thing;
    comment->thing = app_object();
    path_setdefault(path, 0);
    if (evaluated_as_messages(name, path, type)) {
        comment->thing = saved;
        return 1;
    }
    if (path > 0)
        g_vek_no_unlock = 1;
    void *o = lowload_type(name, path, type, 10, crosshatch(), 0);
    g_vek_no_unlock = 0;
    comment->thing = saved;
    if (o)
        object_method(o, VEK_SYM("front"));
    return o ? 1 : 0;
}

void *stringload(const char *name) { return stringload_unique(name, 0); }

void *stringload_unique(const char *name, char unique)
{
    char found[VEK_PATH_MAX];
    short path = 0;
    t_fourcc type = 0;
    if (!locate_kind(name, 1, found, &path, &type))
        return nullptr;
    if (unique)
        if (void *open = loader_findtoplevelwindow(found, path)) {
            object_method(open, VEK_SYM("vis"));
            return open;
        }
    short ignored = 0;
    void *o = fileload_extended(found, path, type, 10, crosshatch(), &ignored);
    if (o)
        object_method(o, VEK_SYM("vis"));
    return o;
}

void *nameload(const char *name, short argc, atom *argv, short front)
{
    return nameload_unique(name, argc, argv, (char)front, 0);
}

void *nameload_unique(const char *name, short argc, atom *argv, char front, char unique)
{
    char found[VEK_PATH_MAX];
    short path = 0;
    t_fourcc type = 0;
    if (!locate_kind(name, 1 | 4 | 8 | 0x40, found, &path, &type))
        return nullptr;
    return nameload_unique_internal(found, path, type, argc, argv, front, unique);
}

void *intload_type(const char *name, short path, t_fourcc type, short argc, atom *argv)
{
    return padded_lowload(name, path, type, argc, argv, 0);
}

void *intload(const char *name, short path, long, short argc, atom *argv, short openastext)
{
    if (g_vek_memislow || !name)
        return nullptr;
    t_fourcc types[TYPELIST_MAX];
    short n = 0;
    typelist_make(types, 1, &n);
    t_fileinfo info = {};
    if (path_extendedfileinfo(name, path, &info, types, n, 1) != 0 || !typelist_included(info.type, types, n))
        return nullptr;
    return padded_lowload(name, path, info.type, argc, argv, openastext);
}

void *extload(const char *name, short path, symbol *classname, short argc, atom *argv)
{
    if (g_vek_memislow || !name || !classname)
        return nullptr;
    char file[VEK_PATH_MAX];
    posix_copy(file, sizeof file, name);
    if (external_load(file, path, classname) != 0)
        return nullptr;
    long found = 0;
    void *o = auxtable_search(&found, classname, argc, argv);
    if (!o && std::strcmp(name, classname->name) != 0) {
        t_fourcc types[TYPELIST_MAX];
        short n = 0;
        typelist_make(types, 2, &n);
        posix_copy(file, sizeof file, name);
        fileformat_stripsuffix(file, types, n);
        o = auxtable_search(&found, gensym(file), argc, argv);
    }
    return o;
}

void *newload(symbol *classname, long argc, const atom *argv)
{
    if (!classname)
        return nullptr;
    void *o = newload_internal(classname, argc, argv, true);
    clear_usepath();
    return o;
}

void loader_setpath(t_fourcc type, short path)
{
    locked([&](loaderstate &s) { s.usetype = type, s.usepath = path; });
}

long loader_setdisablesetoldreadatom(long value)
{
    return locked([value](loaderstate &s) { return std::exchange(s.disableoldreadatom, value); });
}

/* ---- JSON patchers ---- */

void *jpatcher_load(const char *name, short path, long argc, atom *argv)
{
    return jpatcher_load_namespace(name, path, argc, argv, VEK_SYM("box"));
}

void *jpatcher_load_namespace(const char *name, short path, long argc, atom *argv, symbol *name_space)
{
    if (!name || has_patcher_key(name, path) != 1)
        return nullptr;
    return load_patcher_document(name, path, argc, argv, name_space);
}

void *jpatcher_load_frombuffer(const char *name, short path, const char *text, long length, long argc, atom *argv)
{
    if (text && length)
        return jpatcher_load_frombuffer_namespace(name, path, text, length, argc, argv, VEK_SYM("box"));
    return object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
}

void *jpatcher_load_frombuffer_namespace(const char *name, short path, const char *text, long length, long argc,
                                         atom *argv, symbol *name_space)
{
    _hashtab *cache = name ? json_cache() : nullptr;
    /* the text stays the caller's, and whole until the call returns */
    deferred_records records;
    _dictionary *d = parse_patcher(name, text, length, true, cache ? nullptr : &records);
    if (!d)
        return nullptr;
    return load_parsed(name, path, d, argc, argv, name_space, cache, &records);
}

long jpatcher_load_ownsdocument(_dictionary *patcherdict) { return patcherdict && patcherdict == t_owned; }

namespace {

/* Which list of the document building from that patcher dictionary holds
 * the records of that key; -1 for none. */
int records_of(_dictionary *patcherdict, symbol *key)
{
    deferred_records *records = t_records;
    int which = key == VEK_SYM("boxes") ? 0 : key == VEK_SYM("lines") ? 1 : -1;
    if (!records || !records->text || !patcherdict || patcherdict != records->patcher)
        return -1;
    return which;
}

} // namespace

long jpatcher_load_recordplaces(_dictionary *patcherdict, symbol *key)
{
    int which = records_of(patcherdict, key);
    const recordlist *list = which < 0 ? nullptr : &t_records->lists[which];
    return list && !list->empty() ? (long)list->end()[-1].index + 1 : 0;
}

_dictionary *jpatcher_load_takerecord(_dictionary *patcherdict, symbol *key, long index)
{
    int which = records_of(patcherdict, key);
    if (which < 0)
        return nullptr;
    deferred_records *records = t_records;
    const recordlist &list = records->lists[which];
    /* those before the first not taken are taken, their pages maybe given back */
    jsonreader_record *it = std::lower_bound(list.begin() + std::min(records->first[which], list.size()), list.end(),
                                             index, [](const jsonreader_record &r, long i) { return (long)r.index < i; });
    if (it == list.end() || (long)it->index != index || !it->length)
        return nullptr;
    _dictionary *d = parse_record(*records, *it);
    it->length = 0;
    if (--records->left == 0)
        records->release_text();
    else
        records->release_taken();
    return d;
}

void *jpatcher_load_fromdictionary(const char *name, short path, _dictionary *d, long argc, atom *argv)
{
    return jpatcher_load_fromdictionary_namespace(name, path, d, argc, argv, VEK_SYM("box"));
}

void *jpatcher_load_fromdictionary_namespace(const char *name, short path, _dictionary *d, long argc, atom *argv,
                                             symbol *name_space)
{
    if (!d)
        return nullptr;
    object *patcher = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("patcher"), &patcher) != VEK_ERR_NONE || !patcher) {
        error("patcher file %s missing patcher!", name ? name : "");
        return nullptr;
    }
    _dictionary *p = (_dictionary *)patcher;
    dictionary_deleteentry(p, VEK_SYM("arguments"));
    if (argc)
        dictionary_appendatoms(p, VEK_SYM("arguments"), argc, argv);
    if (name && path) {
        dictionary_appendsym(p, VEK_SYM("filename"), gensym(name));
        dictionary_appendlong(p, VEK_SYM("vol"), path);
    }
    if (!name_space || name_space == VEK_SYM(""))
        name_space = VEK_SYM("box");
    dictionary_appendsym(p, VEK_SYM("classnamespace"), name_space);
    symbol *appversion = VEK_SYM("##loader_appversion##");
    void *saved = appversion->thing;
    object *version = nullptr;
    bool bound = dictionary_getdictionary(p, VEK_SYM("appversion"), &version) == VEK_ERR_NONE && version;
    if (bound)
        appversion->thing = version;
    atom a;
    atom_setobj(&a, p);
    void *o = object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 1, &a);
    if (bound)
        appversion->thing = saved;
    return o;
}

void *lowload_jpatcher_frombuffer(const char *text, long length)
{
    bool owned = begin_toplevel();
    g_vek_no_unlock = 1;
    void *o = text && length ? jpatcher_load_frombuffer_namespace(nullptr, 0, text, length, 0, nullptr, VEK_SYM("box"))
                             : object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    g_vek_no_unlock = 0;
    end_toplevel(owned, o);
    return o;
}

void *lowload_jpatcher_frombuffer_withobexprototype(const char *text, long length, _hashtab *prototype)
{
    void *previous = swap_prototype(prototype);
    void *o = lowload_jpatcher_frombuffer(text, length);
    swap_prototype(previous);
    return o;
}

void jpatcher_bulk_load_begin(void) { open_json_cache(true); }

void jpatcher_bulk_load_end(void) { close_json_cache(true); }

void *loader_findtoplevelwindow(const char *name, short path)
{
    vekclass *c = class_findbyname(VEK_SYM("nobox"), VEK_SYM("jwind"));
    method iterate = c ? class_method(c, VEK_SYM("iterate")) : nullptr;
    if (!iterate || !name)
        return nullptr;
    char full[VEK_PATH_MAX];
    if (path < 0) {
        if (path_topathname(path, name, full) != 0)
            return nullptr;
    } else {
        posix_copy(full, sizeof full, name);
    }
    windowsearch w = {gensym(full), nullptr};
    ((void (*)(void *, void (*)(object *, void *), void *))iterate)(nullptr, window_visit, &w);
    return w.patcher;
}

/* ---- device documents ---- */

long loader_loadtvkd_nextblock_oftype(_filestruct *file, t_fourcc *tag, long *size, t_handle *out)
{
    t_fourcc wanted = tag ? *tag : 0;
    if (tag)
        *tag = 0;
    if (size)
        *size = 0;
    if (out)
        *out = nullptr;
    if (!file)
        return -1;
    unsigned char head[4];
    if (!read4(file, head))
        return -1;
    for (;;) {
        t_fourcc code = VEK_FOURCC(head[0], head[1], head[2], head[3]);
        unsigned char lenbytes[4];
        if (!read4(file, lenbytes))
            return -1;
        long long length = (long long)lenbytes[0] | ((long long)lenbytes[1] << 8) | ((long long)lenbytes[2] << 16) |
                           ((long long)lenbytes[3] << 24);
        if (length > bytes_left(file))
            return -2;
        if (wanted && code != wanted) {
            if (sysfile_setpos_64(file, SYSFILE_FROMMARK, length) != 0 || !read4(file, head))
                return -1;
            continue;
        }
        t_handle h = sysmem_newhandle((long)length);
        if (!h)
            return -1;
        long n = (long)length;
        if (length > 0 && (sysfile_read(file, &n, *h) != 0 || n != (long)length)) {
            sysmem_freehandle(h);
            return -1;
        }
        if (tag)
            *tag = code;
        if (size)
            *size = (long)length;
        if (out)
            *out = h;
        else
            sysmem_freehandle(h);
        return 0;
    }
}

long loader_loadtvkd_tohandle(const char *name, short path, t_handle *out)
{
    if (out)
        *out = nullptr;
    _filestruct *f = nullptr;
    if (!name || path_opensysfile(name, path, &f, PATH_READ_PERM) != 0 || !f)
        return -1;
    t_fourcc tag = VEK_FOURCC('a', 'm', 'p', 'f');
    long size = 0;
    t_handle chunk = nullptr;
    long r = loader_loadtvkd_nextblock_oftype(f, &tag, &size, &chunk);
    if (r == 0) {
        /* the device kind (size >= 4) is recorded by the device-load record when one runs */
        sysmem_freehandle(chunk);
        chunk = nullptr;
        tag = VEK_FOURCC('p', 't', 'c', 'h');
        r = loader_loadtvkd_nextblock_oftype(f, &tag, &size, &chunk);
    }
    sysfile_close(f);
    if (r == -2)
        error("%s: damaged device document: a chunk is longer than the file", name);
    if (r != 0)
        return -1;
    if (out)
        *out = chunk;
    else
        sysmem_freehandle(chunk);
    return 0;
}

/* A device document's collective, opened over a copy of its bytes, with a
 * reference held; main receives its main document's text. */
static t_xpcoll *open_device_collective(symbol *name, const char *data, long length, std::string &main)
{
    t_handle h = sysmem_newhandle(length);
    _filestruct *f = nullptr;
    if (!h || sysfile_openhandle(h, 0, &f) != 0) {
        sysmem_freehandle(h);
        return nullptr;
    }
    std::memcpy(*h, data, (size_t)length);
    t_xpcoll *coll = xpcoll_opensysfile(name ? name->name : "", kCollective, f, 0, 0, nullptr);
    if (!coll) {
        sysfile_close(f);
        return nullptr;
    }
    xpcoll_reference(coll);
    _filestruct *doc = nullptr;
    t_handle text = nullptr;
    bool ok = xpcoll_openfile(nullptr, xpcoll_getvol(coll), &doc, PATH_READ_PERM) == 0 && doc &&
              sysfile_readtohandle(doc, &text) == 0 && text;
    if (ok)
        main.assign(*text, (size_t)sysmem_handlesize(text));
    sysmem_freehandle(text);
    if (doc)
        sysfile_close(doc);
    if (!ok) {
        error("%s: the device document's collective has no main document", name ? name->name : "");
        xpcoll_dereference(coll);
        return nullptr;
    }
    return coll;
}

/* The load table names the collective and its volume; a device load being
 * recorded notes that it is frozen. */
static void store_collective(_hashtab *table, t_xpcoll *coll)
{
    hashtab_storelong(table, VEK_SYM("vol"), xpcoll_getvol(coll));
    hashtab_storeflags(table, VEK_SYM("collective"), (object *)coll, HASHTAB_FLAG_REFERENCE);
    if (_dictionary *info = (_dictionary *)fileutils_get_tvkd_info())
        dictionary_appendlong(info, VEK_SYM("frozen"), 1);
}

void *lowload_jpatcher_fromtvkd_data(symbol *name, const char *data, long length, _hashtab *table)
{
    if (!data || length <= 0)
        return nullptr;
    t_fourcc type = 0;
    t_xpcoll *coll = nullptr;
    std::string main;
    if (fileformat_sniffdata(data, length, &type, &kCollective, 1)) {
        if (!(coll = open_device_collective(name, data, length, main)))
            return nullptr;
        data = main.data();
        length = (long)main.size();
    }
    deferred_records unread; /* the check reads the version alone */
    if (_dictionary *d = parse_patcher(name ? name->name : nullptr, data, length, false, &unread)) {
        object *patcher = nullptr, *version = nullptr;
        bool refused = false;
        if (dictionary_getdictionary(d, VEK_SYM("patcher"), &patcher) == VEK_ERR_NONE && patcher &&
            dictionary_getdictionary((_dictionary *)patcher, VEK_SYM("appversion"), &version) == VEK_ERR_NONE &&
            version) {
            t_atom_long major = 0, minor = 0, revision = 0;
            dictionary_getlong((_dictionary *)version, VEK_SYM("major"), &major);
            dictionary_getlong((_dictionary *)version, VEK_SYM("minor"), &minor);
            dictionary_getlong((_dictionary *)version, VEK_SYM("revision"), &revision);
            if (void *app = app_object())
                refused = object_method(app, VEK_SYM("checkpatcherversion"), (void *)major, (void *)minor,
                                        (void *)revision) != nullptr;
        }
        object_free(d);
        if (refused)
            return nullptr;
    }
    _hashtab *own = table ? nullptr : hashtab_new(0);
    if (own)
        hashtab_flags(own, HASHTAB_FLAG_REFERENCE);
    bool made = open_json_cache(true);
    if (coll)
        store_collective(table ? table : own, coll);
    void *previous = swap_prototype(table ? table : own);
    void *o = lowload_jpatcher_frombuffer(data, length);
    swap_prototype(previous);
    if (made)
        close_json_cache(true);
    if (own)
        object_free(own);
    if (coll)
        xpcoll_dereference(coll);
    return o;
}

/* ---- standalones and deprecations ---- */

void loader_initdeprecated(void)
{
    if (locked([](loaderstate &s) { return std::exchange(s.deprecatedread, true); }))
        return;
    char name[VEK_PATH_MAX] = "vekdeprecated.json";
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return;
    _dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != VEK_ERR_NONE || !d)
        return;
    object *sub = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("deprecated"), &sub) == VEK_ERR_NONE && sub) {
        locked([&](loaderstate &s) { s.deprecatedfile = d, s.deprecated = (_dictionary *)sub; });
    } else {
        object_free(d);
    }
}

/* The collective a standalone carries: the application's name (without
 * ".app") and the collective suffix; app receives the bare name. */
static std::string standalone_collective_name(std::string &app)
{
    app = path_getappfilename() ? path_getappfilename() : "";
    if (app.size() > 4 && app.compare(app.size() - 4, 4, ".app") == 0)
        app.erase(app.size() - 4);
    symbol *suffix = fileformat_typetofirstsuffix(kCollective, nullptr);
    return app + (suffix ? suffix->name : "");
}

long single_check(void)
{
    long known = locked([](loaderstate &s) { return s.singledone ? s.single : -1; });
    if (known >= 0)
        return known;
    std::string app, name = standalone_collective_name(app);
    short resources = path_resourcespath();
    long single = !app.empty() && resources && path_exists(resources, name.c_str()) ? 1 : 0;
    locked([single](loaderstate &s) { s.single = single, s.singledone = true; });
    return single;
}

void single_open(void)
{
    if (single_check() == 1)
        locked([](loaderstate &s) { s.singlehas = 1; });
}

void single_checkappforfiles(void)
{
    static t_xpcoll *s_own;   /* main thread only, like every collective */
    if (s_own || !locked([](loaderstate &s) { return s.singlehas != 0; }) || single_check() != 1)
        return;
    std::string app, name = standalone_collective_name(app);
    if ((s_own = xpcoll_open(name.c_str(), path_resourcespath(), kCollective, 1, 0, nullptr)))
        xpcoll_reference(s_own);   /* kept for the run */
}

VEK_END_C
