/* The view's find messages: the bar of the window's frame, the deferred
 * search in the view's patcher, stepping through the boxes found and the
 * subpatchers with matches (see patcherwindow.h). Each view keeps its
 * search in a record of its extension store, made when its bar first
 * opens, so a view that never searched does no searching. */
#include "ui/patcherwindow/patcherwindow.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherview/patcherview.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/widgets/FindComponent.h"
#include "graphics/font.h"
#include "kernel/appinterfaces.h"
#include "kernel/external.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct findstate {
    object ob;
    object *view;
    qelem *q;
    char shown[2]; /* open for edit mode, for locked mode */
    long boxcount;
    atom *boxes;    /* box ids */
    long subcount;
    atom *subs;     /* pairs: patcher id, number of matches */
    t_atom_long index;
};

vekclass *s_findclass = nullptr;

symbol *key() { return VEK_SYM("##findstate##"); }

void clear_results(findstate *s)
{
    sysmem_freeptr(s->boxes);
    sysmem_freeptr(s->subs);
    s->boxes = s->subs = nullptr;
    s->boxcount = s->subcount = 0;
}

void findstate_free(findstate *s)
{
    if (s->q)
        qelem_free(s->q);
    clear_results(s);
}

void search(object *view);

/* The view's record, made on demand (null without make when none). */
findstate *state_of(object *view, bool make)
{
    void *found = nullptr;
    if (object_obex_lookup(view, key(), &found) == VEK_ERR_NONE && found)
        return (findstate *)found;
    if (!make)
        return nullptr;
    if (!s_findclass)
        s_findclass = class_new("patcherviewfind", nullptr, (method)findstate_free, sizeof(findstate), nullptr,
                                ATOM_NOTHING, 0);
    auto *s = (findstate *)object_alloc(s_findclass);
    if (!s)
        return nullptr;
    s->view = view;
    s->q = qelem_new(view, (method)search);
    s->shown[0] = s->shown[1] = 0;
    s->boxcount = s->subcount = 0;
    s->boxes = s->subs = nullptr;
    s->index = -1;
    object_obex_store(view, key(), (object *)s);
    return s;
}

bool locked(object *view) { return object_attr_getchar(view, VEK_SYM("locked")) != 0; }

/* The frame of the window's root view, which holds the bar. */
PatcherFrameComponent *frame_of(object *view)
{
    object *root = view ? (object *)patcherview_get_rootview(view) : nullptr;
    juce::Component *frame = nullptr;
    if (root)
        object_method(root, VEK_SYM("getframecomponent"), &frame);
    return dynamic_cast<PatcherFrameComponent *>(frame);
}

/* The bar when the frame has made it. */
FindComponent *bar_of(object *view)
{
    PatcherFrameComponent *f = frame_of(view);
    return f ? f->getFindComponentIfMade() : nullptr;
}

void updatefind(object *view)
{
    if (findstate *s = state_of(view, false))
        qelem_set(s->q);
}

/* The find master of a locked view, one that understands "showfind". */
object *locked_master(object *view)
{
    auto *master = (object *)object_attr_getobj(view, VEK_SYM("findmaster"));
    return master && object_valid(master) && zgetfn(master, VEK_SYM("showfind")) ? master : nullptr;
}

/* Opens the bar for this view or, when it is locked, for its find master;
 * answers the bar, null when it did not open. */
FindComponent *openfind(object *view)
{
    PatcherFrameComponent *f = frame_of(view);
    if (!f)
        return nullptr;
    object *master = view;
    if (locked(view)) {
        FindComponent *answered = nullptr;
        if (!(master = locked_master(view)))
            return nullptr;
        object_method(master, VEK_SYM("showfind"), &answered);
        if (!answered)
            return nullptr;
    }
    const bool selectall = zgetfn(master, VEK_SYM("find_enableselectall")) &&
                           object_method(master, VEK_SYM("find_enableselectall")) != nullptr;
    f->setFindVisible(true, selectall);
    if (findstate *s = state_of(view, true)) {
        s->shown[0] = 1;
        if (locked(view))
            s->shown[1] = 1;
    }
    FindComponent &bar = f->getFindComponent();
    bar.setFindMaster(master);
    return &bar;
}

/* "showfind": opens the bar and answers it through out (when given). */
void *showfind(object *view, FindComponent **out)
{
    FindComponent *bar = openfind(view);
    if (out)
        *out = bar;
    return bar;
}

void executefind(object *view, const char *text)
{
    if (locked(view))
        return;
    if (FindComponent *bar = openfind(view)) {
        bar->setFindText(juce::String::fromUTF8(text ? text : ""));
        updatefind(view);
    }
}

