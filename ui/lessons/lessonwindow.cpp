/* The lesson window and the scrubber box (see the header). */
#include "ui/lessons/lessonwindow.h"
#include "ui/lessons/lessondesc.h"
#include "ui/lessons/lessonsui.h"

#include "environment/builtinprefs.h"
#include "environment/calendar.h"
#include "graphics/jgraphics.h"
#include "graphics/viewcontext.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/loader.h"
#include "kernel/files/path.h"
#include "kernel/obex.h"
#include "kernel/registry.h"
#include "kernel/time/clock.h"
#include "kernel/time/defer.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "style/jcolor.h"
#include "ui/menus/jmenu.h"
#include "ui/windows/jmouse.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Runs a lesson in a drawer beside its work patcher. Showing a lesson loads its start patcher,
// builds the drawer's patcher of controls and opens it on the work patcher's view. A clock then
// queues an update every 100 ms, which reads the movie's state, refreshes the display and handles
// the end of a step. Clicks on the controls arrive as notifications and change the current step;
// after that updateforstep refreshes the display and startstep moves the movie or loads the page.
// The scrubber box reports drags the same way. The window frees itself when the work patcher goes.
symbol *S(const char *s) { return gensym(s); }

// The lesson, work patcher and owner view are borrowed. The patcher, clock, queue element and
// popup are released in lw_free.
struct t_lessonwindow {
    object ob;
    t_lesson *lesson;
    _jpatcher *patcher;
    object *view;
    // Range, scrubber, play, replay and time display exist only in movie lessons and are null
    // otherwise, as is a box that could not be made.
    _jbox *title, *range, *scrubber, *previous, *next, *play, *replay, *media, *counter, *comment, *timedisplay;
    // Index from 0 into the lesson's steps. step() uses it unchecked, so code that changes it must
    // keep it below the step count.
    long current;
    char autostop;
    // Both in milliseconds, like the steps' start and stop. The media box and the scrubber work in
    // fractions of the duration instead.
    double time, duration;
    // The shown... fields hold what was last sent to the controls, so an update that changes
    // nothing sends nothing.
    char playing, shownplaying;
    double showntime;
    // wasplaying spans one drag of the scrubber, completed makes the completion be logged once,
    // and intro stays 1 until the lesson is started.
    char wasplaying, completed, intro;
    object *workpatcher, *ownerview;
    _clock *clock;
    qelem *update;
    object *popup;
};

struct t_scrubber {
    _jbox box;
    // Position from 0 to 1.
    double value;
};

vekclass *s_class, *s_scrubberclass;

object *obj(_jbox *b) { return b ? (object *)jbox_get_object(b) : nullptr; }
bool movie(const t_lessonwindow *x) { return x->lesson->hasmovie; }
bool player(const t_lessonwindow *x) { return movie(x) && x->media; }
long steps(const t_lessonwindow *x) { return x->lesson->stepcount; }
// Null for a lesson without steps, which is how most callers notice one.
const t_lessonstep *step(const t_lessonwindow *x) { return steps(x) ? &x->lesson->steps[x->current] : nullptr; }

_jrgba colour(const char *name) { return lessonsui_colour(name); }

void settext(_jbox *b, const char *text)
{
    if (object *o = obj(b))
        object_method(o, S("settext"), text);
}

/* "remap_off" from black (or white) to the named colour. */
void remap(_jbox *b, bool fromblack, const char *name)
{
    object *o = obj(b);
    if (!o)
        return;
    const _jrgba c = colour(name);
    const double from = fromblack ? 0 : 1;
    // Four values for the colour to replace, opaque black or white, then four for the new colour.
    atom av[8];
    const double v[8] = {from, from, from, 1, c.red, c.green, c.blue, c.alpha};
    for (int i = 0; i < 8; i++)
        atom_setfloat(av + i, v[i]);
    object_method_typed(o, S("remap_off"), 8, av, nullptr);
}

// A disabled button ignores clicks and is tinted with the light row colour, so look and behaviour
// change together.
void enable(_jbox *b, bool on)
{
    if (object *o = obj(b)) {
        object_attr_setchar(o, S("ignoreclick"), on ? 0 : 1);
        remap(b, true, on ? "patcherbrowser_results_textcolor" : "patcherbrowser_results_lightrowbg");
    }
}

// Records the event in the calendar and tells the headmaster's listeners that the lesson's status
// changed.
void logevent(t_lessonwindow *x, const char *kind)
{
    char full[VEK_PATH_MAX];
    lesson_pathname(x->lesson, full, sizeof full);
    calendar_addevent(full, x->lesson->title->name, S("lesson"), S(kind));
    object_notify(lesson_getheadmaster(), S("lesson_status_changed"), x->lesson);
}

/* A step's page: an http(s) address goes to the web view as it is and the
 * page gets none of the view's bindings; any other name must be a file in
 * the lesson's web folder. */
