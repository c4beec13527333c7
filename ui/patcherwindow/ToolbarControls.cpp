/* The toolbar-control protocol: the component bases, the drop-down menu
 * and the helpers every item class shares (see the header). */
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/widgets/widgets.h"
#include "ui/windows/jkeyboard.h"
#include "kernel/external.h"

// Shared base code for toolbar items. One half is a component that holds a clamped value, picks
// its colours by window activity and passes hover events on to its host; the other is a menu drawn
// as text and arrow that opens a popup. ToolbarMenuComponent joins the two, and its constructor
// sets the owner, item and view that painting and presses rely on. Item objects come from
// toolbaritem_alloc, which fills the common head; the component is made later and stored in that
// head. toolbaritem_followactiveview moves an object's attachment as the active view changes.
ToolbarControlComponent::ToolbarControlComponent(PatcherToolbarItemComponent *h, object *i, _jcontrol *c)
    : host(h), item(i), control(c)
{
}

ToolbarControlComponent::~ToolbarControlComponent() = default;

void ToolbarControlComponent::setValue(int v)
{
    // Clamping comes before the comparison, so 200 sent to a value already at 127 causes no
    // repaint.
    v = juce::jlimit(0, 127, v);
    if (v == value)
        return;
    value = v;
    repaint();
}

bool ToolbarControlComponent::isWindowActive() const
{
    return host && host->getToolbar() && host->getToolbar()->isWindowActive();
}

object *ToolbarControlComponent::getActiveView() const { return host ? host->getActivePatcherview() : nullptr; }

void ToolbarControlComponent::getEnabledColors(juce::Colour &on, juce::Colour &off) const
{
    getEnabledColors(on, off, isWindowActive());
}

void ToolbarControlComponent::getEnabledColors(juce::Colour &on, juce::Colour &off, bool windowActive) const
{
    if (windowActive && isEnabled()) {
        on = widget_colour(VEK_SYM("toolbar_enabled_on"));
        off = widget_colour(VEK_SYM("toolbar_enabled_off"));
    } else
        on = off = widget_colour(VEK_SYM("toolbar_disabled_inactive"));
}

// JUCE reports hover to the component under the pointer, so the host is told here, with the
// position converted to its own coordinates.
void ToolbarControlComponent::mouseEnter(const juce::MouseEvent &e)
{
    if (host)
        host->mouseEnter(e.getEventRelativeTo(host));
}

void ToolbarControlComponent::mouseExit(const juce::MouseEvent &e)
{
    if (host)
        host->mouseExit(e.getEventRelativeTo(host));
}

juce::Font BasicMenu::menuFont() { return widget_systemfont(13.0f, juce::Font::bold); }

std::string BasicMenu::shownText() const
{
    // Covers both -1 (nothing picked) and an index past the end of a shortened list.
    if (selected >= 0 && selected < (juce::int64)items.size())
        return items[(size_t)selected].text;
    return fallbackText;
}

void BasicMenu::paintMenu(juce::Graphics &g, juce::Colour c)
{
    if (!owner)
        return;
    const juce::Font font = menuFont();
    const juce::String text = juce::String::fromUTF8(shownText().c_str());
    g.setFont(font);
    g.setColour(c);
    g.drawText(text, juce::Rectangle<float>((float)textInset, 0, (float)(owner->getWidth() - 12), (float)owner->getHeight()),
               juce::Justification::centredLeft, ellipsis);
    // Kept for getArrowTip and for the popup's position in mouseDownMenu; it is 0 until the first
    // paint.
    fontHeight = font.getHeight();
    const juce::Point<float> tip = getArrowTip();
    juce::Path arrow;
    arrow.addTriangle(tip.x, tip.y, tip.x - 3, tip.y - 5, tip.x + 3, tip.y - 5);
    g.fillPath(arrow);
}

// Needs owner to be set. In mode 1 the tip sits 8 pixels after the text: inset 8 and a text 50
// wide give x = 66. In other modes it is 8 pixels from the right edge.
juce::Point<float> BasicMenu::getArrowTip() const
{
    const juce::Font font = menuFont();
    const float h = fontHeight > 0 ? fontHeight : font.getHeight();
    const float x = arrowMode == 1
                        ? (float)textInset + font.getStringWidthFloat(juce::String::fromUTF8(shownText().c_str())) + 8
                        : (float)owner->getWidth() - 8;
    return {x, (float)owner->getHeight() / 2 - h / 2 + 0.7f * h};
}

