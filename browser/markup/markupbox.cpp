/* The box "markup": markup text laid out on the component of the patcher
 * view it saw last; clicked links become messages out of its outlet, to a
 * listener, or to receivers named in the target. */
#include "browser/markup/MarkupComponent.h"
#include "browser/markup/layout.h"
#include "browser/markup/markup.h"

#include "kernel/appinterfaces.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/binbuf.h"
#include "kernel/class.h"
#include "kernel/hashtab.h"
#include "kernel/object.h"
#include "kernel/outlet.h"
#include "kernel/post.h"
#include "kernel/stringobj.h"
#include "kernel/sysmem.h"
#include "patcher/jbox.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The box comes first because the same pointer is also handed on as a plain object. The text, the
// text value, the table and its definitions belong to this struct; the component and the view do
// not.
struct t_markup {
    _jbox box;
    // Null until a view appears and again once that view goes; layout is skipped meanwhile, while
    // text and attributes are still kept.
    MarkupComponent *component;
    outlet *out;
    long border;
    char *text;
    _string *textvalue; /* the "text" attribute's last value, kept by the box */
    _jrgba textcolor;
    _jrgba linkcolor;
    _jrgba bgcolor;
    object *listener;
    symbol *listenermessage;
    long justification;
    char linkunderline;
    char linkbold;
    char preservehref;
    char noviewport;
    char evaluatehref;
    _hashtab *elements;
    object *view; /* the view whose component this is */
};

vekclass *s_class;

// Takes a std::string, a copy of its own, so callers may build the new value from x->text although
// that is freed first. If the allocation fails, the text is null and markup_layout() does nothing.
void settext(t_markup *x, const std::string &s)
{
    sysmem_freeptr(x->text);
    x->text = static_cast<char *>(sysmem_newptr((long)s.size() + 1));
    if (x->text)
        std::memcpy(x->text, s.c_str(), s.size() + 1);
}

std::string atomstext(long argc, const atom *argv, long flags)
{
    if (argc <= 0)
        return {};
    // A null pointer with size 0 leaves the allocation to atom_gettext, so the buffer is released
    // here.
    char *t = nullptr;
    long size = 0;
    atom_gettext(argc, argv, &size, &t, flags);
    std::string s = t ? t : "";
    sysmem_freeptr(t);
    return s;
}

// Parses the whole text anew into the component. The parser object lives only for this call; what
// it produced stays in the component. Every change of text or style ends here.
void markup_layout(t_markup *x)
{
    if (!x->component || !x->text)
        return;
    object *l = layout_make(x->component);
    if (!l)
        return;
    layout_setbgcolor(l, &x->bgcolor);
    layout_setjustification(l, x->justification);
    // The font must be set before layout_initparsing(), which puts it at the bottom of the font
    // stack. A size of 12.5 is cut to 12.
    layout_setinitialfont(l, jbox_get_fontname(&x->box), (long)jbox_get_fontsize(&x->box), &x->textcolor);
    layout_setlinkstyle(l, x->linkbold, x->linkunderline, &x->linkcolor);
    layout_initparsing(l, x->text, x->elements);
    const long ok = layout_parse(l);
    // JUCE calls this by itself only when the bounds change; here the content changed, so it is
    // called by hand, also after a failed parse that left some runs.
    x->component->resized();
    if (ok)
        jbox_redraw(&x->box);
    else {
        // The error texts belong to the parser object, so they are posted before it is freed.
        object_error((object *)x, "parsing error at line %ld: %s", layout_errorline(l), layout_errorstring(l));
        object_post((object *)x, "text: %s", layout_source(l));
        x->component->repaint();
    }
    object_free(l);
}

