/* The tour's guide ("tourguide", box name space, made without a patcher):
 * reads a tour file from the tours folder, makes the tour window, loads
 * each stop's patcher into a "tourholder" view over that window, collects
 * the stop's masks and buttons, and steps between stops on the buttons'
 * releases. While a stop shows, the tour window's toolbar commands are
 * disabled but for the masked ones and those the stop's "pv_" buttons
 * name; a "pv_" button sends its command to the tour view only when it is
 * a command of the interface file. */
#include "ui/tours/tours_internal.h"
#include "kernel/extensions.h"
#include "environment/builtinprefs.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/loader.h"
#include "kernel/files/path.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"
#include "ui/menus/jmenu.h"
#include "ui/patcherview/patcherview.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"

#include <algorithm>
#include <cstring>

namespace {

vekclass *s_class;
// Set through tourguide_setfolder. Zero means that tourguide_getfolder looks for a "tours" folder
// in the support path.
short s_folder;


// Leaves the colour as it was when the entry is missing or has fewer than four values, so the
// defaults from guide_new stand. Values past the fourth are ignored.
void read_colour(_dictionary *d, const char *key, _jrgba &c)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &ac, &av) != VEK_ERR_NONE || ac < 4 || !av)
        return;
    c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
}

// Falls back to def when the key is missing, unreadable or null. An entry that holds an empty
// symbol is returned as it is.
symbol *sym_or(_dictionary *d, const char *key, symbol *def)
{
    symbol *s = nullptr;
    return dictionary_hasentry(d, gensym(key)) && dictionary_getsym(d, gensym(key), &s) == VEK_ERR_NONE && s ? s : def;
}

long long_or(_dictionary *d, const char *key, long def)
{
    t_atom_long v = def;
    if (dictionary_hasentry(d, gensym(key)))
        dictionary_getlong(d, gensym(key), &v);
    return (long)v;
}

// Lays the file's values over the defaults from guide_new. When the folder, the name or the file
// is no good, the list of stops stays empty and guide_bang then opens nothing.
void read_tour(t_tourguide *x)
{
    const short folder = tourguide_getfolder();
    if (!folder || !tour_plainname(x->name->name))
        return;
    _dictionary *d = nullptr;
    if (dictionary_read(x->name->name, folder, &d) != VEK_ERR_NONE || !d)
        return;
    x->title = sym_or(d, "title", x->title);
    x->locked = long_or(d, "locked", 1);
    read_colour(d, "overlaycolor", x->overlayColor);
    read_colour(d, "bgcolor", x->bgColor);
    long ac = 0;
    atom *av = nullptr;
    // The size is taken only as exactly two numbers, width then height; otherwise 800 by 600
    // stays.
    if (dictionary_getatoms(d, VEK_SYM("size"), &ac, &av) == VEK_ERR_NONE && ac == 2 && av) {
        x->width = (long)atom_getlong(av);
        x->height = (long)atom_getlong(av + 1);
    }
    ac = 0;
    av = nullptr;
    if (dictionary_getatoms(d, VEK_SYM("stops"), &ac, &av) == VEK_ERR_NONE && av)
        for (long i = 0; i < ac; ++i) {
            object *o = atom_gettype(av + i) == ATOM_OBJ ? (object *)atom_getobj(av + i) : nullptr;
            if (!o || object_classname(o) != VEK_SYM("dictionary"))
                continue;
            auto *s = (_dictionary *)o;
            // The file says "opaque" and the record holds its opposite: a stop without the entry
            // reads 0 and becomes transparent, while "opaque" 1 gives false.
            TourStop stop = {sym_or(s, "id", VEK_SYM("")),  sym_or(s, "patcher", VEK_SYM("")), long_or(s, "locked", 1),
                             long_or(s, "opaque", 0) == 0, long_or(s, "lockedit", 0), sym_or(s, "subpatcher", VEK_SYM(""))};
            // The stop is added first, so size() - 1 is its index. With ids a, b, a the map ends
            // with a at 2: going to a by name reaches the last one, while stepping still visits
            // index 0.
            x->stops->push_back(stop);
            (*x->stopsById)[stop.id] = x->stops->size() - 1;
        }
    object_free(d);
}

