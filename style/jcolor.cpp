/* The named-colour registry and its listeners.
 *
 * The id table owns the entries (storing an id again frees the earlier
 * entry); the label table borrows them. An object with linked attributes
 * has one listener in its extension store ("colorlistener", owned, so it
 * goes with the object); the listener is attached to the id table and on
 * "color_modified" copies the colour into every attribute linked to that
 * id. The registry never removes an entry, so a listener's ids stay
 * meaningful for as long as it lives. */
#include "style/jcolor.h"

#include "kernel/vek.h"
#include "patcher/jrgba.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stores named colours and pushes their changes into the object attributes linked to them.
// jcolor_new fills both tables silently; jcolor_newnotify and jcolor_setcolor then notify from the
// id table, which brings the id to listener_notify in the attached listeners. jcolor_linkcolor
// makes an object's listener on its first link and records id and attribute name there. The
// classes and tables are made on first use, and lookups before that find nothing.
vekclass *s_colorclass, *s_listenerclass;
_hashtab *s_ids, *s_labels;

// The owner pointer is a plain back reference: the listener sits in that object's extension store
// and goes with it. The links have two levels, so one id can drive several attributes of the same
// object.
struct colorlistener {
    object ob;
    object *owner;
    _hashtab *links;   /* id -> table of attribute names (value 1); read-only, borrowed */
};

// A depth and not a flag, because a set can lead to another linked set. Nested, it goes 0, 1, 2,
// 1, 0 and stays non-zero until the outermost set is done.
long s_applying;   /* depth of sets the registry makes itself */

// Counts in its constructor and destructor, so the depth is restored on every way out of the
// scope.
struct applying {
    applying() { s_applying++; }
    ~applying() { s_applying--; }
};

symbol *interned(const char *text) { return text ? gensym(text) : nullptr; }

/* The two category words of older colour files. */
symbol *category_of(const char *text)
{
    if (!text)
        return nullptr;
    if (!std::strcmp(text, "Vek Window"))
        return VEK_SYM("Vek Console");
    if (!std::strcmp(text, "Tarn"))
        return VEK_SYM("Tarn Theme Colors");
    return gensym(text);
}

// With the reference flag a table doesn't free its values, which is why listener_free has to free
// the inner tables itself.
_hashtab *small_table()
{
    _hashtab *t = hashtab_new(3);
    hashtab_flags(t, HASHTAB_FLAG_REFERENCE);
    hashtab_readonly(t, 1);
    return t;
}

void listener_free(colorlistener *x)
{
    // Detaching comes first, so no colour change can reach the listener while its links are being
    // freed.
    if (s_ids)
        object_detach_byptr(x, s_ids);
    if (!x->links)
        return;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(x->links, &n, &keys);
    for (long i = 0; i < n; i++) {
        void *inner = nullptr;
        if (hashtab_lookup(x->links, keys[i], &inner) == VEK_ERR_NONE && inner)
            object_free(inner);
    }
    sysmem_freeptr(keys);
    object_free(x->links);
}

/* "color_modified" with an id: every attribute linked to it takes the colour. */
void *listener_notify(colorlistener *x, symbol *, symbol *msg, void *, void *data)
{
    symbol *id = (symbol *)data;
    if (msg != VEK_SYM("color_modified") || !id || !id->name[0] || !x->links)
        return nullptr;
    void *inner = nullptr;
    if (hashtab_lookup(x->links, id, &inner) != VEK_ERR_NONE || !inner)
        return nullptr;
    // The names come as an array of their own, so the loop doesn't walk the table itself while
    // attribute setters run, even if one of them changes the links.
    long n = 0;
    symbol **names = nullptr;
    hashtab_getkeys((_hashtab *)inner, &n, &names);
    _jrgba c;
    applying guard;
    // Only the on colour is copied to attributes; the off colour is never asked for here.
    if (n > 0 && jcolor_getcolor(id, &c, nullptr) == VEK_ERR_NONE)
        for (long i = 0; i < n; i++)
            object_attr_setcolor(x->owner, names[i], &c);
    sysmem_freeptr(names);
    return nullptr;
}