void loadurl(t_lessonwindow *x, symbol *name)
{
    object *web = obj(x->media);
    if (!web || !name || !*name->name)
        return;
    if (std::strncmp(name->name, "http://", 7) == 0 || std::strncmp(name->name, "https://", 8) == 0) {
        object_attr_setchar(web, S("bindings"), 0);
        atom a;
        atom_setsym(&a, name);
        object_method_typed(web, S("url"), 1, &a, nullptr);
        return;
    }
    if (std::strchr(name->name, '/') || std::strcmp(name->name, "..") == 0 || std::strcmp(name->name, ".") == 0) {
        object_error((object *)x, "lesson %s: page %s: not a name in its web folder", x->lesson->filename->name,
                     name->name);
        return;
    }
    t_lesson *l = x->lesson;
    // The web folder is looked up on first use and kept in the lesson. While it stays 0 no page is
    // loaded, and the next call tries again.
    if (!l->htmlpath && *l->html->name && !std::strchr(l->html->name, '/') && std::strcmp(l->html->name, "..") != 0)
        path_getpath(l->path, l->html->name, &l->htmlpath);
    char full[VEK_PATH_MAX];
    if (!l->htmlpath || path_toabsolutesystempath(l->htmlpath, name->name, full) != 0)
        return;
    object_attr_setchar(web, S("bindings"), 1);
    atom a;
    atom_setsym(&a, S(full));
    object_method_typed(web, S("readfile"), 1, &a, nullptr);
}

// Icon and "audiomute" are sent only when the play state differs from the one shown. The tint is
// worked out on each call because it also depends on time and step.
void showplaystate(t_lessonwindow *x)
{
    if (x->playing != x->shownplaying) {
        if (x->play)
            object_attr_setsym(obj(x->play), S("filename"), S(x->playing ? "roundpause.svg" : "roundplay.svg"));
        if (x->ownerview) {
            atom a;
            atom_setlong(&a, x->playing ? 1 : 0);
            object_method_typed(x->ownerview, S("audiomute"), 1, &a, nullptr);
        }
        x->shownplaying = x->playing;
    }
    if (!x->play || !step(x))
        return;
    const t_lessonstep *s = step(x);
    // The play button is highlighted when the movie is stopped with more steps to come, either
    // exactly at the first step's start or at the end of the current step. With a stop of 8000, a
    // pause at 8050 highlights it and one at 7000 does not.
    const bool waiting = !x->playing && x->current < steps(x) - 1 &&
                         ((x->current == 0 && x->time == x->lesson->steps[0].start) || x->time >= s->stop);
    remap(x->play, false, waiting ? "lesson_play" : "patcherbrowser_results_textcolor");
    object_method(obj(x->play), S("pulsate"), (long)x->intro);
}

void showtime(t_lessonwindow *x)
{
    if (x->time == x->showntime)
        return;
    if (x->timedisplay) {
        char text[64];
        // 125000 ms is shown as 02:05: 125000 / 60000 rounds down to 2, and 125 modulo 60 is 5.
        std::snprintf(text, sizeof text, "%.2d:%.2d / %.2d:%.2d", (int)std::floor(x->time / 60000),
                      (int)std::fmod(x->time / 1000, 60), (int)std::floor(x->duration / 60000),
                      (int)std::fmod(x->duration / 1000, 60));
        settext(x->timedisplay, text);
    }
    if (x->scrubber)
        object_method(obj(x->scrubber), S("set"), x->duration > 0 ? x->time / x->duration : 0.);
    x->showntime = x->time;
}

