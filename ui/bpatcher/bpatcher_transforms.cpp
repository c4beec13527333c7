/* The box records that turn a patcher's box into a bpatcher and back, and
 * the bpatcher made by a dropped patcher file. */
#include "ui/bpatcher/bpatcher_internal.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "patcher/controller/clipboardedits.h"
#include "patcher/jpatcher.h"
#include "patcher/textfield.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

/* The words of the box's text. */
std::vector<atom> box_words(_jbox *box)
{
    std::vector<atom> out;
    object *tf = box ? (object *)jbox_get_textfield(box) : nullptr;
    if (!tf)
        return out;
    // A null av asks the parse to allocate the atoms. They are copied into the vector and freed
    // below whether or not the parse succeeded, so no caller has anything to release.
    long ac = 0;
    atom *av = nullptr;
    if (atom_setparse(&ac, &av, textfield_gettext(tf)) == VEK_ERR_NONE && av)
        out.assign(av, av + ac);
    sysmem_freeptr(av);
    return out;
}

// The atoms as one line of text. No atoms and a failed conversion both give "", which the caller
// tests so that no trailing space follows the box's name.
std::string text_of(long ac, const atom *av)
{
    // Null text and size 0 make atom_gettext allocate the buffer, so it is copied to the string
    // before being freed.
    char *t = nullptr;
    long size = 0;
    if (ac <= 0 || atom_gettext(ac, av, &size, &t, 0) != VEK_ERR_NONE || !t)
        return "";
    std::string s = t;
    sysmem_freeptr(t);
    return s;
}

} // namespace

// The box record goes into the result: callers free only the outer dictionary and must not free
// the box themselves.
_dictionary *bpatcher_wrapbox(_dictionary *box)
{
    _dictionary *entry = dictionary_new();
    dictionary_appenddictionary(entry, VEK_SYM("box"), (object *)box);
    atom a;
    atom_setobj(&a, entry);
    _dictionary *d = dictionary_new();
    dictionary_appendatoms(d, VEK_SYM("boxes"), 1, &a);
    jpatcher_appendappversiontodictionary(d);
    return d;
}

namespace {

/* "Bpatcher to Patcher": the object box that shows the same content. */
void bpatcher_transform_topatcher(t_bpatcher *x, symbol *, _dictionary *out)
{
    if (!out)
        return;
    // With nothing held there is no content or file to name, so the record gets a class and no
    // "text".
    if (!x->patcher) {
        dictionary_appendsym(out, VEK_SYM("vekclass"), VEK_SYM("patcher"));
        return;
    }
    dictionary_appendsym(out, VEK_SYM("vekclass"), VEK_SYM("newobj"));
    const std::string args = text_of(x->argc, x->argv);
    std::string text;
    if (x->embed) {
        // With arguments 1 2, an embedded box gives "patcher 1 2" and its content is written into
        // the same record; a box showing the file "foo" gives "foo 1 2" and no content.
        text = args.empty() ? "patcher" : "patcher " + args;
        object_method(x->patcher, VEK_SYM("appendtodictionary"), out);
    } else
        text = args.empty() ? x->name->name : std::string(x->name->name) + " " + args;
    dictionary_appendsym(out, VEK_SYM("text"), gensym(text.c_str()));
}

// Builds the record in a dictionary of its own, then copies the entries into the caller's, so the
// temporary one is freed here.
void patcher_transform_tobpatcher(_jpatcher *x, symbol *, _dictionary *out)
{
    if (!out)
        return;
    _dictionary *d = jpatcher_transform_tobpatcher(x);
    dictionary_clone_to_existing(d, out);
    object_free(d);
}

} // namespace

