/* The chooser's preview: a player linked by a cord from the preview outlet,
 * the rows' play buttons with their progress rings, and polling of movie
 * players. */
#include "ui/chooser/chooser.h"
#include "ui/chooser/chooser_internal.h"

#include "graphics/jgraphics.h"
#include "kernel/registry.h"

#include <cmath>
#include <cstring>

namespace {

using Lock = std::lock_guard<std::mutex>;
// The delays poll_tick hands to clock_fdelay: a playing movie is polled six times as often as a
// stopped one.
const double kPlayingPoll = 33.333333333333336, kStoppedPoll = 200.0;

/* 1 polled movie player, 2 movie player, 3 any other player; 0 for a class that is not a player. */
char player_type(object *o)
{
    // A null object gets the empty name, which matches no player class and so gives 0.
    const char *name = o ? object_classname(o)->name : "";
    if (!strcmp(name, "zvl.movie") || !strcmp(name, "zvl.movie~"))
        return 1;
    if (!strcmp(name, "movie") || !strcmp(name, "imovie"))
        return 2;
    if (!strcmp(name, "sfplay~"))
        return 3;
    return 0;
}

// Detaches while the pointer is still known, then resets what the play button is painted from.
// Redrawing is left to the caller.
void unlink_player(t_chooser *x)
{
    if (x->player)
        object_detach_byptr(x, x->player);
    x->player = nullptr;
    x->progress = 0;
    x->playstate = 0;
}

// The second half of the handshake begun in chooser_patchlineupdate: the player answers
// "__controller__" by sending "link" with itself. Linking the same player again does nothing.
void chooser_link(t_chooser *x, object *player)
{
    if (!player || player == x->player)
        return;
    x->player = player;
    x->playertype = player_type(player);
    // An object of another class that sends "link" itself is treated as type 3 and loaded with
    // "open".
    if (!x->playertype)
        x->playertype = 3;
    x->loadsel = x->playertype == 3 ? VEK_SYM("open") : VEK_SYM("read");
    symbol *ns = nullptr, *name = nullptr;
    // Attaching needs a registered object, so a player without a name gets a unique one first. The
    // attachment is what brings its "free" and "update" to chooser_preview_notify.
    if (object_findregisteredbyptr(&ns, &name, player) != VEK_ERR_NONE)
        object_register(VEK_SYM("box"), symbol_unique(), player);
    object_attach_byptr(x, player);
    chooser_redraw(x);
}

// Reacts to cords between this chooser's preview outlet and a known player class: type 1 is a new
// cord, type 0 a removed one.
void chooser_patchlineupdate(t_chooser *x, void *, long type, object *src, long outlet, object *dst, long)
{
    if (src != (object *)x || outlet != CHOOSER_OUT_PREVIEW || !dst || !player_type(dst))
        return;
    if (type == 1) {
        // The player finds the chooser through this symbol while it handles the message, so it
        // must be set before the send.
        VEK_SYM("__controller__")->thing = x;
        object_method(dst, VEK_SYM("__controller__"));
        // The first poll reads the state; the clock starts once read_state sees the movie playing.
        if (player_type(dst) == 1)
            qelem_set(x->poll);
    } else if (type == 0 && dst == x->player) {
        // Polling stops before the player is let go, so no queued poll is left over for it.
        clock_unset(x->clock);
        qelem_unset(x->poll);
        unlink_player(x);
        chooser_redraw(x);
    }
}

/* Loads item i into the player and starts it, or stops it. */
void load_and_toggle(t_chooser *x, long i, bool start)
{
    if (!x->player)
        return;
    // A stop keeps the row, so a later click on it can resume.
    if (start)
        x->previewrow = i;
    x->playstate = start ? 1 : 0;
    std::string text;
    {
        // The text is copied under the lock and the lock released before the player is called. An
        // index outside the list resets the preview and sends nothing.
        Lock l(*x->lock);
        if (i < 0 || i >= (long)x->items->size()) {
            x->previewrow = -1;
            x->playstate = 0;
            return;
        }
        text = (*x->items)[(size_t)i].text;
    }
    if (start) {
        x->progress = 0;
        atom a;
        atom_setsym(&a, gensym(text.c_str()));
        // The order matters: the file is loaded, looping is switched off, and then "toggleplay"
        // below starts it. The text goes as one symbol, blanks and all.
        object_method_typed(x->player, x->loadsel, 1, &a, nullptr);
        atom_setlong(&a, 0);
        object_method_typed(x->player, VEK_SYM("loop"), 1, &a, nullptr);
    }
    // The same message starts and stops, so it flips whatever state the player is in.
    object_method_typed(x->player, VEK_SYM("toggleplay"), 0, nullptr, nullptr);
    chooser_redraw(x);
}

void chooser_play(t_chooser *x, t_atom_long i) { load_and_toggle(x, (long)i, true); }

// Does nothing unless something plays, because "toggleplay" would start a stopped player.
void chooser_stop(t_chooser *x)
{
    if (x->playstate && x->previewrow != -1)
        load_and_toggle(x, x->previewrow, false);
}

void chooser_progress(t_chooser *x, double f)
{
    x->progress = f;
    chooser_redraw(x);
}

/* Reads the player's state: whether the state or progress changed; *playing after. */
bool read_state(t_chooser *x, object *from, bool polled)
{
    long state = 0;
    double progress = 0;
    // The player writes through both pointers; the zeros set above stand if it writes nothing.
    object_method(from, VEK_SYM("getplaystate"), &state, &progress);
    const char s = state != 0;
    bool changed = false;
    if (s != x->playstate) {
        x->playstate = s;
        // Just a poll of a type 1 player drives the timers: a stop ends clock and queue, a start
        // sets the clock going. A state read on "update" leaves them alone.
        if (polled && x->playertype == 1) {
            if (!s) {
                clock_unset(x->clock);
                qelem_unset(x->poll);
            } else {
                clock_fdelay(x->clock, kPlayingPoll);
            }
        }
        changed = true;
    }
    if (progress != x->progress) {
        x->progress = progress;
        changed = true;
    }
    return changed;
}

// The queued half of polling. The player may have gone since the clock queued it, hence the null
// test. Rows are redrawn when something changed, and a playing movie whose "automatic" is 0 gets a
// "bang".
void poll_run(t_chooser *x)
{
    if (!x->player)
        return;
    if (read_state(x, x->player, true))
        chooser_redraw(x);
    if (x->playstate && object_attr_getlong(x->player, VEK_SYM("automatic")) == 0)
        object_method_typed(x->player, VEK_SYM("bang"), 0, nullptr, nullptr);
}

// The clock's half: it queues poll_run and sets itself again, so polling goes on until the clock
// is unset.
void poll_tick(t_chooser *x)
{
    qelem_set(x->poll);
    clock_fdelay(x->clock, x->playstate ? kPlayingPoll : kStoppedPoll);
}

} // namespace