void freepopup(t_lessonwindow *x)
{
    if (object *p = x->popup) {
        // The pointer is cleared and the popup detached before it is freed, so its "free"
        // notification does not come back to lw_notify.
        x->popup = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

/* A movie lesson's popup for the step shown: the introduction while the
 * start prompt shows on the first step, the completion in the last 100 ms
 * of the last step, else the step's; replaced when that changes. */
void showpopup(t_lessonwindow *x)
{
    if (!movie(x) || !step(x))
        return;
    // Popup numbers count from 1, so step index 0 has popup 1.
    long number = x->current + 1;
    const char *text = step(x)->description;
    if (x->intro && x->current == 0) {
        number = LESSONDESC_INTRO;
        text = "";
    }
    // Tested last, so it wins over the other two. With a duration of 60000 it holds for times
    // above 59900.
    if (x->current == steps(x) - 1 && x->time > x->duration - 100) {
        number = LESSONDESC_COMPLETED;
        text = "";
    }
    // The popup on screen is kept while its number is the same, so repeated updates do not rebuild
    // it.
    if (x->popup && object_attr_getlong(x->popup, S("step")) == number)
        return;
    freepopup(x);
    long drawer = 0;
    if (x->ownerview)
        object_method(x->ownerview, S("getdrawerwidth"), &drawer);
    double defrect[4] = {0, 0, 0, 0};
    if (x->workpatcher)
        object_attr_getdouble_array(x->workpatcher, S("defrect"), 4, defrect);
    // The work patcher's width less the drawer's: 1200 and 400 give an offset of 800. Without an
    // owner view the drawer counts as 0.
    const long offset = (long)std::trunc(defrect[2] - drawer);
    x->popup = (object *)object_new(S("nobox"), S("lessondesc"), x->ownerview, x, (t_ptr_int)number,
                                    S(text ? text : ""), (t_ptr_int)offset);
    // Registered so that lw_notify learns when the popup is freed elsewhere and drops the pointer.
    if (x->popup)
        object_attach_byptr_register(x, x->popup, S("nobox"));
}

// Brings every control in line with the current step, time and intro flag. It neither moves the
// movie nor loads a page; that is startstep's part, so callers that change the step usually call
// both.
void updateforstep(t_lessonwindow *x)
{
    const long n = steps(x);
    char text[256];
    if (x->intro)
        std::snprintf(text, sizeof text, str_tr("Click the %s Buton to Start the Lesson"), "\u25B6");
    else
        std::snprintf(text, sizeof text, str_tr("Step %ld / %ld"), n ? x->current + 1 : 0, n);
    settext(x->counter, text);
    if (n == 0) {
        /* a lesson without steps: nothing to walk */
        enable(x->previous, false);
        enable(x->next, false);
        settext(x->comment, "");
        return;
    }
    const t_lessonstep *s = step(x);
    showpopup(x);
    // Logged once per window, on reaching the last step rather than its end. In a lesson of one
    // step that is the first update.
    if (x->current == n - 1 && !x->completed) {
        x->completed = 1;
        logevent(x, "completed_lesson");
    }
    settext(x->comment, x->intro ? "" : s->comment);
    // Past the start of the first step the button stays enabled, because previous() can still go
    // back to that start.
    enable(x->previous, !(x->current == 0 && x->time <= x->lesson->steps[0].start));
    enable(x->next, !(x->current >= n - 1 || (x->intro && x->current >= n)));
    if (x->range) {
        atom av[2];
        // The slider is made with a size of 200. In a movie of 60000 ms, a step from 15000 to
        // 30000 gives 50 and 100.
        atom_setfloat(av, x->duration > 0 ? s->start / x->duration * 200 : 0);
        atom_setfloat(av + 1, x->duration > 0 ? s->stop / x->duration * 200 : 0);
        object_method_typed(obj(x->range), S("list"), 2, av, nullptr);
    }
    showplaystate(x);
    showtime(x);
}

void deferred_update(t_lessonwindow *x, symbol *, long, atom *) { updateforstep(x); }

// The position is a fraction of the duration, not milliseconds. Without a movie player this does
// nothing.
void seek(t_lessonwindow *x, double position)
{
    if (!player(x))
        return;
    atom a;
    atom_setfloat(&a, position);
    object_method_typed(obj(x->media), S("pos"), 1, &a, nullptr);
}

// Takes the movie to the current step's start, or loads the step's page. The current step must be
// set before, and resume matters only for movies.
void startstep(t_lessonwindow *x, bool resume)
{
    const t_lessonstep *s = step(x);
    if (!s)
        return;
    if (!movie(x)) {
        loadurl(x, s->name);
        return;
    }
    seek(x, x->duration > 0 ? s->start / x->duration : 0);
    if (resume && player(x))
        object_method(obj(x->media), S("resume"));
}

// Refreshes playing and time from the media box, which reports a fraction: 0.25 of 60000 is 15000.
// Without a player the lesson reads as stopped at 0.
void readplaystate(t_lessonwindow *x)
{
    char playing = 0;
    double position = 0, unused = 0;
    if (player(x))
        object_method(obj(x->media), S("getplaystate"), &playing, &position, &unused);
    x->playing = playing;
    x->time = position * x->duration;
}

/* Stops at a step's end (autostop) or follows the movie into the next step. */
void checkautostop(t_lessonwindow *x)
{
    const t_lessonstep *s = step(x);
    if (!x->playing || !s)
        return;
    if (x->time >= s->stop || x->time > x->duration - 100) {
        if (x->autostop && player(x)) {
            object_method(obj(x->media), S("pause"));
        } else {
            // The first step whose start is reached and whose stop is not becomes current. If the
            // time lies in a gap between steps, the current one stays.
            for (long i = 0; i < steps(x); i++)
                if (x->time >= x->lesson->steps[i].start && x->time < x->lesson->steps[i].stop) {
                    x->current = i;
                    break;
                }
            seek(x, x->duration > 0 ? x->time / x->duration : 0);
            updateforstep(x);
        }
        // Read again because the pause or seek above may have changed the state that the display
        // calls use.
        readplaystate(x);
        showplaystate(x);
        showtime(x);
        updateforstep(x);
    }
}

// The clock callback only rearms itself and queues update, so the interface work runs from the
// queue.
void tick(t_lessonwindow *x)
{
    clock_delay(x->clock, 100);
    qelem_set(x->update);
}

void update(t_lessonwindow *x)
{
    // Must come first: the calls after it use the playing and time it sets.
    readplaystate(x);
    showplaystate(x);
    showtime(x);
    checkautostop(x);
}

void previous(t_lessonwindow *x)
{
    const t_lessonstep *s = step(x);
    if (!s)
        return;
    // Early in a step this goes to the one before, later it returns to the start of the same one.
    // The movie is moved but not told to resume.
    x->current = lessonwindow_previousstep(x->current, s->start, s->stop, x->time);
    updateforstep(x);
    startstep(x, false);
}

void next(t_lessonwindow *x, bool resume)
{
    if (!steps(x))
        return;
    // In a page lesson the first "next" only ends the introduction, so step 0 gets its turn. On
    // the last step the index stays and that step is started again.
    if (!movie(x) && x->intro)
        x->intro = 0;
    else if (x->current < steps(x) - 1)
        x->current++;
    updateforstep(x);
    startstep(x, resume);
}

void playpause(t_lessonwindow *x)
{
    const t_lessonstep *s = step(x);
    if (!s)
        return;
    x->intro = 0;
    // At a step's end the button moves on to the next step and plays it; on the last step it plays
    // that step again.
    if (x->time >= s->stop) {
        if (x->current < steps(x) - 1)
            x->current++;
        updateforstep(x);
        startstep(x, true);
        return;
    }
    if (movie(x) && player(x))
        object_method(obj(x->media), S(x->playing ? "pause" : "resume"));
    else if (!movie(x))
        loadurl(x, s->name);
    // Flipped at once so the button answers without delay. The next update reads the actual state.
    x->playing = !x->playing;
    updateforstep(x);
}

// A press stores whether the movie was playing and pauses it, drags only move it, and the release
// resumes it if it had been playing.
void scrub(t_lessonwindow *x, symbol *msg)
{
    double v = 0;
    object_method(obj(x->scrubber), S("getvalue"), &v);
    if (msg == S("mousedown")) {
        x->wasplaying = x->playing;
        if (player(x))
            object_method(obj(x->media), S("pause"));
    }
    for (long i = 0; i < steps(x); i++) {
        const t_lessonstep &s = x->lesson->steps[i];
        // The start belongs to a step and the stop does not: with 60000 ms, 0.5 is 30000 and picks
        // the step starting there. A position outside every step moves nothing.
        if (v * x->duration >= s.start && v * x->duration < s.stop) {
            x->current = i;
            // Set by hand, as updateforstep shows this field and does not read the movie itself.
            x->time = v * x->duration;
            seek(x, v);
            updateforstep(x);
            break;
        }
    }
    if (msg == S("mouseup") && x->wasplaying && player(x))
        object_method(obj(x->media), S("resume"));
}

void place(_jbox *b, const double r[4])
{
    // Null boxes are skipped, so resized can use one list for movie and page lessons.
    if (!b)
        return;
    const _rect rect{r[0], r[1], r[2], r[3]};
    jbox_set_patching_rect(b, &rect);
}

void resized(t_lessonwindow *x)
{
    if (!x->view)
        return;
    _rect r{};
    patcherview_get_rect(x->view, &r);
    // Stands in for the proportions when the media box gives no usable dimensions, as in page
    // lessons.
    double mw = 640, mh = 800;
    if (player(x)) {
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(obj(x->media), S("moviedim"), &ac, &av) == VEK_ERR_NONE && ac >= 2 &&
            atom_getfloat(av) > 0 && atom_getfloat(av + 1) > 0) {
            mw = atom_getfloat(av);
            mh = atom_getfloat(av + 1);
        }
        sysmem_freeptr(av);
    }
    const LessonLayout l = lessonwindow_layout(r.width, r.height, mw, mh, movie(x));
    // The same height that lessonwindow_layout uses for its buttons: the bottom of the counter
    // line.
    const double W = r.width, y = l.counter[1] + 24;
    const double title[4] = {0, 0, W, 36}, timedisplay[4] = {W / 2, l.counter[1], W / 2, 24},
                 slider[4] = {100, y + 8, W - 200, 27}, replay[4] = {W - 35.5, y + 11, 21, 21},
                 play[4] = {50, y, 42, 42};
    place(x->title, title);
    place(x->media, l.media);
    place(x->counter, l.counter);
    place(x->timedisplay, timedisplay);
    place(x->range, slider);
    // Laid exactly over the range slider, which ignores clicks, so the mouse reaches the scrubber.
    place(x->scrubber, slider);
    place(x->previous, l.previous);
    place(x->next, l.next);
    place(x->replay, replay);
    place(x->play, play);
    place(x->comment, l.comment);
}

// Only boxes made with listen set report to lw_notify. The buttons and the scrubber need it;
// texts, range and media do not.
_jbox *makebox(t_lessonwindow *x, const std::string &text, bool listen)
{
    auto *b = (_jbox *)newobject_sprintf(x->patcher, "%s", text.c_str());
    if (b && listen)
        object_attach_byptr_register(x, obj(b), S("box"));
    return b;
}

std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 1023 bytes.
std::string fmt(const char *f, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

void buildpatcher(t_lessonwindow *x)
{
    const _jrgba bg = colour("browser_background");
    char text[512];
    std::snprintf(text, sizeof text,
                  "@defrect %.6f %.6f %.6f %.6f @title Lesson @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 "
                  "@toolbarid lessonwindow",
                  600., 100., 250., 600., bg.red, bg.green, bg.blue, bg.alpha);
    x->patcher = lessonsui_newpatcher(text);
    if (!x->patcher)
        return;
    const char *font = systemfontname();
    // Boxes start outside the visible area and stay there until resized places them.
    const std::string place = "@patching_rect -100 -100 20 20";
    auto comment = [&](double size, const char *extra) {
        return makebox(x, fmt("@vekclass comment %s @fontsize %g @fontname \"%s\"%s", place.c_str(), size, font, extra),
                       false);
    };
    x->title = comment(14, "");
    jcolor_linkcolor(obj(x->title), S("vekwindow_posttext"), S("textcolor"));
    x->counter = comment(12, "");
    jcolor_linkcolor(obj(x->counter), S("vekwindow_posttext"), S("textcolor"));
    x->comment = comment(12, " @linecount 4");
    jcolor_linkcolor(obj(x->comment), S("toolbar_enabled_off"), S("textcolor"));
    auto button = [&](const char *file, const char *hint) {
        return makebox(
            x, fmt("@vekclass svgcolor %s @draggable 0 @filename %s @hint \"%s\"", place.c_str(), file, str_tr(hint)),
            true);
    };
    if (movie(x)) {
        x->scrubber = makebox(x, "@vekclass scrubber " + place, true);
        const _jrgba r = colour("lesson_range");
        x->range = makebox(x,
                           fmt("@vekclass rslider %s @bgcolor 0 0 0 0 @color %.2f %.2f %.2f %.2f @ignoreclick 1 "
                               "@min 0 @size 200 @hint \"%s\"",
                               place.c_str(), r.red, r.green, r.blue, r.alpha, str_tr("Scrub Video")),
                           false);
        x->previous = button("rewind.svg", "Previous Step");
        x->next = button("ffwd.svg", "Next Step");
        x->play = button("roundplay.svg", "Play / Pause");
        x->replay = button("replay.svg", "Replay");
        char name[VEK_PATH_MAX];
        std::snprintf(name, sizeof name, "%s", x->lesson->movie->name);
        x->media = makebox(x, fmt("@vekclass imovie %s @name \"%s\" @border 0 @autofit 1", place.c_str(), name), false);
        /* beside the step counter on the drawer's light ground: its colour, not white */
        x->timedisplay = comment(12, " @textjustification 2");
        jcolor_linkcolor(obj(x->timedisplay), S("vekwindow_posttext"), S("textcolor"));
    } else {
        x->previous = button("backarrow.svg", "Previous Step");
        x->next = button("fwdarrow.svg", "Next Step");
        x->media = makebox(x, "@vekclass jweb " + place, false);
        // A page lesson opens on its introduction page; the steps' pages follow through startstep.
        loadurl(x, x->lesson->htmlintro);
    }
}

// Keeps one view at a time. The old one is detached before it is freed, so lw_notify does not
// treat it as a view closed from outside.
object *makepatcherview(t_lessonwindow *x, long embedded)
{
    if (x->view) {
        object_detach_byptr(x, x->view);
        object_free(x->view);
        x->view = nullptr;
    }
    atom args[2];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, S(""));
    auto *v = (object *)object_new_typed(S("nobox"), S("patcherview"), embedded ? 2 : 1, args);
    if (!v)
        return nullptr;
    x->view = v;
    object_attach_byptr_register(x, v, S("nobox"));
    object_attr_setobj(v, S("owner"), x);
    if (x->workpatcher)
        /* the lesson's patcher holds its view: the work patcher only names it */
        object_obex_storeflags(x->workpatcher, S("##lessonview##"), v, OBEX_STORE_REFERENCE);
    return v;
}

void *lw_new(t_lesson *lesson, object *ownerview)
{
    auto *x = (t_lessonwindow *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // Clears all fields but leaves the object header that object_alloc filled in.
    std::memset((char *)x + sizeof(object), 0, sizeof(t_lessonwindow) - sizeof(object));
    x->lesson = lesson;
    x->autostop = 1;
    x->intro = 1;
    x->ownerview = ownerview;
    x->workpatcher = (object *)patcherview_get_patcher(ownerview);
    // The work patcher's "free" must reach lw_notify, as that is what ends this window.
    object_attach_byptr_register(x, x->workpatcher, S("nobox"));
    x->clock = clock_new(x, (method)tick);
    x->update = qelem_new(x, (method)update);
    buildpatcher(x);
    if (!x->patcher) {
        // This runs lw_free on a half-built window, which is why each pointer is tested there.
        object_free(x);
        return nullptr;
    }
    makepatcherview(x, 1);
    object_attr_setobj(ownerview, S("captionowner"), x);
    /* start */
    clock_delay(x->clock, 0);
    // Lessons without a player keep this value, so their divisions by the duration have something
    // to divide by.
    x->duration = 100;
    if (player(x)) {
        double ms = 0;
        object_method(obj(x->media), S("getdurationms"), &ms);
        x->duration = ms;
    }
    // Values that no real state has, so the first showplaystate and showtime send everything.
    x->shownplaying = (char)255;
    x->showntime = -1;
    // A stop of -1 on the last step means the end of the movie: 60000 ms gives 59999. It is
    // written into the lesson itself, so later windows find the resolved value.
    if (steps(x) && lesson->steps[steps(x) - 1].stop == -1)
        lesson->steps[steps(x) - 1].stop = x->duration - 1;
    readplaystate(x);
    showplaystate(x);
    showtime(x);
    /* content */
    settext(x->title, lesson->description);
    remap(x->replay, true, "patcherbrowser_results_textcolor");
    remap(x->play, true, "lesson_button_background");
    x->current = 0;
    // Put off until the caller has finished: the popup's offset needs the drawer width, which
    // makeworkpatcher sets only after this function returns.
    defer_low(x, (method)deferred_update, nullptr, 0, nullptr);
    return x;
}

void lw_free(t_lessonwindow *x)
{
    freepopup(x);
    // The clock goes before the queue element, since its callback sets that element.
    if (x->clock)
        object_free(x->clock);
    if (x->update)
        qelem_free(x->update);
    // Detached before the patcher is freed, so a view freed after this point does not notify the
    // dying window.
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->workpatcher)
        object_detach_byptr(x, x->workpatcher);
    if (x->patcher)
        object_free(x->patcher);
}

void lw_notify(t_lessonwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free") && sender == x->workpatcher) {
        t_lesson *l = x->lesson;
        // With these cleared, the next show loads a fresh work patcher instead of raising one that
        // is gone.
        l->workpatcher = l->firstview = l->window = nullptr;
        object_notify(lesson_getheadmaster(), S("lesson_status_changed"), l);
        // Cleared before the free, so lw_free does not detach from a patcher that is itself being
        // freed. After the free x must not be touched.
        x->workpatcher = x->ownerview = nullptr;
        object_free(x);
        return;
    }
    if (msg == S("free") && x->popup && sender == x->popup) {
        x->popup = nullptr;
        return;
    }
    if (msg == S("free") && sender == x->view) {
        x->view = nullptr;
        // The work patcher's entry is only a reference, so it has to be cleared when the view
        // goes.
        if (x->workpatcher)
            object_obex_storeflags(x->workpatcher, S("##lessonview##"), nullptr, OBEX_STORE_REFERENCE);
        return;
    }
    if (msg == S("attr_modified") && sender == x->view && data) {
        symbol *attr = (symbol *)object_method(data, S("getname"));
        if (attr == S("rect") || attr == S("visible"))
            resized(x);
        return;
    }
    object *from = (object *)sender;
    if (x->scrubber && from == obj(x->scrubber) && (msg == S("mousedown") || msg == S("mousedrag"))) {
        scrub(x, msg);
        return;
    }
    // Buttons act on release. Of the boxes listened to, only the scrubber also uses press and
    // drag, handled above.
    if (msg != S("mouseup"))
        return;
    if (from == obj(x->previous))
        previous(x);
    else if (x->play && from == obj(x->play))
        playpause(x);
    else if (from == obj(x->next))
        next(x, false);
    else if (x->replay && from == obj(x->replay)) {
        // Replays the current step, not the whole lesson. The test leaves out lessons without
        // steps.
        if (x->current < steps(x)) {
            updateforstep(x);
            startstep(x, true);
        }
    } else if (x->scrubber && from == obj(x->scrubber))
        scrub(x, msg);
}

