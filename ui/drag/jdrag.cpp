/* The shared drag, its item classes and the drop step (see the header). */
#include "ui/drag/jdrag.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "kernel/compression.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/stringobj.h"
#include "kernel/text.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds, carries and finishes a drag. A builder fills the drag with items, and its text form
// travels through the toolkit until jdrag_fromstring turns it back into the drag. Receivers then
// check roles and names and queue actions with jdrag_add, and jdrag_process_drop picks one and
// sends its message to the target. Everything hangs off s_drag, so starting a new drag empties the
// previous one's items and actions. The colour, URL and file builders first compare their input
// with what the drag holds, and return it untouched, actions included, when it matches.
struct dragitem {
    object *o;
    long ownership; /* 0 owned (freed with the item), 1 borrowed */
};

struct dropaction {
    object *o;
    symbol *message;
    // May contain one %s, which the drop menu replaces with the first item's name.
    std::string description;
    // Handed unchanged to the target as the last argument; for drag_applycolor it is also read as
    // the symbol naming a colour attribute.
    void *argument;
    bool iterate;
};

} // namespace

// The lists are held by pointer because the memory comes from object_alloc, which runs no C++
// constructors; shared() creates them right after the object.
struct _jdrag {
    object ob;
    std::vector<dragitem> *items;
    std::vector<dropaction> *actions;
    int screenx, screeny;
    // The drop point rounded to whole units, so jdrag_getlocation hands back whole numbers even
    // though it fills doubles.
    int dropx, dropy;
    long selectdropped;
    _jbox *placement;
    // Identifies the content of a colour or file drag. It is an interned symbol, so comparing
    // pointers is enough; it is null after jdrag_new and for URL drags.
    symbol *key;
    char forcemenu;
};

namespace {

vekclass *s_dragclass, *s_fileclass, *s_colorclass, *s_urlclass;
t_jdrag *s_drag;
// jdrag_tostring returns this buffer, so callers get a pointer to static storage that they must
// not free.
char s_text[64];
char s_itemname[2048];
// Grows only when a file list is really rebuilt; asking again for the same list leaves it alone.
long s_fileitems;

struct filedrag {
    object ob;
    symbol *dragrole;
    symbol *name;
    symbol *key;
};

struct colordrag {
    object ob;
    symbol *dragrole;
    double color[4];
    char dynamic_mode;
    symbol *dynamic_name;
    char dynamic_on;
    symbol *key;
    symbol *label;
};

struct urldrag {
    object ob;
    symbol *dragrole;
    symbol *name;
    _string *url;
};

symbol *filedrag_getname(filedrag *x) { return x->name; }
void filedrag_setname(filedrag *x, symbol *s) { x->name = s; }
symbol *urldrag_getname(urldrag *x) { return x->name; }
// The item owns its url string, which goes when reset frees the item.
void urldrag_free(urldrag *x)
{
    if (x->url)
        object_free(x->url);
}

// One constructor serves all four classes: s is the name the object was asked for, and the class
// is looked up again by that name.
void *item_new(symbol *s, long, atom *) { return object_alloc(class_findbyname(VEK_SYM("nobox"), s)); }

void drag_free(t_jdrag *) {}

void initclasses()
{
    // Both jdrag_initclass and shared() come through here, so the second and later calls must not
    // register the classes again.
    if (s_dragclass)
        return;
    s_dragclass = class_new("jdrag", (method)item_new, (method)drag_free, sizeof(t_jdrag), nullptr, ATOM_GIMME, 0);
    class_addattr(s_dragclass, attr_offset_new("forcemenu", VEK_SYM("char"), 0, nullptr, nullptr,
                                               (long)offsetof(t_jdrag, forcemenu)));
    class_register(VEK_SYM("nobox"), s_dragclass);

    s_fileclass = class_new("filedrag", (method)item_new, nullptr, sizeof(filedrag), nullptr, ATOM_GIMME, 0);
    class_addmethod(s_fileclass, (method)filedrag_getname, "getname", ATOM_CANT, 0);
    class_addmethod(s_fileclass, (method)filedrag_setname, "setname", ATOM_SYM, 0);
    class_addattr(s_fileclass, attr_offset_new("dragrole", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                               (long)offsetof(filedrag, dragrole)));
    class_register(VEK_SYM("nobox"), s_fileclass);

    s_colorclass = class_new("colordrag", (method)item_new, nullptr, sizeof(colordrag), nullptr, ATOM_GIMME, 0);
    class_addattr(s_colorclass, attr_offset_new("dragrole", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                                (long)offsetof(colordrag, dragrole)));
    class_addattr(s_colorclass, attr_offset_array_new("color", VEK_SYM("float64"), 4, 0, nullptr, nullptr, 0,
                                                      (long)offsetof(colordrag, color)));
    class_addattr(s_colorclass, attr_offset_new("label", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                                (long)offsetof(colordrag, label)));
    class_register(VEK_SYM("nobox"), s_colorclass);

    s_urlclass = class_new("urldrag", (method)item_new, (method)urldrag_free, sizeof(urldrag), nullptr, ATOM_GIMME, 0);
    class_addmethod(s_urlclass, (method)urldrag_getname, "getname", ATOM_CANT, 0);
    class_addattr(s_urlclass, attr_offset_new("dragrole", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                              (long)offsetof(urldrag, dragrole)));
    class_register(VEK_SYM("nobox"), s_urlclass);
}

object *make(const char *cls) { return (object *)object_new(VEK_SYM("nobox"), gensym(cls)); }

// Frees owned objects and only forgets borrowed ones, which still belong to whoever passed them to
// jdrag_addsource.
void free_items(t_jdrag *x)
{
    for (const dragitem &i : *x->items)
        if (i.ownership == 0 && i.o)
            object_free(i.o);
    x->items->clear();
}

// The classes must be registered before make() can find jdrag by name, hence the order. The drag
// is created once and then reused.
t_jdrag *shared()
{
    initclasses();
    if (!s_drag) {
        s_drag = (t_jdrag *)make("jdrag");
        s_drag->items = new std::vector<dragitem>();
        s_drag->actions = new std::vector<dropaction>();
    }
    return s_drag;
}

void reset(t_jdrag *x)
{
    free_items(x);
    x->actions->clear();
    // Without clearing the key, the next colour or file drag with equal content would be taken for
    // the one just emptied.
    x->key = nullptr;
    x->forcemenu = 0;
}

// Asks whether the object has getname before calling it, since borrowed sources can be of any
// class; null means no name.
symbol *item_name(object *o)
{
    if (!o || !zgetfn(o, VEK_SYM("getname")))
        return nullptr;
    return (symbol *)object_method(o, VEK_SYM("getname"));
}

// Clamps first so that the rounded value fits a byte: 0.5 gives 127.5 and so 128, and 1.7 gives
// 255.
juce::uint8 channel(double v) { return (juce::uint8)std::lround(std::clamp(v, 0.0, 1.0) * 255.0); }

} // namespace

