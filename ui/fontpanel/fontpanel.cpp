/* The font panel object (see fontpanel.h).
 *
 * The recent fonts hold at most 20 names, oldest first; trying one font
 * after another on the same targets leaves only the last tried in the list,
 * because a new name replaces the newest entry unless the targets changed
 * since the last addition ("new targets"). */
#include "ui/fontpanel/fontpanel.h"

#include "environment/preferences.h"
#include "graphics/font.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_files.h"

#include <string>
#include <vector>

namespace {

// Counts the entries after an addition: fontpanel_addrecent drops the oldest ones beyond this
// number.
constexpr long kMaxRecent = 20;
const char *const kRecentFile = "recentfonts.vekfonts";
const char *const kFavoriteFile = "favoritefonts.vekfonts";

// The state of the one panel. The client is the window whose "fonttarget" says which objects a
// font choice applies to, and targets is a copy of that answer. Choices come in as changes to the
// application object's fontpanel attributes and go out to the targets. In the other direction, a
// change of targets is passed to the platform's panel.
struct t_fontpanel {
    object ob;
    // The array belongs to the panel, the objects in it do not. Its length is count, and
    // copy_targets changes the two together.
    object **targets;
    t_atom_long count;
    // The window the panel is attached to for notifications, or null. Set and cleared together
    // with the attachment, in set_client and forget_client.
    object *client;
    _dictionary *recent;
    // Rebuilt from recent by each fontpanel_getrecent call that asks for fixed-width fonts. It is
    // not saved.
    _dictionary *fixedrecent;
    _dictionary *favorites;
    // While set, changes in the client are ignored, and the targets are read once when the drag
    // ends.
    bool dragging;
    // Decides whether the next recent font is added after the newest entry or replaces it. Set
    // when the targets change, cleared by fontpanel_addrecent.
    bool newtargets;
};

vekclass *s_class;
t_fontpanel *s_instance;
fontpanel_platform s_platform;

// May be null when there is no application object, so fp_new and fp_free test it before attaching
// or detaching.
object *app() { return (object *)VEK_SYM("vek")->thing; }

// Returns a copy of the keys in the dictionary's order, so a caller can delete entries while going
// through them. For the recent fonts this order is the age, with the newest last. A null
// dictionary gives an empty list.
std::vector<symbol *> keys_of(_dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    std::vector<symbol *> out;
    if (d && dictionary_getkeys_ordered(d, &n, &keys) == VEK_ERR_NONE) {
        out.assign(keys, keys + n);
        dictionary_freekeys(d, n, keys);
    }
    return out;
}

_dictionary *read_list(const char *file)
{
    _dictionary *d = nullptr;
    // A list that cannot be read, such as one not saved yet, becomes an empty dictionary, so the
    // functions that add fonts have something to add to.
    if (preferences_readdictionary(file, &d) != VEK_ERR_NONE || !d)
        d = dictionary_new();
    return d;
}

// False as well when no platform is set, which turns updates and refreshes into no-ops.
bool platform_visible() { return s_platform.visible && s_platform.visible(); }

/* ---- targets and client ---- */

void copy_targets(t_fontpanel *x, long count, atom *av)
{
    // An identical list returns early and leaves newtargets alone. Without this, reading the same
    // selection again would count as new targets, and each font tried would stay in the recent
    // list.
    bool same = count == x->count;
    for (long i = 0; same && i < count; i++)
        same = x->targets[i] == (object *)atom_getobj(av + i);
    if (same)
        return;
    sysmem_freeptr(x->targets);
    // Cleared before the allocation, so that a failure leaves an empty target list and not a count
    // without an array.
    x->targets = nullptr;
    x->count = 0;
    x->newtargets = true;
    if (count <= 0)
        return;
    x->targets = (object **)sysmem_newptr((long)sizeof(object *) * count);
    if (!x->targets)
        return;
    for (long i = 0; i < count; i++)
        x->targets[i] = (object *)atom_getobj(av + i);
    // Set last, once all the pointers are in place.
    x->count = count;
}

void platform_update(t_fontpanel *x);

void read_targets(t_fontpanel *x)
{
    long ac = 0;
    atom *av = nullptr;
    if (x->client && object_attr_getvalueof(x->client, VEK_SYM("fonttarget"), &ac, &av) == VEK_ERR_NONE) {
        copy_targets(x, ac, av);
        sysmem_freeptr(av);
    } else {
        // No client, or one whose target cannot be read, means no targets, so a font choice cannot
        // reach objects of an earlier client.
        copy_targets(x, 0, nullptr);
    }
    if (x->count)
        platform_update(x);
}

void forget_client(t_fontpanel *x)
{
    // Detaching needs the pointer, so it comes before the pointer is cleared.
    if (x->client)
        object_detach_byptr(x, x->client);
    x->client = nullptr;
}

// Asks the owner of the newly active window whether the current targets are the very objects it
// inspects. If so, activating that window must not take the panel away from them. A window without
// an owner, or whose owner lacks the method, does not qualify.
bool keeps_present(t_fontpanel *x, object *client)
{
    object *owner = (object *)object_attr_getobj(client, VEK_SYM("owner"));
    if (!owner || !zgetfn(owner, VEK_SYM("matchinspectees")))
        return false;
    return object_method(owner, VEK_SYM("matchinspectees"), (void *)(t_ptr_int)x->count, x->targets) != nullptr;
}

// Switches the window that the panel follows. Pass false for read when the caller supplies the
// targets itself, as fp_set does.
void set_client(t_fontpanel *x, object *client, bool read)
{
    // Nothing is read again for the same client. Later changes in it arrive through fp_notify.
    if (client == x->client)
        return;
    if (x->client && client) {
        if (keeps_present(x, client))
            return;
    }
    forget_client(x);
    if (!client) {
        copy_targets(x, 0, nullptr);
        return;
    }
    // Accepted are patcher views and windows that report fontpanel_isclientwindow, the attribute
    // added by fontpanel_clientwindow_initclass. With another kind of window the panel is left
    // without client and targets.
    if (object_classname(client) != VEK_SYM("patcherview") &&
        !object_attr_getlong(client, VEK_SYM("fontpanel_isclientwindow"))) {
        copy_targets(x, 0, nullptr);
        return;
    }
    object_attach_byptr_register(x, client, VEK_SYM("nobox"));
    // Stored before read_targets, which asks x->client.
    x->client = client;
    if (read)
        read_targets(x);
}

/* ---- applying a choice ---- */

bool value_differs(object *target, symbol *attr, long argc, atom *argv)
{
    long ac = 0;
    atom *av = nullptr;
    // A value that cannot be read counts as different, so the attribute is still set on that
    // target.
    if (object_attr_getvalueof(target, attr, &ac, &av) != VEK_ERR_NONE || !av)
        return true;
    // The lengths are compared first, which keeps the loop from running past the end of argv.
    bool differs = ac != argc;
    for (long i = 0; !differs && i < ac; i++)
        differs = !atom_equal(av + i, argv + i);
    sysmem_freeptr(av);
    return differs;
}

// The first target decides for all: if it is a box, the change goes through its patcher's
// controller. Null, for a target that is no valid box or has no patcher, makes set_attr set the
// attribute directly.
void *controller_of_boxes(t_fontpanel *x)
{
    object *first = x->targets[0];
    if (!object_valid(first) || !class_is_box(object_class(first)))
        return nullptr;
    void *patcher = nullptr;
    if (object_obex_lookup(first, VEK_SYM("#P"), &patcher) != VEK_ERR_NONE || !patcher)
        patcher = object_attr_getobj(first, VEK_SYM("patcher"));
    return patcher ? jpatcher_get_controller((_jpatcher *)patcher) : nullptr;
}

// Returns whether the change was passed on, which apply_from_app uses to decide about
// "fontinfochanged". For boxes that means at least one had a different value. The direct path sets
// the attribute on each target and returns true without comparing.
bool set_attr(t_fontpanel *x, symbol *attr, long argc, atom *argv)
{
    if (!x->count || !x->targets)
        return false;
    if (void *controller = controller_of_boxes(x)) {
        // One flat list for the controller: the attribute, a 0, the number of values, the values,
        // then the boxes. Font size 14 for two boxes gives fontsize, 0, 1, 14, box, box. The first
        // four are the fixed part, so marked is 4.
        std::vector<atom> call(2);
        atom_setsym(&call[0], attr);
        atom_setlong(&call[1], 0);
        call.emplace_back();
        atom_setlong(&call.back(), argc);
        call.insert(call.end(), argv, argv + argc);
        size_t marked = call.size();
        for (t_atom_long i = 0; i < x->count; i++)
            if (value_differs(x->targets[i], attr, argc, argv)) {
                call.emplace_back();
                atom_setobj(&call.back(), x->targets[i]);
            }
        // Nothing was added after the fixed part, so the boxes already have this value and no
        // transaction is opened.
        if (call.size() == marked)
            return false;
        // The begin and end calls enclose the change to all the boxes, which makes it a single
        // "changefont" transaction.
        jpatchercontroller_begintransaction_localized((_jpatchercontroller *)controller, VEK_SYM("changefont"));
        jpatchercontroller_setattr_imp((_jpatchercontroller *)controller, VEK_SYM("setattr"), (long)call.size(),
                                       call.data());
        jpatchercontroller_endtransaction((_jpatchercontroller *)controller);
        return true;
    }
    for (t_atom_long i = 0; i < x->count; i++)
        object_attr_setvalueof(x->targets[i], attr, argc, argv);
    return true;
}

// Maps an application attribute to that of the targets. Names that are not in the table fall
// through without effect, which matters because fp_notify passes on nearly every attribute change
// of the application.
void apply_from_app(t_fontpanel *x, symbol *changed)
{
    struct Link {
        const char *from, *to;
    } links[] = {{"fontpanelfontname", "fontname"},
                 {"fontpanelfontsize", "fontsize"},
                 {"fontpanelfontface", "fontface"},
                 {"fontpanelfontcolor", "textcolor"}};
    for (const Link &l : links) {
        if (changed != gensym(l.from))
            continue;
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(app(), changed, &ac, &av) != VEK_ERR_NONE)
            return;
        bool applied = set_attr(x, gensym(l.to), ac, av);
        sysmem_freeptr(av);
        if (applied)
            for (t_atom_long i = 0; i < x->count; i++)
                if (zgetfn(x->targets[i], VEK_SYM("fontinfochanged")))
                    object_method(x->targets[i], VEK_SYM("fontinfochanged"));
        return;
    }
}

