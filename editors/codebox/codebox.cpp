/* The code box classes (see the header). */
#include "editors/codebox/codebox.h"

#include "editors/codebox/CodeBoxComponent.h"
#include "graphics/jgraphics_juce.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "kernel/time/defer.h"
#include "style/jcolor.h"

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Implements an editable code box as a patcher object: one struct per box, plus a component with
// its own text editor for each patcher view that shows it. Opening a view makes the component,
// lists it, loads the stored text and replays the stored errors; saving first copies the first
// view's text back into the box. Messages and notifications go to the component of a given view,
// to every listed one, or to the first, which stands for the box in font and edit commands. The
// classes must be registered before a box is made, since the constructor allocates from the class
// pointers.
struct Views {
    std::vector<std::pair<object *, CodeBoxComponent *>> list;   /* in order of making */
    // The box owns these clones. They are kept after being shown so that a view opened later gets
    // the same annotations, and are freed by codebox_clearerrors or with the box.
    std::vector<_dictionary *> errors;                           /* clones of "seterror" */
};

struct t_codebox {
    // Must stay the first member: the code passes a t_codebox pointer as an object pointer and
    // casts it back.
    _jbox box;
    symbol *syntax;
    // Width kept free at the left and right of the editor's area, in the units of the box's rect.
    // Each component gets a copy for its layout.
    t_atom_long margin;
    t_atom_long insidebar;
    // Behind a pointer because object_alloc runs no C++ constructors for the vectors inside:
    // codebox_new makes it with new and codebox_free deletes it.
    Views *views;
    // Null-terminated copy of the text, owned by the box and replaced through set_code. It can lag
    // behind what is typed until codebox_updatecode runs; null means that no text is stored.
    char *code;
    // A plain pointer that codebox_free leaves alone. While it is null, compiling does nothing.
    object *compiletarget;
    char dirty;
    char drawermode;
    // Set while a wheel event is inside the editor, so that codebox_mousewheeldirect can turn away
    // a nested call.
    char wheelguard;
    char fontpanel_isfixedwidth;
    // Read when a component is made, so a later change shows only in views opened afterwards.
    char drawicon;
    _jrgba textcolor;
    _jrgba bgcolor;
    double dummycolor[4];   /* setting it refreshes the colours */
};

// Null until codebox_initclass has run, which tests the first one to see whether the classes
// exist.
vekclass *s_codebox, *s_codebox_tilde;

// Searches by view pointer; null means that the view has no component of this box, so the result
// has to be tested before use.
CodeBoxComponent *component_of(t_codebox *x, object *view)
{
    for (auto &v : x->views->list)
        if (v.first == view)
            return v.second;
    return nullptr;
}

// The oldest view still listed speaks for the box. When it closes, the next one in the list takes
// its place.
CodeBoxComponent *first_component(t_codebox *x) { return x->views->list.empty() ? nullptr : x->views->list[0].second; }

// Replaces the stored text with a copy; null just drops it. The old block is freed before the new
// text is read, so the argument must not point into x->code.
void set_code(t_codebox *x, const char *text)
{
    sysmem_freeptr(x->code);
    x->code = nullptr;
    if (text) {
        const size_t n = std::strlen(text);
        // One byte more than the length, for the terminator: "abc" has n = 3, takes 4 bytes, and
        // the copy of n + 1 brings the terminator along.
        x->code = (char *)sysmem_newptr((long)n + 1);
        std::memcpy(x->code, text, n + 1);
    }
}

// In a sidebar the text is read-only whatever the view's state. Elsewhere only a locked view makes
// it so, and drawer mode lifts that: locked with drawermode 1 gives 0, so the text can be edited.
bool read_only_for(t_codebox *x, object *view)
{
    return x->insidebar || (patcherview_get_locked(view) && !x->drawermode);
}