colorlistener *listener_of(void *o, bool create)
{
    void *found = nullptr;
    if (object_obex_lookup(o, VEK_SYM("colorlistener"), &found) == VEK_ERR_NONE && found)
        return (colorlistener *)found;
    if (!create)
        return nullptr;
    // This also makes the id table, which the attach below needs.
    jcolorlistener_initclass();
    colorlistener *x = (colorlistener *)object_alloc(s_listenerclass);
    if (!x)
        return nullptr;
    // Owner and links are set before the attach, since listener_notify uses both.
    x->owner = (object *)o;
    x->links = small_table();
    object_attach_byptr_register(x, s_ids, VEK_SYM("nobox"));
    object_obex_store(o, VEK_SYM("colorlistener"), x);
    return x;
}

// Decides whether a colour is listed. A "Toolbar" colour with no visibility word is kept in the
// full list but not in the essential one, which wants a known category and the word "essential"
// together. The category must not be null, as its name is read.
bool kept_category(symbol *category, symbol *visibility, long essential)
{
    if (essential) {
        static const char *const known[] = {"Vek Theme Colors", "Patching", "Toolbar", "Tarn Theme Colors",
                                            "Vek Console"};
        bool listed = std::any_of(std::begin(known), std::end(known),
                                  [category](const char *k) { return !std::strcmp(category->name, k); });
        return listed && visibility == VEK_SYM("essential");
    }
    return category != VEK_SYM("Unused") && visibility != VEK_SYM("hidden");
}

/* "Vek Theme Colors" after every other key, the rest by bytes; stable. */
bool label_before(symbol *a, symbol *b)
{
    symbol *last = VEK_SYM("Vek Theme Colors");
    // When both or neither are the last key the bytes decide, so equal keys compare as false, as a
    // sort's ordering requires. Byte order puts "Zoom" before "alpha".
    if ((a == last) != (b == last))
        return b == last;
    return std::strcmp(a->name, b->name) < 0;
}

/* A copy with its keys in label order; with nested, one level of
 * sub-dictionaries sorted too. The original is freed. */
_dictionary *sorted_copy(_dictionary *d, bool nested)
{
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    // Copied so that the key array can be handed back before d is changed.
    std::vector<symbol *> order(keys, keys + n);
    dictionary_freekeys(d, n, keys);
    std::stable_sort(order.begin(), order.end(), label_before);
    _dictionary *out = dictionary_new();
    for (symbol *k : order) {
        atom a;
        dictionary_getatom(d, k, &a);
        // Chucking takes the entry out without freeing its value, so the value outlives the
        // object_free of d below.
        dictionary_chuckentry(d, k);
        // With nested set, each value is cast to a dictionary unchecked; the caller must pass a
        // dictionary that holds nothing else. The inner call frees the old sub-dictionary.
        if (nested)
            dictionary_appenddictionary(out, k, (object *)sorted_copy((_dictionary *)a.a_w.w_obj, false));
        else
            dictionary_appendatom(out, k, &a);   /* the string moves to the copy */
    }
    object_free(d);
    return out;
}

} // namespace

VEK_BEGIN_C

void jcolor_initclass(void)
{
    if (s_colorclass)
        return;
    s_colorclass = class_new("jcolor", nullptr, nullptr, sizeof(_jcolor), nullptr, ATOM_NOTHING, 0);
    class_register(VEK_SYM("nobox"), s_colorclass);
    s_ids = hashtab_new(0);
    hashtab_readonly(s_ids, 1);   /* main thread only */
    // Publishes the id table through its symbol, so code that knows the name can reach it without
    // a call into the registry.
    VEK_SYM("jcolor_id2color")->thing = s_ids;
    s_labels = hashtab_new(0);
    hashtab_flags(s_labels, HASHTAB_FLAG_REFERENCE);
    hashtab_readonly(s_labels, 1);
}