/* ---- the platform panel ---- */

void platform_update(t_fontpanel *x)
{
    // While the panel is hidden nothing is read, and the font of the targets does not enter the
    // recent list either. fp_show catches up when the panel appears.
    if (!platform_visible() || !x->count)
        return;
    object *first = x->targets[0];
    symbol *family = object_attr_getsym(first, VEK_SYM("fontname"));
    long face = (long)object_attr_getlong(first, VEK_SYM("fontface"));
    double size = object_attr_getfloat(first, VEK_SYM("fontsize"));
    long fixed = (long)object_attr_getlong(first, VEK_SYM("fontpanel_isfixedwidth"));
    // A bit for each property in which a later target differs from the first: 1 for the family, 2
    // for the face, 4 for the size. Two targets alike except for sizes 12 and 14 give 4. At 7
    // nothing more can be learned, so the loop stops.
    long mixed = 0;
    for (t_atom_long i = 1; i < x->count && mixed != 7; i++) {
        if (object_attr_getsym(x->targets[i], VEK_SYM("fontname")) != family)
            mixed |= 1;
        if ((long)object_attr_getlong(x->targets[i], VEK_SYM("fontface")) != face)
            mixed |= 2;
        if (object_attr_getfloat(x->targets[i], VEK_SYM("fontsize")) != size)
            mixed |= 4;
    }
    // Without a family there is nothing to select, so the platform's panel keeps what it shows.
    if (family && family != VEK_SYM("")) {
        fontpanel_addrecent(family);
        if (s_platform.setselection)
            s_platform.setselection(family, fixed, mixed, size);
    }
}