void *guide_new(symbol *name)
{
    auto *x = (t_tourguide *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // The defaults go in before read_tour, which replaces just what the file supplies.
    x->name = name ? name : VEK_SYM("");
    // The containers are held by pointer and made with new because object_alloc runs no C++
    // constructors. guide_free deletes these two, unload_stop the ones that belong to a stop.
    x->stops = new std::vector<TourStop>();
    x->stopsById = new std::unordered_map<symbol *, size_t>();
    x->width = 800;
    x->height = 600;
    x->title = gensym_tr("Welcome");
    x->overlayColor = {0, 0, 0, 0.4};
    x->bgColor = {0.33, 0.33, 0.31, 1};
    read_tour(x);
    return x;
}

// Takes down the current stop and can be called when there is none. The view goes before the
// patcher it shows, and the containers go last, because objects freed with the patcher still reach
// them: listeners remove themselves and a mask's "free" drops its entry.
void unload_stop(t_tourguide *x)
{
    if (x->stopView) {
        object *v = x->stopView;
        // The fields are cleared and the view detached before it is freed, so nothing called
        // during the free finds a half-destroyed view through the guide.
        x->stopView = nullptr;
        x->holder = nullptr;
        object_detach_byptr(x, v);
        object_free(v);
    }
    // This is the patcher of the whole file. stopPatcher may be a subpatcher inside it, so it is
    // cleared below and not freed by itself.
    if (x->loadedPatcher) {
        object *p = x->loadedPatcher;
        x->loadedPatcher = nullptr;
        object_free(p);
    }
    x->stopPatcher = nullptr;
    delete x->maskRects;
    delete x->maskBoxes;
    delete x->maskedCommands;
    delete x->buttonCommands;
    delete x->listeners;
    // Null tells the other methods that no stop is set up; guide_updatecommand and
    // tourguide_updatemasks test for it.
    x->maskRects = nullptr;
    x->maskBoxes = nullptr;
    x->maskedCommands = x->buttonCommands = nullptr;
    x->listeners = nullptr;
}

void guide_free(t_tourguide *x)
{
    // Must come first. guide_notify reads this flag so as not to free the guide again if the tour
    // patcher's "free" arrives meanwhile.
    x->freeing = 1;
    unload_stop(x);
    if (x->tourView)
        object_detach_byptr(x, x->tourView);
    if (x->tourPatcher)
        object_detach_byptr(x, x->tourPatcher);
    delete x->stopsById;
    delete x->stops;
}

juce::Component *frame_of(t_tourguide *x)
{
    // Stays null when there is no tour view.
    juce::Component *frame = nullptr;
    if (x->tourView)
        object_method(x->tourView, VEK_SYM("getframecomponent"), &frame);
    return frame;
}

/* The screen bounds of a toolbar item relative to the frame's, when the item exists. */
bool item_rect(t_tourguide *x, symbol *command, _rect &r)
{
    auto *frame = dynamic_cast<PatcherFrameComponent *>(frame_of(x));
    juce::Component *item = frame ? frame->getToolbarItemForCommand(command) : nullptr;
    if (!item)
        return false;
    // Both positions are on the screen, so the difference is relative to the frame. An item at
    // 130, 80 in a frame at 100, 50 gives 30, 30 and keeps its size.
    const juce::Rectangle<int> b = item->getScreenBounds() - frame->getScreenPosition();
    r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    return true;
}

// Visits the top-level boxes of one class. The next box is read from the current one after fn
// returns, so fn must not remove the box it is given.
template <typename Fn>
void each_box_of(_jpatcher *p, symbol *classname, Fn fn)
{
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
        if (object *o = (object *)jbox_get_object(b); o && object_classname(o) == classname)
            fn(b, o);
}

// Builds the mask data of the loaded stop. maskRects and maskBoxes run in parallel, index for
// index, so whatever adds to or removes from one must do the same to the other.
void setup_masks(t_tourguide *x)
{
    delete x->maskRects;
    delete x->maskBoxes;
    delete x->maskedCommands;
    x->maskRects = new std::vector<_rect>();
    x->maskBoxes = new std::vector<object *>();
    x->maskedCommands = new std::set<symbol *>();
    each_box_of(x->stopPatcher, VEK_SYM("tourmask"), [x](_jbox *b, object *mask) {
        _rect r = {0, 0, 0, 0};
        symbol *command = tourmask_command(mask);
        if (command && *command->name) {
            // A mask for a command with no item in the toolbar is skipped whole: no rectangle, no
            // attachment, and its command stays disabled.
            if (!item_rect(x, command, r))
                return;
            x->maskedCommands->insert(command);
            // The item may be enabled through another command than its own: a control's enabler or
            // a menu's default command. That one is let through as well, or the item would stay
            // disabled despite its mask.
            if (_jcontrol *c = jcontrol_lookup(command); c && c->enabler)
                x->maskedCommands->insert(c->enabler);
            else if (t_jmenu *m = jmenu_lookup(command); m && m->defaultcommand)
                x->maskedCommands->insert(m->defaultcommand);
        } else {
            // The rectangle is in the stop view's coordinates and is moved by the offset load_stop
            // got from the holder. A mask at x 20 with an offset of 100 ends at 120.
            if (jbox_get_rect_for_view(b, x->stopView, &r) != VEK_ERR_NONE)
                return;
            r.x += x->stopOffsetX;
            r.y += x->stopOffsetY;
        }
        x->maskRects->push_back(r);
        x->maskBoxes->push_back(mask);
        // Attaching is what brings the mask's clicks, and its "free", to guide_notify.
        object_attach_byptr_register(x, mask, VEK_SYM("box"));
    });
}

} // namespace