void *markup_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = static_cast<t_markup *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Defaults go in before the dictionary is read, so that saved attributes override them.
    x->textcolor = {0, 0, 0, 1};
    x->linkcolor = {0, 0, 1, 1};
    x->linkunderline = 1;
    x->elements = hashtab_new(0);
    // The definitions are plain memory rather than objects; the box frees them itself in
    // markup_free().
    hashtab_flags(x->elements, HASHTAB_FLAG_REFERENCE);
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN | BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, argc, argv) != VEK_ERR_NONE) {
        object_free(x->elements);
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    x->out = outlet_new(x, nullptr);
    // May run the attribute setters. They try to lay out, which does nothing yet because there is
    // no component.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void free_element(_hashtab_entry *e, void *) { sysmem_freeptr(e->value); }

void markup_free(t_markup *x)
{
    // The component belongs to its view and may live on; without this a later click would reach a
    // freed box.
    if (x->component)
        x->component->forgetOwner();
    x->component = nullptr;
    if (x->elements) {
        // The definitions go first, while the table can still list them.
        hashtab_funall(x->elements, free_element, nullptr);
        object_free(x->elements);
    }
    jbox_free(&x->box);
    sysmem_freeptr(x->text);
    if (x->textvalue)
        object_free(x->textvalue);
}

// Without arguments the text becomes empty, and the layout then clears what was shown.
void markup_set(t_markup *x, symbol *, long argc, atom *argv)
{
    settext(x, atomstext(argc, argv, ATOM_GETTEXT_RAWQUOTE));
    markup_layout(x);
}

void prepend_text(t_markup *x, const std::string &s)
{
    // The space goes in only between two texts: "hello" before "world" gives "hello world", but
    // before an empty text it stays "hello".
    settext(x, x->text && *x->text ? s + " " + x->text : s);
    markup_layout(x);
}

void markup_prepend(t_markup *x, symbol *, long argc, atom *argv)
{
    if (argc > 0)
        prepend_text(x, atomstext(argc, argv, ATOM_GETTEXT_NOQUOTE));
}

// The same for callers in C, which pass one text rather than atoms.
void markup_prepend2(t_markup *x, const char *text)
{
    if (text)
        prepend_text(x, text);
}

// Stores without laying out, so a long text can be gathered in many steps and shown by one bang;
// append does both at once.
void markup_appendset(t_markup *x, symbol *, long argc, atom *argv)
{
    settext(x, std::string(x->text ? x->text : "") + " " + atomstext(argc, argv, ATOM_GETTEXT_NOQUOTE));
}

void markup_append(t_markup *x, symbol *s, long argc, atom *argv)
{
    markup_appendset(x, s, argc, argv);
    markup_layout(x);
}

void markup_bang(t_markup *x) { markup_layout(x); }

// Arguments in order: name, format, link, bold, italic, underline, and optionally a colour. For
// example, ref "goto %s" 1 0 0 1 makes <ref>x</ref> an underlined link to "goto x". The text on
// screen is not laid out again; the definition counts from the next layout.
void markup_define_element(t_markup *x, symbol *, long argc, atom *argv)
{
    if (argc < 6) {
        object_error((object *)x, "not enough arguments for define_element");
        return;
    }
    // Left at all zero when no colour is given, which marks the definition as having none, so the
    // link colour is used.
    _jrgba colour = {0, 0, 0, 0};
    if (argc > 6) {
        colour = markup_parsecolour(atom_gettype(argv + 6) == ATOM_SYM ? atom_getsym(argv + 6)->name : "");
    }
    symbol *name = atom_getsym(argv);
    t_markup_element *e = element_new(name, atom_getsym(argv + 1), atom_getlong(argv + 2), atom_getlong(argv + 3),
                                      atom_getlong(argv + 4), atom_getlong(argv + 5), &colour);
    if (!e)
        return;
    // The old definition is freed only after the new one has taken its place, so the table never
    // refers to freed memory.
    void *old = nullptr;
    hashtab_lookup(x->elements, name, &old);
    hashtab_store(x->elements, name, e);
    sysmem_freeptr(old);
}

void markup_undefine_element(t_markup *x, symbol *name)
{
    void *old = nullptr;
    // An unknown name is ignored.
    if (hashtab_lookup(x->elements, name, &old) != VEK_ERR_NONE)
        return;
    // Taken out of the table before it is freed, for the same reason as in a redefinition.
    hashtab_chuckkey(x->elements, name);
    sysmem_freeptr(old);
}

void markup_escapedtext(t_markup *, const char *text, char **out) { markup_escapedtext_util(text, out); }

// Lends the box's own text instead of a copy: it must not be freed, and it holds only until the
// text is next set. For another attribute name the outputs are left as they were.
void markup_getattrtext(t_markup *x, symbol *name, atom *, long *length, char **text)
{
    if (name != VEK_SYM("text") || !length || !text)
        return;
    static char empty[1] = {0};
    *text = x->text ? x->text : empty;
    *length = x->text ? (long)std::strlen(x->text) : 0;
}

// Handles the target of a clicked link in one of three ways: evaluatehref comes first, then
// preservehref, and otherwise the target is read as a message.
void markup_action(t_markup *x, const char *target)
{
    if (!target)
        return;
    if (x->evaluatehref) {
        long ac = 0;
        atom *av = nullptr;
        atom_setparse(&ac, &av, target);
        // The third atom is the first attribute's value in a target built from a <link> tag. <link
        // cmd="foo 1 2"/> gives the atoms link, cmd and "foo 1 2"; the last is split again into
        // foo 1 2 and evaluated towards the outlet. Shorter targets are ignored in this mode.
        if (ac > 2) {
            char *third = nullptr;
            long size = 0;
            atom_gettext(1, av + 2, &size, &third, ATOM_GETTEXT_NOQUOTE);
            long mc = 0;
            atom *mv = nullptr;
            atom_setparse(&mc, &mv, third ? third : "");
            sysmem_freeptr(third);
            if (mc > 0) {
                binbuf *b = binbuf_new();
                binbuf_insert(b, nullptr, mc, mv);
                binbuf_eval_dynamic(b, 0, nullptr, x->out, 0);
                object_free(b);
            }
            sysmem_freeptr(mv);
        }
        sysmem_freeptr(av);
        return;
    }
    // The whole target stays one text, blanks included: a listener gets it as a C string, the
    // outlet as a single symbol.
    if (x->preservehref) {
        if (x->listener)
            object_method(x->listener, x->listenermessage, target);
        else
            outlet_anything(x->out, gensym(target), 0, nullptr);
        return;
    }
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, target);
    if (ac > 0) {
        const bool semi = atom_gettype(av) == ATOM_SEMI;
        // "play 3" leaves the outlet as the message play with one argument, "3 4" as a list. A
        // listener takes the place of the outlet and gets the atoms as count and pointer, whatever
        // their types.
        if (!semi) {
            if (x->listener)
                object_method(x->listener, x->listenermessage, (void *)ac, av);
            else if (atom_gettype(av) == ATOM_SYM)
                outlet_anything(x->out, atom_getsym(av), ac - 1, av + 1);
            else
                outlet_list(x->out, nullptr, ac, av);
        } else if (ac > 2 && atom_gettype(av + 1) == ATOM_SYM && atom_gettype(av + 2) == ATOM_SYM) {
            // For "; foo set 5" the count is 4: foo names the receiver, set is the message, and 4
            // - 3 = 1 argument follows. A name with nothing bound to it is ignored. This path
            // bypasses both listener and outlet.
            if (object *to = (object *)atom_getsym(av + 1)->thing)
                typedmess(to, atom_getsym(av + 2), ac - 3, av + 3);
        }
    }
    sysmem_freeptr(av);
}