void jcolorlistener_initclass(void)
{
    if (s_listenerclass)
        return;
    jcolor_initclass();
    s_listenerclass = class_new("jcolorlistener", nullptr, (method)listener_free, sizeof(colorlistener), nullptr,
                                ATOM_NOTHING, 0);
    class_addmethod(s_listenerclass, (method)listener_notify, "notify", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), s_listenerclass);
    (void)VEK_SYM("colorlistener");
}

// The entry returned belongs to the registry: the caller must not free it, and the pointer ends
// when the same id is created again.
_jcolor *jcolor_new(symbol *id, const _jrgba *on, const _jrgba *off, t_atom_long flags, const char *label,
                    const char *category, const char *visibility)
{
    jcolor_initclass();
    if (!id)
        return nullptr;
    _jcolor *x = (_jcolor *)object_alloc(s_colorclass);
    if (!x)
        return nullptr;
    x->id = id;
    if (on)
        x->oncolor = *on;
    if (off)
        x->offcolor = *off;
    x->flags = flags;
    x->label = interned(label);
    x->visibility = interned(visibility);
    x->category = category_of(category);
    // The old entry must be looked up before the store, which frees it, and its label taken out
    // first, or the label table would point at freed memory. Replacing label "A" by "B" leaves "A"
    // unknown and "B" leading to the new entry.
    _jcolor *old = jcolor_lookup(id);
    if (old && old->label)
        hashtab_chuckkey(s_labels, old->label);  /* the earlier entry is freed next */
    hashtab_store(s_ids, id, x);
    if (x->label)
        hashtab_storeflags(s_labels, x->label, x, HASHTAB_FLAG_REFERENCE);
    return x;
}

_jcolor *jcolor_newnotify(symbol *id, const _jrgba *on, const _jrgba *off, t_atom_long flags, const char *label,
                          const char *category, const char *visibility)
{
    _jcolor *x = jcolor_new(id, on, off, flags, label, category, visibility);
    // Notifies after the store, because the listeners look the colour up again by id.
    if (x)
        object_notify(s_ids, VEK_SYM("color_modified"), id);
    return x;
}

_jcolor *jcolor_lookup(symbol *id)
{
    void *x = nullptr;
    if (!s_ids || !id || hashtab_lookup(s_ids, id, &x) != VEK_ERR_NONE)
        return nullptr;
    return (_jcolor *)x;
}

_jcolor *jcolor_lookup_label(symbol *label)
{
    void *x = nullptr;
    if (!s_labels || !label || hashtab_lookup(s_labels, label, &x) != VEK_ERR_NONE)
        return nullptr;
    return (_jcolor *)x;
}

t_vek_err jcolor_getcolor(symbol *id, _jrgba *on, _jrgba *off)
{
    _jcolor *x = jcolor_lookup(id);
    if (!x)
        return VEK_ERR_GENERIC;
    if (on)
        *on = x->oncolor;
    // An entry without an off colour leaves *off as the caller set it, while the result is still
    // success.
    if (off && !(x->flags & JCOLOR_FLAG_NOOFFCOLOR))
        *off = x->offcolor;
    return VEK_ERR_NONE;
}

// Changes the entry in place, so pointers from jcolor_lookup stay valid, unlike after jcolor_new
// with the same id.
t_vek_err jcolor_setcolor(symbol *id, const _jrgba *on, const _jrgba *off)
{
    _jcolor *x = jcolor_lookup(id);
    if (!x)
        return VEK_ERR_GENERIC;
    if (on)
        x->oncolor = *on;
    if (off && !(x->flags & JCOLOR_FLAG_NOOFFCOLOR))
        x->offcolor = *off;
    object_notify(s_ids, VEK_SYM("color_modified"), x->id);
    return VEK_ERR_NONE;
}

