/* The lessons sidebar: its patcher of level bars, topic menu and lesson
 * list, the hover bubble of a square, and the topic menu box. */
#include "ui/lessons/lessonbrowser.h"
#include "ui/lessons/lessonsui.h"

#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/data/dictionary.h"
#include "kernel/obex.h"
#include "kernel/registry.h"
#include "kernel/sysmem.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/viewcontext.h"
#include "style/jcolor.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/widgets/widgets.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the sidebar as a patcher of boxes driven by notifications. The library's lessons go into
// two sets of vectors: filtered, which the lesson list reads through lessonbrowser_filtered, and
// levels, where a lesson's index is also the index of its square in that level's bar. Clicks,
// topic picks, view changes and library changes arrive in lb_notify, which rebuilds the vectors
// before it refreshes the boxes that show them. The vectors hold bare lesson pointers, so they
// must be rebuilt and the bubble dropped when the records go away. The topic menu at the end is a
// separate box that reports a pick by sending "modified".
symbol *S(const char *s) { return gensym(s); }
object *obj(_jbox *b) { return b ? (object *)jbox_get_object(b) : nullptr; }

_jrgba colour(const char *name) { return lessonsui_colour(name); }

const char *const s_levelnames[3] = {"Getting Started wth Vek", "Building Projects", "Specialized Topics"};
// Filled once in lessonbrowser_initclass with the translated names, quotes included. The quotes
// keep a name with spaces together as one value after @text in buildpatcher; resized measures the
// same quoted string, so the header box comes out a little wider than the words.
std::string s_levelheader[3];

// Holds a bare pointer to its lesson and reads it again on each paint, so it must be deleted
// before the lesson records are freed; lb_notify does that on a rescan.
class LessonBubble : public juce::BubbleComponent, private juce::Timer {
  public:
    explicit LessonBubble(t_lesson *l) : lesson(l)
    {
        setName("lesson bubble");
        juce::LookAndFeel::getDefaultLookAndFeel().setColour(juce::BubbleComponent::backgroundColourId,
                                                             widget_colour("toolbar_background_inactive"));
        setAllowedPlacement(juce::BubbleComponent::below);
    }
    void getContentSize(int &w, int &h) override
    {
        const juce::String title = juce::String::fromUTF8(lesson->title ? lesson->title->name : "");
        // The title sets the width, with 130 as the floor: a title 100 pixels wide gives 115 and
        // so 130, one of 200 gives 215. The height is fixed, whether or not the minutes line is
        // drawn.
        w = std::max((int)widget_systemfont(14, juce::Font::bold).getStringWidthFloat(title) + 15, 130);
        h = 78;
    }
    void paintContent(juce::Graphics &g, int w, int) override
    {
        // The status is asked for at paint time, not stored when the bubble is made, so a repaint
        // shows the current one.
        _datetime date{};
        long status = 0;
        lesson_status(lesson, &date, &status);
        _jrgba c{};
        lesson_colorforstate(status, &c);
        auto line = [&](const juce::String &s, juce::Colour colour, juce::Font f, int y, int h) {
            g.setColour(colour);
            g.setFont(f);
            g.drawText(s, 5, y, w - 3, h, juce::Justification::centredLeft, true);
        };
        const juce::Colour text = widget_colour("patcherbrowser_results_textcolor");
        line(juce::String::fromUTF8(lesson_statusname(status)),
             juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha),
             widget_systemfont(13), 3, 15);
        line(juce::String::fromUTF8(lesson->title ? lesson->title->name : ""), text,
             widget_systemfont(14, juce::Font::bold), 20, 18);
        // An estimated time of 0 counts as unknown and leaves the line out.
        if (lesson->estimatedtime)
            line(juce::String(lesson->estimatedtime) + " minutes", text, widget_systemfont(13), 45, 15);
    }
    void timerCallback() override
    {
        // A JUCE timer repeats until it is stopped, so this makes it fire once. The bubble is only
        // hidden here; the object stays in the sidebar's bubble field until delete_bubble runs.
        stopTimer();
        setVisible(false);
    }
    void startHideTimer(int ms) { startTimer(ms); }

    t_lesson *lesson;
};