/* The deferred search of the bar's text in the view's patcher. */
void search(object *view)
{
    findstate *s = state_of(view, false);
    if (!s || locked(view))
        return;
    FindComponent *bar = bar_of(view);
    const std::string text = bar ? bar->getFindText().toStdString() : std::string();
    const long flags = bar ? (long)bar->getFindFlags() : 0;
    clear_results(s);
    object *p = (object *)patcherview_get_patcher(view);
    if (bar && p)
        object_method(p, VEK_SYM("find"), text.c_str(), (void *)(t_ptr_int)flags, &s->boxcount, &s->boxes,
                      &s->subcount, &s->subs);
    if (!bar)
        return;
    bar->setFindEnablement(s->boxcount > 0);
    char label[128];
    std::snprintf(label, sizeof label, "%ld %s", s->boxcount, str_tr(s->boxcount == 1 ? "match" : "matches"));
    bar->setFindResult1Text(juce::String::fromUTF8(label));
    if (s->subcount == 1)
        std::snprintf(label, sizeof label, str_tr("(%lld in a subpatcher)"), (long long)atom_getlong(s->subs + 1));
    else if (s->subcount > 1)
        std::snprintf(label, sizeof label, str_tr("(%ld subpatchers have matches)"), s->subcount);
    else
        label[0] = 0;
    bar->setFindResult2Text(juce::String::fromUTF8(label));
}

/* The keyboard focus to the canvas's content component, or to the canvas
 * when it has none. */
void focus_canvas(object *view)
{
    juce::Component *content = nullptr;
    object_method(view, VEK_SYM("patchercontentcomponent"), &content);
    if (content) {
        if (content->isShowing())
            content->grabKeyboardFocus();
        return;
    }
    juce::Component *canvas = nullptr;
    object_method(view, VEK_SYM("patchercomponent"), &canvas);
    if (canvas)
        canvas->grabKeyboardFocus();
}

/* Selects the boxes found (their ids) and scrolls them into view. */
void select_found(object *view, long count, const atom *ids)
{
    _jpatcher *p = (_jpatcher *)patcherview_get_patcher(view);
    std::vector<atom> boxes;
    for (long i = 0; i < count; ++i)
        if (_jbox *b = jpatcher_boxfromatom(p, ids + i)) {
            atom a;
            atom_setobj(&a, b);
            boxes.push_back(a);
        }
    object_attr_setvalueof(view, VEK_SYM("selectedboxes"), (long)boxes.size(), boxes.data());
    object_method(view, VEK_SYM("scrollselectedobjectsintoview"), (void *)1);
    focus_canvas(view);
}

void step(object *view, bool forward)
{
    findstate *s = state_of(view, false);
    if (!s)
        return;
    const t_atom_long old = s->index;
    if (forward)
        s->index = old + 1 >= s->boxcount ? 0 : old + 1;
    else
        s->index = old <= 0 ? s->boxcount - 1 : old - 1;
    if (s->boxcount < 1 || (!forward && old > s->boxcount))
        return;
    select_found(view, 1, s->boxes + s->index);
}

void findnextclicked(object *view) { step(view, true); }
void findprevclicked(object *view) { step(view, false); }

void findselectallclicked(object *view)
{
    findstate *s = state_of(view, false);
    if (s && s->boxcount > 0)
        select_found(view, s->boxcount, s->boxes);
}

/* A new search follows; meanwhile the boxes of the last one are tinged. */
void findreturnkeypressed(object *view)
{
    findstate *s = state_of(view, true);
    if (!s)
        return;
    qelem_set(s->q);
    for (long i = 0; i < s->boxcount; ++i)
        patcherview_showboxes(view, 1, s->boxes + i, nullptr, 0, 1, 1, 0);
}

void findresults1clicked(object *, double, double) {}

/* The subpatcher of a result chosen (the only one, or from a menu at the
 * point) shows and searches the same text. */
void findresults2clicked(object *view, double x, double y)
{
    findstate *s = state_of(view, false);
    if (!s || s->subcount < 1)
        return;
    long chosen = 0;
    if (s->subcount > 1) {
        t_jpopupmenu *menu = jpopupmenu_create();
        const _jrgba text = {61 / 255.0, 53 / 255.0, 53 / 255.0, 1.0};
        const _jrgba background = {244 / 255.0, 251 / 255.0, 215 / 255.0, 1.0};
        const _jrgba hilited = {216 / 255.0, 221 / 255.0, 192 / 255.0, 1.0};
        jpopupmenu_setheadercolor(menu, {0.5, 0.5, 0.5, 1.0});
        jpopupmenu_setcolors(menu, text, background, text, hilited);
        symbol *family = interface_preferences_getsystemfontname();
        t_jfont *font = jfont_create(family ? family->name : "", JGRAPHICS_FONT_SLANT_NORMAL,
                                     JGRAPHICS_FONT_WEIGHT_NORMAL, 11.5);
        jpopupmenu_setfont(menu, font);
        for (long i = 0; i < s->subcount; ++i) {
            _jpatcher *sub = jpatcher_frompatcherid(atom_getsym(s->subs + 2 * i));
            if (!sub)
                continue;
            char description[512];
            jpatcher_getdescription(sub, description, sizeof description);
            const long long n = (long long)atom_getlong(s->subs + 2 * i + 1);
            char item[600];
            std::snprintf(item, sizeof item, "%s (%lld match%s)", description, n, n == 1 ? "" : "es");
            jpopupmenu_additem(menu, (int)(i + 1), item, nullptr, 0, 0, nullptr);
        }
        chosen = jpopupmenu_popup(menu, {x, y}, 0);
        jpopupmenu_destroy(menu);
        jfont_destroy(font);
        if (chosen < 1 || chosen > s->subcount)
            return;
    } else
        chosen = 1;
    _jpatcher *sub = jpatcher_frompatcherid(atom_getsym(s->subs + 2 * (chosen - 1)));
    if (!sub)
        return;
    /* the frame shows no tabs of other views, so the subpatcher opens where it is normally shown */
    object_method(sub, VEK_SYM("vis"));
    object *subview = (object *)jpatcher_get_firstview(sub);
    if (!subview)
        return;
    FindComponent *bar = bar_of(view);
    const std::string text = bar ? bar->getFindText().toStdString() : std::string();
    if (!text.empty()) {
        object_attr_setchar(subview, VEK_SYM("locked"), 0);
        object_method(subview, VEK_SYM("executefind"), text.c_str());
    }
}

