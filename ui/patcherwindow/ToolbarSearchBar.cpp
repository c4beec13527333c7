/* The toolbar's search field ("sidebarsearchbar"). It searches nothing
 * itself: with an owner of the window's view that answers "performsearch"
 * every change of the text searches through the owner; without one, Return
 * hands the text to the documentation browser's search. Its "dummycolor"
 * attribute is linked to the field's theme colours so a change of any of
 * them recolours it. */
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/widgets/ClearableTextEditor.h"
#include "ui/widgets/widgets.h"
#include "kernel/charset.h"
#include "kernel/external.h"
#include "style/jcolor.h"

#include <cstring>

namespace {

// Puts a themed text field into the toolbar and passes its text on as messages to the item that
// owns it. The component listens to the editor; a text change or Return ends in performSearch,
// which sends "performsearch" to the item. sb_performsearch then finds the owner through host,
// toolbar, frame and patcher view, and calls the owner's method or opens the documentation browser
// with an encoded query. The item outlives no assumption about its component: colour and text
// setters look it up with a cast and do nothing when there is none. The class must be registered
// before an item is allocated from it.
struct t_toolbarsearchbar {
    t_toolbaritem head;
    double dummyColour[4];
};

// Set once by toolbarsearchbar_initclass; sb_new allocates from it.
vekclass *s_class = nullptr;
/* The percent-encoded search text fits this buffer; longer texts are cut. */
constexpr size_t kEncodedBytes = 512;

class ToolbarSearchBarComponent : public ToolbarControlComponent,
                                  public juce::TextEditor::Listener,
                                  public ClearableTextEditorListener {
public:
    ToolbarSearchBarComponent(PatcherToolbarItemComponent *h, object *i, _jcontrol *c)
        : ToolbarControlComponent(h, i, c), editor(std::make_unique<ClearableTextEditor>(true))
    {
        // The editor already exists here because the initialiser list made it, and updateColors
        // dereferences it without a check.
        updateColors();
        editor->setHasClearButton(true);
        editor->setHasMagnifyingGlass(true);
        addAndMakeVisible(*editor);
        editor->addEditorListener(this);
        editor->addClearableTextEditorListener(this);
        // The second argument includes nested children, so presses inside the inner text editor
        // reach this component's mouse handlers too.
        editor->addMouseListener(this, true);
        if (c && c->extra && *c->extra->name)
            editor->setEmptyText(juce::String::fromUTF8(c->extra->name));
    }
    // The body runs before the members are destroyed, so the editor is still alive when the
    // listener is taken off it.
    ~ToolbarSearchBarComponent() override { editor->removeEditorListener(this); }

    ClearableTextEditor &getField() { return *editor; }

    // Reads the theme colours afresh at each call and keeps no copy, so calling it again is enough
    // to follow a theme change. The magnifying glass shares the text colour.
    void updateColors()
    {
        editor->setBackgroundColour(widget_colour("toolbar_searchbar_background"));
        const juce::Colour text = widget_colour("toolbar_searchbar_text");
        editor->setTextColour(text);
        editor->setHighlightBackgroundColour(widget_colour("toolbar_searchbar_hilite"));
        editor->setEmptyTextColour(widget_colour("toolbar_searchbar_emptytext"));
        editor->setMagnifyingGlassColour(text);
        editor->repaint();
        repaint();
    }

    void enablementChanged() override { updateColors(); }
    // Centres a strip 22 pixels high over the full width: with a height of 40 the top is 40 / 2 -
    // 11 = 9 and the bottom 31.
    void resized() override { editor->setBounds(0, getHeight() / 2 - 11, getWidth(), 22); }
    void textEditorTextChanged(juce::TextEditor &) override { performSearch(true); }
    void textEditorReturnKeyPressed(juce::TextEditor &) override { performSearch(false); }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override {}
    void textEditorFocusLost(juce::TextEditor &) override {}

    // With immediate set, the call comes from a text change and first asks the item for a live
    // owner; without one it stops, so typing alone does not open the documentation browser. Return
    // passes false and skips that question.
    void performSearch(bool immediate)
    {
        if (immediate) {
            object *owner = nullptr;
            method fn = nullptr;
            // The item fills both pointers through sb_wantslivesearch, which is why they start as
            // null and are passed by address.
            object_method(item, VEK_SYM("wantslivesearch"), &owner, &fn);
            if (!owner)
                return;
        }
        // The UTF-8 pointer belongs to a temporary string that lives until this call ends, so a
        // receiver that needs the text later must copy it.
        object_method(item, VEK_SYM("performsearch"), editor->getEditor()->getText().toRawUTF8());
    }

private:
    std::unique_ptr<ClearableTextEditor> editor;
};

// Looks the owner up again at each call and holds no pointer to it, so a change of view or owner
// needs no notification here. A missing link in the chain gives null.
object *owner_of(t_toolbarsearchbar *x)
{
    PatcherToolbarComponent *t = x->head.host->getToolbar();
    PatcherFrameComponent *f = t ? t->getFrame() : nullptr;
    object *view = f ? f->getPatcherview() : nullptr;
    return view ? (object *)object_attr_getobj(view, VEK_SYM("owner")) : nullptr;
}

// Ignores the values it is given and leaves the stored array alone; its use is the side effect of
// recolouring. Before the component exists the cast gives null and nothing happens.
t_vek_err set_dummycolor(t_toolbarsearchbar *x, void *, long, atom *)
{
    if (auto *c = dynamic_cast<ToolbarSearchBarComponent *>(x->head.component))
        c->updateColors();
    return VEK_ERR_NONE;
}

void *sb_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_toolbarsearchbar *)toolbaritem_alloc(s_class, argc, argv);
    if (!x)
        return nullptr;
    for (double &d : x->dummyColour)
        d = 0;
    // Each of these theme colours is tied to the one attribute, so a change of one of them arrives
    // at set_dummycolor.
    for (const char *c : {"toolbar_enabled_off", "toolbar_searchbar_background", "toolbar_searchbar_text",
                          "toolbar_searchbar_hilite", "toolbar_searchbar_emptytext"})
        jcolor_linkcolor(x, gensym(c), VEK_SYM("dummycolor"));
    return x;
}