// Kept behind a pointer because the sidebar itself comes from object_alloc; lb_new makes this with
// new and lb_free deletes it.
struct Lists {
    std::vector<t_lesson *> filtered, levels[3];
};

// Starts with its object header so that it can be passed as an object. It owns lists and bubble.
// The patcher and the view are attached to, and either may go first, so both fields are cleared
// when their "free" notification comes.
struct t_lessonbrowser {
    object ob;
    Lists *lists;
    _jpatcher *patcher;
    object *view;
    _jbox *header[3], *bar[3];
    _jbox *topiclabel, *topicmenu, *list;
    // The view that holds the sidebar, taken from the first creation argument. When null, lb_new
    // builds no patcher and the object serves as a filtered list alone.
    object *ownerview;
    // The empty symbol stands for no filter; it is not null after lb_new.
    symbol *topic;
    LessonBubble *bubble;
};

/* The topic menu: the chosen name, a menu of the appended names on a press. */
struct t_lessontopics {
    _jbox box;
    std::vector<symbol *> *names;
    // The empty symbol while the menu has no names. It is also an attribute, which is how
    // lb_notify learns what was picked.
    symbol *activename;
};

vekclass *s_class, *s_topicsclass;

/* ---- the sidebar ---- */

void delete_bubble(t_lessonbrowser *x)
{
    delete x->bubble;
    x->bubble = nullptr;
}

// Rebuilds the list from nothing in library order. It does not tell the list box, so callers
// follow it with refreshlist or lb_refresh.
void filter(t_lessonbrowser *x)
{
    x->lists->filtered.clear();
    for (long i = 0; i < lessonbrowser_count(); i++) {
        t_lesson *l = lessonbrowser_nth(i);
        // Symbols are unique per string, so comparing pointers is enough to recognise the empty
        // topic.
        if (x->topic == vek_sym_empty() || lesson_hastopic(l, x->topic))
            x->lists->filtered.push_back(l);
    }
}

// Rebuilds one level's sorted lessons and then its bar, so that square i stands for element i.
// lb_getstate, track and the click handling all rely on that match.
void updatelevel(t_lessonbrowser *x, int level)
{
    std::vector<t_lesson *> &v = x->lists->levels[level];
    v.clear();
    for (long i = 0; i < lessonbrowser_count(); i++)
        if (lessonbrowser_nth(i)->level == level)
            v.push_back(lessonbrowser_nth(i));
    // The stable sort leaves lessons that compare equal in library order, so squares do not swap
    // places between refreshes.
    std::stable_sort(v.begin(), v.end(), [](t_lesson *a, t_lesson *b) { return lessonbrowser_sort(a, b) != 0; });
    object *bar = obj(x->bar[level]);
    // The vector is filled before this test, so resized and lb_getstate have right data even
    // without a bar.
    if (!bar)
        return;
    object_method(bar, S("clear"));
    for (size_t i = 0; i < v.size(); i++) {
        atom a[4];
        symbol *name = gensym(std::to_string(i).c_str());
        atom_setsym(a, name);
        // Squares are 16 wide and start 21 apart, which leaves gaps of 5: square 2 runs from 42 to
        // 58. track computes the bubble's position with the same 21.
        atom_setfloat(a + 1, 21.0 * (double)i);
        atom_setfloat(a + 2, 21.0 * (double)i + 16);
        atom_setlong(a + 3, -1);
        object_method_typed(bar, S("addrect"), 4, a, nullptr);
        _datetime date{};
        long status = 0;
        lesson_status(v[i], &date, &status);
        // States count from 1 and statuses from 0, so a lesson of status 2 puts its square in
        // state 3. lb_getstate answers with the same shift.
        object_method(bar, S("set"), name, (void *)(t_ptr_int)(status + 1));
    }
}

