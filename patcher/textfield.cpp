/* The text field of text boxes (nobox class "textfield"): the box's text
 * and its text settings, with the change notices the box and its patcher
 * rely on. Measuring and painting need the font layer; without it
 * "getlayoutinfo" answers -1 and boxes keep the size they are given.
 *
 * The buffer always holds a terminated text of at most capacity bytes;
 * handing the buffer out for writing ("gettextptr", "getptr") counts as a
 * change of the layout. */
#include "patcher/patcher_private.h"
#include "patcher/textfield.h"

#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

struct textfield {
    object ob;
    object *owner;
    char *text;
    long capacity;
    double textcolor[4];
    double textmargins[4];
    double emsize[2];
    symbol *emptytext;
    object *editview;
    char editwhenunlocked, editonclick, selectallonedit, noactivate, readonly, wordwrap, useellipsis, autoscroll,
        wantsreturn, wantstab, autofixwidth, isediting, underline, dontsave, visible, ready, justification,
        ownertextcolor;
};

vekclass *s_class;

#define TFIELD(f) ((long)offsetof(textfield, f))


_jpatcher *patcher_of(textfield *x)
{
    return jbox_is(x->owner) ? ((_jbox *)x->owner)->b_patcher : nullptr;
}

void *textfield_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].a_type != ATOM_OBJ || !object_valid(argv[0].a_w.w_obj)) {
        error("textfield_new: first parameter needs to be the owner.");
        return nullptr;
    }
    textfield *x = (textfield *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->owner = argv[0].a_w.w_obj;
    x->capacity = 31;
    x->text = (char *)sysmem_newptrclear(x->capacity + 1);
    if (!x->text) {
        error("textfield_new: can't allocate text buffer.");
        object_free(x);
        return nullptr;
    }
    x->textcolor[3] = 1;
    x->textmargins[0] = 4, x->textmargins[1] = 3, x->textmargins[2] = 4, x->textmargins[3] = 3;
    x->emptytext = VEK_SYM("");
    x->editonclick = x->selectallonedit = x->wordwrap = x->wantsreturn = x->visible = x->justification = 1;
    if (argc > 1 && argv[1].a_type == ATOM_OBJ) {
        _dictionary *d = (_dictionary *)argv[1].a_w.w_obj;
        long n = 0;
        atom *av = nullptr;
        if (object_valid(d) && dictionary_getatoms(d, VEK_SYM("text"), &n, &av) == VEK_ERR_NONE && n > 0)
            if (av->a_type == ATOM_SYM)
                textfield_settext((object *)x, av->a_w.w_sym->name);
    }
    object_attach_byptr_register(x, x, VEK_SYM("nobox"));
    object_obex_autostimulate_set(x, 1);
    return x;
}

void textfield_free(textfield *x)
{
    object_detach_byptr(x, x);
    sysmem_freeptr(x->text);
}

void *tf_settext(textfield *x, const char *text) { return (void *)(t_ptr_int)textfield_settext((object *)x, text); }

void *tf_gettextptr(textfield *x, char **text, long *capacity)
{
    if (!text)
        return (void *)(t_ptr_int)VEK_ERR_GENERIC;
    *text = x->text;
    if (capacity)
        *capacity = x->capacity;
    return nullptr;
}

void *tf_getptr(textfield *x) { return x->text; }

void tf_seteditview(textfield *x, void *view)
{
    x->editview = (object *)view;
    x->isediting = view ? 1 : 0;
}

void tf_textchanged(textfield *x)
{
    if (!x->ready)
        return;
    if (jbox_is(x->owner) && (((_jbox *)x->owner)->b_state & JBOX_STATE_DEFERRED))
        return;
    if (_jpatcher *p = patcher_of(x))
        jpatcher_boxnotify(p, (_jbox *)x->owner, VEK_SYM("textchanged"));
    object_method(x->owner, VEK_SYM("textchanged"));
}

void *tf_getlayoutinfo(textfield *, long, double *, double *, long *, double *, double *)
{
    return (void *)(t_ptr_int)VEK_ERR_GENERIC; /* no fonts to measure with */
}

void tf_appendtodictionary(textfield *x, _dictionary *d)
{
    if (!d)
        return;
    atom a;
    atom_setsym(&a, gensym(x->text ? x->text : ""));
    dictionary_appendatoms(d, VEK_SYM("text"), 1, &a);
}

