/* Lesson records, topics, status and the headmaster (see the header). */
#include "environment/lessons/lessons.h"

#include "environment/calendar.h"
#include "environment/shell/dropload.h"
#include "environment/lessons/lessons_internal.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/registry.h"
#include "kernel/sysmem.h"
#include "style/jcolor.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

vekclass *s_lessonclass, *s_headmasterclass;
object *s_headmaster;
// Starts with null members, so lesson_show does nothing until a window interface is installed.
t_lesson_window_interface s_window;
/* topic -> the records that name it, in the order they were read */
std::map<symbol *, std::vector<t_lesson *>> *s_topics;

// Null becomes an empty text, so the fields filled from here are not null. Each copy belongs to
// its record and is released by free_texts or free_steps.
char *copy_text(const char *text)
{
    size_t n = std::strlen(text ? text : "");
    char *out = (char *)sysmem_newptr((long)n + 1);
    std::memcpy(out, text ? text : "", n);
    out[n] = 0;
    return out;
}

/* A text entry as JSON gives it (a string or a symbol); def when missing. */
const char *text_entry(_dictionary *d, const char *key, const char *def)
{
    // A null dictionary counts as one without entries, which lets callers read a missing section
    // and get the defaults. The text returned is borrowed, so callers that keep it copy it or make
    // it a symbol.
    if (!d)
        return def;
    const char *s = nullptr;
    if (dictionary_getstring(d, gensym(key), &s) == VEK_ERR_NONE && s)
        return s;
    symbol *sym = nullptr;
    if (dictionary_getsym(d, gensym(key), &sym) == VEK_ERR_NONE && sym)
        return sym->name;
    return def;
}

symbol *sym_entry(_dictionary *d, const char *key, symbol *def)
{
    // Asking with a null default tells a missing entry, which gives def, from one that is present
    // but empty.
    const char *t = text_entry(d, key, nullptr);
    return t ? gensym(t) : def;
}

long long_entry(_dictionary *d, const char *key, long def, long lo, long hi)
{
    atom a;
    if (!d || dictionary_getatom(d, gensym(key), &a) != VEK_ERR_NONE)
        return def;
    double v;
    if (atom_gettype(&a) == ATOM_LONG)
        v = (double)atom_getlong(&a);
    else if (atom_gettype(&a) == ATOM_FLOAT)
        v = atom_getfloat(&a);
    else
        return def;
    // Written as a negation so that NaN also ends at lo. The upper limit is tested before the
    // conversion, because converting a double too large for long is undefined. With limits -1 and
    // 1000000, -7 gives -1 and 2.9 gives 2.
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : (long)v;
}

// The section is borrowed from d and must not be freed. A missing one gives null, which the entry
// readers accept.
_dictionary *dict_entry(_dictionary *d, const char *key)
{
    object *o = nullptr;
    if (d && dictionary_getdictionary(d, gensym(key), &o) == VEK_ERR_NONE)
        return (_dictionary *)o;
    return nullptr;
}

void free_steps(t_lesson *x)
{
    for (long i = 0; x->steps && i < x->stepcount; i++) {
        sysmem_freeptr(x->steps[i].description);
        sysmem_freeptr(x->steps[i].comment);
    }
    sysmem_freeptr(x->steps);
    // Reset so that the record can be filled again, or freed later, without releasing the steps
    // twice.
    x->steps = nullptr;
    x->stepcount = 0;
}

void free_texts(t_lesson *x)
{
    for (char **t : {&x->description, &x->remoteurl, &x->coverurl}) {
        sysmem_freeptr(*t);
        *t = nullptr;
    }
}

void *lesson_alloc(void) { return lesson_new(); }

/* A freed record leaves the topics registry, so no topic reaches it or a
 * record that later takes its address; a topic left empty goes. */
void lesson_free(t_lesson *x)
{
    // Each topic is visited, because a record does not keep a list of its topics. erase returns
    // the following position, so the loop goes on correctly after a topic is removed.
    if (s_topics)
        for (auto t = s_topics->begin(); t != s_topics->end();) {
            t->second.erase(std::remove(t->second.begin(), t->second.end(), x), t->second.end());
            t = t->second.empty() ? s_topics->erase(t) : std::next(t);
        }
    free_steps(x);
    free_texts(x);
    if (x->dict)
        object_free(x->dict);
    x->dict = nullptr;
}