// Refills the menu from the library's topics and returns their number without the added "All",
// which resized uses to decide whether the topic row is shown.
long listtopics(t_lessonbrowser *x)
{
    object *menu = obj(x->topicmenu);
    long count = 0;
    symbol **topics = nullptr;
    lesson_gettopics(&count, &topics);
    if (menu) {
        object_method(menu, S("clear"));
        // Without topics not even "All" is added, and a press on the empty menu does nothing.
        if (count) {
            atom a;
            // "All" goes in first, so after the clear it becomes the active name. It must be
            // translated the same way here as in lb_notify, which recognises it by its symbol.
            atom_setsym(&a, gensym_tr("All"));
            object_method_typed(menu, S("append"), 1, &a, nullptr);
            for (long i = 0; i < count; i++) {
                atom_setsym(&a, topics[i]);
                object_method_typed(menu, S("append"), 1, &a, nullptr);
            }
        }
    }
    // The array is freed here; the symbols it pointed to stay valid for the menu.
    sysmem_freeptr(topics);
    return count;
}

// Moves a box and also shows it, undoing an earlier hide, so a level that gains lessons comes
// back. A missing box is skipped.
void place(_jbox *b, double x, double y, double w, double h)
{
    if (!b)
        return;
    const _rect r{x, y, w, h};
    jbox_set_patching_rect(b, &r);
    object_attr_setchar(b, S("hidden"), 0);
}

void hide(_jbox *b)
{
    if (b)
        object_attr_setchar(b, S("hidden"), 1);
}

// Lays the boxes out from top to bottom, leaving no room for empty levels. With two filled levels
// the headers sit at 6 and 52 and y ends at 98; with topics the label is at 122 and the list
// starts at 162, without them the list starts at 122.
void resized(t_lessonbrowser *x)
{
    // Without a view the size stays 0, and the list then gets no height.
    _rect r{};
    if (x->view)
        patcherview_get_rect(x->view, &r);
    double y = 6;
    t_jfont *font = jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 14);
    for (int level = 0; level < 3; level++) {
        if (x->lists->levels[level].empty()) {
            hide(x->header[level]);
            hide(x->bar[level]);
            continue;
        }
        double tw = 0, th = 0;
        jfont_text_measure(font, s_levelheader[level].c_str(), &tw, &th);
        place(x->header[level], 15, y, tw + 5, 27);
        place(x->bar[level], 20, y + 27, r.width - 20, 16);
        y += 46;
    }
    jfont_destroy(font);
    double start = y + 24;
    if (listtopics(x)) {
        place(x->topiclabel, 15, y + 24, 95, 20);
        place(x->topicmenu, 110, y + 23, 150, 20);
        start = y + 64;
    } else {
        hide(x->topiclabel);
        hide(x->topicmenu);
    }
    // A view shorter than the rows above would give a negative height: height 100 with a start of
    // 162 is held at 0.
    place(x->list, 0, start, r.width, std::max(r.height - start, 0.0));
}

void refreshlist(t_lessonbrowser *x, bool redraw)
{
    if (object *l = obj(x->list)) {
        object_method(l, S("refresh"));
        if (redraw)
            jbox_redraw(x->list);
    }
}

// The levels come first because resized hides those that are empty. The topic filter is not run
// here; lb_notify calls filter beforehand when the library changes.
void lb_refresh(t_lessonbrowser *x)
{
    for (int level = 0; level < 3; level++)
        updatelevel(x, level);
    resized(x);
    refreshlist(x, true);
}

// The state of square row in a bar, read live from the lesson. Outside the known squares it
// answers 1, the state of status 0.
long lb_getstate(t_lessonbrowser *x, long level, long row)
{
    if (level < 0 || level > 2 || row < 0 || row >= (long)x->lists->levels[level].size())
        return 1;
    _datetime date{};
    long status = 0;
    lesson_status(x->lists->levels[level][(size_t)row], &date, &status);
    return status + 1;
}

int level_of_bar(t_lessonbrowser *x, void *sender)
{
    // The test for a null sender matters: obj gives null for a missing bar, and a null sender
    // would otherwise match it.
    for (int level = 0; level < 3; level++)
        if (sender && sender == obj(x->bar[level]))
            return level;
    return -1;
}

