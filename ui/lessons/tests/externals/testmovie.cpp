/* A test external: the box "imovie", a movie player that shows no picture
 * but a magenta square and plays a movie of "durationms" (3000 by default)
 * by the wall clock: "resume" plays, "pause" stops, "pos" seeks (a
 * fraction of the duration); it answers "getplaystate", "getdurationms"
 * and "moviedim" (320 x 180) as a lesson window asks them, and posts
 * "imovie MESSAGE" for each message it hears. */
#include "graphics/jgraphics.h"
#include "graphics/viewcontext.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jbox_make.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace {

// Time is kept as a stored position plus the clock reading of the last resume or seek, so no timer
// runs and playback costs nothing between questions. While playing, the current place is worked
// out on demand; pausing folds the elapsed time back into the stored position. The end of the
// movie is noticed only when the play state is asked for, and that question then stops the movie.
// The box class is registered once, and its attributes read and write the struct's fields
// directly.
struct imovie {
    // Must stay the first member: jbox_notify is registered as it stands and takes the object's
    // own pointer as its box.
    _jbox box;
    symbol *name;
    char border, autofit;
    long dim[2];
    double duration, position; /* ms */
    char playing;
    double since; /* wall-clock ms when it last resumed */
};

vekclass *s_class;

double now()
{
    // The steady clock never runs backwards, so a change of the system time cannot move the movie.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double position(imovie *x)
{
    // Stored at 1000 and resumed 500 ms ago gives 1500; the minimum holds a movie left running at
    // its duration.
    return x->playing ? std::min(x->duration, x->position + now() - x->since) : x->position;
}

void *movie_new(symbol *, long argc, atom *argv)
{
    return jbox_make<imovie>(s_class, argc, argv, 0, [](imovie *x) {
        x->dim[0] = 320;
        x->dim[1] = 180;
        x->duration = 3000;
    });
}

void movie_free(imovie *x) { jbox_free(&x->box); }

void movie_paint(imovie *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r{};
    jbox_get_rect_for_view(&x->box, view, &r);
    jgraphics_set_source_rgba(g, 1, 0, 1, 1);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

void movie_pos(imovie *x, double f)
{
    // Out-of-range fractions land on the ends: with 3000 ms, 0.5 gives 1500 and 1.5 gives 3000.
    x->position = std::clamp(f, 0., 1.) * x->duration;
    // Restarts the count, or time played before the seek would be added to the new position.
    x->since = now();
    post("imovie pos");
}

void movie_pause(imovie *x)
{
    // Has to come before playing is cleared, since position() adds the elapsed time only while
    // playing.
    x->position = position(x);
    x->playing = 0;
    post("imovie pause");
}

void movie_resume(imovie *x)
{
    x->since = now();
    x->playing = 1;
    post("imovie resume");
}

void movie_getplaystate(imovie *x, char *playing, double *fraction, double *)
{
    const double p = position(x);
    // Asked 3100 ms after a start from 0, p is 3000: the answer is stopped at fraction 1.
    if (x->playing && p >= x->duration) {
        x->position = p;
        x->playing = 0;
    }
    *playing = x->playing;
    *fraction = x->duration > 0 ? p / x->duration : 0;
}

void movie_getdurationms(imovie *x, double *ms) { *ms = x->duration; }

} // namespace

VEK_BEGIN_C
VEK_API void ext_main(void *)
{
    // A second call must not register the class again.
    if (s_class)
        return;
    vekclass *c = class_new("imovie", (method)movie_new, (method)movie_free, sizeof(imovie), nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("atom"), 0, "0. 0. 320. 180.");
    // Offset attributes access the field's memory directly, so each type name must match its
    // field's C type.
    class_addattr(c, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr, (long)offsetof(imovie, name)));
    class_addattr(c, attr_offset_new("border", gensym("char"), 0, nullptr, nullptr, (long)offsetof(imovie, border)));
    class_addattr(c, attr_offset_new("autofit", gensym("char"), 0, nullptr, nullptr, (long)offsetof(imovie, autofit)));
    class_addattr(c, attr_offset_new("durationms", gensym("float64"), 0, nullptr, nullptr,
                                     (long)offsetof(imovie, duration)));
    class_addattr(c, attr_offset_array_new("moviedim", gensym("long"), 2, 0, nullptr, nullptr, -1,
                                           (long)offsetof(imovie, dim)));
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)movie_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)movie_pos, "pos", ATOM_FLOAT, 0L);
    class_addmethod(c, (method)movie_pause, "pause", 0L);
    class_addmethod(c, (method)movie_resume, "resume", 0L);
    class_addmethod(c, (method)movie_getplaystate, "getplaystate", ATOM_CANT, 0L);
    class_addmethod(c, (method)movie_getdurationms, "getdurationms", ATOM_CANT, 0L);
    class_register(gensym("box"), c);
    s_class = c;
}
VEK_END_C