VEK_BEGIN_C

void jdrag_initclass(void) { initclasses(); }

t_jdrag *jdrag_new(void)
{
    t_jdrag *x = shared();
    reset(x);
    return x;
}

// Appends to what the drag already holds, so call jdrag_new first for a fresh list. The object is
// borrowed and must stay alive until the next reset. Returns the new item count, or -1 without a
// drag.
long jdrag_addsource(t_jdrag *drag, object *o)
{
    if (!drag)
        return -1;
    drag->items->push_back({o, 1});
    return (long)drag->items->size();
}

const char *jdrag_tostring(t_jdrag *drag)
{
    std::snprintf(s_text, sizeof s_text, "%p", (void *)drag);
    return s_text;
}

t_jdrag *jdrag_fromstring(const char *text)
{
    if (!text || !s_drag)
        return nullptr;
    // Formats into a local buffer because text may point at s_text itself; writing there would
    // overwrite the text before it is compared.
    char own[sizeof s_text];
    std::snprintf(own, sizeof own, "%p", (void *)s_drag);
    return std::strcmp(text, own) == 0 ? s_drag : nullptr;
}

const char *jdrag_color_tostring(symbol *label, long dynamicmode, symbol *dynamicname, long dynamicon, double red,
                                 double green, double blue, double alpha)
{
    t_jdrag *x = shared();
    char key[128];
    // The key is alpha, red, green, blue in hex: opaque red 1, green 0.5, blue 0 gives ffff8000.
    std::snprintf(key, sizeof key, "%02x%02x%02x%02x", channel(alpha), channel(red), channel(green), channel(blue));
    // A dynamic colour adds its name, so ffff8000 with the name accent becomes ffff8000|accent|1.
    // A piece that would push the key past 127 characters is left out whole, which keeps the copy
    // back into key from being cut.
    if (dynamicmode) {
        std::string k = key;
        for (const std::string &piece : {std::string("|"), std::string(dynamicname ? dynamicname->name : ""),
                                         std::string("|"), std::string("1")})
            if (k.size() + piece.size() <= 127)
                k += piece;
        std::snprintf(key, sizeof key, "%s", k.c_str());
    }
    symbol *k = gensym(key);
    // The label is not part of the key, so a matching drag only has its label refreshed. The check
    // for items guards the call to front().
    if (x->key == k && !x->items->empty()) {
        object_attr_setsym(x->items->front().o, VEK_SYM("label"), label ? label : VEK_SYM(""));
        return jdrag_tostring(x);
    }
    reset(x);
    x->key = k;
    auto *c = (colordrag *)make("colordrag");
    c->dragrole = VEK_SYM("color");
    c->color[0] = red, c->color[1] = green, c->color[2] = blue, c->color[3] = alpha;
    c->dynamic_mode = (char)dynamicmode;
    c->dynamic_name = dynamicname ? dynamicname : VEK_SYM("");
    c->dynamic_on = (char)dynamicon;
    c->key = k;
    c->label = label ? label : VEK_SYM("");
    x->items->push_back({(object *)c, 0});
    return jdrag_tostring(x);
}

