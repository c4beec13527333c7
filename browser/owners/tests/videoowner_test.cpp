// The video owner with a movie object of the test's own (the video
// library's layer plays nothing): preview sizes, stills kept in the cache
// by the movie's full path, the preview's start, stop and restart, and
// details escaped.
#include <gtest/gtest.h>
#include "browser/owners/owner_internal.h"
#include "environment/db/vekcache.h"
#include "graphics/jgraphics.h"
#include "kernel/attr.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "patcher/jbox.h"
#include "tests/support/tempfolder.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

using namespace unibrowser;

namespace {

symbol *S(const char *s) { return gensym(s); }

/* ---- the movie: attributes as the owner reads and sets them, messages logged ---- */

struct movie {
    // The object header stays first, because the owner and the object library handle a movie
    // through a plain object pointer.
    object ob;
    t_atom_long adapt, dim[2], moviedim[2], isplaying, time, autostart, loop, vol, texture;
    // Element counts belonging to the two arrays; movie_class hands their offsets to the array
    // attributes beside those of dim and moviedim.
    long dimcount, moviedimcount;
    double duration;
    symbol *engine, *outname;
};

// Messages in the order the movie received them. A test clears the log before an action and then
// compares the whole sequence, so an extra or missing message fails too.
std::vector<std::string> s_heard;
int s_frames = 0; /* stills asked for */
vekclass *s_movie;
movie *s_made; /* the owner makes one movie for its life */

/* The sizes of the movies the test knows, by name. */
struct known {
    const char *name;
    long w, h;
};
const known kMovies[] = {{"wide.mov", 1920, 1080}, {"tall.mov", 1080, 1920}, {"small.mov", 100, 80},
                         {"intro.mov", 640, 480}};

// Stands in for a synchronous read. A name found in kMovies gets a duration of 1000 and its
// natural size; any other name leaves the duration at 0, which clip_read in the owner takes as a
// failed read. For "missing.mov" the log therefore ends with the read and shows no start.
void movie_read(movie *x, symbol *, long argc, atom *argv)
{
    symbol *name = argc ? atom_getsym(argv) : S("");
    s_heard.push_back(std::string("read ") + name->name);
    x->duration = 0;
    for (const known &k : kMovies)
        if (name == S(k.name)) {
            x->duration = 1000;
            x->moviedim[0] = k.w;
            x->moviedim[1] = k.h;
            x->moviedimcount = 2;
        }
}
void movie_logged(movie *, symbol *s, long, atom *) { s_heard.push_back(s->name); }
void movie_start(movie *x)
{
    s_heard.push_back("start");
    x->isplaying = 1;
}
void movie_stop(movie *x)
{
    s_heard.push_back("stop");
    x->isplaying = 0;
}

// The count goes up before the arguments are looked at, so a failed still counts as well. For
// "broken.mov" the call reports success but leaves rv untouched, so the owner finds the null it
// put there beforehand. Otherwise atoms 2 and 3 become the surface's width and height, 160 and 120
// as the owner asks.
t_vek_err movie_frame(movie *, symbol *, long argc, atom *argv, atom *rv)
{
    s_frames++;
    if (argc == 4 && atom_getsym(&argv[0]) != S("broken.mov"))
        atom_setobj(rv, jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, atom_getlong(&argv[2]),
                                                       atom_getlong(&argv[3])));
    return VEK_ERR_NONE;
}

void *movie_new(symbol *, long, atom *)
{
    auto *x = (movie *)object_alloc(s_movie);
    // Any engine other than "avf" makes is_async false, so these tests go through the synchronous
    // branch of clip_read.
    x->engine = S("qt");
    s_made = x;
    return x;
}

void movie_class()
{
    // SetUp calls this before each test, and the class must be registered once per process.
    if (s_movie)
        return;
    vekclass *c = class_new("zvl.movie", (method)movie_new, nullptr, sizeof(movie), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)movie_read, "read", ATOM_GIMME, 0);
    for (const char *sel : {"dispose", "asyncread", "outputmatrix"})
        class_addmethod(c, (method)movie_logged, sel, ATOM_GIMME, 0);
    class_addmethod(c, (method)movie_start, "start", 0);
    class_addmethod(c, (method)movie_stop, "stop", 0);
    // Takes a result atom, unlike the other methods, because the owner calls it through
    // object_method_typed and reads the surface out of that atom.
    class_addmethod(c, (method)movie_frame, "frameasjsurface", ATOM_GIMMEBACK, 0);
    const struct {
        const char *name, *type;
        long offset;
    } attrs[] = {
        {"adapt", "long", (long)offsetof(movie, adapt)},
        {"movie_isplaying", "long", (long)offsetof(movie, isplaying)},
        {"time", "long", (long)offsetof(movie, time)},
        {"autostart", "long", (long)offsetof(movie, autostart)},
        {"loop", "long", (long)offsetof(movie, loop)},
        {"vol", "long", (long)offsetof(movie, vol)},
        {"output_texture", "long", (long)offsetof(movie, texture)},
        {"duration", "float64", (long)offsetof(movie, duration)},
        {"engine", "symbol", (long)offsetof(movie, engine)},
        {"out_name", "symbol", (long)offsetof(movie, outname)},
    };
    // The attributes map straight onto struct fields without accessors, so a test can write
    // s_made->time or s_made->isplaying and the owner reads that value at its next query.
    for (auto &a : attrs)
        class_addattr(c, attr_offset_new(a.name, S(a.type), 0, nullptr, nullptr, a.offset));
    class_addattr(c, attr_offset_array_new("dim", S("long"), 2, 0, nullptr, nullptr,
                                           (long)offsetof(movie, dimcount), (long)offsetof(movie, dim)));
    class_addattr(c, attr_offset_array_new("movie_dim", S("long"), 2, 0, nullptr, nullptr,
                                           (long)offsetof(movie, moviedimcount), (long)offsetof(movie, moviedim)));
    // Registered in the "box" namespace, which is where clip_new looks for "zvl.movie".
    class_register(S("box"), c);
    s_movie = c;
}