/* ---- the class ---- */

void fp_notify(t_fontpanel *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("free")) {
        if (x->client) {
            forget_client(x);
            copy_targets(x, 0, nullptr);
            // copy_targets does not set this when the list was already empty, so it is set here as
            // well.
            x->newtargets = true;
        }
        return;
    }
    if (msg == VEK_SYM("attr_modified") && sender == app() && data) {
        symbol *name = (symbol *)object_method(data, VEK_SYM("getname"));
        if (name == VEK_SYM("activewindow")) {
            object *window = (object *)object_attr_getobj(app(), VEK_SYM("activewindow"));
            void *assoc = nullptr;
            if (window && zgetfn(window, VEK_SYM("getassoc"))) {
                void *answer = object_method(window, VEK_SYM("getassoc"), &assoc);
                // A window may answer through the argument or through the return value. The
                // argument is preferred when both are given.
                assoc = assoc ? assoc : answer;
            }
            // A null window or association is passed on too: set_client then drops the client and
            // its targets.
            set_client(x, (object *)assoc, true);
        } else {
            apply_from_app(x, name);
        }
        return;
    }
    if (sender == x->client && sender) {
        if (msg == VEK_SYM("startdrag")) {
            x->dragging = true;
        } else if (msg == VEK_SYM("enddrag")) {
            x->dragging = false;
            // Catches up on whatever changed during the drag with a single read.
            read_targets(x);
        } else if (msg == VEK_SYM("attr_modified") && !x->dragging && data) {
            symbol *name = (symbol *)object_method(data, VEK_SYM("getname"));
            if (name == VEK_SYM("fonttarget") || name == VEK_SYM("selectedboxes") || name == VEK_SYM("editbox"))
                read_targets(x);
        }
    }
}