void apply_font(t_codebox *x)
{
    CodeBoxComponent *c = first_component(x);
    if (!c)
        return;
    symbol *name = jbox_get_fontname(&x->box);
    const int face = x->box.b_fontface;
    // The face is a number, not a set of JUCE flags: 0 is plain, 1 bold, 2 italic and 3 both, so 3
    // passes both tests and ends as bold | italic.
    int style = juce::Font::plain;
    if (face == 1 || face == 3)
        style |= juce::Font::bold;
    if (face == 2 || face == 3)
        style |= juce::Font::italic;
    const juce::String fontName = name && *name->name ? juce::String::fromUTF8(name->name)
                                                      : juce::Font::getDefaultMonospacedFontName();
    // The 12 is only a starting height; withPointHeight replaces it with the box's font size,
    // taken as points and not as JUCE's pixel height.
    c->getCodeEditor().setFont(juce::Font(fontName, 12.0f, style).withPointHeight((float)jbox_get_fontsize(&x->box)));
}

/* The first view's editor takes the theme's colours again, then the box's
 * text colour for its text and its background colour for the line numbers. */
void apply_colours(t_codebox *x)
{
    CodeBoxComponent *c = first_component(x);
    if (!c)
        return;
    JedCodeEditorComponent &ed = c->getCodeEditor();
    ed.updateColors();
    ed.setColour(juce::CodeEditorComponent::defaultTextColourId, juce_color_from_jrgba(x->textcolor));
    ed.setColour(juce::CodeEditorComponent::lineNumberBackgroundId, juce_color_from_jrgba(x->bgcolor));
    c->repaint();
}