/* The completion popup's buttons. */
void lw_completioncommand(t_lessonwindow *x, symbol *which)
{
    if (which == S("Save")) {
        if (x->ownerview)
            object_method(x->ownerview, S("rawwindsaveas"));
    } else if (which == S("Close")) {
        if (object *p = x->workpatcher) {
            // Marked unchanged first, so that "wclose" finds no unsaved changes.
            jpatcher_set_dirty((_jpatcher *)p, 0);
            object_method(p, S("wclose"));
        }
    } else if (which == S("Replay")) {
        // Looks for the step that covers time 0; if there is none the current step stays.
        for (long i = 0; i < steps(x); i++)
            if (x->lesson->steps[i].start <= 0 && 0 < x->lesson->steps[i].stop) {
                x->current = i;
                break;
            }
        // Set before the update: with the time still near the end, a lesson of one step would
        // count as completed again and keep this popup.
        x->time = 0;
        seek(x, 0);
        updateforstep(x);
        startstep(x, true);
    }
}

long lw_updatecommand(t_lessonwindow *x, symbol *cmd, long *handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled(x, cmd);
}

void lw_caption(t_lessonwindow *, symbol *item, long state, symbol **caption)
{
    if (item == S("lessonbrowser") && caption)
        *caption = gensym_tr(state ? "Hide Lesson" : "Show Lesson");
}