// Reads the positions of the masked toolbar items again after the window has changed. Region masks
// keep their rectangles, and so does a command whose item can no longer be found.
void tourguide_updatemasks(t_tourguide *x)
{
    if (!x->maskRects || !x->maskBoxes)
        return;
    for (size_t i = 0; i < x->maskBoxes->size() && i < x->maskRects->size(); ++i)
        if (symbol *command = tourmask_command((*x->maskBoxes)[i]); command && *command->name)
            item_rect(x, command, (*x->maskRects)[i]);
}

namespace {

/* The last top-level subpatcher named or titled so, else null. */
_jpatcher *find_subpatcher(_jpatcher *p, symbol *name)
{
    _jpatcher *found = nullptr;
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b)) {
        long index = 0;
        object *o = (object *)jbox_get_object(b);
        auto *sub = o ? (_jpatcher *)object_subpatcher(o, &index, nullptr) : nullptr;
        if (sub && (object_attr_getsym(sub, VEK_SYM("name")) == name || object_attr_getsym(sub, VEK_SYM("title")) == name))
            found = sub;
    }
    return found;
}

// Loads one stop over the tour window. The caller must have run unload_stop first, since the
// fields are overwritten here without being freed. On a failed load the guide is left with an
// empty listener list and no stop patcher or view.
void load_stop(t_tourguide *x, symbol *file, symbol *subpatcher, long transparent, long lockedit)
{
    // Made before the file is loaded, because tourlistener objects add themselves from their
    // constructors.
    x->listeners = new std::vector<object *>();
    const short folder = tourguide_getfolder();
    if (!folder || !file || !tour_plainname(file->name))
        return;
    // For the length of the load this symbol leads the new objects to their guide, through
    // tourguide_loading. It is cleared straight after, so objects made later do not take this
    // guide for theirs.
    VEK_SYM("__tourguide__")->thing = x;
    void *loaded = fileload(file->name, folder);
    VEK_SYM("__tourguide__")->thing = nullptr;
    if (!loaded || !jpatcher_is_patcher(loaded)) {
        if (loaded)
            object_free(loaded);
        return;
    }
    auto *patcher = (_jpatcher *)loaded;
    // With no subpatcher named, or none found by that name, the file's top patcher is the stop.
    _jpatcher *stop = subpatcher && *subpatcher->name ? find_subpatcher(patcher, subpatcher) : nullptr;
    if (!stop)
        stop = patcher;
    double colour[4] = {0, 0, 0, 0};
    // For a transparent stop the tour window takes over the stop's background colour and the
    // stop's own becomes clear, so the window shows through in the same colour. Otherwise the
    // window gets the tour's bgcolor and the stop keeps its own.
    if (transparent) {
        object_attr_getdouble_array(stop, VEK_SYM("locked_bgcolor"), 4, colour);
        object_attr_setdouble_array(x->tourPatcher, VEK_SYM("locked_bgcolor"), 4, colour);
        object_attr_setdouble_array(x->tourPatcher, VEK_SYM("editing_bgcolor"), 4, colour);
        const double clear[4] = {0, 0, 0, 0};
        object_attr_setdouble_array(stop, VEK_SYM("locked_bgcolor"), 4, clear);
    } else {
        const double bg[4] = {x->bgColor.red, x->bgColor.green, x->bgColor.blue, x->bgColor.alpha};
        object_attr_setdouble_array(x->tourPatcher, VEK_SYM("locked_bgcolor"), 4, bg);
        object_attr_setdouble_array(x->tourPatcher, VEK_SYM("editing_bgcolor"), 4, bg);
    }
    // This link is how tourguide_ofpatcher finds the guide once loading is over.
    object_obex_storeflags(stop, VEK_SYM("__tourguide__"), x, 1); /* not freed with the patcher */
    x->stopPatcher = stop;
    x->loadedPatcher = (object *)patcher;
    _dictionary *d = dictionary_new();
    // The flag keeps the tour view alive when the dictionary is freed below.
    dictionary_appendobject_flags(d, VEK_SYM("ownerview"), x->tourView, DICTIONARY_FLAG_NOFREE);
    atom args[3];
    atom_setobj(args, stop);
    atom_setsym(args + 1, VEK_SYM("tourholder"));
    atom_setobj(args + 2, d);
    x->stopView = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 3, args);
    object_free(d);
    // The patcher is already recorded at this point, so unload_stop will free it even though it
    // has no view.
    if (!x->stopView)
        return;
    object_attr_setobj(x->stopView, VEK_SYM("owner"), x);
    object_attr_setchar(stop, VEK_SYM("noedit"), (char)(lockedit != 0));
    object_attr_setchar(x->tourView, VEK_SYM("overridelockedcommandenable"), 1);
    object_method(x->stopView, VEK_SYM("getholder"), &x->holder);
    // Without a holder the rectangle stays zero, and so do the offsets.
    _rect r = {0, 0, 0, 0};
    if (x->holder) {
        object_method(x->holder, VEK_SYM("setguide"), x);
        object_method(x->holder, VEK_SYM("vis")); /* the view is whole now: show it */
        object_method(x->holder, VEK_SYM("getpatcherrect"), &r);
    }
    x->stopOffsetX = r.x;
    x->stopOffsetY = r.y;
    // Has to follow the view and the offsets, as region masks are measured with both.
    setup_masks(x);
    // Commands named by the stop's buttons stay enabled even without a mask. An identifier
    // "pv_abc" adds "abc"; one without the prefix adds nothing.
    x->buttonCommands = new std::set<symbol *>();
    each_box_of(stop, VEK_SYM("tourbutton"), [x](_jbox *, object *button) {
        object_attach_byptr_register(x, button, VEK_SYM("box"));
        symbol *id = tourbutton_identifier(button);
        if (id && !strncmp(id->name, "pv_", 3))
            x->buttonCommands->insert(gensym(id->name + 3));
    });
    object_attach_byptr_register(x, x->stopView, VEK_SYM("nobox"));
}