void fp_set(t_fontpanel *x, long count, atom *av, object *client)
{
    // Comes before copy_targets because set_client may empty the target list. The other way round,
    // the targets just given could be lost.
    set_client(x, client, false);
    copy_targets(x, count, av);
    if (x->count)
        platform_update(x);
}

void fp_show(t_fontpanel *x)
{
    // The platform's panel is shown first, because platform_update does nothing while it is not
    // visible.
    if (s_platform.show)
        s_platform.show();
    if (x->count)
        platform_update(x);
}

void fp_hide(t_fontpanel *)
{
    if (s_platform.hide)
        s_platform.hide();
}

void *fp_new(void)
{
    t_fontpanel *x = (t_fontpanel *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // This attachment is what brings the application's attribute changes, both the active window
    // and the font choices, to fp_notify.
    if (app())
        object_attach_byptr_register(x, app(), VEK_SYM("nobox"));
    x->recent = read_list(kRecentFile);
    x->favorites = read_list(kFavoriteFile);
    return x;
}

void fp_free(t_fontpanel *x)
{
    forget_client(x);
    if (app())
        object_detach_byptr(x, app());
    sysmem_freeptr(x->targets);
    for (_dictionary *d : {x->recent, x->fixedrecent, x->favorites})
        if (d)
            object_free(d);
}

/* ---- the client window ---- */

t_vek_err get_fonttarget(void *o, void *, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // A client window is its own font target: the panel reads and sets the font attributes on the
    // window itself.
    atom_setobj(*argv, o);
    return VEK_ERR_NONE;
}

t_vek_err get_isclient(void *, void *, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setlong(*argv, 1);
    return VEK_ERR_NONE;
}

t_vek_err cmd_show(void *o, symbol *, long, atom *, atom *) { return fontpanel_clientwindow_show(o) ? VEK_ERR_NONE : VEK_ERR_GENERIC; }
t_vek_err cmd_hide(void *o, symbol *, long, atom *, atom *) { return fontpanel_clientwindow_hide(o) ? VEK_ERR_NONE : VEK_ERR_GENERIC; }
long enabled(void *, symbol *) { return 1; }

} // namespace