t_vek_err ac_autostop(t_lessonwindow *x, symbol *, long, atom *, atom *)
{
    x->autostop = !x->autostop;
    return VEK_ERR_NONE;
}
long en_autostop(t_lessonwindow *x, symbol *)
{
    // The menu's check mark is refreshed whenever the command's state is asked for.
    jmenu_command_setstate(S("autostop"), x->autostop);
    return 1;
}
t_vek_err ac_none(t_lessonwindow *, symbol *, long, atom *, atom *) { return VEK_ERR_NONE; }
long en_never(t_lessonwindow *, symbol *) { return 0; }
t_vek_err ac_showanswer(t_lessonwindow *x, symbol *, long, atom *, atom *)
{
    if (x->lesson->endpatcher && *x->lesson->endpatcher->name)
        if (void *p = nameload_unique(x->lesson->endpatcher->name, 0, nullptr, 1, 1))
            object_method(p, S("vis"));
    return VEK_ERR_NONE;
}
long en_showanswer(t_lessonwindow *x, symbol *) { return x->lesson->endpatcher && *x->lesson->endpatcher->name; }

/* ---- the work patcher ---- */

long s_drawerwidth;

// Makes the loaded start patcher an unlocked patcher named after the lesson. Its default size is
// the display less 64 each way: 1920 x 1080 gives 1856 x 1016.
void makeuntitled(t_lesson *lesson, object *p)
{
    object_method(p, S("filename"), "", 0L, 0L);
    char name[512];
    std::snprintf(name, sizeof name, "%s %s", str_tr("lesson"), lesson->title->name);
    object_attr_setsym(p, S("name"), S(name));
    jpatcher_set_dirty((_jpatcher *)p, 0);
    object_attr_setchar(p, S("locked"), 0);
    _rect display{};
    jmonitor_getdisplayrect(0, 0, &display);
    const double rect[4] = {0, 0, display.width - 64, display.height - 64};
    object_attr_setdouble_array(p, S("defrect"), 4, rect);
    object_method(p, S("includetoolbaritem"), S("audiomute"));
}