/* Shows the stop at an index (its record, so that two stops of one id are
 * both reached in file order). */
void show(t_tourguide *x, long index)
{
    // Stepping back from the first stop or on from the last one ends here, and the current stop
    // stays up.
    if (index < 0 || index >= (long)x->stops->size())
        return;
    const TourStop stop = (*x->stops)[(size_t)index];
    x->current = index;
    // Worked out before previous is overwritten. Going from stop 1 to 2 gives -1, going back from
    // 2 to 1 gives 1.
    x->direction = x->previous - x->current;
    x->previous = x->current;
    object_attr_setchar(x->tourPatcher, VEK_SYM("locked"), (char)(stop.locked != 0));
    object_attr_setchar(x->tourPatcher, VEK_SYM("noedit"), (char)(stop.locked != 0));
    unload_stop(x);
    load_stop(x, stop.patcher, stop.subpatcher, stop.transparent, stop.lockedit);
    // A failed load leaves no stop patcher, but the tour view still takes the stop's locked state.
    if (x->stopPatcher)
        object_attr_setchar(x->stopPatcher, VEK_SYM("locked"), (char)(stop.locked != 0));
    if (x->tourView)
        object_attr_setchar(x->tourView, VEK_SYM("locked"), (char)(stop.locked != 0));
}

// Unlike show with an index out of range, an unknown id is reported as an error.
void go_to(t_tourguide *x, symbol *id)
{
    auto it = x->stopsById->find(id);
    if (it == x->stopsById->end())
        object_error((object *)x, "no tour stop %s", id ? id->name : "");
    else
        show(x, (long)it->second);
}

