/* The standard patcher boxes on the kernel side: message, button, toggle,
 * number, flonum and comment. Their drawing and mouse handling belong to
 * the patcher view; here is what they hold and send.
 *
 * Every box answers the private messages "gettext" and "settext", through
 * which documents save and load its text: the message box's content and
 * the comment's text; the other boxes have no text (an empty answer, and
 * setting it changes nothing). */
#include "objects/common.h"

#include <cstring>
#include <vector>

namespace {

using namespace vekobj;

struct t_message {
    object ob;
    outlet *out;
    binbuf *content;
};

struct t_button {
    object ob;
    outlet *out;
};

struct t_comment {
    object ob;
    char *text;
};

vekclass *s_message_class, *s_button_class, *s_toggle_class, *s_number_class, *s_flonum_class, *s_comment_class;

t_vek_err text_answer(const char *text, long *size, char **out)
{
    if (!size || !out)
        return VEK_ERR_INVALID_PTR;
    long n = (long)std::strlen(text);
    *out = (char *)sysmem_newptr(n + 1);
    if (!*out)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*out, text, n + 1);
    *size = n;
    return VEK_ERR_NONE;
}

t_vek_err notext_get(void *, long *size, char **text)
{
    return text_answer("", size, text);
}

void notext_set(void *, const char *) {}

/* ---- message ---- */

void message_eval(t_message *x, long argc, const atom *argv)
{
    binbuf_eval_dynamic(x->content, argc, argv, x->out, 0);
}

void message_bang(t_message *x)
{
    message_eval(x, 0, nullptr);
}

void message_int(t_message *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    message_eval(x, 1, &a);
}

void message_float(t_message *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    message_eval(x, 1, &a);
}

void message_list(t_message *x, symbol *, long argc, atom *argv)
{
    message_eval(x, argc, argv);
}

/* Any other message: its selector is $1 and its atoms follow. */
void message_anything(t_message *x, symbol *s, long argc, atom *argv)
{
    std::vector<atom> all((size_t)argc + 1);
    atom_setsym(&all[0], s);
    atom_copy(argc, argv, all.data() + 1);
    message_eval(x, argc + 1, all.data());
}

void message_set(t_message *x, symbol *, long argc, atom *argv)
{
    binbuf_set(x->content, nullptr, argc, argv);
}

void message_append(t_message *x, symbol *, long argc, atom *argv)
{
    binbuf_append(x->content, nullptr, argc, argv);
}

void message_prepend(t_message *x, symbol *, long argc, atom *argv)
{
    long n = 0;
    atom *old = nullptr;
    binbuf_getatoms(x->content, &n, &old);
    std::vector<atom> all(argv, argv + argc);
    all.insert(all.end(), old, old + n);
    sysmem_freeptr(old);
    binbuf_set(x->content, nullptr, (long)all.size(), all.data());
}

t_vek_err message_gettext(t_message *x, long *size, char **text)
{
    long n = 0;
    atom *av = nullptr;
    binbuf_getatoms(x->content, &n, &av);
    atombuf *ab = atombuf_new(n, av);
    sysmem_freeptr(av);
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    t_vek_err err = ab && h ? atombuf_totext(ab, h, &length) : (t_vek_err)VEK_ERR_OUT_OF_MEMORY;
    if (err == VEK_ERR_NONE)
        err = text_answer(*h ? *h : "", size, text);
    if (h)
        sysmem_freehandle(h);
    if (ab)
        atombuf_free(ab);
    return err;
}

void message_settext(t_message *x, const char *text)
{
    binbuf_clear(x->content);
    if (!text || !*text)
        return;
    char *p = (char *)text;
    binbuf_text(x->content, &p, (long)std::strlen(text));
}

void message_assist(t_message *, void *, long kind, long, char *text)
{
    assist(text, "%s", kind == ASSIST_INLET ? "Message Input" : "Message Output");
}

void *message_new(symbol *, long argc, atom *argv)
{
    t_message *x = (t_message *)object_alloc(s_message_class);
    if (!x)
        return nullptr;
    x->content = binbuf_new();
    if (!x->content) {
        object_free(x);
        return nullptr;
    }
    binbuf_set(x->content, nullptr, argc, argv);
    x->out = outlet_new(x, nullptr);
    return x;
}

void message_free(t_message *x)
{
    if (x->content)
        object_free(x->content);
}

/* ---- button ---- */

void button_anything(t_button *x)
{
    outlet_bang(x->out);
}