// Builds a box from its saved dictionary and returns null without one. Defaults are set first and
// the dictionary's attributes applied after them, so that saved values win.
void *codebox_new(symbol *name, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    // One constructor serves both classes; the name the box was made under picks which one to
    // allocate.
    auto *x = (t_codebox *)object_alloc(name == VEK_SYM("codebox~") ? s_codebox_tilde : s_codebox);
    if (!x)
        return nullptr;
    double size = jed_default_fontsize();
    // Sizes outside 1 to 256 count as missing. The default is written back into the dictionary,
    // because attr_dictionary_process reads it later and would bring the bad value back: a saved
    // 300 is replaced before that.
    if (dictionary_getfloat(d, VEK_SYM("fontsize"), &size) != VEK_ERR_NONE || size > 256 || size < 1) {
        size = jed_default_fontsize();
        dictionary_appendfloat(d, VEK_SYM("fontsize"), size);
    }
    x->views = new Views;
    x->syntax = VEK_SYM(".js");
    x->margin = 4;
    x->fontpanel_isfixedwidth = 1;
    x->drawicon = 1;
    x->bgcolor = {0.49019607843137, 0.49803921568627, 0.51764705882353, 1.0};
    x->textcolor = {0.12, 0.12, 0.12, 1.0};
    if (jbox_new(&x->box, 0x43, argc, argv) != VEK_ERR_NONE) {
        // The pointer is cleared after the delete because codebox_free tests it, so freeing the
        // half-made box does not delete the views twice.
        delete x->views;
        x->views = nullptr;
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    const char *code = nullptr;
    if (dictionary_hasentry(d, VEK_SYM("code")) && dictionary_getstring(d, VEK_SYM("code"), &code) == VEK_ERR_NONE)
        set_code(x, code);
    // Has to come before attr_dictionary_process, or the default font name would overwrite a saved
    // one.
    object_attr_setsym(x, VEK_SYM("fontname"), gensym(jed_default_fontname().toRawUTF8()));
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    // Ties the theme colour "jed_background" to the dummycolor attribute, whose setter then brings
    // the editor's colours up to date.
    jcolor_linkcolor(x, VEK_SYM("jed_background"), VEK_SYM("dummycolor"));
    return x;
}

// Lets go of the text, the error clones and the view list, then the box part last. The null test
// covers a box whose construction stopped early.
void codebox_free(t_codebox *x)
{
    set_code(x, nullptr);
    if (x->views) {
        for (_dictionary *e : x->views->errors)
            object_free(e);
        delete x->views;
        x->views = nullptr;
    }
    jbox_free(&x->box);
}

void codebox_updatecode(t_codebox *x)
{
    // The temporary string lives until the end of the whole statement, so its raw UTF-8 pointer
    // holds while set_code copies it. With no view open the stored text stays as it is.
    if (CodeBoxComponent *c = first_component(x))
        set_code(x, c->getTextEditor().getDocument().getAllContent().toRawUTF8());
}

void codebox_jsave(t_codebox *x, _dictionary *d)
{
    // Typing changes only the editor's document, so the text is fetched first; otherwise the
    // patcher would be saved with the older copy.
    codebox_updatecode(x);
    if (x->code && d)
        dictionary_appendstring(d, VEK_SYM("code"), x->code);
}

void codebox_newpatcherview(t_codebox *x, object *view)
{
    // A view gets at most one component, so a repeated call for the same view changes nothing.
    if (!view || component_of(x, view))
        return;
    object_attach_byptr_register(x, view, VEK_SYM("nobox"));
    auto *c = new CodeBoxComponent((object *)x, x->drawicon != 0);
    // Listed before the font and colours are applied, since those calls find their component
    // through the list. The list holds a plain pointer; the component itself is handed to the view
    // below.
    x->views->list.emplace_back(view, c);
    c->setVisible(true);
    c->setMargin((int)x->margin);
    c->setInsideSidebar(x->insidebar != 0);
    // The margin and sidebar setters only store their values, so the layout is asked for here.
    c->resized();
    c->getCodeEditor().setReadOnly(read_only_for(x, view));
    object_method(view, VEK_SYM("setcontainedcomponent"), x, c);
    /* the editor edits in an unlocked view too */
    c->setInterceptsMouseClicks(true, true);
    apply_font(x);
    apply_colours(x);
    if (x->code)
        c->getTextEditor().setText(jed_text_from_bytes(x->code, std::strlen(x->code)), true);
    // Errors reported before this view existed are shown in it too, from the kept clones.
    for (_dictionary *e : x->views->errors)
        annotation_component_add_annotation_to_editor(&c->getTextEditor().getAnnotationComponent(), e);
}

void codebox_freepatcherview(t_codebox *x, object *view)
{
    auto &list = x->views->list;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->first == view) {
            // Erasing invalidates the iterator, so the loop has to stop here. A view is listed
            // only once, so there is no second entry to look for.
            list.erase(it);
            break;
        }
    object_detach_byptr(x, view);
    codebox_updatecode(x);
}

void codebox_notify_locked(t_codebox *x, object *view)
{
    if (CodeBoxComponent *c = component_of(x, view)) {
        // Worked out afresh from the view's present state rather than flipped, so a repeated
        // notification does no harm.
        c->getCodeEditor().setReadOnly(read_only_for(x, view));
        c->setInterceptsMouseClicks(true, true);
    }
}

/* In drawer mode the box covers the whole view. */
void fill_view(t_codebox *x, object *view)
{
    _rect r;
    if (!component_of(x, view) || patcherview_get_rect(view, &r) != VEK_ERR_NONE)
        return;
    // Only the view's size is taken and its position dropped: a view of 400 by 300 gives the box
    // 0, 0, 400, 300 wherever the view lies.
    const _rect filled = {0, 0, r.width, r.height};
    jbox_set_rect_for_view(&x->box, view, &filled);
}

void refresh_colours(t_codebox *x, symbol *, long, atom *) { apply_colours(x); }

// Stores no colour. It only queues refresh_colours at low priority, so the editor is recoloured
// after the setter has returned and not in the middle of the change.
t_vek_err codebox_setdummycolor(t_codebox *x, void *, long, atom *)
{
    defer_low(x, (method)refresh_colours, nullptr, 0, nullptr);
    return VEK_ERR_NONE;
}