// Replaces the bubble with one for the given square. The caller must have checked position against
// the level's vector, as it is not checked again here. A null view just takes the old bubble away.
void track(t_lessonbrowser *x, int level, long position, object *view)
{
    delete_bubble(x);
    if (!view)
        return;
    x->bubble = new LessonBubble(x->lists->levels[level][(size_t)position]);
    x->bubble->addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    _rect r{};
    jbox_get_patching_rect(x->bar[level], &r);
    long sx = 0, sy = 0;
    // Aims at the middle of the square and the bottom edge of the bar. With the bar at x 20,
    // square 3 gives 20 + 63 + 8 = 91 in canvas units, which the view turns into screen pixels.
    object_method(view, S("canvastoscreen"), r.x + 21.0 * (double)position + 8, r.y + r.height, &sx, &sy);
    x->bubble->setPosition(juce::Point<int>((int)sx, (int)sy), 10);
    x->bubble->setVisible(true);
    x->bubble->startHideTimer(2500);
}

// Sorts by message and sender, as the same message, "free" for one, means different things from
// the patcher and from the view.
void lb_notify(t_lessonbrowser *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free") && sender == x->patcher) {
        /* the boxes outlive this notification: the list lets go of the sidebar */
        if (object *list = obj(x->list))
            object_attr_setobj(list, S("browser"), nullptr);
        if (x->view)
            object_detach_byptr(x, x->view);
        object_detach_byptr(x, x->patcher);
        // Both fields are cleared before object_free, so lb_free does not detach from them a
        // second time. Nothing may touch x after that call.
        x->patcher = nullptr;
        x->view = nullptr;
        object_free(x);
    } else if (msg == S("free") && sender == x->view) {
        // The patcher lives on without its view, and lb_makepatcherview can make a new one for it.
        x->view = nullptr;
    } else if (msg == S("attr_modified") && sender == x->view && data) {
        symbol *name = (symbol *)object_method(data, S("getname"));
        if (name == S("rect") || name == S("visible"))
            resized(x);
        // When the view becomes visible the filter is run again, to pick up what changed while it
        // was hidden.
        if (name == S("visible") && object_attr_getchar(x->view, S("visible"))) {
            filter(x);
            refreshlist(x, false);
        }
    } else if (msg == S("modified") && sender == obj(x->topicmenu)) {
        symbol *chosen = object_attr_getsym(sender, S("activename"));
        // A pick of "All" is turned into the empty symbol, the form that filter understands as no
        // filter.
        x->topic = !chosen || chosen == gensym_tr("All") ? vek_sym_empty() : chosen;
        filter(x);
        refreshlist(x, false);
    } else if (msg == S("rectbar_click") || msg == S("rectbar_track")) {
        const int level = level_of_bar(x, sender);
        if (level < 0)
            return;
        // The index of the square under the mouse; a negative one means none.
        const long position = object_attr_getlong(sender, S("mouseover"));
        // Guards the indexing below, should the bar's index ever lie past the end of the level's
        // vector.
        const bool has = position >= 0 && position < (long)x->lists->levels[level].size();
        if (msg == S("rectbar_click")) {
            // A click on a remote lesson is ignored here.
            if (has && !x->lists->levels[level][(size_t)position]->remote)
                lesson_show(x->lists->levels[level][(size_t)position]);
        } else if (position < 0) {
            delete_bubble(x);
        } else if (has) {
            track(x, level, position, (object *)data);
        }
    } else if (msg == S("lesson_status_changed") && sender == lesson_getheadmaster()) {
        if (!data)
            delete_bubble(x); /* a rescan freed the records */
        // Both sets of vectors are rebuilt, filtered here and levels in lb_refresh, so that no
        // pointer to an old record is left in them.
        filter(x);
        lb_refresh(x);
    }
}

// Claims every command as handled, whatever its name.
long lb_updatecommand(t_lessonbrowser *, symbol *, long *handled)
{
    *handled = 1;
    return 1;
}

t_vek_err lb_closesidebar(t_lessonbrowser *x, symbol *, long, atom *, atom *)
{
    if (x->ownerview)
        object_method(x->ownerview, S("closesidebar"));
    return VEK_ERR_NONE;
}