const char *jdrag_url_tostring(const char *text)
{
    t_jdrag *x = shared();
    if (!text)
        text = "";
    // The class is checked before the cast, since the first item may be a colour, a file or any
    // borrowed object.
    if (!x->items->empty() && object_classname(x->items->front().o) == VEK_SYM("urldrag")) {
        auto *u = (urldrag *)x->items->front().o;
        if (u->url && std::strcmp(string_getptr(u->url), text) == 0)
            return jdrag_tostring(x);
    }
    auto *u = (urldrag *)make("urldrag");
    // The prefix is 7 characters long, so object:foo gets the role object and the name foo, while
    // url keeps the whole text. Other text gets the role url and an empty name.
    const bool isobject = std::strncmp(text, "object:", 7) == 0;
    u->dragrole = isobject ? VEK_SYM("object") : VEK_SYM("url");
    u->name = isobject ? gensym(text + 7) : VEK_SYM("");
    u->url = string_new(text);
    reset(x);
    x->items->push_back({(object *)u, 0});
    return jdrag_tostring(x);
}

t_jdrag *jdrag_files(long count, const char **paths)
{
    t_jdrag *x = shared();
    std::string joined;
    for (long i = 0; i < count; ++i) {
        // All lengths are checked before reset, so a refused list leaves the current drag as it
        // was.
        if (std::strlen(paths[i]) > JDRAG_PATH_MAX) {
            object_error(nullptr, "dropped file refused: its name is longer than %d bytes: %.64s...", JDRAG_PATH_MAX,
                         paths[i]);
            return nullptr;
        }
        joined += paths[i]; /* the key: the bytes as given */
    }
    vek_md5 md5;
    unsigned char digest[16];
    md5_init(&md5);
    md5_update(&md5, joined.data(), (long)joined.size());
    md5_final(&md5, digest);
    char hex[33];
    // Each step writes two digits and a null that the next step overwrites; the last one starts at
    // 30 and ends the string at hex[32].
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    symbol *key = gensym(hex);
    // The same list again skips the path lookups and conversions below and keeps the queued
    // actions.
    if (x->key == key)
        return x;
    reset(x);
    x->key = key;
    for (long i = 0; i < count; ++i) {
        /* names that are not UTF-8 are conformed before they are used */
        std::string full = paths[i];
        if (!juce::CharPointer_UTF8::isValidString(paths[i], (int)full.size())) {
            char *conformed = nullptr;
            long length = 0;
            if (vekstring_conform(paths[i], (long)full.size(), &conformed, &length) && conformed)
                full.assign(conformed, (size_t)length);
            sysmem_freeptr(conformed);
        }
        char filename[512] = "";
        short folder = 0;
        symbol *kind = nullptr;
        // A path that resolves to a folder is classified directly; otherwise the name goes through
        // the file search. If neither finds a kind, the item is still added, with an empty role.
        if (path_frompathname(full.c_str(), &folder, filename) == 0 && folder)
            filekind_getname(filename, folder, &kind);
        else {
            // A separate writable copy, because the search takes a plain char pointer and full is
            // still needed for the item's name.
            char search[2048 + 1];
            std::snprintf(search, sizeof search, "%s", full.c_str());
            t_fourcc type = 0;
            if (locatefile_extended(search, &folder, &type, nullptr, 0) == 0)
                filekind_getname(search, folder, &kind);
        }
        auto *f = (filedrag *)make("filedrag");
        f->dragrole = kind ? kind : VEK_SYM("");
        f->name = gensym(full.c_str());
        f->key = key;
        /* the items borrow their objects; the drag keeps them as its own
         * until the next reset */
        x->items->push_back({(object *)f, 0});
        ++s_fileitems;
    }
    return x;
}