void *tf_notify(textfield *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (!x->ready || sender != x || msg != VEK_SYM("attr_modified") || !data)
        return nullptr;
    symbol *name = attr_getname(data);
    static const char *const told[] = {"textmargins", "wordwrap", "useellipsis", "justification", "textcolor",
                                       "noactivate", "readonly", "autoscroll", "wantsreturn", "wantstab",
                                       "underline", "editonclick"};
    for (const char *t : told)
        if (name == gensym(t)) {
            _jpatcher *p = patcher_of(x);
            if (!p) {
                error("textfield_notify: no patcher.");
                return nullptr;
            }
            jpatcher_boxnotify(p, (_jbox *)x->owner, name);
            break;
        }
    return nullptr;
}

t_vek_err refuse(void *, void *, long, atom *) { return VEK_ERR_GENERIC; }

} // namespace

VEK_BEGIN_C

void textfield_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        vekclass *c = class_new("textfield", (method)textfield_new, (method)textfield_free, sizeof(textfield), nullptr,
                                ATOM_GIMME, 0);
        s_class = c;
        class_addattr(c, attr_offset_new("owner", VEK_SYM("object"), ATTR_READONLY, nullptr, (method)refuse, TFIELD(owner)));
        class_addattr(c, attr_offset_array_new("textcolor", VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, TFIELD(textcolor)));
        class_addattr(c, attr_offset_array_new("textmargins", VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, TFIELD(textmargins)));
        class_addattr(c, attr_offset_new("emptytext", VEK_SYM("symbol"), 0, nullptr, nullptr, TFIELD(emptytext)));
        class_addattr(c, attr_offset_new("editview", VEK_SYM("object"), ATTR_READONLY, nullptr, (method)refuse, TFIELD(editview)));
        struct flag {
            const char *name;
            long offset;
        } const flags[] = {{"editwhenunlocked", TFIELD(editwhenunlocked)}, {"editonclick", TFIELD(editonclick)},
                           {"selectallonedit", TFIELD(selectallonedit)},   {"noactivate", TFIELD(noactivate)},
                           {"readonly", TFIELD(readonly)},                 {"wordwrap", TFIELD(wordwrap)},
                           {"useellipsis", TFIELD(useellipsis)},           {"autoscroll", TFIELD(autoscroll)},
                           {"wantsreturn", TFIELD(wantsreturn)},           {"wantstab", TFIELD(wantstab)},
                           {"autofixwidth", TFIELD(autofixwidth)},         {"isediting", TFIELD(isediting)},
                           {"underline", TFIELD(underline)},               {"dontsave", TFIELD(dontsave)},
                           {"visible", TFIELD(visible)}};
        for (const flag &f : flags)
            class_addattr(c, attr_offset_new(f.name, VEK_SYM("char"), 0, nullptr, nullptr, f.offset));
        class_addattr(c, attr_offset_new("ready", VEK_SYM("char"), ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER, nullptr, nullptr,
                                         TFIELD(ready)));
        class_addattr(c, attr_offset_new("justification", VEK_SYM("char"), 0, nullptr, nullptr, TFIELD(justification)));
        class_addattr(c, attr_offset_new("ownertextcolor", VEK_SYM("char"), 0, nullptr, nullptr, TFIELD(ownertextcolor)));
        class_addmethod(c, (method)tf_settext, "settext", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_gettextptr, "gettextptr", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_getptr, "getptr", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_seteditview, "seteditview", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_textchanged, "textchanged", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_getlayoutinfo, "getlayoutinfo", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_appendtodictionary, "appendtodictionary", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_notify, "notify", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), c);
    });
}

t_vek_err textfield_settext(object *tf, const char *text)
{
    textfield *x = (textfield *)tf;
    if (!x || !text)
        return VEK_ERR_GENERIC;
    if (x->text && std::strcmp(x->text, text) == 0)
        return VEK_ERR_NONE;
    long n = (long)std::strlen(text);
    if (!x->text || n > x->capacity) {
        sysmem_freeptr(x->text);
        x->text = (char *)sysmem_newptr(n + 1);
        if (!x->text) {
            x->capacity = 0;
            post("textfield_settext: out of memory\n");
            return VEK_ERR_OUT_OF_MEMORY;
        }
        x->capacity = n;
    }
    std::memcpy(x->text, text, (size_t)n + 1);
    tf_textchanged(x);
    return VEK_ERR_NONE;
}

const char *textfield_gettext(object *tf)
{
    textfield *x = (textfield *)tf;
    return x && x->text ? x->text : "";
}

long textfield_getcapacity(object *tf) { return tf ? ((textfield *)tf)->capacity : 0; }

VEK_END_C