// For commands that have nothing to carry out; they are registered along with lb_always, which
// answers 1.
t_vek_err lb_nothing(t_lessonbrowser *, symbol *, long, atom *, atom *) { return VEK_ERR_NONE; }
long lb_always(t_lessonbrowser *, symbol *) { return 1; }

// Gives the sidebar's patcher a fresh view in place of the current one. Returns null, with x->view
// null as well, when there is no patcher or the view cannot be made.
object *lb_makepatcherview(t_lessonbrowser *x, symbol *holder)
{
    if (x->view) {
        // Detaching before the free keeps the old view's "free" message from reaching lb_notify.
        object_detach_byptr(x, x->view);
        object_free(x->view);
        x->view = nullptr;
    }
    if (!x->patcher)
        return nullptr;
    atom args[2];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, holder ? holder : vek_sym_empty());
    // A null holder is left out of the arguments altogether, while an empty symbol is passed on as
    // a second one.
    auto *v = (object *)object_new_typed(S("nobox"), S("patcherview"), holder ? 2 : 1, args);
    if (!v)
        return nullptr;
    x->view = v;
    object_attach_byptr_register(x, v, S("nobox"));
    object_attr_setobj(v, S("owner"), x);
    return v;
}

// The text goes through "%s" so that a percent sign in a title or font name is not read as a
// format. With listen set, the box's notifications reach lb_notify.
_jbox *makebox(t_lessonbrowser *x, const std::string &text, bool listen)
{
    auto *b = (_jbox *)newobject_sprintf(x->patcher, "%s", text.c_str());
    if (b && listen)
        object_attach_byptr_register(x, obj(b), S("box"));
    return b;
}

/* The sidebar's patcher: level headers and bars, the topic label and
 * menu and the lesson list, laid out from its view's size. */
void buildpatcher(t_lessonbrowser *x)
{
    const _jrgba bg = colour("browser_background");
    char text[512];
    std::snprintf(text, sizeof text,
                  "@defrect 0 0 300 600 @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 @toolbarid lessons",
                  bg.red, bg.green, bg.blue, bg.alpha);
    x->patcher = lessonsui_newpatcher(text);
    if (!x->patcher)
        return;
    const char *font = systemfontname();
    // The boxes start off the canvas; resized gives them their real places once there is a view to
    // measure.
    const std::string place = "@patching_rect -100 -100 20 20";
    // The text is pasted in as it stands, so callers must put quotes round anything that may
    // contain spaces.
    auto comment = [&](const std::string &said) {
        _jbox *b = makebox(
            x, "@vekclass comment " + place + " @fontsize 14 @fontname \"" + font + "\" @text " + said, false);
        jcolor_linkcolor(obj(b), S("vekwindow_posttext"), S("textcolor"));
        return b;
    };
    char id[64];
    for (int level = 0; level < 3; level++) {
        x->header[level] = comment(s_levelheader[level]);
        std::snprintf(id, sizeof id, " @id %d", level);
        x->bar[level] = makebox(
            x, "@vekclass rectbar " + place + id + " @expand 0 @toggle 0 @showcaption 0 @normalheight 16", true);
        object *bar = obj(x->bar[level]);
        // A bar that could not be made is skipped; the other functions accept a null bar too.
        if (!bar)
            continue;
        object_attr_setobj(bar, S("statesupplier"), x);
        /* a square's state is its lesson's status + 1 */
        static const char *const statecolour[] = {"color", "color2", "color3", "color4", "color5", "color6"};
        // Status 0 takes "color", status 1 "color2" and so on. Because states start at 1, state 3
        // is drawn in "color3", the colour of status 2.
        for (long status = 0; status < 6; status++) {
            _jrgba c{};
            lesson_colorforstate(status, &c);
            atom rgba[4];
            atom_setfloat(rgba, c.red), atom_setfloat(rgba + 1, c.green), atom_setfloat(rgba + 2, c.blue);
            atom_setfloat(rgba + 3, c.alpha);
            object_attr_setvalueof(bar, S(statecolour[status]), 4, rgba);
        }
    }
    x->topiclabel = comment(std::string("\"") + str_tr("Topic:") + "\"");
    x->topicmenu = makebox(x, "@vekclass lessontopics " + place, true);
    x->list = makebox(x, "@vekclass lessonlist " + place, false);
    // The list box keeps a pointer back to the sidebar, which lb_notify clears when the patcher
    // goes before the sidebar.
    object_attr_setobj(obj(x->list), S("browser"), x);
    // The sidebar's life is tied to its patcher: when the patcher is freed, lb_notify frees the
    // sidebar.
    object_attach_byptr_register(x, x->patcher, S("nobox"));
}