long jdrag_fileitemsbuilt(void) { return s_fileitems; }

long jdrag_itemcount(t_jdrag *drag) { return drag ? (long)drag->items->size() : 0; }

object *jdrag_getobject(t_jdrag *drag, long index)
{
    if (!drag || index < 0 || index >= (long)drag->items->size())
        return nullptr;
    return (*drag->items)[(size_t)index].o;
}

const char *jdrag_getitemstring(t_jdrag *drag, long index, long quote, long size)
{
    // Emptied first, so a bad index or a nameless item yields an empty string and never null. The
    // buffer is static and the next call overwrites it; copy the result to keep it.
    s_itemname[0] = 0;
    symbol *name = item_name(jdrag_getobject(drag, index));
    if (!name)
        return s_itemname;
    // A size of 0 or less means the whole buffer, and larger sizes are capped to it. A size of 10
    // leaves at most 9 characters and the null.
    const long limit = std::min<long>(size > 0 ? size : (long)sizeof s_itemname, (long)sizeof s_itemname);
    if (quote)
        quotestring_copy(name->name, s_itemname, 0, 0);
    else
        std::snprintf(s_itemname, (size_t)limit, "%s", name->name);
    s_itemname[limit - 1] = 0;
    return s_itemname;
}

// With bit 1 of flags set, one item of the role is enough; without it, every item must have the
// role. An empty drag matches neither way.
long jdrag_matchdragrole(t_jdrag *drag, symbol *role, long flags)
{
    if (!drag || drag->items->empty())
        return 0;
    for (const dragitem &i : *drag->items) {
        symbol *r = i.o ? object_attr_getsym(i.o, VEK_SYM("dragrole")) : nullptr;
        if (flags & 1) {
            if (r && r == role)
                return 1;
        } else if (!r || r != role)
            return 0;
    }
    return (flags & 1) ? 0 : 1;
}

long jdrag_actioncount(t_jdrag *drag) { return drag ? (long)drag->actions->size() : 0; }

void jdrag_getlocation(t_jdrag *drag, object *, double *x, double *y)
{
    if (!drag)
        return;
    if (x)
        *x = drag->dropx;
    if (y)
        *y = drag->dropy;
}

// Returns the new action count, which is also the action's number in the drop menu, or -1 without
// a drag or message. Order matters: the first action added is the one that runs when no menu is
// shown.
long jdrag_add(t_jdrag *drag, object *o, symbol *message, const char *description, void *argument)
{
    if (!drag || !message)
        return -1;
    drag->actions->push_back({o, message, description ? description : "", argument, false});
    return (long)drag->actions->size();
}

long jdrag_add_iterated(t_jdrag *drag, object *o, symbol *message, const char *description, void *argument)
{
    const long n = jdrag_add(drag, o, message, description, argument);
    // A positive result means the action was just appended, so back() is that action.
    if (n > 0)
        drag->actions->back().iterate = true;
    return n;
}

void jdrag_clearactions(t_jdrag *drag)
{
    if (drag)
        drag->actions->clear();
}

void *jdrag_stashactions(t_jdrag *drag)
{
    if (!drag)
        return nullptr;
    auto *kept = drag->actions;
    drag->actions = new std::vector<dropaction>();
    return kept;
}

void jdrag_unstashactions(t_jdrag *drag, void *kept, long restore)
{
    auto *k = (std::vector<dropaction> *)kept;
    if (!drag || !k)
        return;
    // After the swap k points at the temporary list, so the one delete below drops whichever list
    // is not wanted. Either way kept is used up and must not be passed again.
    if (restore)
        std::swap(drag->actions, k);
    delete k;
}

void jdrag_setboxlocation(t_jdrag *drag, _jbox *box)
{
    if (drag)
        drag->placement = box;
}

_jbox *jdrag_takeboxlocation(t_jdrag *drag)
{
    if (!drag)
        return nullptr;
    _jbox *b = drag->placement;
    drag->placement = nullptr;
    return b;
}