// Expects the old steps to be freed and hasmovie to be set already. When there is no usable array,
// steps stays null and the count 0.
void read_steps(t_lesson *x, _dictionary *d)
{
    object *arr = nullptr;
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatomarray(d, gensym("steps"), &arr) != VEK_ERR_NONE || !arr ||
        atomarray_getatoms((_atomarray *)arr, &n, &av) != VEK_ERR_NONE || n < 1)
        return;
    if (n > LESSON_MAXSTEPS) {
        error("lesson %s: %ld steps, only the first %d are read", x->filename ? x->filename->name : "", n,
              LESSON_MAXSTEPS);
        n = LESSON_MAXSTEPS;
    }
    x->steps = (t_lessonstep *)sysmem_newptrclear(n * (long)sizeof(t_lessonstep));
    x->stepcount = n;
    // The dictionaries are gathered first because a step may take its stop from the next step's
    // start. An entry that is not a dictionary stays null but keeps its place, as a step with
    // start 0 and empty texts.
    std::vector<_dictionary *> steps((size_t)n, nullptr);
    for (long i = 0; i < n; i++)
        if (atom_gettype(av + i) == ATOM_OBJ && object_classname(atom_getobj(av + i)) == gensym("dictionary"))
            steps[(size_t)i] = (_dictionary *)atom_getobj(av + i);
    for (long i = 0; i < n; i++) {
        _dictionary *s = steps[(size_t)i];
        t_lessonstep &st = x->steps[i];
        st.start = s ? lesson_gettime(s, gensym("start")) : 0;
        // A stop of its own wins, then the next step's start, and the last step gets -1. Starts 0,
        // 5000 and 9000 without stops give stops 5000, 9000 and -1.
        if (s && dictionary_hasentry(s, gensym("stop")))
            st.stop = lesson_gettime(s, gensym("stop"));
        else if (i + 1 < n)
            st.stop = steps[(size_t)i + 1] ? lesson_gettime(steps[(size_t)i + 1], gensym("start")) : 0;
        else
            st.stop = -1;
        st.description = copy_text(text_entry(s, "description", ""));
        st.comment = copy_text(text_entry(s, "comment", ""));
        // Half the range of long is a limit that survives rounding to double and still fits when
        // converted back. A step without a number counts from 1.
        st.number = long_entry(s, "number", i + 1, LONG_MIN / 2, LONG_MAX / 2);
        st.name = x->hasmovie ? nullptr : sym_entry(s, "name", vek_sym_empty());
    }
}

} // namespace

VEK_BEGIN_C

t_lesson *lesson_new(void)
{
    if (!s_lessonclass)
        return nullptr;
    auto *x = (t_lesson *)object_alloc(s_lessonclass);
    if (!x)
        return nullptr;
    // Clears the fields after the object header, which object_alloc has already set up and which
    // must stay.
    std::memset((char *)x + sizeof(object), 0, sizeof(t_lesson) - sizeof(object));
    // These can be read without a null test in a new record. coverimage is not among them and
    // stays null until a dictionary is read.
    x->id = x->title = x->startpatcher = x->endpatcher = x->movie = x->html = x->htmlintro = vek_sym_empty();
    x->filename = vek_sym_empty();
    return x;
}

double lesson_parsetime(const char *text)
{
    /* "m:s:hundredths"; a part that does not parse counts as 0 */
    long long part[3] = {0, 0, 0};
    const char *p = text ? text : "";
    for (int i = 0; i < 3; i++) {
        char *end = nullptr;
        long long v = std::strtoll(p, &end, 10);
        if (end == p)
            break;
        // Limiting each part to 32 bits keeps the products below well inside 64 bits.
        part[i] = std::clamp(v, (long long)INT32_MIN, (long long)INT32_MAX);
        if (*end != ':')
            break;
        p = end + 1;
    }
    // "1:2:50" gives 60000 + 2000 + 500 = 62500 milliseconds, and "5" alone means five minutes,
    // 300000. A negative total becomes 0.
    long long ms = part[0] * 60000 + part[1] * 1000 + part[2] * 10;
    return std::clamp((double)ms, 0.0, LESSON_MAXTIME);
}

double lesson_gettime(_dictionary *d, symbol *key)
{
    atom a;
    if (!d || dictionary_getatom(d, key, &a) != VEK_ERR_NONE)
        return 0;
    // Numbers are taken as milliseconds, the unit lesson_parsetime returns, so 2000 and "0:2:0"
    // mean the same time.
    double v = 0;
    switch (atom_gettype(&a)) {
    case ATOM_LONG: v = (double)atom_getlong(&a); break;
    case ATOM_FLOAT: v = atom_getfloat(&a); break;
    case ATOM_SYM: return lesson_parsetime(atom_getsym(&a)->name);
    default: return 0;
    }
    return v >= 0 ? std::min(v, LESSON_MAXTIME) : 0; /* NaN too */
}