void chooser_preview_new(t_chooser *x)
{
    x->clock = (_clock *)clock_new(x, (method)poll_tick);
    x->poll = qelem_new(x, (method)poll_run);
}

// The clock goes before the queue element, since its tick sets that element.
void chooser_preview_free(t_chooser *x)
{
    if (x->clock)
        object_free(x->clock);
    if (x->poll)
        qelem_free(x->poll);
    x->clock = nullptr;
    x->poll = nullptr;
    if (x->player)
        object_detach_byptr(x, x->player);
    x->player = nullptr;
    // The symbol is shared by all choosers, so it is cleared only when it still points at this
    // one.
    if (VEK_SYM("__controller__")->thing == x)
        VEK_SYM("__controller__")->thing = nullptr;
}

// Any message from the linked player counts as handled, also one that is neither "free" nor
// "update".
bool chooser_preview_notify(t_chooser *x, symbol *msg, void *sender)
{
    if (!x->player || sender != x->player)
        return false;
    if (msg == VEK_SYM("free")) {
        unlink_player(x);
        chooser_redraw(x);
    } else if (msg == VEK_SYM("update")) {
        if (read_state(x, (object *)sender, false))
            chooser_redraw(x);
    }
    return true;
}

void chooser_paint_playbutton(t_chooser *x, t_jgraphics *g, double x0, double h, bool current)
{
    _jrgba c = x->textcolor;
    if (!x->player)
        c.alpha = 0.5;
    jgraphics_set_source_jrgba(g, &c);
    // The sign fills a centred square. For h = 20, e is 7 and s is 6: the pause bars are 2.4 wide
    // and start at x0 + 7 and x0 + 10.6.
    const double e = 0.35 * h, s = h - 2 * e;
    if (current && x->playstate) {
        jgraphics_rectangle(g, x0 + e, e, 0.4 * s, s);
        jgraphics_rectangle(g, x0 + e + 0.6 * s, e, 0.4 * s, s);
    } else {
        jgraphics_move_to(g, x0 + e + 0.1 * s, e);
        jgraphics_line_to(g, x0 + e + s, e + 0.5 * s);
        jgraphics_line_to(g, x0 + e + 0.1 * s, e + s);
        jgraphics_close_path(g);
    }
    jgraphics_fill(g);
    jgraphics_set_line_width(g, 0.12 * h);
    // The ring's radius and centre: h = 20 gives m = 2, r = 8 and a centre 10 from the left and
    // the top.
    const double m = 0.1 * h, r = (h - 2 * m) / 2, cx = x0 + m + r, cy = m + r;
    // The current row gets a dim full ring with the progress drawn over it, 0.25 covering a
    // quarter; progress above 1 is capped at the full circle. Other rows get a plain ring.
    if (current && x->player) {
        _jrgba dim = c;
        dim.alpha = 0.5;
        jgraphics_set_source_jrgba(g, &dim);
        jgraphics_arc(g, cx, cy, r, 0, 2 * M_PI);
        jgraphics_stroke(g);
        if (x->progress > 0) {
            c.alpha = 1;
            jgraphics_set_source_jrgba(g, &c);
            jgraphics_arc(g, cx, cy, r, 0, 2 * M_PI * std::min(1.0, x->progress));
            jgraphics_stroke(g);
        }
    } else {
        jgraphics_arc(g, cx, cy, r, 0, 2 * M_PI);
        jgraphics_stroke(g);
    }
}