void sb_free(t_toolbarsearchbar *) {}

void sb_createcomponent(t_toolbarsearchbar *x, juce::Component **out)
{
    toolbaritem_makecomponent<ToolbarSearchBarComponent>(&x->head, out);
}

/* Cuts text at a character boundary so its percent-encoding fits
 * kEncodedBytes with its terminator. */
std::string encodable_prefix(const char *text)
{
    // encoded counts the bytes the output will take, end the source bytes accepted so far; end
    // moves by whole characters.
    size_t encoded = 0, end = 0;
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n;) {
        size_t len = 1;
        // The lead byte tells the length of the UTF-8 sequence: 0xC3 gives 2, 0xE2 gives 3, 0xF0
        // gives 4, and anything below 0xC0 counts as one byte.
        const unsigned char lead = (unsigned char)text[i];
        if (lead >= 0xC0)
            len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A sequence cut off at the end of the text must not make the inner loop read past it.
        len = std::min(len, n - i);
        size_t cost = 0;
        for (size_t k = 0; k < len; ++k) {
            const unsigned char c = (unsigned char)text[i + k];
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               std::strchr("@`!$&*+,-./;=?_", (int)c);
            // An escaped byte becomes a percent sign and two digits, hence 3. This set must not
            // count as plain a byte that charset_urlencode escapes, or the estimate falls short of
            // the real output.
            cost += plain ? 1 : 3;
        }
        // The 1 is for the terminator. With three-byte characters at 9 bytes each, 56 of them take
        // 504; the next would need 504 + 9 + 1 = 514, more than 512, so the text ends after the
        // 56th.
        if (encoded + cost + 1 > kEncodedBytes)
            break;
        encoded += cost;
        i += len;
        end = i;
    }
    return std::string(text, end);
}

void sb_performsearch(t_toolbarsearchbar *x, const char *text)
{
    if (!text)
        text = "";
    object *owner = owner_of(x);
    // The owner's method is called directly with the plain text; encoding is needed just for the
    // browser's query below.
    if (method m = owner ? my_object_getmethod(owner, VEK_SYM("performsearch")) : nullptr) {
        ((void (*)(object *, const char *))m)(owner, text);
        return;
    }
    char encoded[kEncodedBytes];
    charset_urlencode(encodable_prefix(text).c_str(), encoded);
    // The prefix of 8 characters and at most 511 encoded ones fit here with room to spare.
    char query[1024];
    std::snprintf(query, sizeof query, "#search/%s", encoded);
    atom a;
    atom_setsym(&a, gensym(query));
    if (!object_new_typed(VEK_SYM("nobox"), VEK_SYM("unibrowser"), 1, &a))
        object_error((object *)x, "no documentation browser to search for %s", text);
}

void sb_wantslivesearch(t_toolbarsearchbar *x, object **owner, method *fn)
{
    *owner = owner_of(x);
    *fn = *owner ? my_object_getmethod(*owner, VEK_SYM("performsearch")) : nullptr;
}

// Inserts at the caret through the inner editor; a null text counts as empty.
void sb_setsearchtext(t_toolbarsearchbar *x, const char *text)
{
    if (auto *c = dynamic_cast<ToolbarSearchBarComponent *>(x->head.component))
        c->getField().getEditor()->insertTextAtCaret(juce::String::fromUTF8(text ? text : ""));
}

} // namespace

void toolbarsearchbar_initclass(void)
{
    // Makes repeated calls harmless: the class and its attribute are set up once.
    if (s_class)
        return;
    s_class = toolbaritem_class("toolbarsearchbar", (method)sb_new, (method)sb_free, sizeof(t_toolbarsearchbar),
                                {{"createcomponent", (method)sb_createcomponent},
                                 {"performsearch", (method)sb_performsearch},
                                 {"wantslivesearch", (method)sb_wantslivesearch},
                                 {"setsearchtext", (method)sb_setsearchtext}});
    // Describes four doubles at the offset of dummyColour, with set_dummycolor in place of the
    // default setter.
    _attr *a = attr_offset_array_new("dummycolor", VEK_SYM("float64"), 4, 0, nullptr, (method)set_dummycolor, -1,
                                     (long)offsetof(t_toolbarsearchbar, dummyColour));
    class_addattr(s_class, a);
    class_attr_addattr_parse(s_class, "dummycolor", "paint", VEK_SYM("long"), 0, "1");
}