void lesson_addtopics(t_lesson *x, long count, atom *topics)
{
    if (!s_topics || !x)
        return;
    for (long i = 0; i < count; i++) {
        if (atom_gettype(topics + i) != ATOM_SYM)
            continue;
        // Indexing creates the topic on first use, and x is then put in it, so no empty topic is
        // left. A record that names a topic twice is listed once.
        std::vector<t_lesson *> &list = (*s_topics)[atom_getsym(topics + i)];
        if (std::find(list.begin(), list.end(), x) == list.end())
            list.push_back(x);
    }
}

void lesson_fromdictionary(t_lesson *x, _dictionary *d, long remote)
{
    if (!x)
        return;
    x->remote = remote ? 1 : 0;
    // Old texts and steps are released first, so a record can be filled more than once.
    free_texts(x);
    free_steps(x);
    _dictionary *meta = dict_entry(d, "metadata");
    x->title = sym_entry(meta, "title", vek_sym_empty());
    x->estimatedtime = long_entry(meta, "estimated_time", 0, 0, 100000);
    x->description = copy_text(text_entry(meta, "description", ""));
    symbol *level = sym_entry(meta, "level", nullptr);
    // A missing or unknown level leaves x->level unchanged, which is 0 in a new record.
    if (level == gensym("intro"))
        x->level = 0;
    else if (level == gensym("intermediate"))
        x->level = 1;
    else if (level == gensym("advanced"))
        x->level = 2;
    x->sequence = long_entry(meta, "sequence", 0, -1, 1000000);
    long ntopics = 0;
    atom *topics = nullptr;
    if (meta && dictionary_getatoms(meta, gensym("topics"), &ntopics, &topics) == VEK_ERR_NONE)
        lesson_addtopics(x, ntopics, topics);
    x->id = sym_entry(meta, "id", vek_sym_empty());
    x->minwidth = long_entry(meta, "minwidth", 0, 0, LESSON_MAXWIDTH);
    x->maxwidth = long_entry(meta, "maxwidth", 0, 0, LESSON_MAXWIDTH);
    // A remote record returns early: it reads no files section and no steps, and hasmovie is set
    // without a movie name.
    if (x->remote) {
        _dictionary *r = dict_entry(d, "remote");
        x->remoteurl = copy_text(text_entry(r, "url", ""));
        x->coverurl = copy_text(text_entry(r, "coverurl", ""));
        x->size = long_entry(r, "size", 0, 0, LONG_MAX / 2);
        x->startpatcher = x->endpatcher = x->movie = x->coverimage = vek_sym_empty();
        x->hasmovie = 1;
        x->downloading = 0;
        return;
    }
    _dictionary *files = dict_entry(d, "files");
    x->startpatcher = sym_entry(files, "start_patcher", vek_sym_empty());
    // endpatcher and coverimage are null when missing, while a remote record has the empty symbol
    // there, so readers have to allow for both.
    x->endpatcher = sym_entry(files, "end_patcher", nullptr);
    x->movie = sym_entry(files, "movie", vek_sym_empty());
    x->coverimage = sym_entry(files, "coverimage", nullptr);
    x->html = sym_entry(files, "html", vek_sym_empty());
    x->htmlintro = sym_entry(files, "htmlintro", vek_sym_empty());
    x->hasmovie = x->movie != vek_sym_empty();
    // Comes last because read_steps looks at hasmovie to decide whether steps get names.
    read_steps(x, d);
}

t_lesson *lesson_open(const char *filename, short path, long show)
{
    _dictionary *d = nullptr;
    if (!filename || dictionary_read(filename, path, &d) != VEK_ERR_NONE || !d) {
        error("lesson %s: can't open", filename ? filename : "");
        return nullptr;
    }
    t_lesson *x = lesson_new();
    if (!x) {
        // The record does not own the dictionary yet, so it is freed here; once stored in x->dict
        // it goes with the record in lesson_free.
        object_free(d);
        return nullptr;
    }
    // Set before the dictionary is read, since read_steps names the file in its error.
    x->filename = gensym(filename);
    x->path = path;
    x->dict = d;
    lesson_fromdictionary(x, d, 0);
    if (show)
        lesson_show(x);
    return x;
}

void lesson_show(t_lesson *x)
{
    if (x && s_window.show)
        s_window.show(x);
}

// The interface is copied, so the caller's structure need not stay alive; null removes the window.
void lesson_install_window(const t_lesson_window_interface *ui) { s_window = ui ? *ui : t_lesson_window_interface{}; }