// Makes the tour window and its view. tourPatcher is set and attached before the window is shown,
// and the view is asked for after "vis". Callers check tourView to learn whether it worked.
void build_window(t_tourguide *x)
{
    auto *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!p)
        return;
    const _rect r = {0, 0, (double)x->width, (double)x->height};
    jpatcher_set_defrect(p, &r);
    object_attr_setsym(p, VEK_SYM("title"), x->title);
    object_attr_setchar(p, VEK_SYM("presentation"), 0);
    object_attr_setchar(p, VEK_SYM("locked"), (char)(x->locked != 0));
    object_method_parse(p, VEK_SYM("window"), "flags nogrow", nullptr);
    object_method_parse(p, VEK_SYM("window"), "exec", nullptr);
    x->tourPatcher = p;
    object_attach_byptr_register(x, p, VEK_SYM("nobox"));
    object_method(p, VEK_SYM("vis"));
    x->tourView = (object *)jpatcher_get_firstview(p);
    if (!x->tourView)
        return;
    object_attr_setobj(x->tourView, VEK_SYM("owner"), x);
    object_attr_setchar(x->tourView, VEK_SYM("drawer_cantresize"), 1);
    object_attach_byptr_register(x, x->tourView, VEK_SYM("nobox"));
}

void guide_bang(t_tourguide *x)
{
    // Without stops no window opens, and a second bang leaves a running tour alone.
    if (x->stops->empty() || x->tourPatcher)
        return;
    build_window(x);
    if (!x->tourView)
        return;
    show(x, 0);
    // Once any tour has been shown, a plain "startuptour" does nothing more.
    g_pref_startuptour = 0;
}

// Freeing the tour patcher sends "free" to guide_notify, which frees the guide in turn, so x must
// not be used after this call.
void end_tour(t_tourguide *x)
{
    if (x->tourView)
        object_attr_setobj(x->tourView, VEK_SYM("owner"), nullptr);
    if (x->tourPatcher)
        object_free(x->tourPatcher); /* its "free" frees the guide */
}

/* The lessons open in a new default patcher's view; with no lesson browser
 * the new window stays empty and says so. */
void open_lessons(t_tourguide *x)
{
    auto *p = (_jpatcher *)vekpatcher_jpatcher_newdefault();
    object *view = p ? (object *)jpatcher_get_firstview(p) : nullptr;
    // The view is checked for the method first, so a missing lesson browser leads to the message
    // below.
    if (view && zgetfn(view, VEK_SYM("lessonbrowser")))
        object_method(view, VEK_SYM("lessonbrowser"));
    else
        object_post((object *)x, "there are no lessons to show");
}

// Carries out a button's identifier. The fixed words are tested before stop ids, so a stop whose
// id is "next" cannot be reached by name. Words starting with "pv_" are taken as view commands,
// and the rest as stop ids. An empty identifier goes to the last stop without an id, or reports an
// error when there is none.
void step(t_tourguide *x, symbol *, long argc, atom *argv)
{
    symbol *s = argc > 0 ? atom_getsym(argv) : VEK_SYM("");
    if (s == VEK_SYM("prev"))
        show(x, x->current - 1);
    else if (s == VEK_SYM("end"))
        end_tour(x);
    else if (s == VEK_SYM("next"))
        show(x, x->current + 1);
    else if (s == VEK_SYM("unlock") || s == VEK_SYM("lock")) {
        if (x->tourView)
            object_attr_setchar(x->tourView, VEK_SYM("locked"), s == VEK_SYM("lock"));
    } else if (s == VEK_SYM("presentation") || s == VEK_SYM("patching")) {
        if (x->tourView)
            object_attr_setchar(x->tourView, VEK_SYM("presentation"), s == VEK_SYM("presentation"));
    } else if (s == VEK_SYM("meta_docs")) {
        if (object *vek = (object *)VEK_SYM("vek")->thing; vek && zgetfn(vek, VEK_SYM("showunibrowser")))
            object_method(vek, VEK_SYM("showunibrowser"));
    } else if (s == VEK_SYM("meta_lessons")) {
        open_lessons(x);
    } else if (strncmp(s->name, "pv_", 3) != 0)
        go_to(x, s);
    else if (symbol *command = gensym(s->name + 3); x->tourView && jcommand_lookup(command))
        object_method_typed(x->tourView, command, 0, nullptr, nullptr);
    else
        object_error((object *)x, "%s is not a command", command->name);
}