void *lb_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_lessonbrowser *)object_alloc(s_class);
    if (!x)
        return nullptr;
    lessonbrowser_ensure();
    x->lists = new Lists;
    x->patcher = nullptr;
    x->view = nullptr;
    for (int i = 0; i < 3; i++)
        x->header[i] = x->bar[i] = nullptr;
    x->topiclabel = x->topicmenu = x->list = nullptr;
    x->ownerview = argc && argv ? (object *)atom_getobj(argv) : nullptr;
    x->topic = vek_sym_empty();
    x->bubble = nullptr;
    // Brings in "lesson_status_changed", on which the lists are rebuilt.
    object_attach_byptr_register(x, lesson_getheadmaster(), S("nobox"));
    filter(x);
    if (x->ownerview) {
        buildpatcher(x);
        lb_makepatcherview(x, vek_sym_empty()); /* embedded: the drawer shows it */
        lb_refresh(x);
    }
    return x;
}

// Lets go of everything it is attached to but does not free the patcher or the view. When the
// patcher's end led here, both fields are already null.
void lb_free(t_lessonbrowser *x)
{
    delete_bubble(x);
    if (lesson_getheadmaster())
        object_detach_byptr(x, lesson_getheadmaster());
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
    delete x->lists;
    x->lists = nullptr;
}

/* ---- the topic menu ---- */

void *tm_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_lessontopics *)lessonsui_newbox(s_topicsclass, 0, argc, argv, &d);
    if (!x)
        return nullptr;
    x->names = new std::vector<symbol *>;
    // Set before the attributes are read, so that an activename given in the box text replaces it.
    x->activename = vek_sym_empty();
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void tm_free(t_lessontopics *x)
{
    jbox_free(&x->box);
    delete x->names;
}

// Neither clear nor append sends "modified" itself; a pick in tm_mousedown does. A refill by
// listtopics is thus not taken for a choice.
void tm_clear(t_lessontopics *x)
{
    x->names->clear();
    x->activename = vek_sym_empty();
    jbox_redraw(&x->box);
}

void tm_append(t_lessontopics *x, symbol *, long argc, atom *argv)
{
    // Atoms without a symbol and empty names are skipped, so the empty activename can go on
    // meaning that nothing is chosen.
    for (long i = 0; i < argc; i++)
        if (symbol *s = atom_getsym(argv + i); s && s != vek_sym_empty())
            x->names->push_back(s);
    // The first name added to a cleared menu becomes the active one; later ones leave it alone.
    if (x->activename == vek_sym_empty() && !x->names->empty())
        x->activename = x->names->front();
    jbox_redraw(&x->box);
}

void tm_paint(t_lessontopics *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r{};
    jbox_get_rect_for_view(&x->box, view, &r);
    const _jrgba c = colour("vekwindow_posttext");
    jgraphics_set_source_jrgba(g, &c);
    // The half pixel centres the one-pixel line on whole pixels, so that the frame stays sharp and
    // inside the box.
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    jgraphics_select_font_face(g, systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL);
    jgraphics_set_font_size(g, 12);
    jgraphics_move_to(g, 5, r.height - 6);
    jgraphics_show_text(g, x->activename->name);
}