void BasicMenu::mouseDownMenu(const juce::MouseEvent &e)
{
    if (toolbaritem_ignoredpress(e, false) || !owner)
        return;
    object *assoc = toolbar_windowview(view);
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    for (size_t i = 0; i < items.size(); ++i) {
        // Ids are index + 1, because an id below 1 means that nothing was chosen. A separator
        // still uses up its index: for A, separator, B the ids are 1 and 3, and 3 maps back to
        // index 2.
        if (items[i].separator)
            jpopupmenu_addseparator(menu);
        else
            jpopupmenu_additem(menu, (int)i + 1, items[i].text.c_str(), nullptr, (juce::int64)i == selected, 0, nullptr);
    }
    // The rectangle is one text line high and centred in the owner, so the menu opens right below
    // the text: height 30 and font height 14 start it 8 pixels down.
    const juce::Point<int> at = owner->getScreenPosition();
    const int id = jpopupmenu_popup_belowrect(
        menu,
        {(double)at.x + 10, at.y + owner->getHeight() / 2.0 - fontHeight / 2.0, (double)owner->getWidth() - 10,
         (double)fontHeight},
        0);
    jpopupmenu_destroy(menu);
    if (id < 1 || (size_t)id > items.size())
        return;
    // Attached before itemSelected runs, so the item is already registered with the window's view
    // when a subclass acts on the choice.
    if (item && assoc)
        object_attach_byptr_register(item, assoc, VEK_SYM("nobox"));
    selected = id - 1;
    itemSelected();
    owner->repaint();
}

ToolbarMenuComponent::ToolbarMenuComponent(PatcherToolbarItemComponent *h, object *i, _jcontrol *c)
    : ToolbarControlComponent(h, i, c)
{
    owner = this;
    // Both base classes have a member named item, so the bare name would be ambiguous.
    BasicMenu::item = i;
    view = getActiveView();
}

void ToolbarMenuComponent::paint(juce::Graphics &g)
{
    juce::Colour on, off;
    getEnabledColors(on, off);
    paintMenu(g, off);
}

void ToolbarMenuComponent::mouseDown(const juce::MouseEvent &e)
{
    // The host gets its exit first, since mouseDownMenu does not return until the popup has
    // closed.
    mouseExit(e);
    mouseDownMenu(e);
}

object *toolbar_windowview(object *view)
{
    object *wind = nullptr;
    if (view)
        object_method(view, VEK_SYM("getholder"), &wind);
    // The lookup comes before the call, so a holder without a "getassoc" method gives null.
    return wind && zgetfn(wind, VEK_SYM("getassoc")) ? (object *)object_method(wind, VEK_SYM("getassoc")) : nullptr;
}

vekclass *toolbaritem_class(const char *name, method make, method destroy, long size,
                            std::initializer_list<ToolbarItemMethod> methods)
{
    vekclass *c = class_new(name, make, destroy, size, nullptr, ATOM_GIMME, 0);
    for (const ToolbarItemMethod &m : methods)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), c);
    return c;
}

t_toolbaritem *toolbaritem_alloc(vekclass *c, long argc, atom *argv)
{
    if (argc < 2 || !argv || atom_gettype(argv) != ATOM_OBJ || atom_gettype(argv + 1) != ATOM_OBJ)
        return nullptr;
    auto *host = (PatcherToolbarItemComponent *)atom_getobj(argv);
    if (!host)
        return nullptr;
    auto *x = (t_toolbaritem *)object_alloc(c);
    if (!x)
        return nullptr;
    x->host = host;
    x->control = (_jcontrol *)atom_getobj(argv + 1);
    // Null lets toolbaritem_repaint skip an object that has no component yet. The fields after the
    // head are left to the class's own constructor.
    x->component = nullptr;
    return x;
}

bool toolbaritem_followactiveview(t_toolbaritem *x, symbol *attr, void *sender, object **view)
{
    object *vek = (object *)VEK_SYM("vek")->thing;
    // When the application has no active window the old view is kept, so the item goes on showing
    // the last one.
    if (attr != VEK_SYM("activewindow") || !vek || sender != vek || !object_attr_getobj(vek, VEK_SYM("activewindow")))
        return false;
    object *v = x->host->getActivePatcherview();
    if (v == *view)
        return false;
    // The old view must still be alive here, so a caller has to null *view when that view reports
    // "free".
    if (*view)
        object_detach_byptr(x, *view);
    *view = v;
    if (v)
        object_attach_byptr_register(x, v, VEK_SYM("nobox"));
    return true;
}

void toolbaritem_repaint(t_toolbaritem *x)
{
    if (x && x->component)
        x->component->repaint();
}

bool toolbaritem_ignoredpress(const juce::MouseEvent &e, bool alt)
{
    return e.mods.isPopupMenu() || (alt && e.mods.isAltDown()) || (vek_toolkit_modifiers(e.mods) & VEK_TOOLKIT_SUPER);
}

void toolbaritems_initclasses(void)
{
    toolbartransport_initclass();
    toolbartitle_initclass();
    viewzoommenu_initclass();
    toolbarsearchbar_initclass();
    toolbarzepostatus_initclass();
    zepotargetmenu_initclass();
    toolbaraudiopower_initclass();
    toolbarmeterslider_initclass();
    toolbarcalendar_initclass();
}