void makeworkpatcher(t_lesson *lesson)
{
    if (!lesson->startpatcher || !*lesson->startpatcher->name)
        return;
    auto *p = (object *)nameload(lesson->startpatcher->name, 0, nullptr, 0);
    if (!p || !object_valid(p))
        return;
    makeuntitled(lesson, p);
    object_method(p, S("vis"));
    auto *view = (object *)jpatcher_get_firstview((_jpatcher *)p);
    // Stored even if no view is found below, so a second show raises this patcher instead of
    // loading another.
    lesson->workpatcher = p;
    if (!view)
        return;
    auto *window = (t_lessonwindow *)lw_new(lesson, view);
    if (!window)
        return;
    lesson->window = (object *)window;
    lesson->firstview = view;
    _rect display{}, r{};
    jmonitor_getdisplayrect(0, 0, &display);
    // Worked out from the first display used and kept for later lessons.
    if (!s_drawerwidth)
        s_drawerwidth = lessonwindow_drawerwidth(display.width);
    patcherview_get_rect(view, &r);
    const long room = (long)(display.width - r.width);
    long width = s_drawerwidth;
    // A limit of 0 means none. The minimum replaces the usual width when the room is smaller than
    // it: with 300 free and a minimum of 350 the drawer gets 350. The maximum counts only when it
    // is less than the room.
    if (lesson->minwidth && room < lesson->minwidth)
        width = lesson->minwidth;
    if (lesson->maxwidth && lesson->maxwidth < room)
        width = std::min(width, lesson->maxwidth);
    /* the view gives up what the drawer lacks: the drawer stays on the display */
    if (room < width) {
        // A view 1600 wide on a 1920 display leaves 320. A drawer of 500 lacks 180, so the view
        // shrinks to 1420.
        r.width -= width - room;
        patcherview_set_rect(view, &r);
    }
    object_attr_setlong(view, S("drawerwidth"), width);
    object_method(view, S("opendrawerwithpatcherview"), window->view);
}