void finddoneclicked(object *view)
{
    if (findstate *s = state_of(view, false)) {
        s->shown[0] = 0;
        if (locked(view))
            s->shown[1] = 0;
    }
    if (PatcherFrameComponent *f = frame_of(view))
        f->setFindVisible(false, false);
}

long find_enableselectall(object *) { return 1; }

long find_active(object *view)
{
    findstate *s = state_of(view, false);
    return s ? s->shown[locked(view) ? 1 : 0] : 0;
}

void getfindtext(object *view, char **out)
{
    FindComponent *bar = bar_of(view);
    if (!out || !frame_of(view))
        return;
    const std::string text = bar ? bar->getFindText().toStdString() : std::string();
    if ((*out = (char *)sysmem_newptr((long)text.size() + 1)))
        std::memcpy(*out, text.c_str(), text.size() + 1);
}

void setfindtext(object *view, const char *text)
{
    if (PatcherFrameComponent *f = frame_of(view))
        f->getFindComponent().setFindText(juce::String::fromUTF8(text ? text : ""));
}

void getfindflags(object *view, unsigned long *flags)
{
    if (!flags)
        return;
    FindComponent *bar = bar_of(view);
    *flags = bar ? (unsigned long)bar->getFindFlags() : 0;
}

void setfindflags(object *view, unsigned long flags)
{
    if (PatcherFrameComponent *f = frame_of(view))
        f->getFindComponent().setFindFlags(flags);
}

void setfindresult1text(object *view, const char *text)
{
    if (FindComponent *bar = bar_of(view))
        bar->setFindResult1Text(juce::String::fromUTF8(text ? text : ""));
}

void setfindresult2text(object *view, const char *text)
{
    if (FindComponent *bar = bar_of(view))
        bar->setFindResult2Text(juce::String::fromUTF8(text ? text : ""));
}

void setfindenablement(object *view, long enabled)
{
    if (FindComponent *bar = bar_of(view))
        bar->setFindEnablement(enabled != 0);
}

/* An activated view takes over the bar its window shows. */
void frame_activatefind(object *view)
{
    PatcherFrameComponent *f = frame_of(view);
    if (f && f->isFindVisible()) {
        openfind(view);
        updatefind(view);
    }
}

/* The "find" command (Edit menu): the bar opens with its text selected. */
t_vek_err find_command(object *view, symbol *, long, atom *, atom *result)
{
    openfind(view);
    if (result)
        atom_setlong(result, 1);
    return VEK_ERR_NONE;
}

/* A locked view searches only through a find master, so without one the
 * command is off rather than doing nothing. */
long find_enabled(object *view, symbol *) { return frame_of(view) && (!locked(view) || locked_master(view)); }

} // namespace

void patcherfind_add_to_view(vekclass *c)
{
    const std::pair<const char *, method> added[] = {
        {"showfind", (method)showfind},
        {"executefind", (method)executefind},
        {"updatefind", (method)updatefind},
        {"findtextchanged", (method)updatefind},
        {"findreturnkeypressed", (method)findreturnkeypressed},
        {"findnextclicked", (method)findnextclicked},
        {"findprevclicked", (method)findprevclicked},
        {"findselectallclicked", (method)findselectallclicked},
        {"findresults1clicked", (method)findresults1clicked},
        {"findresults2clicked", (method)findresults2clicked},
        {"finddoneclicked", (method)finddoneclicked},
        {"find_enableselectall", (method)find_enableselectall},
        {"find_active", (method)find_active},
        {"getfindtext", (method)getfindtext},
        {"setfindtext", (method)setfindtext},
        {"getfindflags", (method)getfindflags},
        {"setfindflags", (method)setfindflags},
        {"setfindresult1text", (method)setfindresult1text},
        {"setfindresult2text", (method)setfindresult2text},
        {"setfindenablement", (method)setfindenablement},
        {"frame_activatefind", (method)frame_activatefind},
    };
    for (const auto &m : added)
        class_addmethod(c, m.second, m.first, ATOM_CANT, 0);
    class_addcommand(c, (method)find_command, (method)find_enabled, nullptr, VEK_SYM("find"));
}