VEK_BEGIN_C

void fontpanel_initclass(void)
{
    // May be called repeatedly, as fontpanel_getinstance does when it has no instance yet. The
    // class is registered once.
    if (s_class)
        return;
    vekclass *c = class_new("fontpanel", (method)fp_new, (method)fp_free, sizeof(t_fontpanel), nullptr, 0L);
    class_addmethod(c, (method)fp_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)fp_show, "show", ATOM_CANT, 0L);
    class_addmethod(c, (method)fp_hide, "hide", ATOM_CANT, 0L);
    class_addmethod(c, (method)fp_set, "set", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
    gensym("fontpanel_isfixedwidth");
}

// Made on first use, which also reads the saved lists. The result can be null if the object cannot
// be made, and several callers test for that.
void *fontpanel_getinstance(void)
{
    if (!s_instance) {
        fontpanel_initclass();
        s_instance = (t_fontpanel *)object_new(VEK_SYM("nobox"), VEK_SYM("fontpanel"));
    }
    return s_instance;
}

// The struct is copied, so the caller's need not outlive the call. Null installs an empty one.
void fontpanel_setplatform(const fontpanel_platform *platform) { s_platform = platform ? *platform : fontpanel_platform{}; }

void fontpanel_refresh(void)
{
    // Tested before the instance is fetched, so a refresh while nothing is visible does not create
    // the panel.
    if (platform_visible())
        platform_update((t_fontpanel *)fontpanel_getinstance());
}

// Writes the recent and favorite lists but does not free the instance.
void fontpanel_shutdown(void)
{
    t_fontpanel *x = (t_fontpanel *)fontpanel_getinstance();
    if (!x)
        return;
    preferences_writedictionary(x->recent, kRecentFile);
    preferences_writedictionary(x->favorites, kFavoriteFile);
}

// A font already in the list keeps its place and newtargets is left as it was. Otherwise, with A
// and B in the list, trying C on the same targets gives A, C, while on new targets it gives A, B,
// C.
void fontpanel_addrecent(symbol *name)
{
    t_fontpanel *x = (t_fontpanel *)fontpanel_getinstance();
    if (!x || !name || name == VEK_SYM("") || dictionary_hasentry(x->recent, name))
        return;
    std::vector<symbol *> keys = keys_of(x->recent);
    if (!x->newtargets && !keys.empty()) {
        dictionary_deleteentry(x->recent, keys.back());
        keys.pop_back();
    }
    dictionary_appendsym(x->recent, name, VEK_SYM(""));
    keys.push_back(name);
    x->newtargets = false;
    // The copied keys run from the oldest on, so the surplus is taken from the front. With 21
    // names the first pass deletes keys[0], and at i = 1 the remaining 20 end the loop.
    for (size_t i = 0; keys.size() - i > (size_t)kMaxRecent; i++)
        dictionary_deleteentry(x->recent, keys[i]);
}

// The panel keeps ownership of the result, so callers must not free it. The fixed-width list is
// freed and rebuilt by the next such call, so a pointer to it must not be kept beyond that.
_dictionary *fontpanel_getrecent(long fixedwidthonly)
{
    t_fontpanel *x = (t_fontpanel *)fontpanel_getinstance();
    if (!x)
        return nullptr;
    if (!fixedwidthonly)
        return x->recent;
    if (x->fixedrecent)
        object_free(x->fixedrecent);
    x->fixedrecent = dictionary_new();
    for (symbol *name : keys_of(x->recent))
        if (jfont_isfixedwidth(name->name))
            dictionary_appendsym(x->fixedrecent, name, VEK_SYM(""));
    return x->fixedrecent;
}

