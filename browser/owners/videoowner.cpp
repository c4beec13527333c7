/* The video owner: movie files of the file database with collection tabs,
 * shown in a photo grid whose cells are stills of each movie kept in the
 * cache folder, and a clip view: the one movie object that makes stills
 * and plays the started cell inside the grid. Stills are named after the
 * movie's full path, so same-named movies in two folders keep their own. */
#include "browser/owners/owner_internal.h"
#include "browser/collections/collection.h"
#include "environment/db/vekcache.h"
#include "environment/packages/packages.h"
#include "environment/preferences.h"
#include "environment/simpleprefs.h"
#include "graphics/jgraphics.h"
#include "kernel/core.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictionary_private.h" /* dictionary_reserve */
#include "kernel/files/path.h"
#include "kernel/logger.h"
#include "kernel/registry.h"
#include "kernel/time/clock.h"
#include "patcher/jbox.h"

#include <cmath>
#include <cstring>

namespace unibrowser {
namespace {

// Made once by clip_new and released by clip_free. The struct owns the movie and the unique name;
// inner and matrix are looked up and are not freed with it.
struct clipview {
    symbol *name;
    object *movie;
    object *inner;
    // Target in pixels for the smaller side of a large movie.
    long size;
    object *matrix;
    // Set when the user stops the preview. It tells a stopped movie, which continues where it was,
    // from one that ran to its end, which starts again at 0.
    char paused;
};

// The base comes first, so a pointer to this struct also serves as the t_categoryowner and the
// object that the shared code works with.
struct t_videoowner {
    t_categoryowner base;
    // playing keeps the frame clock running. waiting holds back frames until an asynchronous read
    // reports success. readpending lasts longer, until the first picture has been obtained, and is
    // mirrored in the view's attribute of that name.
    char playing, waiting, readpending;
    // The grid cell that shows live frames instead of a still; -1 when there is none.
    long previewindex;
    // Zero means no cache folder, and then video_supplyimage makes no stills.
    short cachefolder;
    clipview *clip;
    qelem *refresh;
    _clock *frames;
    // The file the movie was last given to play, or null after a close. Symbols are unique per
    // string, so comparing pointers compares names.
    symbol *previewfile;
    object *previewview;
};

vekclass *s_class;
// Shared starting value for new owners. The preference option is bound to its address, and
// video_notify updates it together with the owner's own flag.
char s_factorycontent = 1;

constexpr const char *kResultsPref = "video_categoryowner_resultsclass";
// The text passes through a formatter, so %% becomes a single SQL wildcard. The one slot takes the
// clause that leaves out built-in content, or nothing.
const char *kBaseQuery = "SELECT DISTINCT _filename FROM _things WHERE _kind IS 'moviefile' AND _path NOT LIKE "
                         "'%%lesson%%' AND _status = '' %s";
// Two slots, in this order: the search clause, then the clause for built-in content.
const char *kQuery = "SELECT DISTINCT _filename, _path FROM _things WHERE _kind IS 'moviefile' %s %s AND _path NOT "
                     "LIKE '%%lesson%%' AND _status = '' ORDER BY _filename";

symbol *S(const char *s) { return gensym(s); }

// List 0 is gathered with the factory clause in place and list 1 without it, so switching built-in
// content on or off picks the other list and needs no new base query.
std::vector<symbol *> &shown(t_videoowner *x) { return *x->base.lists[x->base.factory ? 1 : 0]; }

void emptylists(t_videoowner *x)
{
    x->base.lists[0]->clear();
    x->base.lists[1]->clear();
}

void video_refresh(t_videoowner *x);
void video_frame(t_videoowner *x);

object *video_new(symbol *, symbol *)
{
    auto *x = (t_videoowner *)object_alloc(s_class);
    if (!x)
        return nullptr;
    t_categoryowner *b = &x->base;
    b->rowheight = 20;
    b->detailsheight = 60;
    b->label = gensym_tr("Videos");
    b->description = gensym_tr("videos");
    b->omnistring = S("kind:video factory:true");
    b->prefix = S("");
    b->kind = S("videofile");
    b->multiselect = 1;
    b->results_classname = S("photogrid");
    symbol *resultsclass = nullptr;
    if (_dictionary *prefs = simpleprefs_dictionary())
        if (dictionary_getsym(prefs, S(kResultsPref), &resultsclass) == VEK_ERR_NONE && resultsclass &&
            *resultsclass->name)
            b->results_classname = resultsclass;
    // The two lists, the query and the text buffer live as long as the owner, so methods can hand
    // out pointers into them.
    b->lists[0] = new std::vector<symbol *>;
    b->lists[1] = new std::vector<symbol *>;
    b->sql = new categoryowner_sql;
    b->text = new std::string;
    b->factory = s_factorycontent;
    // Cell 0 is a real cell, so "no preview" needs a value outside the range.
    x->previewindex = -1;
    x->cachefolder = vekcache_getpath();
    x->refresh = qelem_new(x, (method)video_refresh);
    x->frames = clock_new(x, (method)video_frame);
    // Attached so that changes to collections arrive in video_notify.
    if (object *manager = collection_getmanager())
        object_attach_byptr(x, manager);
    return (object *)x;
}

// Stage 0 asks for names without built-in content, stage 1 for all names that match. A null query
// answers a stage outside 0 and 1, and also an owner whose lists are already complete.
void video_basequery(t_videoowner *x, long stage, const categoryowner_sql **out)
{
    *out = nullptr;
    if (x->base.done || stage < 0 || stage > 1)
        return;
    x->base.sql->text = categoryowner_format(kBaseQuery, stage == 0 ? categoryowner_factoryclause() : "");
    x->base.sql->values.clear();
    *out = x->base.sql;
}

void video_baseresult(t_videoowner *x, long stage, long, long fields, char **row)
{
    // Rows go to the list of their own stage; a row without a file name is passed over.
    if (fields > 0 && row && row[0])
        categoryowner_membertest(gensym(row[0]), *x->base.lists[stage == 0 ? 0 : 1]);
}

// A nonzero flag completes the two lists: they are sorted and marked done, which makes
// video_basequery return null from then on. A zero flag discards finished lists, so that the next
// base query fills them afresh.
void video_finalize(t_videoowner *x, long flag)
{
    if (flag) {
        x->base.done = 1;
        x->base.closed = 0;
        categoryowner_sortnames(*x->base.lists[0]);
        categoryowner_sortnames(*x->base.lists[1]);
    } else if (x->base.done) {
        emptylists(x);
        x->base.done = 0;
    }
}

void video_filtertab(t_videoowner *x, _dictionary **out) { *out = categoryowner_tabs(shown(x)); }

void video_ouc_dictionary(t_videoowner *x, long tab, long, _dictionary **out)
{
    *out = categoryowner_tabcriteria(shown(x), tab);
}

void video_query(t_videoowner *x, symbol *text, _dictionary *, const categoryowner_sql **out)
{
    // Cleared first, because the search clause appends its bound values to this same vector. The
    // query object is reused, so its contents hold until the next query is built.
    x->base.sql->values.clear();
    const std::string search = categoryowner_searchclause(text, "_filename", x->base.sql->values);
    x->base.sql->text =
        categoryowner_format(kQuery, search.c_str(), x->base.factory ? "" : categoryowner_factoryclause());
    *out = x->base.sql;
}

// Turns one row of file name and folder into an entry. The row counts as skipped until its joined
// path resolves and the collection criteria in extra admit the name, so an early return needs no
// further clean-up.
void video_filter(t_videoowner *x, long, long fields, char **row, _dictionary *extra, const char **name, char *skip,
                  _dictionary **details, symbol **kind)
{
    *skip = 1;
    if (fields < 2 || !row[0] || !row[1])
        return;
    const std::string joined = std::string(row[1]) + "/" + row[0];
    short folder = 0;
    char file[512] = "";
    // The length is tested before the path is handed on, so an overlong row is dropped and not cut
    // short.
    if (joined.size() >= 4096 || path_frompathname(joined.c_str(), &folder, file) != 0 ||
        !categoryowner_admits(extra, row[0]))
        return;
    *skip = 0;
    const char *dot = std::strrchr(row[0], '.');
    // Cuts the extension at the last dot: "a.b.mov" shows as "a.b", while ".mov" keeps its full
    // name because its dot is the first character. The buffer is shared with video_makedetails, so
    // the name lasts until either method runs again.
    x->base.text->assign(row[0], dot && dot != row[0] ? (size_t)(dot - row[0]) : std::strlen(row[0]));
    *name = x->base.text->c_str();
    *kind = S("moviefile");
    *details = categoryowner_details();
    dictionary_reserve(*details, 1);
    dictionary_appendstring(*details, S("path"), row[1]);
}

// Builds the text in the owner's buffer and clears mustfree, so the caller must not free it. A
// null result gives an empty string; without a path in the metadata the second line is left out.
void video_makedetails(t_videoowner *x, _dictionary *result, const char **text, char *mustfree)
{
    *mustfree = 0;
    std::string &s = *x->base.text;
    s.clear();
    if (result) {
        symbol *filename = nullptr;
        dictionary_getsym(result, S("filename"), &filename);
        s = "<b>" + categoryowner_escaped(filename ? filename->name : "") + "</b> ";
        object *metadata = nullptr;
        const char *path = nullptr;
        if (dictionary_getdictionary(result, S("metadata"), &metadata) == VEK_ERR_NONE && metadata &&
            dictionary_getstring((_dictionary *)metadata, S("path"), &path) == VEK_ERR_NONE && path)
            s += "<br />" + categoryowner_escaped(path);
    }
    *text = s.c_str();
}

void video_viewcontrol(t_videoowner *, symbol **first, symbol **second)
{
    *first = gensym_tr("View by Preview");
    *second = gensym_tr("View by Name");
}

void video_option_layout(t_videoowner *x, object *browser, _jpatcher *patcher, void *, _rect *r)
{
    // Kept for video_notify, which tells this browser to update when the option changes;
    // video_close clears it.
    x->base.browser = browser;
    categoryowner_optionboxes(&x->base, patcher, r, 3, 4, 20, "Include Built-in Content", x->base.factory);
}

/* ---- the clip view ---- */

void message(object *o, const char *selector, long argc = 0, const atom *argv = nullptr)
{
    if (o)
        typedmess(o, S(selector), argc, argv);
}

// Returns null when memory runs out. Later steps may fail singly and leave a null movie, inner or
// matrix, which is why the other methods test the member they need.
clipview *clip_new(t_videoowner *x)
{
    auto *c = (clipview *)sysmem_newptrclear(sizeof(clipview));
    if (!c)
        return nullptr;
    // One name joins both ends: the movie sends its output to it, and the matrix is looked up by
    // it below.
    c->name = symbol_unique();
    atom args[2];
    long argc = 0;
    // Without the package argc stays 0, and the uninitialised atoms are not looked at.
    if (packages_getpackagepath(S("Movana"))) {
        atom_setsym(&args[0], S("@engine"));
        atom_setsym(&args[1], S("movana"));
        argc = 2;
    }
    c->movie = (object *)object_new_typed(S("box"), S("zvl.movie"), argc, args);
    if (c->movie && obex_zvl_init())
        if (method inner = zgetfn(S("zarvel")->thing, S("zvl_object_getinner")))
            c->inner = (object *)((void *(*)(object *))inner)(c->movie);
    if (c->movie) {
        object_attr_setsym(c->movie, S("out_name"), c->name);
        // Neither playing nor looping by itself, silent, and with no texture output; playback
        // waits for an explicit "start".
        for (const char *a : {"autostart", "loop", "vol", "output_texture"})
            object_attr_setlong(c->movie, S(a), 0);
    }
    if (obex_zvl_init())
        if (method find = zgetfn(S("zarvel")->thing, S("zvl_object_findregistered")))
            c->matrix = (object *)((void *(*)(symbol *))find)(c->name);
    c->size = 120;
    // Attached so that the end of an asynchronous read reaches video_notify.
    if (c->inner)
        object_attach_byptr(x, c->inner);
    return c;
}

/* Reads the movie; false when a synchronous read gives no duration. A movie
 * larger than the clip's size either way is shown with its smaller side at
 * that size. */
bool clip_read(clipview *c, symbol *file, bool async)
{
    if (!c->movie)
        return false;
    atom a;
    atom_setsym(&a, file);
    // A new file must not inherit the pause of the one before it.
    c->paused = 0;
    // Duration and size are not known yet on this path, so the frame is fixed at 160 by 120 and
    // true means only that the read was requested.
    if (async) {
        object_attr_setlong(c->movie, S("adapt"), 0);
        t_atom_long dim[2] = {160, 120};
        object_attr_setlong_array(c->movie, S("dim"), 2, dim);
        message(c->movie, "asyncread", 1, &a);
        return true;
    }
    message(c->movie, "dispose");
    // Set before the read, so a movie that needs no scaling keeps its own size.
    object_attr_setlong(c->movie, S("adapt"), 1);
    message(c->movie, "read", 1, &a);
    if (object_attr_getfloat(c->movie, S("duration")) == 0)
        return false;
    t_atom_long wh[2] = {0, 0};
    object_attr_getlong_array(c->movie, S("movie_dim"), 2, wh);
    const double w = (double)wh[0], h = (double)wh[1], size = (double)c->size;
    // Both sides must exceed the size: 1000 by 100 stays as it is. The test on h also keeps the
    // division below defined.
    if (h != 0 && w > size && h > size) {
        const double ratio = w / h;
        t_atom_long dim[2];
        if (ratio > 1) {
            // With size 120, a 640 by 480 movie has ratio 1.333 and becomes 160 by 120. Fractions
            // are cut off, so 213.3 becomes 213.
            dim[0] = (t_atom_long)std::trunc(size * ratio);
            dim[1] = c->size;
        } else {
            dim[0] = c->size;
            dim[1] = (t_atom_long)std::trunc(size / ratio);
        }
        // Adapt is switched off again, so the size set next is the one used.
        object_attr_setlong(c->movie, S("adapt"), 0);
        object_attr_setlong_array(c->movie, S("dim"), 2, dim);
    }
    return true;
}

// Chosen by the engine the movie reports, not by the one that was asked for.
bool is_async(clipview *c) { return c->movie && object_attr_getsym(c->movie, S("engine")) == S("avf"); }

void clip_free(t_videoowner *x, clipview *c)
{
    // Detached while the movie that supplied the inner object still exists.
    if (c->inner)
        object_detach_byptr(x, c->inner);
    if (c->movie)
        object_free(c->movie);
    symbol_unique_release(c->name);
    sysmem_freeptr(c);
}

/* ---- stills ---- */

/* The cache's name for the still of the movie with that full path. */
std::string still_name(const char *filename, short path)
{
    char full[4096] = "";
    if (path_toabsolutesystempath(path, filename, full) != 0)
        strncpy_zero(full, filename, sizeof full);
    unsigned long long hash = 1469598103934665603ULL; /* FNV-1a */
    for (const char *p = full; *p; p++)
        hash = (hash ^ (unsigned char)*p) * 1099511628211ULL;
    // Padding to 16 hex digits gives the part after the file name a fixed length.
    return categoryowner_format("%s-%016llx.jpg", filename, hash);
}

// Fetches the picture for the preview cell, or null while a read is awaited, when playback has
// just ended, or without a movie or matrix. A stopped preview still returns its picture.
t_jsurface *current_frame(t_videoowner *x)
{
    clipview *c = x->clip;
    if (x->playing) {
        // Tested before the check for the end, since a movie still being read may report that it
        // is not playing and would be taken as finished.
        if (x->waiting)
            return nullptr;
        // Not playing although nobody stopped it means the movie reached its end. Clearing the
        // flag also ends the chain of clock ticks in video_frame.
        if (c && c->movie && !c->paused && object_attr_getlong(c->movie, S("movie_isplaying")) == 0) {
            x->playing = 0;
            return nullptr;
        }
    }
    if (!c || !c->movie || !c->matrix)
        return nullptr;
    // The matrix receives the current frame first, then the surface is taken from it.
    message(c->movie, "outputmatrix");
    auto *picture = (t_jsurface *)object_method(c->matrix, S("get_image_surface"));
    // The first picture after an asynchronous read ends the pending state, here and in the view.
    if (picture && x->readpending) {
        x->readpending = 0;
        if (x->previewview)
            object_attr_setlong(x->previewview, S("readpending"), 0);
    }
    return picture;
}

void video_supplyimage(t_videoowner *x, long cell, const char *filename, short path, t_jsurface **out)
{
    *out = nullptr;
    // The preview cell gets the live frame or nothing; it does not fall back to a still.
    if (cell == x->previewindex) {
        *out = current_frame(x);
        return;
    }
    if (!filename || !x->cachefolder)
        return;
    const std::string still = still_name(filename, path);
    // Both the check and the load must succeed; a cache file that cannot be opened falls through
    // to making a new still.
    if (vekcache_checkfile(still.c_str(), path, filename))
        if (t_jsurface *cached = jgraphics_image_surface_create_referenced(still.c_str(), x->cachefolder)) {
            vekcache_usefile(still.c_str(), path, filename);
            *out = cached;
            return;
        }
    if (!x->clip || !x->clip->inner)
        return;
    atom args[4];
    atom_setsym(&args[0], gensym(filename));
    atom_setfloat(&args[1], 0.2);
    atom_setlong(&args[2], 160);
    atom_setlong(&args[3], 120);
    atom result;
    // Preset to null, so a call that reports success without delivering a surface is caught below.
    atom_setobj(&result, nullptr);
    if (object_method_typed(x->clip->inner, S("frameasjsurface"), 4, args, &result) != VEK_ERR_NONE)
        return;
    auto *picture = (t_jsurface *)atom_getobj(&result);
    if (!picture)
        return;
    // Use is recorded once the file is written. If writing fails the picture is still returned,
    // and the next request makes it again.
    if (jgraphics_image_surface_writejpeg(picture, still.c_str(), x->cachefolder) == VEK_ERR_NONE)
        vekcache_usefile(still.c_str(), path, filename);
    *out = picture;
}

/* ---- the preview ---- */

void preview_start(t_videoowner *x)
{
    message(x->clip->movie, "start");
    x->clip->paused = 0;
    clock_fdelay(x->frames, 0);
}

void video_playpreview(t_videoowner *x, object *view, long cell, const char *filename, short, long play)
{
    // View and cell are taken over before any early return, so video_supplyimage treats this cell
    // as the preview even when nothing can be played.
    x->previewview = view;
    x->previewindex = cell;
    x->playing = play != 0;
    clipview *c = x->clip;
    if (!c || !c->movie || !filename)
        return;
    symbol *file = gensym(filename);
    if (!play) {
        // A stop for some other file leaves the movie alone.
        if (file == x->previewfile) {
            message(c->movie, "stop");
            c->paused = 1;
        }
        return;
    }
    if (file == x->previewfile) {
        // Runs before preview_start, which clears paused. A stopped movie keeps its time, a
        // playing one is left alone, and one that ended goes back to 0.
        if (!c->paused && object_attr_getlong(c->movie, S("movie_isplaying")) == 0)
            object_attr_setlong(c->movie, S("time"), 0); /* it ran to its end */
        preview_start(x);
        return;
    }
    x->waiting = x->readpending = 0;
    if (view)
        object_attr_setlong(view, S("readpending"), 0);
    const bool async = is_async(c);
    if (!clip_read(c, file, async))
        return;
    if (async) {
        // Frames are withheld until video_notify sees the read succeed; the view is told so
        // through its own attribute.
        x->waiting = x->readpending = 1;
        if (view)
            object_attr_setlong(view, S("readpending"), 1);
    }
    // Set once the read was accepted, so that the next start of this file continues it without
    // reading again.
    x->previewfile = file;
    preview_start(x);
}

void video_imagedimensions(t_videoowner *x, long, long)
{
    if (x->clip)
        x->clip->size = 120;
}

// Ticks about 30 times a second (1000 / 33) and sets its own next tick. Once playing is 0 it stops
// for good, until preview_start sets the clock again.
void video_frame(t_videoowner *x)
{
    if (!x->playing)
        return;
    qelem_set(x->refresh);
    clock_fdelay(x->frames, 33);
}

void video_refresh(t_videoowner *x)
{
    // Tested again because playback may have ended between the tick and this call.
    if (x->playing && x->previewview)
        object_method(x->previewview, S("refreshpreview"));
}

void video_results_customize(t_videoowner *x, object *view)
{
    // The movie object is made on first use and kept for later views.
    if (!x->clip)
        x->clip = clip_new(x);
    if (!view)
        return;
    object_attr_setlong(view, S("itemsize"), 120);
    object_attr_setobj(view, S("imagesupplier"), (object *)x);
    object_attr_setlong(view, S("playpreview"), 1);
}

void video_collectionschanged(t_videoowner *x, symbol *name, symbol *msg)
{
    veklogger_log(nullptr, VEKLOG_INFO, "video_categoryowner: collection %s %s", name->name, msg->name);
    categoryowner_dropcollections();
    categoryowner_setupcollections();
    // A closed owner drops its lists at once. An open one is still showing them, so the change is
    // noted and carried out in video_close.
    if (x->base.closed) {
        emptylists(x);
        x->base.done = 0;
    } else {
        x->base.pending = 1;
    }
}

void video_notify(t_videoowner *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (!sender || !object_valid(sender))
        return;
    if (object_classname(sender) == S("collectionmanager") && data) {
        video_collectionschanged(x, (symbol *)data, msg);
        return;
    }
    if (msg == S("typedmess") && data) {
        /* the asynchronous read: "read" FILE SUCCESS ... */
        long ac = 0;
        atom *av = nullptr;
        // Three values at least must be present before the third is read. A failed read leaves
        // waiting set, and the preview cell stays without a frame.
        if (object_getvalueof(data, &ac, &av) == VEK_ERR_NONE && ac > 2 && atom_getsym(&av[0]) == S("read") &&
            atom_getlong(&av[2]) != 0 && x->previewview)
            x->waiting = 0;
        // The atoms were allocated for this call and are released whether or not the message was a
        // read.
        sysmem_freeptr(av);
        return;
    }
    if (msg == S("modified") && x->base.radio && sender == jbox_get_object(x->base.radio)) {
        x->base.factory = s_factorycontent = categoryowner_boxvalue(sender) != 0;
        // The tabs come from shown(), which now returns the other list, so both tabs and results
        // are asked for again.
        if (x->base.browser) {
            object_method(x->base.browser, S("updatefiltertabs"));
            object_method(x->base.browser, S("sendquery"));
        }
    }
}

// Returns the owner to its state before a preview but keeps the clip view, so reopening needs no
// new movie object.
void video_close(t_videoowner *x)
{
    if (x->clip && x->clip->movie) {
        message(x->clip->movie, "stop");
        message(x->clip->movie, "dispose");
        x->clip->paused = 0;
    }
    x->previewindex = -1;
    x->playing = x->waiting = x->readpending = 0;
    // The movie has been disposed, so the file must be forgotten; otherwise the next start would
    // try to continue it without a read.
    x->previewfile = nullptr;
    clock_unset(x->frames);
    qelem_unset(x->refresh);
    x->base.closed = 1;
    // Collection changes that came while the browser was open take effect here: with done cleared,
    // the next base query refills the lists.
    if (x->base.pending) {
        if (x->base.done)
            emptylists(x);
        x->base.done = 0;
        x->base.pending = 0;
    }
    if (_dictionary *prefs = simpleprefs_dictionary()) {
        // The old entry goes first, so the preference holds a single, current value.
        dictionary_chuckentry(prefs, S(kResultsPref));
        dictionary_appendsym(prefs, S(kResultsPref), x->base.results_classname);
    }
    categoryowner_freeoptionboxes(&x->base);
    x->base.browser = nullptr;
}

void video_free(t_videoowner *x)
{
    if (x->clip)
        clip_free(x, x->clip);
    x->clip = nullptr;
}

} // namespace

void videoowner_register()
{
    vekclass *c = class_new("video_categoryowner", (method)video_new, (method)video_free, sizeof(t_videoowner),
                            nullptr, ATOM_CANT, 0L);
    // The casts hide the signatures from the compiler, so a method's parameters must match what
    // its callers pass for that name.
    const std::pair<method, const char *> methods[] = {
        {(method)video_basequery, "basequery"},
        {(method)video_baseresult, "baseresult"},
        {(method)video_finalize, "finalize"},
        {(method)video_filtertab, "filtertab"},
        {(method)video_ouc_dictionary, "ouc_dictionary"},
        {(method)video_query, "query"},
        {(method)video_filter, "filter"},
        {(method)video_makedetails, "makedetails"},
        {(method)video_viewcontrol, "viewcontrol"},
        {(method)video_option_layout, "option_layout"},
        {(method)video_results_customize, "results_customize"},
        {(method)video_supplyimage, "supplyimage"},
        {(method)video_playpreview, "playpreview"},
        {(method)video_imagedimensions, "imagedimensions"},
        {(method)video_notify, "notify"},
        {(method)video_close, "close"},
    };
    for (auto &m : methods)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    categoryowner_addattrs(c);
    class_register(gensym("nobox"), c);
    // Set before the owner is registered, because video_new allocates from it.
    s_class = c;
    preferences_defineoption("videobrowser_factorycontent", "Video Browser Built-in Content", "interface",
                             &s_factorycontent, nullptr, 0);
    categoryowner_register(gensym("browser_video"), video_new);
}

} // namespace unibrowser