long jdrag_getselectdropped(t_jdrag *drag) { return drag ? drag->selectdropped : 0; }

void jdrag_setscreenpoint(t_jdrag *drag, long x, long y)
{
    if (drag)
        drag->screenx = (int)x, drag->screeny = (int)y;
}

void jdrag_setforcemenu(t_jdrag *drag, long on)
{
    if (drag)
        drag->forcemenu = on != 0;
}

symbol *jdrag_getkey(t_jdrag *drag) { return drag ? drag->key : nullptr; }

// Fills out only when the attribute has at least four values; with fewer it still returns no
// error, so callers should preset out. The value array is released on both paths.
t_vek_err object_attr_getjrgba(void *o, symbol *name, _jrgba *out)
{
    long ac = 0;
    atom *av = nullptr;
    const t_vek_err err = object_attr_getvalueof(o, name, &ac, &av);
    if (err != VEK_ERR_NONE) {
        sysmem_freeptr(av);
        return err;
    }
    if (out && ac >= 4)
        *out = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    sysmem_freeptr(av);
    return VEK_ERR_NONE;
}

void jdrag_process_drop(t_jdrag *drag, object *target, object *view, symbol *, double x, double y)
{
    if (!drag || drag->actions->empty())
        return;
    drag->dropx = (int)std::lround(x), drag->dropy = (int)std::lround(y);
    const bool alt = juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
    const size_t n = drag->actions->size();
    size_t chosen = 0;
    // With one action, or with neither Alt held nor forcemenu set, no menu opens and the first
    // action runs.
    if (n > 1 && (alt || drag->forcemenu)) {
        if (alt)
            juce::Process::makeForegroundProcess();
        DarkStylePopupMenu menu(11, nullptr);
        symbol *first = item_name(jdrag_getobject(drag, 0));
        for (size_t i = 0; i < n; ++i) {
            const dropaction &a = (*drag->actions)[i];
            std::string text = a.description;
            const size_t at = text.find("%s");
            if (at != std::string::npos)
                text.replace(at, 2, first ? first->name : "");
            if (text.size() > 255)
                text.resize(255);
            juce::Image icon(juce::Image::ARGB, 10, 10, true);
            if (a.message == VEK_SYM("drag_applycolor") && a.o && a.argument) {
                // Preset to transparent, so a failed or short attribute read leaves the icon
                // blank.
                _jrgba c{0, 0, 0, 0};
                object_attr_getjrgba(a.o, (symbol *)a.argument, &c);
                juce::Graphics g(icon);
                g.fillAll(juce::Colour(channel(c.red), channel(c.green), channel(c.blue), channel(c.alpha)));
            }
            juce::PopupMenu::Item item(juce::String::fromUTF8(text.c_str()));
            // IDs start at 1 because JUCE returns 0 when a menu is dismissed.
            item.itemID = (int)i + 1;
            item.image = std::make_unique<juce::DrawableImage>(icon);
            menu.addItem(std::move(item));
        }
        const int id = vekpopup_show(menu, juce::PopupMenu::Options().withTargetScreenArea(
                                               {drag->screenx, drag->screeny, 1, 1}));
        menu.setLookAndFeel(nullptr); /* its look goes before the menu does */
        // The count is read again because the list may have changed while the menu was open; a
        // dismissed menu ends the drop with nothing sent.
        if (id < 1 || (size_t)id > drag->actions->size())
            return;
        chosen = (size_t)id - 1;
    }
    // Copied, because the target's method may add or clear actions and so invalidate a reference
    // into the vector.
    const dropaction a = (*drag->actions)[chosen];
    // An iterated action on three items sends three messages, with indexes 0, 1 and 2; a plain
    // action sends one, with index 0.
    const long runs = a.iterate ? (long)drag->items->size() : 1;
    for (long i = 0; i < runs; ++i) {
        // Set back to 1 before each message, then the first item may change it through the
        // pointer. It must be settled before the target runs, as box creation reads it to decide
        // on selecting.
        drag->selectdropped = 1;
        if (object *src = jdrag_getobject(drag, 0))
            if (zgetfn(src, VEK_SYM("selectdropped")))
                object_method(src, VEK_SYM("selectdropped"), &drag->selectdropped);
        object_method(target, a.message, drag, (void *)(t_ptr_int)i, view, a.argument);
    }
}

VEK_END_C