void tm_mousedown(t_lessontopics *x, object *view, _pt, long)
{
    if (x->names->empty())
        return;
    t_jpopupmenu *menu = jpopupmenu_create();
    // Item ids are index + 1, which leaves 0 free for a menu closed without a choice: id 3 is
    // names[2].
    for (size_t i = 0; i < x->names->size(); i++)
        jpopupmenu_additem(menu, (int)i + 1, (*x->names)[i]->name, nullptr, (*x->names)[i] == x->activename, 0,
                           nullptr);
    const int chosen = jpopupmenu_popup_nearbox(menu, (object *)x, view, 0);
    jpopupmenu_destroy(menu);
    // Catches a dismissed menu, and also a list that became shorter while the menu was open.
    if (chosen < 1 || chosen > (int)x->names->size())
        return;
    x->activename = (*x->names)[(size_t)chosen - 1];
    jbox_redraw(&x->box);
    // Sent after activename is set, because lb_notify reads the name back from the attribute.
    // Picking the active name again sends it too.
    object_notify(x, S("modified"), nullptr);
}

} // namespace

VEK_BEGIN_C

long lessonbrowser_filteredcount(object *b) { return b ? (long)((t_lessonbrowser *)b)->lists->filtered.size() : 0; }

t_lesson *lessonbrowser_filtered(object *b, long index)
{
    if (!b || index < 0 || index >= lessonbrowser_filteredcount(b))
        return nullptr;
    return ((t_lessonbrowser *)b)->lists->filtered[(size_t)index];
}

void lessonbrowser_settopic(object *b, symbol *topic)
{
    auto *x = (t_lessonbrowser *)b;
    if (!x)
        return;
    // Null is stored as the empty symbol, since filter tests for that and not for null. The level
    // bars are left alone: the topic narrows the list, not the levels.
    x->topic = topic ? topic : vek_sym_empty();
    filter(x);
    refreshlist(x, false);
}

void lessonbrowser_initclass(void)
{
    // Makes a second call harmless, both for the two classes here and for the list class
    // registered at the end.
    if (s_class)
        return;
    for (int i = 0; i < 3; i++)
        s_levelheader[i] = std::string("\"") + str_tr(s_levelnames[i]) + "\"";
    vekclass *c = class_new("lessonbrowser", (method)lb_new, (method)lb_free, sizeof(t_lessonbrowser), nullptr,
                            ATOM_GIMME, 0);
    class_addmethod(c, (method)lb_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)lb_updatecommand, "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, (method)lb_makepatcherview, "makepatcherview", ATOM_CANT, 0);
    class_addmethod(c, (method)lb_getstate, "getstate", ATOM_CANT, 0);
    class_addmethod(c, (method)lb_refresh, "refresh", 0);
    class_addcommand(c, (method)lb_closesidebar, (method)lb_always, nullptr, S("closesidebar"));
    class_addcommand(c, (method)lb_nothing, (method)lb_always, nullptr, S("sidebarsearchbarenabler"));
    class_addcommand(c, (method)lb_nothing, (method)lb_always, nullptr, S("titleenabler"));
    class_addattr(c, attr_offset_new("view", S("object"), 0, nullptr, nullptr, (long)offsetof(t_lessonbrowser, view)));
    class_addattr(c, attr_offset_new("ownerpatcherview", S("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_lessonbrowser, ownerview)));
    class_register(S("nobox"), c);
    s_class = c;

    vekclass *t = class_new("lessontopics", (method)tm_new, (method)tm_free, sizeof(t_lessontopics), nullptr,
                            ATOM_GIMME, 0);
    class_setflags(t, CLASS_FLAG_BOX);
    jbox_initclass(t, 0);
    class_addmethod(t, (method)tm_paint, "paint", ATOM_CANT, 0);
    class_addmethod(t, (method)tm_mousedown, "mousedown", ATOM_CANT, 0);
    class_addmethod(t, (method)jbox_notify, "notify", ATOM_CANT, 0);
    class_addmethod(t, (method)tm_clear, "clear", 0);
    class_addmethod(t, (method)tm_append, "append", ATOM_GIMME, 0);
    class_addattr(t, attr_offset_new("activename", S("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_lessontopics, activename)));
    class_register(S("box"), t);
    s_topicsclass = t;
    lessonlist_initclass();
}

VEK_END_C
