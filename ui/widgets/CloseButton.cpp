/* The close button and the "closebutton" box class (see the header). The
 * box makes a new button for each patcher view; the view holds it and
 * deletes it with the box's component. */
#include "ui/widgets/CloseButton.h"
#include "ui/widgets/widgets.h"
#include "patcher/jbox.h"

#include <cstddef>

// Draws the round cross button and ties it to a box object. A click reaches this listener, which
// sends "click" to the box, and the box's method then notifies its clients with "mousedown".
// closebutton_newpatcherview() makes the button for a view and hands it over with
// "setcontainedcomponent". closebutton_initclass() has to run before a box can be made, because
// closebutton_new() allocates from the class it stores.
class CloseButtonBoxListener : public juce::Button::Listener {
public:
    explicit CloseButtonBoxListener(object *box) : box_(box) {}
    void buttonClicked(juce::Button *) override { object_method(box_, gensym("click")); }
    object *box() const { return box_; }

private:
    object *box_;
};

namespace {

struct t_closebutton {
    _jbox box;
    _jrgba bgcolor;
    _jrgba color;
};

// Null until closebutton_initclass() has registered the class, which also makes it the guard
// against registering twice.
vekclass *s_class = nullptr;

_jrgba named(const char *name)
{
    const juce::Colour c = widget_colour(name);
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

// Reads the attribute afresh on each call, so a changed colour appears at the button's next paint.
// The array starts as transparent black, which is what remains if the read fills nothing in.
juce::Colour box_colour(object *box, const char *attr)
{
    double v[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(box, gensym(attr), 4, v);
    return juce::Colour::fromFloatRGBA((float)v[0], (float)v[1], (float)v[2], (float)v[3]);
}

void *closebutton_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_closebutton *)object_alloc(s_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, BOXFLAG_DRAWFIRSTIN | BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    // The defaults go in before attr_dictionary_process(), so colours saved in the dictionary
    // replace them. In the other order the saved colours would be lost.
    x->bgcolor = named("toolbar_enabled_off");
    x->color = named("toolbar_background_active");
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void closebutton_free(t_closebutton *x) { jbox_free(&x->box); }

void closebutton_newpatcherview(t_closebutton *x, object *view)
{
    if (!view)
        return;
    auto *button = new CloseButton({});
    // Clicking the button neither takes the keyboard focus nor raises it above its siblings.
    button->setWantsKeyboardFocus(false);
    button->setMouseClickGrabsKeyboardFocus(false);
    button->setBroughtToFrontOnMouseClick(false);
    // Set before the view gets the button, so its first paint already uses the box's colours.
    button->setBox((object *)x);
    button->setVisible(true);
    object_method(view, gensym("setcontainedcomponent"), x, button);
}

void closebutton_nothing(t_closebutton *, object *) {}

void closebutton_click(t_closebutton *x) { object_notify(x, gensym("mousedown"), nullptr); }

} // namespace

CloseButton::CloseButton(const juce::String &name) : juce::Button(name) {}

// The listener is a member and is destroyed before the juce::Button base, which holds only a bare
// pointer to it, so it is taken off the list first.
CloseButton::~CloseButton()
{
    if (boxListener_)
        removeListener(boxListener_.get());
}

void CloseButton::setBox(object *box)
{
    // The old listener must leave the button's list before reset() deletes it. A null box leaves
    // the button without a listener, and paintButton() then falls back to the named colours.
    if (boxListener_)
        removeListener(boxListener_.get());
    boxListener_.reset(box ? new CloseButtonBoxListener(box) : nullptr);
    if (boxListener_)
        addListener(boxListener_.get());
}

object *CloseButton::getBox() const { return boxListener_ ? boxListener_->box() : nullptr; }

void CloseButton::paintButton(juce::Graphics &g, bool, bool)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    object *box = getBox();
    g.setColour(box ? box_colour(box, "bgcolor") : widget_colour("toolbar_enabled_off"));
    g.fillEllipse(0, 0, w, h);
    g.setColour(box ? box_colour(box, "color") : widget_colour("toolbar_background_active"));
    // The cross is inset by 0.3 of the width on both axes: in a 13 by 13 button d is 3.9, so the
    // lines run between 3.9 and 9.1.
    const float d = 0.3f * w;
    g.drawLine(d, d, w - d, h - d, 1.0f);
    g.drawLine(w - d, d, d, h - d, 1.0f);
}

void closebutton_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("closebutton", (method)closebutton_new, (method)closebutton_free, sizeof(t_closebutton),
                            nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("atom"), 0, "0. 0. 13. 13.");
    const std::pair<const char *, size_t> colours[] = {{"bgcolor", offsetof(t_closebutton, bgcolor)},
                                                       {"color", offsetof(t_closebutton, color)}};
    for (const auto &a : colours) {
        class_addattr(c, attr_offset_array_new(a.first, gensym("float64"), 4, 0, nullptr, nullptr, -1, (long)a.second));
        class_attr_addattr_parse(c, a.first, "style", gensym("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, a.first, "paint", gensym("long"), 0, "1");
    }
    class_addmethod(c, (method)jbox_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(c, (method)closebutton_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    // These messages need no work here, since the view holds the button and deletes it.
    for (const char *nothing : {"freepatcherview", "patcherview_vis", "patcherview_invis"})
        class_addmethod(c, (method)closebutton_nothing, nothing, ATOM_CANT, 0L);
    class_addmethod(c, (method)closebutton_click, "click", 0L);
    class_register(gensym("box"), c);
    s_class = c;
}