// Sorts attribute changes by name. For "locked" and "rect" the sender is taken as the view, and a
// sender without a component here is ignored by the lookup. Every message, handled or not, is
// passed on to jbox_notify.
void *codebox_notify(t_codebox *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("attr_modified") && data) {
        symbol *attr = (symbol *)object_method(data, VEK_SYM("getname"));
        if (attr == VEK_SYM("locked"))
            codebox_notify_locked(x, (object *)sender);
        else if (attr == VEK_SYM("rect") && x->drawermode)
            fill_view(x, (object *)sender);
        else if (attr == VEK_SYM("fontname") || attr == VEK_SYM("fontsize") || attr == VEK_SYM("fontface"))
            apply_font(x);
        else if (attr == VEK_SYM("textcolor") || attr == VEK_SYM("bgcolor")) {
            apply_colours(x);
            // apply_colours reaches only the first view, while each component paints its frame in
            // the background colour, so all of them are repainted.
            for (auto &v : x->views->list)
                v.second->repaint();
        }
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

long codebox_wantsunlockedinteraction(t_codebox *x, object *view, double px, double py, long)
{
    _rect r;
    if (jbox_get_rect_for_view(&x->box, view, &r) != VEK_ERR_NONE)
        return 0;
    // The point counts from the box's corner. Strips of 16 at the top and bottom and the margin at
    // the sides stay with the box: at 200 by 200 with margin 4, y from 16 to below 184 and x
    // strictly between 4 and 196 belong to the editor.
    return py >= 16 && py < r.height - 16 && px > (double)x->margin && px < r.width - (double)x->margin;
}

long codebox_continuousfocus(t_codebox *) { return 1; }

/* A press in the editor's area of an unlocked view: the editor takes the
 * keys, with the caret where the press was. */
void codebox_mousedown(t_codebox *x, object *view, double px, double py, long)
{
    CodeBoxComponent *c = component_of(x, view);
    // JUCE expects a component to be showing when it takes the keyboard focus, so a hidden one is
    // left alone.
    if (!c || !c->isShowing())
        return;
    JedCodeEditorComponent &ed = c->getCodeEditor();
    // The press is given in the component's coordinates, but getPositionAt wants the editor's own.
    const juce::Point<int> at = ed.getLocalPoint(c, juce::Point<int>((int)px, (int)py));
    ed.grabKeyboardFocus();
    ed.moveCaretTo(ed.getPositionAt(at.x, at.y), false);
}

void codebox_compile(t_codebox *x)
{
    if (x->compiletarget)
        object_method(x->compiletarget, VEK_SYM("compile"));
}

/* The object that hears "compile" (null for none). */
void codebox_setcompiletarget(t_codebox *x, object *target) { x->compiletarget = target; }

// Replaces the text in the box and in every open view. A null string object, or one without a
// pointer, counts as empty text, so x->code is set before strlen reads it below.
void codebox_setcode(t_codebox *x, object *string)
{
    const char *text = string ? (const char *)object_method(string, VEK_SYM("getptr")) : nullptr;
    set_code(x, text ? text : "");
    for (auto &v : x->views->list)
        v.second->getTextEditor().setText(jed_text_from_bytes(x->code, std::strlen(x->code)), true);
}

// Takes a dictionary describing an error; anything else is ignored. The result is set to 0 at the
// start so that it is defined on each way out.
t_vek_err codebox_seterror(t_codebox *x, symbol *, long argc, atom *argv, atom *rv)
{
    atom_setlong(rv, 0);
    object *o = argc > 0 ? atom_getobj(argv) : nullptr;
    if (!o || !object_classname_compare(o, VEK_SYM("dictionary")))
        return VEK_ERR_NONE;
    // The caller keeps its own dictionary. The one clone serves all open views and is then stored
    // for views opened later.
    _dictionary *clone = dictionary_clone((_dictionary *)o);
    if (!clone)
        return VEK_ERR_NONE;
    for (auto &v : x->views->list)
        annotation_component_add_annotation_to_editor(&v.second->getTextEditor().getAnnotationComponent(), clone);
    x->views->errors.push_back(clone);
    return VEK_ERR_NONE;
}

t_vek_err codebox_clearerrors(t_codebox *x, symbol *, long, atom *, atom *rv)
{
    atom_setlong(rv, 0);
    // The annotations leave the editors before the dictionaries they were made from are freed.
    // Emptying the list afterwards keeps codebox_free from freeing them again.
    for (auto &v : x->views->list)
        v.second->getTextEditor().getAnnotationComponent().clearAnnotations();
    for (_dictionary *e : x->views->errors)
        object_free(e);
    x->views->errors.clear();
    return VEK_ERR_NONE;
}

t_vek_err codebox_paste(t_codebox *x, symbol *, long argc, atom *argv, atom *rv)
{
    atom_setlong(rv, 0);
    object *o = argc > 0 ? atom_getobj(argv) : nullptr;
    // With no object given, the first view matches at once; otherwise only the view whose code
    // editor is that object. The break keeps the paste to one editor, and an unknown object pastes
    // nothing.
    for (auto &v : x->views->list)
        if (!o || (object *)&v.second->getCodeEditor() == o) {
            v.second->getCodeEditor().handlePaste();
            break;
        }
    return VEK_ERR_NONE;
}

symbol *codebox_getcaption(t_codebox *x)
{
    return object_classname(x) == VEK_SYM("codebox~") ? VEK_SYM("CodeBox~") : VEK_SYM("CodeBox");
}

// Answers "patcherview_vis" and "patcherview_invis", for which the box has nothing to do.
void codebox_nothing(t_codebox *, object *) {}

t_vek_err codebox_setmargin(t_codebox *x, void *, long argc, atom *argv)
{
    if (argc < 1)
        return VEK_ERR_NONE;
    const t_atom_long m = atom_getlong(argv);
    // An unchanged margin returns early and so costs no new layout.
    if (m == x->margin)
        return VEK_ERR_NONE;
    x->margin = m;
    // Without the view list there is only the value to store; codebox_newpatcherview passes it on
    // when a component is made.
    if (x->views)
        for (auto &v : x->views->list) {
            v.second->setMargin((int)m);
            v.second->resized();
        }
    return VEK_ERR_NONE;
}

t_vek_err codebox_setinsidebar(t_codebox *x, void *, long argc, atom *argv)
{
    if (argc < 1)
        return VEK_ERR_NONE;
    const bool inside = atom_getlong(argv) != 0;
    // Compared as true or false, so going from 1 to 2 is no change; the field is then stored as 0
    // or 1.
    if (inside == (x->insidebar != 0))
        return VEK_ERR_NONE;
    x->insidebar = inside;
    if (x->views)
        for (auto &v : x->views->list)
            v.second->setInsideSidebar(inside);   /* laid out at the next resize */
    return VEK_ERR_NONE;
}

/* The wheel over the editor of an unlocked view, handed to the editor. */
void codebox_mousewheeldirect(t_codebox *x, object *view, const juce::MouseEvent *e,
                              const juce::MouseWheelDetails *wheel)
{
    CodeBoxComponent *c = component_of(x, view);
    if (!c || !e || !wheel || x->wheelguard)
        return;
    // If the editor's handling leads back to this method, the nested call sees the flag and
    // returns, which ends the loop.
    x->wheelguard = 1;
    JedCodeEditorComponent &ed = c->getCodeEditor();
    // The event's position is converted to the editor's coordinates before it is handed over.
    ed.mouseWheelMove(e->getEventRelativeTo(&ed), *wheel);
    x->wheelguard = 0;
}

/* The edit messages act on the first view's editor. */
JedCodeEditorComponent *first_editor(t_codebox *x)
{
    CodeBoxComponent *c = first_component(x);
    return c ? &c->getCodeEditor() : nullptr;
}

// The action is a template argument, so each edit message gets a function of its own that takes
// only the box and can be registered as a method. With no view open it does nothing.
template <void (*Act)(JedCodeEditorComponent &)> void codebox_edit(t_codebox *x)
{
    if (JedCodeEditorComponent *ed = first_editor(x))
        Act(*ed);
}

void act_cut(JedCodeEditorComponent &e) { e.cutToClipboard(); }
void act_copy(JedCodeEditorComponent &e) { e.copyToClipboard(); }
/* the editor's own paste: the clipboard's text as it is */
void act_paste(JedCodeEditorComponent &e) { e.juce::CodeEditorComponent::pasteFromClipboard(); }
void act_selectall(JedCodeEditorComponent &e) { e.selectAll(); }
// Deletes the selection; with none, JUCE deletes the character after the caret.
// codebox_menuitem_enable offers "bclear" only when something is selected.
void act_clear(JedCodeEditorComponent &e) { e.deleteForwards(false); }
void act_undo(JedCodeEditorComponent &e) { e.undo(); }
void act_redo(JedCodeEditorComponent &e) { e.redo(); }

// Answers for the first view's editor, the same one the edit messages act on, so a command is
// enabled by the state it will meet. Unknown commands, and a box without a view, give 0.
long codebox_menuitem_enable(t_codebox *x, symbol *command)
{
    JedCodeEditorComponent *ed = first_editor(x);
    if (!ed)
        return 0;
    juce::CodeDocument &doc = ed->getDocument();
    if (command == VEK_SYM("bundo"))
        return doc.getUndoManager().canUndo();
    if (command == VEK_SYM("bredo"))
        return doc.getUndoManager().canRedo();
    if (command == VEK_SYM("bpaste"))
        return juce::SystemClipboard::getTextFromClipboard().isNotEmpty();
    if (command == VEK_SYM("bcopy") || command == VEK_SYM("bcut") || command == VEK_SYM("bclear"))
        return !ed->getHighlightedRegion().isEmpty();
    if (command == VEK_SYM("selectall"))
        return doc.getNumCharacters() > 0;
    return 0;
}

// Looks at the selection of the given view, not the first. The answer is returned and also written
// to out if that is not null.
long codebox_cancopy_forview(t_codebox *x, object *view, long *out)
{
    CodeBoxComponent *c = component_of(x, view);
    const long can = c && !c->getCodeEditor().getHighlightedRegion().isEmpty();
    if (out)
        *out = can;
    return can;
}

void codebox_copy_forview(t_codebox *x, object *view)
{
    if (CodeBoxComponent *c = component_of(x, view))
        c->getCodeEditor().copyToClipboard();
}

void codebox_selectall_forview(t_codebox *x, object *view)
{
    if (CodeBoxComponent *c = component_of(x, view))
        c->getCodeEditor().selectAll();
}

/* line 1, index 1, line 2, index 2, all from 0: selects that range in the
 * first view's editor. */
t_vek_err codebox_highlight_range(t_codebox *x, symbol *, long argc, atom *argv, atom *rv)
{
    atom_setlong(rv, 0);
    JedCodeEditorComponent *ed = first_editor(x);
    if (argc != 4 || !ed)
        return VEK_ERR_NONE;
    juce::CodeDocument &doc = ed->getDocument();
    // For example 2, 0, 2, 5 selects the first five characters of the third line. JUCE brings
    // positions beyond the text back inside it.
    const juce::CodeDocument::Position from(doc, (int)atom_getlong(argv), (int)atom_getlong(argv + 1));
    const juce::CodeDocument::Position to(doc, (int)atom_getlong(argv + 2), (int)atom_getlong(argv + 3));
    ed->selectRegion(from, to);
    return VEK_ERR_NONE;
}

t_vek_err codebox_repaint(t_codebox *x, symbol *, long, atom *, atom *rv)
{
    atom_setlong(rv, 0);
    for (auto &v : x->views->list)
        v.second->repaint();
    return VEK_ERR_NONE;
}

t_vek_err codebox_clear_highlights(t_codebox *x, symbol *, long, atom *, atom *rv)
{
    atom_setlong(rv, 0);
    // An empty range at 0 drops the selection and also moves the caret to the start of the text.
    for (auto &v : x->views->list)
        v.second->getCodeEditor().setHighlightedRegion({0, 0});
    return VEK_ERR_NONE;
}

// Registers one class; both names share the same struct, attributes and methods. Attributes reach
// their fields by byte offset, so type and count given here must match the field in t_codebox.
vekclass *make_class(const char *name)
{
    vekclass *c = class_new(name, (method)codebox_new, (method)codebox_free, sizeof(t_codebox), nullptr, ATOM_GIMME,
                            0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, BOXFLAG_FONTATTR);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    class_addattr(c, attr_offset_new("syntax", VEK_SYM("symbol"), 0, nullptr, nullptr, (long)offsetof(t_codebox, syntax)));
    // The defaults here for syntax, margin and drawicon repeat the values codebox_new sets, so
    // change them in both places.
    class_attr_addattr_parse(c, "syntax", "default", VEK_SYM("symbol"), 0, ".js");
    class_attr_addattr_parse(c, "syntax", "save", VEK_SYM("long"), 0, "1");
    // A setter of its own, because the components hold copies of the margin and need a new layout.
    class_addattr(c, attr_offset_new("margin", VEK_SYM("long"), 0, nullptr, (method)codebox_setmargin,
                                     (long)offsetof(t_codebox, margin)));
    class_attr_addattr_parse(c, "margin", "default", VEK_SYM("long"), 0, "4");
    class_addattr(c, attr_offset_new("dirty", VEK_SYM("char"), 0, nullptr, nullptr, (long)offsetof(t_codebox, dirty)));
    class_addattr(c, attr_offset_new("insidebar", VEK_SYM("long"), 0, nullptr, (method)codebox_setinsidebar,
                                     (long)offsetof(t_codebox, insidebar)));
    for (const auto &a : {std::pair<const char *, size_t>{"drawermode", offsetof(t_codebox, drawermode)},
                          {"fontpanel_isfixedwidth", offsetof(t_codebox, fontpanel_isfixedwidth)},
                          {"drawicon", offsetof(t_codebox, drawicon)}}) {
        class_addattr(c, attr_offset_new(a.first, VEK_SYM("char"), 0, nullptr, nullptr, (long)a.second));
        class_attr_addattr_parse(c, a.first, "invisible", VEK_SYM("long"), 0, "1");
    }
    class_attr_addattr_parse(c, "drawicon", "default", VEK_SYM("char"), 0, "1");
    const struct {
        const char *name, *label;
        size_t offset;
    } colours[] = {{"textcolor", "Text Color", offsetof(t_codebox, textcolor)},
                   {"bgcolor", "Background Color", offsetof(t_codebox, bgcolor)}};
    for (const auto &a : colours) {
        // Each colour is read as four float64 values in a row, starting at the field's offset.
        class_addattr(c, attr_offset_array_new(a.name, VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, (long)a.offset));
        class_attr_addattr_parse(c, a.name, "style", VEK_SYM("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, a.name, "paint", VEK_SYM("long"), 0, "1");
        class_attr_addattr_parse(c, a.name, "save", VEK_SYM("long"), 0, "1");
        class_attr_addattr_parse(c, a.name, "category", VEK_SYM("symbol"), 0, "Color");
        class_attr_addattr_format(c, a.name, "label", VEK_SYM("symbol"), 0, "s", gensym_tr(a.label));
    }
    // The same four numbers that codebox_new puts in bgcolor.
    class_attr_addattr_parse(c, "bgcolor", "legacydefault", VEK_SYM("atom"), 0,
                             "0.49019607843137 0.49803921568627 0.51764705882353 1.");
    class_addattr(c, attr_offset_array_new("dummycolor", VEK_SYM("float64"), 4, 0, nullptr,
                                           (method)codebox_setdummycolor, -1, (long)offsetof(t_codebox, dummycolor)));
    class_attr_addattr_parse(c, "dummycolor", "paint", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "dummycolor", "invisible", VEK_SYM("long"), 0, "1");
    class_addmethod(c, (method)codebox_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_notify_locked, "patcherview_notify_locked", ATOM_CANT, 0L);
    for (const char *nothing : {"patcherview_vis", "patcherview_invis"})
        class_addmethod(c, (method)codebox_nothing, nothing, ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_jsave, "jsave", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_mousewheeldirect, "mousewheeldirect", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_updatecode, "updatecode", 0L);
    class_addmethod(c, (method)codebox_wantsunlockedinteraction, "wantsunlockedinteraction", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_continuousfocus, "unlockedinteraction_continuousfocus", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_mousedown, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_compile, "compile", 0L);
    class_addmethod(c, (method)codebox_setcompiletarget, "setcompiletarget", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_setcode, "setcode", ATOM_OBJ, 0L);
    // Methods registered with ATOM_GIMMEBACK take a last argument for the result, which is why
    // these functions have the rv parameter.
    class_addmethod(c, (method)codebox_seterror, "seterror", ATOM_GIMMEBACK, 0L);
    class_addmethod(c, (method)codebox_clearerrors, "clearerrors", ATOM_GIMMEBACK, 0L);
    class_addmethod(c, (method)codebox_paste, "paste", ATOM_GIMMEBACK, 0L);
    class_addmethod(c, (method)codebox_getcaption, "getcaption", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_edit<act_cut>, "bcut", 0L);
    class_addmethod(c, (method)codebox_edit<act_copy>, "bcopy", 0L);
    class_addmethod(c, (method)codebox_edit<act_paste>, "bpaste", 0L);
    class_addmethod(c, (method)codebox_edit<act_selectall>, "selectall", 0L);
    class_addmethod(c, (method)codebox_edit<act_clear>, "bclear", 0L);
    class_addmethod(c, (method)codebox_edit<act_undo>, "bundo", 0L);
    class_addmethod(c, (method)codebox_edit<act_redo>, "bredo", 0L);
    class_addmethod(c, (method)codebox_menuitem_enable, "menuitem_enable", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_cancopy_forview, "cancopy_forview", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_copy_forview, "copy_forview", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_selectall_forview, "selectall_forview", ATOM_CANT, 0L);
    class_addmethod(c, (method)codebox_highlight_range, "highlight_range", ATOM_GIMMEBACK, 0L);
    class_addmethod(c, (method)codebox_repaint, "repaint", ATOM_GIMMEBACK, 0L);
    class_addmethod(c, (method)codebox_clear_highlights, "clear_highlights", ATOM_GIMMEBACK, 0L);
    class_register(VEK_SYM("box"), c);
    return c;
}

} // namespace

CodeBoxComponent *codebox_component(object *box, object *view)
{
    // The class is checked before the cast, since component_of reads the view list at a place only
    // a t_codebox has.
    if (!box || (object_classname(box) != VEK_SYM("codebox") && object_classname(box) != VEK_SYM("codebox~")))
        return nullptr;
    return component_of((t_codebox *)box, view);
}

VEK_BEGIN_C

void codebox_initclass(void)
{
    // Makes a second call harmless: the classes are registered once.
    if (s_codebox)
        return;
    s_codebox = make_class("codebox");
    s_codebox_tilde = make_class("codebox~");
}

long jbox_get_font_slant(object *box)
{
    // A null box counts as plain and gives 0. Face 3 is bold and italic, so it gives 1 here and in
    // jbox_get_font_weight.
    const long face = box ? (long)object_attr_getlong(box, VEK_SYM("fontface")) : 0;
    return face == 2 || face == 3;
}

long jbox_get_font_weight(object *box)
{
    const long face = box ? (long)object_attr_getlong(box, VEK_SYM("fontface")) : 0;
    return face == 1 || face == 3;
}

VEK_END_C