// Raises the work patcher if the lesson is already open. Otherwise the start is logged before
// loading, so it is recorded even if the patcher cannot be opened.
void show(t_lesson *lesson)
{
    if (lesson->workpatcher) {
        object_method(lesson->workpatcher, S("vis"));
        return;
    }
    char full[VEK_PATH_MAX];
    lesson_pathname(lesson, full, sizeof full);
    calendar_addevent(full, lesson->title->name, S("lesson"), S("lesson"));
    object_notify(lesson_getheadmaster(), S("lesson_status_changed"), lesson);
    makeworkpatcher(lesson);
}

/* ---- the scrubber ---- */

void *scrubber_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_scrubber *)lessonsui_newbox(s_scrubberclass, 79, argc, argv, &d);
    if (!x)
        return nullptr;
    x->value = 0;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void scrubber_free(t_scrubber *x) { jbox_free(&x->box); }

void scrubber_track(t_scrubber *x, object *view, _pt pt, const char *msg)
{
    _rect r{};
    jbox_get_rect_for_view(&x->box, view, &r);
    // The dot is 7 wide and its centre follows the mouse, so 3.5 is lost at each end: at width
    // 207, x 103.5 gives 100 / 200, or 0.5. Boxes of 7 or less give 0.
    x->value = r.width > 7 ? std::clamp((pt.x - 3.5) / (r.width - 7), 0., 1.) : 0;
    // Sent after the value is stored, because the lesson window asks for it with "getvalue" while
    // handling this.
    object_notify(x, S(msg), nullptr);
    jbox_redraw(&x->box);
}
void scrubber_mousedown(t_scrubber *x, object *v, _pt pt, long) { scrubber_track(x, v, pt, "mousedown"); }
void scrubber_mousedrag(t_scrubber *x, object *v, _pt pt, long) { scrubber_track(x, v, pt, "mousedrag"); }
void scrubber_mouseup(t_scrubber *x, object *v, _pt pt, long) { scrubber_track(x, v, pt, "mouseup"); }
void scrubber_getvalue(t_scrubber *x, double *v) { *v = x->value; }
// Sends no notification, so the time updates from showtime are not taken for a drag.
void scrubber_set(t_scrubber *x, double v)
{
    x->value = std::clamp(v, 0., 1.);
    jbox_redraw(&x->box);
}
void scrubber_paint(t_scrubber *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r{};
    jbox_get_rect_for_view(&x->box, view, &r);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    // The left edge runs from 0 to width - 7, the inverse of the mapping in scrubber_track.
    jgraphics_ellipse(g, (r.width - 7) * x->value, r.height / 2 - 3.5, 7, 7);
    jgraphics_fill(g);
}

} // namespace