void *button_new()
{
    t_button *x = (t_button *)object_alloc(s_button_class);
    if (x)
        x->out = outlet_new(x, "bang");
    return x;
}

/* ---- toggle, number and flonum: one stored number ---- */

void toggle_bang(t_intstore *x)
{
    intstore_int(x, x->value ? 0 : 1);
}

void *number_make(vekclass *c)
{
    t_intstore *x = (t_intstore *)object_alloc(c);
    if (x)
        x->out = outlet_new(x, "int");
    return x;
}

void *toggle_new()
{
    return number_make(s_toggle_class);
}

void *number_new()
{
    return number_make(s_number_class);
}

void *flonum_new()
{
    t_floatstore *x = (t_floatstore *)object_alloc(s_flonum_class);
    if (x)
        x->out = outlet_new(x, "float");
    return x;
}

/* ---- comment ---- */

void comment_settext(t_comment *x, const char *text)
{
    sysmem_freeptr(x->text);
    x->text = nullptr;
    long size = 0;
    text_answer(text ? text : "", &size, &x->text);
}

t_vek_err comment_gettext(t_comment *x, long *size, char **text)
{
    return text_answer(x->text ? x->text : "", size, text);
}

void *comment_new(symbol *, long argc, atom *argv)
{
    t_comment *x = (t_comment *)object_alloc(s_comment_class);
    if (!x || argc <= 0)
        return x;
    atombuf *ab = atombuf_new(argc, argv);
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    if (ab && h && atombuf_totext(ab, h, &length) == VEK_ERR_NONE)
        comment_settext(x, *h);
    if (h)
        sysmem_freehandle(h);
    if (ab)
        atombuf_free(ab);
    return x;
}

void comment_free(t_comment *x)
{
    sysmem_freeptr(x->text);
}

vekclass *box_class(const char *name, method newfn, method freefn, long size, short argtype, method gettext,
                    method settext)
{
    vekclass *c = class_new(name, newfn, freefn, size, nullptr, argtype, 0);
    class_addmethod(c, gettext, "gettext", ATOM_CANT, 0);
    class_addmethod(c, settext, "settext", ATOM_CANT, 0);
    return c;
}

} // namespace

VEK_BEGIN_C

void stdboxes_initclass(void)
{
    if (s_message_class)
        return;
    vekclass *c = box_class("message", (method)message_new, (method)message_free, sizeof(t_message), ATOM_GIMME,
                            (method)message_gettext, (method)message_settext);
    class_addmethod(c, (method)message_bang, "bang", 0);
    class_addmethod(c, (method)message_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)message_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)message_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)message_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)message_set, "set", ATOM_GIMME, 0);
    class_addmethod(c, (method)message_append, "append", ATOM_GIMME, 0);
    class_addmethod(c, (method)message_prepend, "prepend", ATOM_GIMME, 0);
    class_addmethod(c, (method)message_assist, "assist", ATOM_CANT, 0);
    register_box(c);
    s_message_class = c;

    c = box_class("button", (method)button_new, nullptr, sizeof(t_button), ATOM_NOTHING, (method)notext_get,
                  (method)notext_set);
    for (const char *sel : {"bang", "int", "float", "list", "anything"})
        class_addmethod(c, (method)button_anything, sel, ATOM_GIMME, 0);
    register_box(c);
    s_button_class = c;

    c = box_class("toggle", (method)toggle_new, nullptr, sizeof(t_intstore), ATOM_NOTHING, (method)notext_get,
                  (method)notext_set);
    intstore_methods(c);
    class_addmethod(c, (method)toggle_bang, "bang", 0);
    register_box(c);
    s_toggle_class = c;

    c = box_class("number", (method)number_new, nullptr, sizeof(t_intstore), ATOM_NOTHING, (method)notext_get,
                  (method)notext_set);
    intstore_methods(c);
    register_box(c);
    s_number_class = c;

    c = box_class("flonum", (method)flonum_new, nullptr, sizeof(t_floatstore), ATOM_NOTHING, (method)notext_get,
                  (method)notext_set);
    floatstore_methods(c);
    register_box(c);
    s_flonum_class = c;

    c = box_class("comment", (method)comment_new, (method)comment_free, sizeof(t_comment), ATOM_GIMME,
                  (method)comment_gettext, (method)comment_settext);
    class_setnoinlet(c, 1);
    register_box(c);
    s_comment_class = c;
}

VEK_END_C
