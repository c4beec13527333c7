/* The box "browsersearch": the browser's search field, a clearable text
 * field that tells its clients "searchtext" (the text as a symbol) at each
 * change typed or cleared, and "openquery" at Return. "set" shows a text
 * without telling anyone. The view owns the field; the box keeps it by a
 * safe pointer and its text, which a field made for another view shows. */
#include "browser/slideout/patcherbrowser.h"
#include "browser/slideout/slideoutbox.h"

#include "kernel/class.h"
#include "kernel/object.h"
#include "patcher/jbox.h"
#include "ui/widgets/ClearableTextEditor.h"

namespace {

// Ties a text editor in the view to a box object. Edits rise through the editor's callbacks to
// notify_text and notify_return, which tell the box's clients with object_notify; searchfield_set
// goes the other way, through show. The box's text symbol joins the two directions and does not
// depend on an editor being there. browsersearch_initclass has to run before a box is made, since
// searchfield_new allocates from s_class.
struct t_searchfield;
void notify_text(t_searchfield *x, const juce::String &text);
void notify_return(t_searchfield *x);

class SearchField : public ClearableTextEditor {
public:
    SearchField(t_searchfield *box) : box_(box) { setHasMagnifyingGlass(true), setHasClearButton(true); }
    void textEditorTextChanged(juce::TextEditor &e) override
    {
        ClearableTextEditor::textEditorTextChanged(e);
        if (!quiet_)
            notify_text(box_, e.getText());
    }
    void textEditorReturnKeyPressed(juce::TextEditor &) override { notify_return(box_); }
    void show(const juce::String &text)
    {
        quiet_ = true;
        getEditor()->setText(text, true);
        quiet_ = false;
    }

private:
    t_searchfield *box_;
    bool quiet_ = false;
};

struct t_searchfield {
    // Must stay the first member: slideoutbox_new and slideoutbox_ready cast the whole object to
    // _jbox *.
    _jbox box;
    // Held through a heap pointer because object_alloc runs no C++ constructor; null until the
    // first view arrives.
    juce::Component::SafePointer<SearchField> *field;
    symbol *text;
};

vekclass *s_class = nullptr;

void notify_text(t_searchfield *x, const juce::String &text)
{
    // Stored before clients are told, and it is this symbol, not the editor's content, that
    // notify_return sends.
    x->text = gensym(text.toRawUTF8());
    object_notify(x, gensym("searchtext"), x->text);
}

void notify_return(t_searchfield *x) { object_notify(x, gensym("openquery"), x->text); }

void *searchfield_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_searchfield *)slideoutbox_new(s_class, argc, argv, &d);
    if (!x)
        return nullptr;
    // Set before the box is made ready, because the other methods read text->name without a null
    // check.
    x->text = gensym("");
    slideoutbox_ready(x, d);
    return x;
}

void searchfield_free(t_searchfield *x)
{
    // Frees the pointer holder alone; the component it refers to is left to its view.
    delete x->field;
    x->field = nullptr;
    jbox_free(&x->box);
}

void searchfield_set(t_searchfield *x, symbol *s)
{
    x->text = s ? s : gensym("");
    // With no live field the text is just kept, and searchfield_newpatcherview shows it later.
    if (SearchField *f = x->field ? x->field->getComponent() : nullptr)
        f->show(juce::String::fromUTF8(x->text->name));
}

void searchfield_newpatcherview(t_searchfield *x, object *view)
{
    if (!view)
        return;
    auto *f = new SearchField(x);
    f->setEmptyText("Search");
    f->setVisible(true);
    // Drops the holder for the former view's field; at the first view this deletes null, which
    // does nothing.
    delete x->field;
    x->field = new juce::Component::SafePointer<SearchField>(f);
    if (*x->text->name)
        f->show(juce::String::fromUTF8(x->text->name));
    object_method(view, gensym("setcontainedcomponent"), x, f);
}

void searchfield_nothing(t_searchfield *, object *) {}

} // namespace

VEK_BEGIN_C
void browsersearch_initclass(void)
{
    // A repeated call returns here, so the class is registered once.
    if (s_class)
        return;
    vekclass *c = class_new("browsersearch", (method)searchfield_new, (method)searchfield_free,
                            sizeof(t_searchfield), nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("atom"), 0, "0. 0. 200. 22.");
    class_addmethod(c, (method)searchfield_set, "set", ATOM_DEFSYM, 0L);
    class_addmethod(c, (method)searchfield_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    for (const char *nothing : {"freepatcherview", "patcherview_vis", "patcherview_invis"})
        class_addmethod(c, (method)searchfield_nothing, nothing, ATOM_CANT, 0L);
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0L);
    class_register(gensym("box"), c);
    s_class = c;
}
VEK_END_C
