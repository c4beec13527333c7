/* The completion popup's description pane (see the header). */
#include "ui/completion/DescriptionPane.h"
#include "kernel/appinterfaces.h"
#include "kernel/atom.h"
#include "kernel/class.h"
#include "kernel/hashtab.h"
#include "kernel/object.h"
#include "kernel/sysmem.h"
#include "style/jcolor.h"

namespace {

// Lays a description out as marked-up text whose links open reference pages, or shows it in a
// plain label when no markup component can be made. The constructor makes that choice once, and
// setText follows it. Each markup setText builds a short-lived layout object that parses into the
// component. Link actions go to one receiver object shared by the panes.
vekclass *s_actant_class;
object *s_actant;

/* "object NAME" opens the reference page of the class NAME. */
void actant_action(object *, const char *target)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, target ? target : "");
    // The count is tested first so that av + 1 is read only when it exists. "object foo" opens
    // foo, while "object 5" has a number second and is ignored.
    if (ac >= 2 && atom_getsym(av) == VEK_SYM("object") && atom_gettype(av + 1) == ATOM_SYM)
        interface_refpage_openrefpage(atom_getsym(av + 1)->name);
    sysmem_freeptr(av);
}

void *actant_new(void) { return object_alloc(s_actant_class); }

/* The one receiver of every pane's link actions, made on first use. */
object *actant()
{
    // The class has to be registered before object_new below can find it by name.
    if (!s_actant_class) {
        s_actant_class = class_new("autocompletion_actant", (method)actant_new, nullptr, sizeof(object), nullptr, 0L);
        class_addmethod(s_actant_class, (method)actant_action, "action", ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), s_actant_class);
    }
    if (!s_actant)
        s_actant = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("autocompletion_actant"));
    return s_actant;
}

_jrgba theme(const char *id, _jrgba fallback)
{
    _jrgba on, off;
    return jcolor_getcolor(gensym(id), &on, &off) == VEK_ERR_NONE ? on : fallback;
}

} // namespace

DescriptionPane::DescriptionPane()
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    markup_.reset(static_cast<juce::Component *>(interface_markup_component_new(actant(), 0)));
    if (markup_) {
        addAndMakeVisible(*markup_);
        const _jrgba none = {0, 0, 0, 0};
        elements_ = hashtab_new(0);
        hashtab_flags(elements_, HASHTAB_FLAG_MEMORY);
        // The template produces the message actant_action parses: the word object, then a class
        // name. The two must keep the same form.
        if (void *o = interface_markup_element_new(VEK_SYM("o"), VEK_SYM("object %s"), 1, 0, 0, 1, &none))
            hashtab_store(elements_, VEK_SYM("o"), o);
    } else
        addAndMakeVisible(plain_);
}

DescriptionPane::~DescriptionPane()
{
    // The component goes before the element table that its layouts were parsed with. The table is
    // null when the pane uses the label.
    markup_.reset();
    if (elements_)
        object_free(elements_);
}

void DescriptionPane::resized()
{
    if (markup_)
        markup_->setBounds(getLocalBounds().reduced(5)); /* the pane's border, in the popup's own colour */
    plain_.setBounds(getLocalBounds());
}

void DescriptionPane::setText(const juce::String &text)
{
    text_ = text;
    if (!markup_) {
        plain_.setText(text, juce::dontSendNotification);
        return;
    }
    /* a description that is not well-formed markup shows as plain text, as it always did */
    if (!layOut(text))
        layOut(text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;"));
    // New text does not change the component's size, so JUCE would not call resized by itself.
    markup_->resized();
    markup_->repaint();
}

bool DescriptionPane::layOut(const juce::String &text)
{
    object *layout = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("layout"));
    // Without a layout object, escaping the text would not help, so true keeps setText from trying
    // a second time.
    if (!layout)
        return true;
    const _jrgba ink = theme("toolbar_enabled_off", {0.8, 0.8, 0.8, 1});
    const _jrgba links = theme("iceice", {0.55, 0.75, 1, 1});
    const _jrgba background = theme("toolbar_background_active", {0.17, 0.17, 0.17, 1});
    symbol *face = interface_preferences_getsystemfontname();
    object_method(layout, VEK_SYM("setcomponent"), markup_.get());
    object_method(layout, VEK_SYM("setjustification"), (void *)0);
    object_method(layout, VEK_SYM("setinitialfont"), face ? face : gensym(""), (void *)11, &ink);
    object_method(layout, VEK_SYM("setlinkstyle"), (void *)1, (void *)0, &links);
    object_method(layout, VEK_SYM("setbgcolor"), &background);
    // The font, colours and component are set before the parse. The raw UTF-8 pointer and the
    // colour addresses stay valid because text and the locals outlive the layout, which is freed
    // before returning.
    object_method(layout, VEK_SYM("initparsing"), text.toRawUTF8(), elements_);
    const bool ok = object_method(layout, VEK_SYM("parse")) != nullptr;
    object_free(layout);
    return ok;
}