// Sets handled to 0 for commands the stop leaves usable, through a button or a mask, and to 1 for
// the rest, which the guide answers itself. Before a stop is set up both sets are null and every
// command gets 1.
long guide_updatecommand(t_tourguide *x, symbol *cmd, long *handled)
{
    if (x->buttonCommands && x->buttonCommands->count(cmd))
        *handled = 0;
    else if (x->maskedCommands)
        *handled = x->maskedCommands->count(cmd) ? 0 : 1;
    else
        *handled = 1;
    return object_commandenabled(x, cmd);
}

void after_rect(t_tourguide *x, symbol *, long, atom *)
{
    // The holder is brought up to date before the toolbar rectangles are read again.
    if (x->holder)
        tourholder_updaterect(x->holder);
    tourguide_updatemasks(x);
}

// Receives the notifications of the tour window, its view, the stop's masks and buttons and their
// cords. The order of the tests matters: "free" from the tour patcher or view is handled before
// the last branch, which takes any other "free" as possibly a mask's.
void guide_notify(t_tourguide *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("tour_mouseup")) {
        // The step is deferred because it may free the sender: changing stops frees the button
        // that is still handling its click, and "end" frees the guide too.
        atom a;
        atom_setsym(&a, data ? (symbol *)data : VEK_SYM(""));
        defer_low(x, (method)step, nullptr, 1, &a);
    } else if (msg == VEK_SYM("tourmask_mousedown")) {
        // A region mask has an empty command and sends nothing to the view.
        if (x->tourView && data && *((symbol *)data)->name)
            object_method_typed(x->tourView, (symbol *)data, 0, nullptr, nullptr);
    } else if (msg == VEK_SYM("free") && sender == x->tourPatcher) {
        // The window is going away. Both attachments and pointers are dropped before the guide
        // frees itself, so guide_free finds nothing left to detach. Nothing may touch x after
        // that.
        object_detach_byptr(x, x->tourPatcher);
        if (x->tourView)
            object_detach_byptr(x, x->tourView);
        x->tourPatcher = nullptr;
        x->tourView = nullptr;
        if (!x->freeing)
            object_free(x);
    } else if (msg == VEK_SYM("free") && sender == x->tourView) {
        object_detach_byptr(x, x->tourView);
        x->tourView = nullptr;
    } else if (msg == VEK_SYM("attr_modified") && sender == x->tourView && data) {
        // A new size is dealt with later through after_rect, while a change of lock is copied to
        // the stop's patcher at once.
        symbol *name = attr_getname(data);
        if (name == VEK_SYM("rect"))
            defer_low(x, (method)after_rect, nullptr, 0, nullptr);
        else if (name == VEK_SYM("locked") && x->stopPatcher)
            object_attr_setchar(x->stopPatcher, VEK_SYM("locked"), patcherview_get_locked(x->tourView));
    } else if ((msg == VEK_SYM("lineconnected") || msg == VEK_SYM("linedisconnected")) && data && x->listeners) {
        auto *from = (_jbox *)jpatchline_get_box1((_jpatchline *)data);
        auto *to = (_jbox *)jpatchline_get_box2((_jpatchline *)data);
        // The loop runs over a copy of the list, so a listener that removes itself during the call
        // does not upset it. The message goes on under its own name, which picks the listener's
        // method.
        if (from && to)
            for (object *l : std::vector<object *>(*x->listeners))
                object_method(l, msg, from, to);
    } else if (msg == VEK_SYM("free") && x->maskBoxes) {
        auto &boxes = *x->maskBoxes;
        // Both vectors lose the same index, which keeps them parallel. The search ends at the
        // first match, as setup_masks adds a mask once.
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i] == sender) {
                boxes.erase(boxes.begin() + (long)i);
                x->maskRects->erase(x->maskRects->begin() + (long)i);
                break;
            }
    }
}

/* A stop of its own for trying out stop layouts. */
void guide_dblclick(t_tourguide *x)
{
    // Works without a running tour by making the window first. The stop is loaded past the list,
    // so current does not change and "next" goes on from the stop shown before.
    if (!x->tourView)
        build_window(x);
    if (!x->tourView)
        return;
    unload_stop(x);
    load_stop(x, VEK_SYM("tourtester.vekpat"), VEK_SYM(""), 0, 0);
}

void vek_showtour_method(object *, symbol *name) { vek_showtour(name); }