t_vek_err jcolor_linkcolor(void *o, symbol *id, symbol *name)
{
    if (!object_valid(o) || !id || !name)
        return VEK_ERR_INVALID_PTR;
    colorlistener *x = listener_of(o, true);
    if (!x)
        return VEK_ERR_OUT_OF_MEMORY;
    void *inner = nullptr;
    // The inner table is made on the first link to this id and shared by later ones; linking the
    // same name again just stores the 1 anew.
    if (hashtab_lookup(x->links, id, &inner) != VEK_ERR_NONE || !inner) {
        inner = small_table();
        hashtab_store(x->links, id, inner);
    }
    hashtab_storelong((_hashtab *)inner, name, 1);
    _jrgba c;
    if (jcolor_getcolor(id, &c, nullptr) != VEK_ERR_NONE)
        return VEK_ERR_NONE;   /* linked; the colour arrives with its first change */
    // Without the guard this set would look like one from elsewhere, which ends the link just
    // made.
    applying guard;
    return object_attr_setcolor(o, name, &c);
}

long jcolor_isapplying(void) { return s_applying; }

t_vek_err jcolor_linkcolor_fromdynamic(void *o, symbol *id, symbol *name) { return jcolor_linkcolor(o, id, name); }

// The attribute keeps its present colour. The inner table stays even when it becomes empty, and
// listener_free frees it later.
void jcolor_unlinkcolor_fromdynamic(void *o, symbol *id, symbol *name)
{
    colorlistener *x = object_valid(o) ? listener_of(o, false) : nullptr;
    void *inner = nullptr;
    if (x && id && hashtab_lookup(x->links, id, &inner) == VEK_ERR_NONE && inner)
        hashtab_chuckkey((_hashtab *)inner, name);
}

long jcolor_islinked(void *o, symbol *id, symbol *name)
{
    // Asks without creating, so a query doesn't leave a listener on an object that has no links.
    colorlistener *x = object_valid(o) ? listener_of(o, false) : nullptr;
    void *inner = nullptr;
    t_atom_long v = 0;
    return x && id && hashtab_lookup(x->links, id, &inner) == VEK_ERR_NONE && inner &&
           hashtab_lookuplong((_hashtab *)inner, name, &v) == VEK_ERR_NONE;
}

void jcolor_getnames(long *count, symbol ***ids)
{
    if (!count || !ids)
        return;
    *count = 0;
    *ids = nullptr;
    if (s_ids)
        hashtab_getkeys(s_ids, count, ids);
}

_dictionary *jcolor_get_categorized_labels(long essentialonly)
{
    long n = 0;
    symbol **ids = nullptr;
    jcolor_getnames(&n, &ids);
    // Null is returned only for an empty registry; when there are colours but none qualifies, the
    // result is an empty dictionary.
    if (n <= 0) {
        sysmem_freeptr(ids);
        return nullptr;
    }
    _dictionary *d = dictionary_new();
    for (long i = 0; i < n; i++) {
        _jcolor *c = jcolor_lookup(ids[i]);
        if (!c || !c->label || !c->label->name[0] || !c->category || !kept_category(c->category, c->visibility, essentialonly))
            continue;
        object *sub = nullptr;
        if (dictionary_getdictionary(d, c->category, &sub) != VEK_ERR_NONE || !sub) {
            sub = (object *)dictionary_new();
            dictionary_appenddictionary(d, c->category, sub);
        }
        // Within one category a label appears once: when two ids share it, the one met later
        // replaces the earlier.
        if (dictionary_hasentry((_dictionary *)sub, c->label))
            dictionary_deleteentry((_dictionary *)sub, c->label);
        dictionary_appendstring((_dictionary *)sub, c->label, c->id->name);
    }
    sysmem_freeptr(ids);
    return sorted_copy(d, true);
}

VEK_END_C