_dictionary *fontpanel_getfavorites(void)
{
    t_fontpanel *x = (t_fontpanel *)fontpanel_getinstance();
    return x ? x->favorites : nullptr;
}

void fontpanel_addfavorite(symbol *name)
{
    t_fontpanel *x = (t_fontpanel *)fontpanel_getinstance();
    if (x && name && name != VEK_SYM("") && !dictionary_hasentry(x->favorites, name))
        dictionary_appendsym(x->favorites, name, VEK_SYM(""));
}

// A fixed-width name comes back as the same symbol. Null or any other font gives the default
// fixed-width font.
symbol *fontpanel_enforce_fixedwidth(symbol *name)
{
    if (name && jfont_isfixedwidth(name->name))
        return name;
    return gensym(jfont_get_default_fixedwidth_name());
}

// Gives a window class what this panel asks of a client: itself as the target, the font attributes
// read by platform_update, the mark that set_client looks for, and the two commands.
void fontpanel_clientwindow_initclass(vekclass *c)
{
    class_addattr(c, attribute_new("fonttarget", VEK_SYM("object"), 2, (method)get_fonttarget, nullptr));
    class_addattr(c, attribute_new("fontname", VEK_SYM("symbol"), 0, nullptr, nullptr));
    class_addattr(c, attribute_new("fontface", VEK_SYM("char"), 0, nullptr, nullptr));
    class_addattr(c, attribute_new("fontsize", VEK_SYM("float64"), 0, nullptr, nullptr));
    class_addattr(c, attribute_new("fontcolor", VEK_SYM("float64"), 0, nullptr, nullptr));
    class_addattr(c, attribute_new("fontpanel_isclientwindow", VEK_SYM("char"), 2, (method)get_isclient, nullptr));
    class_addattr(c, attribute_new("fontpanel_isfixedwidth", VEK_SYM("char"), 0, nullptr, nullptr));
    class_addcommand(c, (method)cmd_show, (method)enabled, nullptr, VEK_SYM("showfontpanel"));
    class_addcommand(c, (method)cmd_hide, (method)enabled, nullptr, VEK_SYM("hidefontpanel"));
}

long fontpanel_clientwindow_show(void *window)
{
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(window, VEK_SYM("fonttarget"), &ac, &av);
    void *panel = fontpanel_getinstance();
    // The targets are set before the panel is shown, so it opens with this window's font. The
    // atoms can be freed afterwards because copy_targets stores the object pointers in an array of
    // its own.
    object_method(panel, VEK_SYM("set"), (void *)(t_ptr_int)ac, av, window);
    object_method(panel, VEK_SYM("show"));
    sysmem_freeptr(av);
    return 1;
}

long fontpanel_clientwindow_hide(void *)
{
    object_method(fontpanel_getinstance(), VEK_SYM("hide"));
    return 1;
}

void fontpanel_clientwindow_setfontinfo(void *window, symbol *name, char face, double size)
{
    // The three attributes are written before the update, since platform_update reads them back
    // from the window.
    object_attr_setsym(window, VEK_SYM("fontname"), name);
    object_attr_setfloat(window, VEK_SYM("fontsize"), size);
    object_attr_setchar(window, VEK_SYM("fontface"), face);
    // Uses the instance directly and not fontpanel_getinstance, so storing a window's font does
    // not create the panel. The update is done just when this window is the sole target.
    t_fontpanel *x = s_instance;
    if (x && x->count == 1 && x->targets[0] == window)
        platform_update(x);
}

// Each of the three results is optional: pass null for one that is not wanted.
void fontpanel_clientwindow_getfontinfo(void *window, symbol **name, double *size, char *face)
{
    if (name)
        *name = object_attr_getsym(window, VEK_SYM("fontname"));
    if (size)
        *size = object_attr_getfloat(window, VEK_SYM("fontsize"));
    if (face)
        *face = object_attr_getchar(window, VEK_SYM("fontface"));
}

VEK_END_C
