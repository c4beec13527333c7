/* The text button box (see the header). */
#include "ui/colour/textbutton.h"
#include "graphics/jgraphics_juce.h"
#include "patcher/jbox.h"
#include "ui/widgets/widgets.h"

#include <cstddef>

namespace {

// Implements a patcher box that shows a JUCE button and sends a bang when clicked. The object's
// struct holds the text and colours as attributes, and each view is given its own component, which
// reads the struct afresh on every paint. A click notifies the box's listeners and then bangs the
// outlet, while a bang message goes straight to the outlet. textbutton_initclass has to run before
// a box is made, since textbutton_new allocates from the class it stores. The _jbox comes first,
// so that the struct can be used as a box and as an object.
struct t_textbutton {
    _jbox box;
    outlet *out;
    symbol *text;
    _jrgba bgcolor;
    _jrgba textoncolor;
};

vekclass *s_class;


// Holds a plain pointer to its box and copies nothing from it, so the box must outlive the
// component.
class TextButtonBoxComponent : public juce::Button {
public:
    explicit TextButtonBoxComponent(t_textbutton *b) : juce::Button({}), box(b)
    {
        // The two calls do different jobs: the first refuses keyboard focus for the button, the
        // second stops a click from moving focus at all, so typing stays where it was.
        setWantsKeyboardFocus(false);
        setMouseClickGrabsKeyboardFocus(false);
    }
    void clicked() override
    {
        // Listeners are told first, so they hear of the click before anything connected to the
        // outlet runs.
        object_notify(box, VEK_SYM("mouseup"), nullptr);
        outlet_bang(box->out);
    }
    void paintButton(juce::Graphics &g, bool over, bool down) override
    {
        const juce::Colour bg = juce_color_from_jrgba(box->bgcolor);
        // down is tested before over, because a pressed button is normally under the pointer too
        // and should get the stronger contrast.
        g.fillAll(down ? bg.contrasting(0.2f) : over ? bg.contrasting(0.1f) : bg);
        g.setColour(juce_color_from_jrgba(box->textoncolor));
        // Six tenths of the height, held between 8 and 12: a height of 20 gives 12, 15 gives 9,
        // and 10 would give 6 but gets 8.
        g.setFont(widget_systemfont(std::max(8.0f, std::min(12.0f, getHeight() * 0.6f))));
        g.drawFittedText(juce::String::fromUTF8(box->text ? box->text->name : ""), getLocalBounds().reduced(2),
                         juce::Justification::centred, 1);
    }
    t_textbutton *box;
};

// The order matters: defaults are stored first, so that attr_dictionary_process can replace them
// with saved values, and jbox_ready comes last, when the outlet and attributes are in place.
// Without a dictionary in the arguments, no box is made.
void *textbutton_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_textbutton *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->text = VEK_SYM("Button");
    x->bgcolor = {0.8, 0.8, 0.8, 1};
    x->textoncolor = {0, 0, 0, 1};
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN | BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    x->out = outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void textbutton_free(t_textbutton *x) { jbox_free(&x->box); }

// Runs once for each view that opens, so one box can have several components. The new component is
// handed to the view and no pointer to it is kept here.
void textbutton_newpatcherview(t_textbutton *x, object *view)
{
    if (!view)
        return;
    auto *c = new TextButtonBoxComponent(x);
    c->setVisible(true);
    object_method(view, VEK_SYM("setcontainedcomponent"), x, c);
}

// Takes the view messages that need no work here, as the struct holds nothing that belongs to a
// single view.
void textbutton_nothing(t_textbutton *, object *) {}

void textbutton_bang(t_textbutton *x) { outlet_bang(x->out); }

} // namespace

VEK_BEGIN_C

void textbutton_initclass(void)
{
    // A second call does nothing. s_class is stored only at the end, so it also marks that
    // registration is complete.
    if (s_class)
        return;
    vekclass *c = class_new("textbutton", (method)textbutton_new, (method)textbutton_free, sizeof(t_textbutton),
                            nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 100. 20.");
    // With no getter or setter given, the value goes straight into the struct at this offset, so
    // the paint setting is what brings a new text to the screen.
    class_addattr(c, attr_offset_new("text", VEK_SYM("symbol"), 0, nullptr, nullptr, (long)offsetof(t_textbutton, text)));
    class_attr_addattr_parse(c, "text", "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, "text", "paint", VEK_SYM("long"), 0, "1");
    const std::pair<const char *, size_t> colours[] = {{"bgcolor", offsetof(t_textbutton, bgcolor)},
                                                       {"textoncolor", offsetof(t_textbutton, textoncolor)}};
    for (const auto &a : colours) {
        // Each colour is stored as four doubles in place, which relies on _jrgba being exactly
        // red, green, blue and alpha in a row.
        class_addattr(c, attr_offset_array_new(a.first, VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, (long)a.second));
        class_attr_addattr_parse(c, a.first, "style", VEK_SYM("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, a.first, "paint", VEK_SYM("long"), 0, "1");
        class_attr_addattr_parse(c, a.first, "save", VEK_SYM("long"), 0, "1");
    }
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)textbutton_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    for (const char *nothing : {"freepatcherview", "patcherview_vis", "patcherview_invis"})
        class_addmethod(c, (method)textbutton_nothing, nothing, ATOM_CANT, 0L);
    class_addmethod(c, (method)textbutton_bang, "bang", 0L);
    class_register(VEK_SYM("box"), c);
    s_class = c;
}

VEK_END_C