// Serves two messages and tells them apart by s, the message name. "startuptour" depends on the
// preference, while "forcestartuptour" opens the tour regardless.
void vek_startuptour(object *, symbol *s, long, atom *)
{
    if (s == VEK_SYM("forcestartuptour") || g_pref_startuptour)
        vek_showtour(VEK_SYM("vek_startuptour.vektour"));
}

} // namespace

// Accepts a bare file name of 1 to 255 bytes. "intro.vektour" passes; "a/b", ".", ".." and the
// empty name do not, so the name cannot lead out of the tours folder by a slash.
bool tour_plainname(const char *name)
{
    return name && *name && std::strlen(name) <= 255 && !std::strchr(name, '/') && std::strcmp(name, "..") != 0 &&
           std::strcmp(name, ".") != 0;
}

// Gives the guide whose stop is being loaded, and null at other times. The class is checked
// because a symbol's thing may hold any object.
t_tourguide *tourguide_loading(void)
{
    auto *g = (t_tourguide *)VEK_SYM("__tourguide__")->thing;
    return g && object_classname(g) == VEK_SYM("tourguide") ? g : nullptr;
}

// Reads the link load_stop stored in the stop's patcher. A null patcher, or one without the link,
// gives null.
t_tourguide *tourguide_ofpatcher(void *patcher)
{
    void *g = nullptr;
    if (!patcher || object_obex_lookup(patcher, VEK_SYM("__tourguide__"), &g) != VEK_ERR_NONE || !g)
        return nullptr;
    return object_classname(g) == VEK_SYM("tourguide") ? (t_tourguide *)g : nullptr;
}

// A null guide counts as being freed, so one test covers both cases.
bool tourguide_freeing(t_tourguide *g) { return !g || g->freeing; }

// Does nothing without a guide or while no stop has a listener list.
void tourguide_addlistener(t_tourguide *g, object *l)
{
    if (g && g->listeners)
        g->listeners->push_back(l);
}

void tourguide_removelistener(t_tourguide *g, object *l)
{
    if (g && g->listeners)
        g->listeners->erase(std::remove(g->listeners->begin(), g->listeners->end(), l), g->listeners->end());
}

VEK_BEGIN_C

void tourguide_setfolder(short path) { s_folder = path; }

short tourguide_getfolder(void)
{
    // A folder set by hand comes first. The "tours" folder is looked up anew on each call and not
    // stored, and 0 means there is none.
    if (s_folder)
        return s_folder;
    short tours = 0;
    if (short resources = path_getsupportpath(); resources && path_getpath(resources, "tours", &tours) == 0)
        return tours;
    return 0;
}

// Makes a guide and starts it. A result that is not null means a guide was made, not that a window
// opened: a file without stops leaves it idle. Once the window is up the guide frees itself when
// the window closes, so the caller must not rely on keeping the pointer.
void *vek_showtour(symbol *name)
{
    tourguide_initclass();
    atom a;
    atom_setsym(&a, name ? name : VEK_SYM(""));
    object *g = (object *)object_new_typed(VEK_SYM("box"), VEK_SYM("tourguide"), 1, &a);
    if (g)
        object_method(g, VEK_SYM("bang"));
    return g;
}

void tourguide_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("tourguide", (method)guide_new, (method)guide_free, sizeof(t_tourguide), nullptr,
                            ATOM_SYM, 0L);
    class_addmethod(c, (method)guide_bang, "bang", 0L);
    class_addmethod(c, (method)guide_updatecommand, "updatecommand", ATOM_CANT, 0L);
    class_addmethod(c, (method)guide_dblclick, "dblclick", 0L);
    class_addmethod(c, (method)guide_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)step, "step", ATOM_GIMME, 0L);
    class_register(VEK_SYM("box"), c);
    s_class = c;
    // A stop's file may hold any of the tour boxes and its view needs the holder, so their classes
    // are registered along with the guide's.
    tourholder_initclass();
    tourboxes_initclass();
}

void vektours_register(void)
{
    class_extend(&vek_vek_extensions, "ui/tours: showtour", [](vekclass *c) {
        // "showtour" takes one symbol. The other two use ATOM_GIMME so that the shared method is
        // passed the message name.
        class_addmethod(c, (method)vek_showtour_method, "showtour", ATOM_SYM, 0L);
        class_addmethod(c, (method)vek_startuptour, "startuptour", ATOM_GIMME, 0L);
        class_addmethod(c, (method)vek_startuptour, "forcestartuptour", ATOM_GIMME, 0L);
    });
}

VEK_END_C