void *markup_notify(t_markup *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Only changes of the box's own attributes matter here; notices from other senders go straight
    // on to jbox_notify().
    if (msg == VEK_SYM("attr_modified") && sender == x && data) {
        symbol *name = attr_getname(data);
        // Style attributes whose change needs a new layout. The attributes border and text are
        // absent because their setters lay out themselves.
        static const char *const repaints[] = {"bgcolor", "textcolor", "linkcolor", "linkunderline", "linkbold",
                                               "justification", "fontname", "fontsize", "fontface"};
        for (const char *r : repaints)
            if (name == gensym(r)) {
                markup_layout(x);
                break;
            }
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

void markup_newpatcherview(t_markup *x, object *view)
{
    if (!view)
        return;
    // The viewport is decided here once; a change of noviewport shows only with the next view.
    auto *c = new MarkupComponent((object *)x, !x->noviewport);
    c->setVisible(true);
    c->setBorderSize((int)x->border);
    c->resized();
    c->repaint();
    // The earlier component stays with its own view, but its clicks no longer reach this box, and
    // later layouts go to the new one only.
    if (x->component)
        x->component->forgetOwner();
    x->component = c;
    x->view = view;
    // From here on the view holds the component; the box keeps a bare pointer, which
    // markup_freepatcherview() clears.
    object_method(view, VEK_SYM("setcontainedcomponent"), x, c);
    if (x->text)
        markup_layout(x);
}

/* The view deletes its component with it: forget it, so no layout reaches it. */
void markup_freepatcherview(t_markup *x, object *view)
{
    // When an older view goes, the pointers already belong to a newer one and must stay.
    if (view && view == x->view) {
        x->component = nullptr;
        x->view = nullptr;
    }
}

void markup_nothing(t_markup *, object *) {}

// Puts three fixed runs straight into the component, past the parser. The box's text is untouched,
// so the next layout replaces them.
void markup_test(t_markup *x)
{
    if (!x->component)
        return;
    HypertextComponent *h = x->component->getLayout();
    h->clear();
    const juce::Font font("Arial", 13.0f, juce::Font::plain);
    h->appendText("foo", font, juce::Colours::black);
    h->appendText("bar", font.boldened(), juce::Colours::black);
    h->appendText("bas", font, juce::Colours::black);
    x->component->resized();
    jbox_redraw(&x->box);
}

void markup_assist(t_markup *, void *, long m, long, char *s)
{
    std::strcpy(s, m == 1 ? "Messages to Set or Modify Text" : "Output When Link Clicked");
}

t_vek_err text_get(t_markup *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    /* Readers clone or copy what they get; the box keeps the object. */
    if (x->textvalue)
        object_free(x->textvalue);
    // Made afresh at each read from the current text. The object from the read before is freed
    // above, so a reader must not hold on to the bare pointer.
    x->textvalue = string_new(x->text ? x->text : "");
    atom_setobj(*av, x->textvalue);
    return VEK_ERR_NONE;
}

// A string object or a single symbol is taken as it stands; other atoms are joined into one text.
// Without atoms the text is kept and merely laid out again.
t_vek_err text_set(t_markup *x, void *, long ac, atom *av)
{
    if (ac == 1 && atom_gettype(av) == ATOM_OBJ && atom_getobj(av) &&
        object_classname(atom_getobj(av)) == VEK_SYM("string"))
        settext(x, string_getptr((_string *)atom_getobj(av)));
    else if (ac == 1 && atom_gettype(av) == ATOM_SYM)
        settext(x, atom_getsym(av)->name);
    else if (ac > 0)
        settext(x, atomstext(ac, av, ATOM_GETTEXT_RAWQUOTE));
    markup_layout(x);
    return VEK_ERR_NONE;
}

t_vek_err border_set(t_markup *x, void *, long ac, atom *av)
{
    if (ac > 0)
        x->border = atom_getlong(av);
    // Without a component the value is only stored, and markup_newpatcherview() applies it later.
    if (x->component)
        x->component->setBorderSize((int)x->border);
    markup_layout(x);
    return VEK_ERR_NONE;
}

// The value is not limited to 0 to 2; justification_of() treats others as left.
t_vek_err justification_set(t_markup *x, void *, long ac, atom *av)
{
    if (ac > 0)
        x->justification = atom_getlong(av);
    if (x->component)
        markup_setjustification(x->component->getLayout(), x->justification);
    return VEK_ERR_NONE;
}

/* The tie the completion popup reaches markup by. */
class MarkupInterface : public interface_markup {
public:
    void *markup_component_new(object *owner, long viewport) override
    {
        // The class has two bases, so the void pointer is fixed as the address of the
        // juce::Component part; a receiver has to cast it back to that type.
        return static_cast<juce::Component *>(new MarkupComponent(owner, viewport != 0));
    }
    void *markup_element_new(symbol *name, symbol *format, long link, long bold, long italic, long underline,
                             const _jrgba *color) override
    {
        return element_new(name, format, link, bold, italic, underline, color);
    }
};
// Static, so the pointer registered in markup_initclass() holds as long as the program runs.
MarkupInterface s_interface;

// Adds an attribute stored at an offset in the box, with its settings. A null label, category or
// default leaves that setting out, and get and set are given only where plain storage is not
// enough.
void attr(vekclass *c, const char *name, const char *type, long offset, const char *label, const char *category,
          const char *deflt, bool save, bool paint, method get = nullptr, method set = nullptr)
{
    class_addattr(c, attr_offset_new(name, gensym(type), 0, get, set, offset));
    if (label)
        class_attr_addattr_parse(c, name, "label", VEK_SYM("symbol"), 0, label);
    if (category)
        class_attr_addattr_parse(c, name, "category", VEK_SYM("symbol"), 0, category);
    if (deflt)
        class_attr_addattr_parse(c, name, "default", gensym(type), 0, deflt);
    if (save)
        class_attr_addattr_parse(c, name, "save", VEK_SYM("long"), 0, "1");
    if (paint)
        class_attr_addattr_parse(c, name, "paint", VEK_SYM("long"), 0, "1");
}

} // namespace

VEK_BEGIN_C

t_markup_element *element_new(symbol *name, symbol *format, long link, long bold, long italic, long underline,
                              const _jrgba *color)
{
    // Cleared memory means a null colour leaves the colour all zero and hascolor at 0.
    auto *e = static_cast<t_markup_element *>(sysmem_newptrclear(sizeof(t_markup_element)));
    if (!e)
        return nullptr;
    // Name and format are never null afterwards, so the name can be read at a closing tag without
    // a test.
    e->name = name ? name : gensym("");
    e->format = format ? format : gensym("");
    e->link = link;
    e->bold = bold;
    e->italic = italic;
    e->underline = underline;
    if (color) {
        e->color = *color;
        e->hascolor = color->red != 0 || color->green != 0 || color->blue != 0 || color->alpha != 0;
    }
    return e;
}

void markup_initclass(void)
{
    // Comes first because each layout of a box makes an object of this class. It and the interface
    // are set on every call; only the box class is guarded below.
    layout_initclass();
    set_markup_interface(&s_interface);
    if (s_class)
        return;
    vekclass *c = class_new("markup", (method)markup_new, (method)markup_free, sizeof(t_markup), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, BOXFLAG_FONTATTR);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    attr(c, "border", "long", offsetof(t_markup, border), "Border Size", "Appearance", "0", true, true, nullptr,
         (method)border_set);
    // Has no offset: the value is made by text_get() and taken apart by text_set().
    class_addattr(c, attribute_new("text", VEK_SYM("atom"), 0, (method)text_get, (method)text_set));
    for (const auto &s : {std::pair<const char *, const char *>{"label", "Source Text"}, {"category", "Text"},
                          {"style", "text_large_stringobject"}})
        class_attr_addattr_parse(c, "text", s.first, VEK_SYM("symbol"), 0, s.second);
    for (const char *flag : {"basic", "save", "paint"})
        class_attr_addattr_parse(c, "text", flag, VEK_SYM("long"), 0, "1");
    const struct {
        const char *name, *label, *deflt;
        size_t offset;
    } colours[] = {{"bgcolor", "Background Color", "0. 0. 0. 0.", offsetof(t_markup, bgcolor)},
                   {"textcolor", "Text Color", "0. 0. 0. 1.", offsetof(t_markup, textcolor)},
                   {"linkcolor", "Link Color", "0. 0. 1. 1.", offsetof(t_markup, linkcolor)}};
    for (const auto &a : colours) {
        // Each colour is handled as four doubles from the offset on, so _jrgba must keep red,
        // green, blue and alpha in that order. There is no setter of its own; the new layout comes
        // from markup_notify().
        class_addattr(c, attr_offset_array_new(a.name, VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, (long)a.offset));
        class_attr_addattr_parse(c, a.name, "label", VEK_SYM("symbol"), 0, a.label);
        class_attr_addattr_parse(c, a.name, "category", VEK_SYM("symbol"), 0, "Color");
        class_attr_addattr_parse(c, a.name, "style", VEK_SYM("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, a.name, "default", VEK_SYM("float64"), 0, a.deflt);
        for (const char *flag : {"basic", "save", "paint"})
            class_attr_addattr_parse(c, a.name, flag, VEK_SYM("long"), 0, "1");
    }
    class_addattr(c, attr_offset_new("listener", VEK_SYM("object"), 0, nullptr, nullptr, (long)offsetof(t_markup, listener)));
    class_addattr(c, attr_offset_new("listenermessage", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_markup, listenermessage)));
    for (const char *name : {"listener", "listenermessage"})
        class_attr_addattr_parse(c, name, "invisible", VEK_SYM("long"), 0, "1");
    attr(c, "linkunderline", "char", offsetof(t_markup, linkunderline), "Underline Links", "Text", "1", true, true);
    attr(c, "linkbold", "char", offsetof(t_markup, linkbold), "Links in Boldface", "Text", "0", true, true);
    // Not marked for painting, like evaluatehref: both are read only when a link is clicked.
    attr(c, "preservehref", "char", offsetof(t_markup, preservehref), "Output HREFs as Symbols", "Text", "0", true,
         false);
    attr(c, "evaluatehref", "char", offsetof(t_markup, evaluatehref), "Evaluate HREFs as Messages", "Text", "0", true,
         false);
    for (const char *name : {"linkunderline", "linkbold", "preservehref", "evaluatehref"})
        class_attr_addattr_parse(c, name, "style", VEK_SYM("symbol"), 0, "onoff");
    attr(c, "justification", "long", offsetof(t_markup, justification), "Justification", "Text", "0", true, true,
         nullptr, (method)justification_set);
    class_attr_addattr_parse(c, "justification", "style", VEK_SYM("symbol"), 0, "enumindex");
    // The position in this list is the stored value, so the order must match justification_of(): 0
    // left, 1 center, 2 right.
    class_attr_addattr_parse(c, "justification", "enumvals", VEK_SYM("atom"), 0, "left center right");
    attr(c, "noviewport", "char", offsetof(t_markup, noviewport), nullptr, nullptr, "0", true, false);
    class_attr_addattr_parse(c, "noviewport", "invisible", VEK_SYM("long"), 0, "1");

    class_addmethod(c, (method)markup_set, "set", ATOM_GIMME, 0L);
    class_addmethod(c, (method)markup_prepend, "prepend", ATOM_GIMME, 0L);
    class_addmethod(c, (method)markup_prepend2, "prepend2", ATOM_CANT, 0L);
    class_addmethod(c, (method)markup_append, "append", ATOM_GIMME, 0L);
    class_addmethod(c, (method)markup_appendset, "appendset", ATOM_GIMME, 0L);
    class_addmethod(c, (method)markup_bang, "bang", 0L);
    class_addmethod(c, (method)markup_define_element, "define_element", ATOM_GIMME, 0L);
    class_addmethod(c, (method)markup_undefine_element, "undefine_element", ATOM_SYM, 0L);
    class_addmethod(c, (method)markup_escapedtext, "escapedtext", ATOM_CANT, 0L);
    class_addmethod(c, (method)markup_getattrtext, "getattrtext", ATOM_CANT, 0L);
    class_addmethod(c, (method)markup_action, "action", ATOM_CANT, 0L);
    class_addmethod(c, (method)markup_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)markup_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)markup_freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    // Accepted and ignored: a view being shown or hidden changes nothing in the box.
    for (const char *nothing : {"patcherview_vis", "patcherview_invis"})
        class_addmethod(c, (method)markup_nothing, nothing, ATOM_CANT, 0L);
    class_addmethod(c, (method)markup_test, "__test", 0L);
    class_addmethod(c, (method)markup_assist, "assist", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    // Set last; it is both the guard against a second registration and the class markup_new()
    // allocates from.
    s_class = c;
}

VEK_END_C