void bpatcher_transform_messages(vekclass *c)
{
    class_addtransform(c, (method)bpatcher_transform_topatcher, VEK_SYM("transform_topatcher"), nullptr,
                       gensym_tr("Bpatcher to Patcher"), nullptr);
    // The patcher class must already be registered when this runs; otherwise its transform is
    // silently left out.
    if (vekclass *patcher = class_findbyname(VEK_SYM("nobox"), VEK_SYM("jpatcher")))
        class_addtransform(patcher, (method)patcher_transform_tobpatcher, VEK_SYM("transform_tobpatcher"), nullptr,
                           gensym_tr("Patcher to Bpatcher"), nullptr);
}

VEK_BEGIN_C

_dictionary *jpatcher_transform_tobpatcher(_jpatcher *patcher)
{
    if (!jpatcher_is_patcher(patcher))
        return nullptr;
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("vekclass"), VEK_SYM("bpatcher"));
    // Null for a patcher that sits in no box; box_words then gives no words and the record gets no
    // "args".
    _jbox *box = (_jbox *)jpatcher_get_box(patcher);
    symbol *file = jpatcher_get_filename(patcher);
    // A filename alone is not enough: unless "vol" is nonzero too, the content is embedded
    // instead.
    if (file && file != VEK_SYM("") && object_attr_getlong(patcher, VEK_SYM("vol"))) {
        dictionary_appendsym(d, VEK_SYM("name"), file);
    } else {
        dictionary_appendlong(d, VEK_SYM("embed"), 1);
        jpatcher_appendtodictionary(patcher, d);
    }
    std::vector<atom> words = box_words(box);
    // The first word is the box's own name and is skipped: "foo 3 4" gives the arguments 3 4, and
    // "foo" alone gives no entry. Of 300 words, 299 would remain, and 256 are kept.
    if (words.size() > 1)
        dictionary_appendatoms(d, VEK_SYM("args"),
                               (long)std::min<size_t>(words.size() - 1, BPATCHER_MAX_ARGS), words.data() + 1);
    return d;
}

_dictionary *jbpatcher_boxfordrop(const char *name, short path, double x, double y)
{
    if (!name || !*name)
        return nullptr;
    char found[VEK_PATH_MAX];
    std::strncpy(found, name, sizeof found - 1);
    // strncpy leaves the buffer unterminated when the name fills it.
    found[sizeof found - 1] = 0;
    short where = path;
    t_fourcc type = 0;
    if (path) {
        /* a file from anywhere: named by its whole path */
        if (path_toabsolutesystempath(path, name, found) != 0) {
            error("can't locate file %s", name);
            return nullptr;
        }
    } else if (locatefile_extended(found, &where, &type, nullptr, 0) != 0) {
        error("can't locate file %s", name);
        return nullptr;
    }
    _dictionary *box = dictionary_new();
    dictionary_appendsym(box, VEK_SYM("vekclass"), VEK_SYM("bpatcher"));
    dictionary_appendsym(box, VEK_SYM("name"), gensym(found));
    atom rect[4];
    // The point becomes the top left corner of a 128 by 128 box: a drop at (40, 60) gives 40 60
    // 128 128.
    atom_setfloat(rect, x);
    atom_setfloat(rect + 1, y);
    atom_setfloat(rect + 2, 128);
    atom_setfloat(rect + 3, 128);
    dictionary_appendatoms(box, VEK_SYM("patching_rect"), 4, rect);
    return bpatcher_wrapbox(box);
}

void *jbpatcher_drop(_jpatcher *patcher, const char *name, short path, double x, double y)
{
    auto *controller = patcher ? (_jpatchercontroller *)jpatcher_get_controller(patcher) : nullptr;
    _dictionary *d = controller ? jbpatcher_boxfordrop(name, path, x, y) : nullptr;
    // Covers a null patcher, a patcher without a controller and a file that was not found; in the
    // first two cases the file is not looked up.
    if (!d)
        return nullptr;
    jpatchercontroller_pastefromdictionary(controller, d, 0);
    object_free(d);
    // The new box is read back as the patcher's last object, so nothing may add another between
    // the paste and this call.
    return jpatcher_get_lastobject(patcher);
}

VEK_END_C