/* The video library's binding: the movie is its own inner object; no matrices. */
void *zvl_inner(object *o) { return o; }
// With no matrix found, current_frame returns null for the preview cell. These tests therefore
// judge the preview by messages and attributes, not by pictures.
void *zvl_find(symbol *) { return nullptr; }

// Class and object are static, so repeated calls bind the same object again. The binding has to
// exist before the owner builds its clip view, since clip_new fetches both functions through this
// symbol.
void bind_library()
{
    static vekclass *lib = [] {
        vekclass *c = class_new("videotest.lib", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
        class_addmethod(c, (method)zvl_inner, "zvl_object_getinner", ATOM_CANT, 0);
        class_addmethod(c, (method)zvl_find, "zvl_object_findregistered", ATOM_CANT, 0);
        return c;
    }();
    static object *bound = (object *)object_alloc(lib);
    S("zarvel")->thing = bound;
}

class VideoOwner : public ::testing::Test {
protected:
    void SetUp() override
    {
        movie_class();
        bind_library();
        browsercategories_initclass();
        owner = categoryowner_lookup(S("browser_video"), S("box"), nullptr);
        ASSERT_NE(owner, nullptr);
        // A null view makes the owner build its clip view and skip the view attributes. Without
        // this call there would be no movie to play or to take stills from.
        object_method(owner, S("results_customize"), nullptr);
        // Cleared last, because the close sent by an earlier test's TearDown has logged "stop" and
        // "dispose" here.
        s_heard.clear();
        s_frames = 0;
    }
    // Closing forgets the preview file and resets the preview cell to -1, so the next test begins
    // with a full read.
    void TearDown() override { object_method(owner, S("close")); }

    short folder(const std::string &rel) { return path_new_from_folder(temp.folder(rel).c_str()); }

    object *owner = nullptr;
    // Removed after TearDown has run, so the owner is closed while the folder still exists.
    vektest::TempFolder temp{"vek-videoowner"};
};

// For 1920 by 1080 the ratio is 1.777, and 120 * 1.777 = 213.3 is cut to 213. The tall movie gives
// the same number through 120 / 0.5625. A 100 by 80 movie does not exceed 120, so adapt keeps the
// 1 it was given before the read.
TEST_F(VideoOwner, PreviewKeepsTheAspectWithTheSmallerSideAt120)
{
    const struct {
        const char *file;
        long w, h; /* 0: the size is left to the movie */
    } cases[] = {{"wide.mov", 213, 120}, {"tall.mov", 120, 213}, {"small.mov", 0, 0}};
    const short at = folder("movies");
    for (const auto &c : cases) {
        s_heard.clear();
        object_method(owner, S("playpreview"), nullptr, (void *)1L, (void *)c.file, (void *)(long)at, (void *)1L);
        // Asserted rather than expected, since the three lines after it index into the log.
        ASSERT_EQ(s_heard.size(), 3u) << c.file;
        EXPECT_EQ(s_heard[0], "dispose");
        EXPECT_EQ(s_heard[1], std::string("read ") + c.file);
        EXPECT_EQ(s_heard[2], "start");
        ASSERT_NE(s_made, nullptr);
        if (c.w) {
            EXPECT_EQ(s_made->adapt, 0) << c.file;
            EXPECT_EQ(s_made->dim[0], c.w) << c.file;
            EXPECT_EQ(s_made->dim[1], c.h) << c.file;
        } else {
            EXPECT_EQ(s_made->adapt, 1) << c.file << " keeps its own size";
        }
        // Stops the movie again, so the next case does not begin with one that is playing.
        object_method(owner, S("playpreview"), nullptr, (void *)1L, (void *)c.file, (void *)(long)at, (void *)0L);
    }
}

TEST_F(VideoOwner, StillsAreCachedByFullPath)
{
    ASSERT_NE(vekcache_getpath(), 0);
    const short a = folder("a"), b = folder("b");
    temp.file("a/intro.mov");
    temp.file("b/intro.mov");
    t_jsurface *got = nullptr;
    const struct {
        short path;
        // A running total: the first visit to a folder raises it, while the third and fourth steps
        // must be answered from the cache and leave it at 2.
        int frames; /* stills made so far */
    } steps[] = {{a, 1}, {b, 2}, {a, 2}, {b, 2}};
    for (const auto &s : steps) {
        // Cell 5 is not the preview cell, which is -1 after a close, so the request goes to the
        // stills and not to the live frame.
        object_method(owner, S("supplyimage"), (void *)5L, (void *)"intro.mov", (void *)(long)s.path, &got);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(jgraphics_image_surface_get_width(got), 160);
        jgraphics_surface_destroy(got);
        got = nullptr;
        EXPECT_EQ(s_frames, s.frames) << "a same-named movie elsewhere has its own still";
    }
    size_t stills = 0;
    char cache[4096] = "";
    path_toabsolutesystempath(vekcache_getpath(), "", cache);
    // Stills are named as the movie's file name, a dash, a hash and ".jpg", so the prefix with its
    // dash counts the stills of intro.mov in both folders.
    for (auto &e : std::filesystem::directory_iterator(cache))
        stills += e.path().filename().string().rfind("intro.mov-", 0) == 0;
    EXPECT_EQ(stills, 2u);

    // a still that cannot be made leaves the cell empty and writes nothing
    temp.file("a/broken.mov");
    object_method(owner, S("supplyimage"), (void *)6L, (void *)"broken.mov", (void *)(long)a, &got);
    EXPECT_EQ(got, nullptr);
}

// Stop and start continue; a movie that ran to its end starts from 0; a
// movie that cannot be read is not started.
TEST_F(VideoOwner, PreviewStopStartAndEnd)
{
    const short at = folder("movies");
    // Clears the log, sends one start (on = 1) or stop (on = 0) for cell 2 and returns a copy of
    // what the movie heard, so a later call cannot alter an earlier result.
    auto play = [&](const char *file, long on) {
        s_heard.clear();
        object_method(owner, S("playpreview"), nullptr, (void *)2L, (void *)file, (void *)(long)at, (void *)on);
        return s_heard;
    };
    using lines = std::vector<std::string>;
    EXPECT_EQ(play("intro.mov", 1), (lines{"dispose", "read intro.mov", "start"}));
    EXPECT_EQ(play("intro.mov", 0), (lines{"stop"}));
    EXPECT_EQ(play("intro.mov", 1), (lines{"start"})) << "paused: continues";
    EXPECT_EQ(play("missing.mov", 1), (lines{"dispose", "read missing.mov"})) << "no duration: not started";
    EXPECT_EQ(play("intro.mov", 1), (lines{"start"})) << "still the preview file";
    // A time the owner would not set itself, so a rewind to 0 is easy to tell from an untouched
    // position.
    s_made->time = 700;
    EXPECT_EQ(play("intro.mov", 1), (lines{"start"}));
    EXPECT_EQ(s_made->time, 700) << "playing: no rewind";
    // Set directly, without a "stop" from the owner, so the clip's paused flag stays 0. That
    // difference is what makes the next start rewind.
    s_made->isplaying = 0; /* it ran to its end */
    EXPECT_EQ(play("intro.mov", 1), (lines{"start"}));
    EXPECT_EQ(s_made->time, 0) << "ended: from the start";
    s_made->time = 300;
    // This stop goes through the owner and sets paused, so although isplaying is 0 here as well,
    // the time of 300 survives.
    play("intro.mov", 0);
    EXPECT_EQ(play("intro.mov", 1), (lines{"start"}));
    EXPECT_EQ(s_made->time, 300) << "stopped by the user: continues";
}

TEST_F(VideoOwner, DetailsAndViewSwitch)
{
    _dictionary *result = dictionary_sprintf("@filename \"<clip>.mov\"");
    _dictionary *meta = dictionary_new();
    dictionary_appendstring(meta, S("path"), "/home/u/a&b");
    dictionary_appenddictionary(result, S("metadata"), (object *)meta);
    const char *text = nullptr;
    char mustfree = 1;
    // The text points into a string the owner keeps and is compared before another call can
    // overwrite it. Angle brackets in the name and the ampersand in the path must come out as
    // numeric entities, while the owner's own tags stay as they are.
    object_method(owner, S("makedetails"), result, &text, &mustfree);
    EXPECT_STREQ(text, "<b>&#0060;clip&#0062;.mov</b> <br />/home/u/a&#0038;b");
    object_free(result);
    symbol *first = nullptr, *second = nullptr;
    object_method(owner, S("viewcontrol"), &first, &second);
    EXPECT_EQ(first, S("View by Preview"));
    EXPECT_EQ(second, S("View by Name"));
}

} // namespace