void chooser_playbutton_click(t_chooser *x, long row, double cx, double cy)
{
    if (!x->preview || !x->player)
        return;
    /* before any row was painted, the view's row height */
    const double h = x->rowheight > 0 ? x->rowheight : jdataview_getrowheight(x->dataview), x0 = (double)x->effmargin;
    // The button answers in the middle 60 percent of a square: for h = 20, from 4 to 16 both ways,
    // counted from the margin and the row's top.
    if (cx < x0 + 0.2 * h || cx > x0 + 0.8 * h || cy < 0.2 * h || cy > 0.8 * h)
        return;
    const long i = row - 1;
    // The same row with some progress just toggles, so it resumes where it was instead of loading
    // again.
    if (x->previewrow != -1 && i == x->previewrow && x->progress != 0) {
        object_method_typed(x->player, VEK_SYM("toggleplay"), 0, nullptr, nullptr);
        chooser_redraw(x);
        return;
    }
    // Stopping the other row sets playstate to 0, so the call below sees a stopped player and
    // starts the clicked row.
    if (x->previewrow != -1 && i != x->previewrow && x->playstate)
        load_and_toggle(x, x->previewrow, false);
    load_and_toggle(x, i, !x->playstate);
}

void chooser_preview_methods(vekclass *c)
{
    // ATOM_CANT because the method takes raw C arguments, which no typed message can supply.
    class_addmethod(c, (method)chooser_patchlineupdate, "patchlineupdate", ATOM_CANT, 0L);
    class_addmethod(c, (method)chooser_link, "link", ATOM_OBJ, 0L);
    class_addmethod(c, (method)chooser_play, "play", ATOM_LONG, 0L);
    class_addmethod(c, (method)chooser_stop, "stop", 0L);
    class_addmethod(c, (method)chooser_progress, "progress", ATOM_FLOAT, 0L);
}