long vek_openlesson(object *, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return 0;
    char name[VEK_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return 0;
    lesson_open(name, path, 1);
    return 0;
}

void lesson_gettopics(long *count, symbol ***topics)
{
    *count = 0;
    *topics = nullptr;
    if (!s_topics || s_topics->empty())
        return;
    // The caller receives this array and has to free it; with no topics it gets null and a count
    // of 0.
    auto **out = (symbol **)sysmem_newptr((long)(s_topics->size() * sizeof(symbol *)));
    long n = 0;
    for (auto &t : *s_topics)
        out[n++] = t.first;
    // The map is ordered by symbol address, which can change from run to run, so the names are
    // sorted here.
    symbolarray_sort(n, out);
    *count = n;
    *topics = out;
}

long lesson_hastopic(t_lesson *x, symbol *topic)
{
    if (!s_topics || !x || !topic)
        return 0;
    // find does not create the topic, as indexing would, so asking leaves the registry unchanged.
    auto it = s_topics->find(topic);
    return it != s_topics->end() && std::find(it->second.begin(), it->second.end(), x) != it->second.end();
}

const char *lesson_pathname(t_lesson *x, char *out, long size)
{
    char full[VEK_PATH_MAX] = "";
    // A failed conversion may leave partial text in the buffer, so it is emptied and the caller
    // gets an empty path.
    if (x && x->filename && *x->filename->name && path_toabsolutesystempath(x->path, x->filename->name, full) != 0)
        full[0] = 0;
    std::snprintf(out, (size_t)size, "%s", full);
    return out;
}

long lesson_status(t_lesson *x, _datetime *date, long *status)
{
    if (date)
        *date = _datetime{};
    *status = LESSON_NOTSTARTED;
    if (!x)
        return 0;
    // An open work patcher outranks everything else, then comes the remote state, and the calendar
    // is asked last. Only a calendar entry gives the return value 1 and a date.
    if (x->workpatcher) {
        *status = LESSON_INPROGRESS;
        return 0;
    }
    if (x->remote) {
        *status = x->downloading ? LESSON_DOWNLOADING : LESSON_NOTDOWNLOADED;
        return 0;
    }
    _datetime when{};
    symbol *kind = gensym("completed_lesson");
    // The search gets the file name without its folder. When nothing is found, the status set at
    // the top, LESSON_NOTSTARTED, stands.
    if (calendar_search(x->filename->name, gensym("lesson"), 2, &when, &kind) != 0)
        return 0;
    *status = kind == gensym("completed_lesson") ? LESSON_COMPLETED : LESSON_STARTED;
    if (date)
        *date = when;
    return 1;
}

const char *lesson_statusname(long status)
{
    static const char *const names[] = {"Not Started", "Started", "Completed", "In Progress", "Not Downloaded",
                                        "Downloading"};
    // The status number is the position in the table, so both this table and the colour table must
    // follow the order of the status values. Another number gives an empty name here and the first
    // colour there.
    return status >= 0 && status <= 5 ? str_tr(names[status]) : "";
}

symbol *lesson_colornameforstate(long status)
{
    static const char *const colours[] = {"lesson_todo",       "lesson_step_circle", "calendar_success",
                                          "lesson_inprogress", "lesson_remote",      "lesson_downloading"};
    return gensym(status >= 0 && status <= 5 ? colours[status] : colours[0]);
}

void lesson_colorforstate(long status, _jrgba *colour)
{
    _jrgba off;
    // The call also fills a second colour, which is not used. If the lookup fails, an opaque mid
    // grey is used instead.
    if (jcolor_getcolor(lesson_colornameforstate(status), colour, &off) != VEK_ERR_NONE)
        *colour = _jrgba{0.5, 0.5, 0.5, 1.};
}

object *lesson_getheadmaster(void) { return s_headmaster; }

void lesson_initclass(void)
{
    if (s_lessonclass)
        return;
    s_lessonclass = class_new("lesson", (method)lesson_alloc, (method)lesson_free, sizeof(t_lesson), nullptr, 0);
    class_register(gensym("nobox"), s_lessonclass);
    s_headmasterclass = class_new("headmaster", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(gensym("nobox"), s_headmasterclass);
    // The registry must exist before a lesson is read; without it lesson_addtopics drops the
    // topics.
    s_topics = new std::map<symbol *, std::vector<t_lesson *>>;
    s_headmaster = (object *)object_alloc(s_headmasterclass);
    object_register(gensym("nobox"), symbol_unique(), s_headmaster);
    fileformat_add(gensym(LESSON_SUFFIX), gensym("vLsn"), 0, gensym("Vek lesson"), gensym("lesson"));
    /* the application's lessons are found by name, as their patchers are */
    short shipped = 0;
    // A missing "lessons" folder is not an error; the search path is then left as it is.
    if (path_sysnameinpath("lessons", &shipped) == 0 && shipped)
        path_searchpath_add(shipped, 1);
    // The lambda captures nothing and so can serve as a plain function pointer. A dropped lesson
    // is opened and shown at once.
    dropload_setlessonloader([](const char *name, short path) { return (void *)lesson_open(name, path, 1); });
    lessonbrowser_initglobal();
}

VEK_END_C
