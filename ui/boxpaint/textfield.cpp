/* The text field's drawing side: the text a view shows, the font and the
 * text layout of the owner box, and "paint", which draws that layout at
 * the context's origin (the painting box moves the origin to the text's
 * place). Nothing is drawn in the view whose editor shows the text.
 *
 * A layout is made and freed on every paint; the text field's measuring
 * cache serves sizing, not drawing. */
#include "ui/boxpaint/boxpaint.h"

#include "graphics/viewcontext.h"
#include "kernel/stringobj.h"
#include "kernel/vek.h"
#include "patcher/accessors.h"

namespace {

using namespace boxpaint;

void *owner_of(object *tf) { return object_attr_getobj(tf, VEK_SYM("owner")); }

/* The owner's frozen text, or null. */
const char *frozen_text(void *owner)
{
    void *frozen = owner && object_attr_get(owner, VEK_SYM("frozen_text")) ? object_attr_getobj(owner, VEK_SYM("frozen_text"))
                                                                           : nullptr;
    if (object_valid(frozen) && object_classname(frozen) == VEK_SYM("string"))
        return string_getptr((_string *)frozen);
    return nullptr;
}

/* A locked view (or none) shows the text; an unlocked one the owner's
 * frozen text when it keeps one. */
const char *tf_getptr_forview(object *tf, void *view)
{
    const char *text = (const char *)object_method(tf, VEK_SYM("getptr")); /* drops the measuring cache */
    if (!text)
        text = "";
    if (!view || patcherview_get_locked(view))
        return text;
    if (const char *s = frozen_text(owner_of(tf)))
        return s;
    return text;
}

t_jfont *owner_font(object *tf, void *owner)
{
    t_jfont *f = jbox_createfont((object *)owner);
    if (f && object_attr_getchar(tf, VEK_SYM("underline")))
        jfont_set_underline(f, 1);
    return f;
}

const char *view_text(object *tf, void *owner, void *view)
{
    method own = owner ? zgetfn((object *)owner, VEK_SYM("getptr_forview")) : nullptr;
    const char *text = own ? (const char *)((void *(*)(void *, void *))own)(owner, view) : tf_getptr_forview(tf, view);
    if (!text || !*text)
        text = object_attr_getsym(tf, VEK_SYM("emptytext"))->name;
    return text;
}

long layout_flags(object *tf)
{
    if (object_attr_getchar(tf, VEK_SYM("useellipsis")))
        return JGRAPHICS_TEXTLAYOUT_USEELLIPSIS;
    return object_attr_getchar(tf, VEK_SYM("wordwrap")) ? 0 : JGRAPHICS_TEXTLAYOUT_NOWRAP;
}

t_jfont *tf_createfont(object *tf) { return owner_font(tf, owner_of(tf)); }

/* The layout of tf_newtextlayout, with the owner looked up by the caller. */
long new_layout(object *tf, _jbox *owner, void *view, t_jtextlayout **out)
{
    *out = jtextlayout_withbgcolor(patcherview_get_jgraphics(view), nullptr);
    t_jfont *f = owner_font(tf, owner);
    if (!*out || !f) {
        jfont_destroy(f);
        return -1;
    }
    _rect r = {0, 0, 0, 0};
    if (jbox_get_presentation(owner))
        jbox_get_rect_for_view(owner, view, &r);
    else
        jbox_get_patching_rect(owner, &r);
    double m[4] = {4, 3, 4, 3};
    object_attr_getdouble_array(tf, VEK_SYM("textmargins"), 4, m);
    jtextlayout_set(*out, view_text(tf, owner, view), f, 0, 0, r.width - m[2] - m[0], r.height - m[3] - m[1],
                    (t_jgraphics_text_justification)object_attr_getchar(tf, VEK_SYM("justification")),
                    (t_jgraphics_textlayout_flags)layout_flags(tf));
    jfont_destroy(f);
    return 0;
}

long tf_newtextlayout(object *tf, void *view, t_jtextlayout **out)
{
    return new_layout(tf, (_jbox *)owner_of(tf), view, out);
}

_jrgba text_color(object *tf, void *owner, void *view)
{
    const char *text = (const char *)object_method(tf, VEK_SYM("getptr_forview"), view);
    if (!text || !*text)
        return theme_color("toolbar_searchbar_emptytext", false, {0.55, 0.55, 0.55, 1});
    _jrgba c = {0, 0, 0, 1};
    if (method m = zgetfn((object *)owner, VEK_SYM("gettextdisplaycolor"))) {
        ((void *(*)(void *, _jrgba *))m)(owner, &c);
        return c;
    }
    return attr_color(owner, "textcolor", c);
}

void tf_paint(object *tf, void *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g || object_attr_getobj(tf, VEK_SYM("editview")) == view)
        return;
    void *owner = owner_of(tf);
    t_jtextlayout *layout = nullptr;
    if (new_layout(tf, (_jbox *)owner, view, &layout) == 0) {
        _jrgba c = text_color(tf, owner, view);
        jtextlayout_settextcolor(layout, &c);
        jtextlayout_draw(layout, g);
    }
    if (layout)
        jtextlayout_destroy(layout);
}

} // namespace

namespace boxpaint {

bool text_reads_lock(void *owner)
{
    return owner && (zgetfn((object *)owner, VEK_SYM("getptr_forview")) || frozen_text(owner));
}

void install_textfield(vekclass *c)
{
    class_addmethod(c, (method)tf_getptr_forview, "getptr_forview", ATOM_CANT, 0);
    class_addmethod(c, (method)tf_createfont, "createfont", ATOM_CANT, 0);
    class_addmethod(c, (method)tf_newtextlayout, "newtextlayout", ATOM_CANT, 0);
    class_addmethod(c, (method)tf_paint, "paint", ATOM_CANT, 0);
}

} // namespace boxpaint