LessonLayout lessonwindow_layout(double W, double H, double mw, double mh, bool movie)
{
    double f = mh * W / mw, w = W;
    // Below the 36 high title and the media, 98 must remain for counter, buttons and comment. For
    // W 300 and media 640 x 800 the height is 375: H 600 leaves 189 and is fine, H 480 leaves 69,
    // so the height drops to 346. A movie then narrows to 276 to keep its proportions, while a
    // page keeps the full width.
    if (H - (36 + f) < 98) {
        f = H - 134;
        if (movie)
            w = f * mw / mh;
    }
    const double y = f + 60;
    return LessonLayout{{0, 36, std::trunc(w), f},
                        {0, f + 36, W / 2, 24},
                        {14.5, y + 11, 21, 21},
                        {W - 85.5, y + 11, 21, 21},
                        {0, y + 50, W, H - (y + 50)}};
}

// Within the first quarter of a step this gives the step before, later the same step. From 10000
// to 18000 the limit is 12000: time 11000 goes back, 13000 stays. It never goes below 0.
long lessonwindow_previousstep(long current, double start, double stop, double time)
{
    if (time - (stop - start) / 4 > start)
        return current;
    return current > 0 ? current - 1 : 0;
}

// 38 percent of the display, at most 500: a display of 1000 gives 380, one of 1920 gives 500.
long lessonwindow_drawerwidth(double displaywidth) { return std::min((long)(0.38 * displaywidth), 500L); }

VEK_BEGIN_C

object *lessonwindow_of(t_lesson *lesson) { return lesson ? lesson->window : nullptr; }
// Returns -1 without a window, so step 0 stays distinct from no lesson.
long lessonwindow_currentstep(object *w) { return w ? ((t_lessonwindow *)w)->current : -1; }
long lessonwindow_intropending(object *w) { return w ? ((t_lessonwindow *)w)->intro : 0; }
void lessonwindow_next(object *w)
{
    if (w)
        next((t_lessonwindow *)w, false);
}
void lessonwindow_previous(object *w)
{
    if (w)
        previous((t_lessonwindow *)w);
}

void lessonwindow_playpause(object *w)
{
    if (w)
        playpause((t_lessonwindow *)w);
}
object *lessonwindow_new(t_lesson *lesson, object *ownerview)
{
    return lesson && ownerview ? (object *)lw_new(lesson, ownerview) : nullptr;
}
// Does the work of one clock tick at once, without waiting for the queue.
void lessonwindow_follow(object *w)
{
    if (w)
        update((t_lessonwindow *)w);
}
object *lessonwindow_popup(object *w) { return w ? ((t_lessonwindow *)w)->popup : nullptr; }

void lessonwindow_initclass(void)
{
    if (s_class)
        return;
    // Registered without a constructor; windows are made through lw_new, which allocates from
    // s_class.
    vekclass *c = class_new("lessonwindow", nullptr, (method)lw_free, sizeof(t_lessonwindow), nullptr, 0);
    class_addmethod(c, (method)lw_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)lw_updatecommand, "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, (method)makepatcherview, "makepatcherview", ATOM_CANT, 0);
    class_addmethod(c, (method)lw_caption, "caption", ATOM_CANT, 0);
    class_addmethod(c, (method)lw_completioncommand, "completioncommand", ATOM_CANT, 0);
    class_addcommand(c, (method)ac_autostop, (method)en_autostop, nullptr, S("autostop"));
    class_addcommand(c, (method)ac_none, (method)en_never, nullptr, S("lesson_related"));
    class_addcommand(c, (method)ac_showanswer, (method)en_showanswer, nullptr, S("showanswer"));
    class_addattr(c, attr_offset_new("view", S("object"), ATTR_SET_OPAQUE_USER, nullptr, nullptr,
                                     (long)offsetof(t_lessonwindow, view)));
    class_addattr(c, attr_offset_new("ownerpatcherview", S("object"), ATTR_SET_OPAQUE_USER, nullptr, nullptr,
                                     (long)offsetof(t_lessonwindow, ownerview)));
    class_register(S("nobox"), c);
    s_class = c;

    c = class_new("scrubber", (method)scrubber_new, (method)scrubber_free, sizeof(t_scrubber), nullptr, ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_addmethod(c, (method)scrubber_mousedown, "mousedown", ATOM_CANT, 0);
    class_addmethod(c, (method)scrubber_mousedrag, "mousedrag", ATOM_CANT, 0);
    class_addmethod(c, (method)scrubber_mouseup, "mouseup", ATOM_CANT, 0);
    class_addmethod(c, (method)scrubber_paint, "paint", ATOM_CANT, 0);
    class_addmethod(c, (method)scrubber_getvalue, "getvalue", ATOM_CANT, 0);
    class_addmethod(c, (method)scrubber_set, "set", ATOM_FLOAT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", S("atom"), 0, "0 0 200 10");
    class_register(S("box"), c);
    s_scrubberclass = c;

    lessondesc_initclass();

    // Static, so the table outlives this call. It is how the lesson code reaches show.
    static const t_lesson_window_interface ui = {show};
    lesson_install_window(&ui);
}

VEK_END_C
