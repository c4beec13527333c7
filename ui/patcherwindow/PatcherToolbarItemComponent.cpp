/* Toolbar items: the factory that reads a toolbar definition, the item
 * components (command buttons, menu buttons, controls) and their captions. */
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/menus/jmenu_private.h"
#include "ui/menus/keycommands.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/widgets/widgets.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A null name counts as an ordinary item, not a spacer, so callers that go on to spacer_id have a
// non-null name.
bool is_spacer_name(symbol *s)
{
    if (!s)
        return false;
    const char *n = s->name;
    return !std::strcmp(n, "-") || !std::strcmp(n, " ") || !std::strcmp(n, "--") || !std::strcmp(n, ":");
}

// Expects a name that is_spacer_name accepted. The first three map to JUCE's built-in ids, which
// juce::Toolbar builds itself; what remains, ":", gets the factory's own spacerId (-100), which
// createItem must handle.
int spacer_id(symbol *s)
{
    const char *n = s->name;
    if (!std::strcmp(n, "-"))
        return juce::ToolbarItemFactory::separatorBarId;
    if (!std::strcmp(n, " "))
        return juce::ToolbarItemFactory::spacerId;
    if (!std::strcmp(n, "--"))
        return juce::ToolbarItemFactory::flexibleSpacerId;
    return PatcherToolbarItemFactory::spacerId;
}

// Without a view there is nobody to ask, so the item counts as shown. Otherwise the view's answer
// decides, with customised passed through unchanged.
bool shown_for(object *view, symbol *name, long customised)
{
    return !view || object_method(view, VEK_SYM("toolbarcommandvisible"), name, (void *)(t_ptr_int)customised);
}

/* The window a view shows in. */
object *holder_of(object *view)
{
    object *window = nullptr;
    if (view)
        object_method(view, VEK_SYM("getholder"), &window);
    return window;
}

// An empty colour name is treated like a missing one: both use the fallback.
juce::Colour theme(symbol *name, const char *fallback)
{
    return name && *name->name ? widget_colour(name->name) : widget_colour(fallback);
}

} // namespace

/* ---- the factory ---- */

PatcherToolbarItemFactory::PatcherToolbarItemFactory(PatcherToolbarComponent *toolbar, symbol *id, int position)
    : toolbar_(toolbar), toolbarId_(id), position_(position)
{
    // The order of members must match the Position values: 0 bottom, 1 top, 2 left, 3 right. An id
    // that is no group is kept only for position 0, where it is then looked up as a plain toolbar;
    // at the other positions it is cleared and the toolbar stays empty.
    if (t_jtoolbargroup *g = id ? jtoolbargroup_lookup(id) : nullptr) {
        symbol *const members[] = {g->toolbar, g->toptoolbar, g->lefttoolbar, g->righttoolbar};
        toolbarId_ = members[position];
    } else if (position != 0)
        toolbarId_ = nullptr;
    // The factory keeps its own list of pointers, while the item records stay shared with the
    // definition. Item ids are indices into this list plus one, so its order must not change while
    // components built from it exist.
    if (t_jtoolbar *t = toolbarId_ ? jtoolbar_lookup(toolbarId_) : nullptr)
        items_ = *t->items;
}

// An ordinary item's id is its index plus one, which keeps 0 unused and leaves negative numbers to
// spacers and margins. Items named "a", "-", "b" give 1, separatorBarId, 3: the separator still
// uses up index 1, so "b" is 3 and not 2. Items the view hides are listed too; getToolbarItemSizes
// leaves them out later.
void PatcherToolbarItemFactory::getDefaultItemSet(juce::Array<int> &ids)
{
    if (items_.empty())
        return;
    // A vertical toolbar gets a margin at both ends, but an empty definition gets none, so
    // hasItems stays false for it.
    const bool vertical = toolbar_->isVertical();
    if (vertical)
        ids.add(marginId);
    for (size_t i = 0; i < items_.size(); ++i)
        ids.add(is_spacer_name(items_[i]->name) ? spacer_id(items_[i]->name) : (int)i + 1);
    if (vertical)
        ids.add(marginId);
}

// Unlike the default set, this lists each kind of spacer once, however often the definition
// repeats it, because the ids name what can be created and not a layout.
void PatcherToolbarItemFactory::getAllToolbarItemIds(juce::Array<int> &ids)
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (!is_spacer_name(items_[i]->name))
            ids.add((int)i + 1);
    for (_jtoolbaritem *item : items_)
        if (is_spacer_name(item->name))
            ids.addIfNotAlreadyThere(spacer_id(item->name));
    if (toolbar_->isVertical())
        ids.add(marginId);
}

// The caller takes ownership of the new component. Ids outside the list and the two custom ones
// give null, as does an id whose entry in the list is null.
juce::ToolbarItemComponent *PatcherToolbarItemFactory::createItem(int itemId)
{
    if (itemId >= 1 && itemId <= (int)items_.size())
        return items_[(size_t)itemId - 1] ? new PatcherToolbarItemComponent(toolbar_, itemId, items_[(size_t)itemId - 1])
                                          : nullptr;
    if (itemId == spacerId)
        return new Spacer();
    if (itemId == marginId)
        return new MarginComponent();
    return nullptr;
}

void PatcherToolbarItemFactory::updateToolbar()
{
    object *view = toolbar_->getFrame()->getActivePatcherview();
    const bool active = toolbar_->isWindowActive();
    // Walks the components really on the toolbar, not the definition. Separators, spacers and
    // margins have negative ids and are skipped, since they have no command to ask.
    for (int i = 0; i < toolbar_->getNumItems(); ++i) {
        juce::ToolbarItemComponent *c = toolbar_->getItemComponent(i);
        const int id = c->getItemId();
        if (id < 1 || id > (int)items_.size() || !items_[(size_t)id - 1])
            continue;
        _jtoolbaritem *def = items_[(size_t)id - 1];
        long state = 0, enabled = 1;
        jtoolbaritem_getstatus(def, view, &state, &enabled);
        // Items are disabled as long as the window is inactive, whatever their command reports, so
        // this has to run again when the window's active state changes.
        c->setEnabled(enabled && active);
        if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(c)) {
            // dontSendNotification keeps this refresh from being taken for a click. The toggle
            // state must be set before updateCaption, which picks its text by that state.
            item->setToggleState(state != 0, juce::dontSendNotification);
            item->updateCaption();
            // Commands with this flag let the view paint over the icon in paintButtonArea. That
            // picture can change while the enabled and toggle states stay the same, so a repaint
            // is forced here.
            if (def->command && (def->command->flags & 0x4000))
                item->repaint();
        }
    }
}

bool PatcherToolbarItemFactory::Spacer::getToolbarItemSizes(int thickness, bool, int &preferred, int &minimum,
                                                            int &maximum)
{
    // With a thickness of 34 this is 8.5, which rounds to 8; the spacer can then shrink to 4 but
    // not grow.
    preferred = maximum = (int)std::nearbyint(thickness * 0.25); /* halves to even */
    minimum = std::min(preferred, 4);
    return true;
}

bool PatcherToolbarItemFactory::MarginComponent::getToolbarItemSizes(int thickness, bool, int &preferred,
                                                                     int &minimum, int &maximum)
{
    // All three sizes are equal, so the margin keeps its length when the toolbar gets tight: 34
    // pixels at a thickness of 34.
    preferred = minimum = maximum = thickness;
    return true;
}

/* ---- captions ---- */

void ToolbarCaptionContainer::setCaption(std::unique_ptr<ToolbarCaptionComponent> c)
{
    caption_ = std::move(c);
    if (caption_)
        caption_->onLeave = [this] { hideCaption(); };
}

ToolbarCaptionComponent::ToolbarCaptionComponent(const juce::String &text, juce::Rectangle<int> item, int side,
                                                 juce::Rectangle<int> area, juce::Colour textColour,
                                                 juce::Colour background, bool edgeLines)
    : text_(text), font_(widget_systemfont(12.0f, juce::Font::bold)), item_(item), side_(side),
      textColour_(textColour), backgroundColour_(background), edgeLines_(edgeLines)
{
    // The caption is placed here but not yet shown; show() makes it visible. It lies outside the
    // item, on the side facing away from the toolbar's window edge: above for the bottom toolbar,
    // below for the top, to the right for the left, to the left for the right.
    setAlwaysOnTop(true);
    // The 14 extra pixels are the 7 pixel inset that paint() uses, once on each side of the text.
    // setText must keep the same sum.
    const int w = font_.getStringWidth(text) + 14, h = 26;
    juce::Rectangle<int> r;
    switch (side) {
    case 0:
        r = {item.getCentreX() - w / 2, item.getY() - h, w, h};
        break;
    case 1:
        r = {item.getCentreX() - w / 2, item.getBottom(), w, h};
        break;
    case 2:
        r = {item.getRight(), item.getY() + (item.getHeight() - h) / 2, w, h};
        break;
    default:
        r = {item.getX() - w, item.getY() + (item.getHeight() - h) / 2, w, h};
        break;
    }
    // Right and bottom are corrected first, left and top last, so a caption larger than the area
    // keeps its beginning visible. For example, an item centred at x = 10 with a caption 80 wide
    // gives x = -30, which moves to 0 if the area starts there. An empty area means no limits.
    if (!area.isEmpty()) {
        if (r.getRight() > area.getRight())
            r.setX(area.getRight() - r.getWidth());
        if (r.getBottom() > area.getBottom())
            r.setY(area.getBottom() - r.getHeight());
        r.setX(std::max(r.getX(), area.getX()));
        r.setY(std::max(r.getY(), area.getY()));
    }
    setBounds(r);
}

ToolbarCaptionComponent::~ToolbarCaptionComponent() { stopTimer(); }

// One timer serves two phases. With now false it waits firstMs, and the first tick calls
// show(true); from then on it ticks every 250 ms to see whether the mouse has left the item.
void ToolbarCaptionComponent::show(bool now, int firstMs)
{
    if (now) {
        setVisible(true);
        // The window ignores mouse clicks and keys, so it does not take input from the toolbar or
        // patcher beneath it.
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                     juce::ComponentPeer::windowIgnoresKeyPresses);
        startTimer(250);
    } else
        startTimer(firstMs);
}

void ToolbarCaptionComponent::timerCallback()
{
    // Still hidden means that the initial delay has just run out: this tick shows the caption, and
    // the mouse test begins with the next one.
    if (!isVisible() || !isOnDesktop()) {
        show(true);
        return;
    }
    // The mouse position is polled against the item's rectangle as it was when the caption was
    // made, so the caption also goes when no mouseExit reaches the item.
    if (item_.contains(juce::Desktop::getMousePosition()))
        return;
    // The timer is stopped before the callback because no member may be touched after it.
    stopTimer();
    if (onLeave)
        onLeave(); /* deletes this */
}

void ToolbarCaptionComponent::setText(const juce::String &text)
{
    if (text == text_)
        return;
    text_ = text;
    const int w = font_.getStringWidth(text) + 14;
    // The edge next to the item stays fixed while the width changes: the right edge for side 3,
    // the left edge for side 2. Captions above or below grow evenly around their centre. The new
    // bounds are not fitted to the area again.
    juce::Rectangle<int> r = getBounds();
    if (side_ == 3)
        r = r.withLeft(r.getRight() - w);
    else if (side_ == 2)
        r.setWidth(w);
    else
        r = r.withSizeKeepingCentre(w, 26);
    setBounds(r);
    repaint();
}

void ToolbarCaptionComponent::paint(juce::Graphics &g)
{
    g.fillAll(backgroundColour_);
    g.setColour(textColour_);
    g.setFont(font_);
    g.drawText(text_, 7, 0, getWidth() - 7, getHeight(), juce::Justification::centredLeft, false);
    if (edgeLines_) {
        g.setColour(juce::Colours::white);
        g.drawVerticalLine(0, 0, (float)getHeight());
        g.drawVerticalLine(getWidth() - 1, 0, (float)getHeight());
    }
}

/* ---- the item ---- */

PatcherToolbarItemComponent::PatcherToolbarItemComponent(PatcherToolbarComponent *toolbar, int itemId,
                                                         _jtoolbaritem *definition)
    : juce::ToolbarItemComponent(itemId, {}, true), definition_(definition), toolbar_(toolbar)
{
    // The name is tried as a command, then as a menu, then as a control, and the first match
    // decides what the item is. A name known both as a command and as a menu is therefore drawn
    // and captioned as the command. With no match the item has no icon and paints nothing.
    command_ = jcommand_lookup(definition->name);
    symbol *icon = nullptr, *down = nullptr;
    if (command_) {
        icon = command_->icon, down = command_->downicon;
        hidesCaptionOnClick_ = (command_->flags & 0x40) != 0;
    } else if (t_jmenu *menu = jmenu_lookup(definition->name)) {
        icon = menu->icon, down = menu->downicon;
        // Without flag 4 the button has no click action besides its menu, so it reacts to the
        // press itself. With the flag, a short click runs the action and holding the button opens
        // the menu, so the release has to be awaited.
        if (!(menu->flags & 4))
            setTriggeredOnMouseDown(true);
        hidesCaptionOnClick_ = true;
    } else if ((control_ = jcontrol_lookup(definition->name))) {
        // The control's object receives this item and the control record as its arguments. The
        // item owns both the object and the component that createcomponent hands back; either may
        // be missing, so later code tests them.
        atom args[2];
        atom_setobj(args, this);
        atom_setobj(args + 1, control_);
        controlObject_ = control_->classname ? (object *)object_new_typed(VEK_SYM("nobox"), control_->classname, 2, args)
                                             : nullptr;
        if (controlObject_) {
            juce::Component *c = nullptr;
            object_method(controlObject_, VEK_SYM("createcomponent"), &c);
            controlComponent_.reset(c);
            if (c)
                addAndMakeVisible(c);
        }
    }
    icon_ = createDrawableForIcon(icon);
    downIcon_ = createDrawableForIcon(down);
}

PatcherToolbarItemComponent::~PatcherToolbarItemComponent()
{
    stopTimer();
    hideCaption();
    // The component is deleted before the object that created it, so it does not outlive its
    // creator.
    controlComponent_.reset();
    if (controlObject_)
        object_free(controlObject_);
}

object *PatcherToolbarItemComponent::getActivePatcherview() const { return toolbar_->getFrame()->getActivePatcherview(); }

std::unique_ptr<juce::Drawable> PatcherToolbarItemComponent::createDrawableForIcon(symbol *name)
{
    // Names of 512 bytes or more are refused rather than cut, so the copy into file below keeps
    // the whole name.
    if (!name || !*name->name || std::strlen(name->name) >= 512)
        return nullptr;
    char file[512];
    std::strncpy(file, name->name, sizeof file - 1);
    file[sizeof file - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    short folder = 0;
    char full[512] = "";
    bool found = false;
    // The interfaces folder comes first, so an icon there wins over a file of the same name
    // elsewhere. Only if it has none does the general file search run, which then overwrites full.
    if (path_sysnameinpath("interfaces", &folder) == 0 && path_toabsolutesystempath(folder, file, full) == 0 &&
        juce::File(juce::String::fromUTF8(full)).existsAsFile())
        found = true;
    if (!found && locatefile_extended(file, &path, &type, nullptr, 0) == 0 &&
        path_toabsolutesystempath(path, file, full) == 0)
        found = true;
    if (!found)
        return nullptr;
    return juce::Drawable::createFromImageFile(juce::File(juce::String::fromUTF8(full)));
}

juce::String PatcherToolbarItemComponent::getCaption() const
{
    const bool on = getToggleState();
    symbol *text = nullptr, *key = nullptr;
    // With the toggle on, an empty downcaption falls back to the label and not to the off caption,
    // which would describe the wrong state.
    auto pick = [on](symbol *down, symbol *caption, symbol *label) {
        symbol *s = on ? down : caption;
        return s && *s->name ? s : label;
    };
    if (command_) {
        text = pick(command_->downcaption, command_->caption, command_->label);
        key = interface_lookupinsertobj(command_->name);
    } else if (t_jmenu *menu = jmenu_lookup(definition_->name)) {
        text = pick(menu->downcaption, menu->caption, menu->label);
        key = menu->defaultcommand ? interface_lookupinsertobj(menu->defaultcommand) : nullptr;
    } else if (control_)
        text = control_->label;
    if (!text || jmenu_isnone(text))
        return {};
    juce::String caption = juce::String::fromUTF8(text->name);
    // The key is set off with thin spaces inside the brackets, so a caption "Comment" with key "c"
    // reads "Comment  ( c )". Without a key the text stands alone.
    if (key && *key->name)
        caption << "  (" << juce::String::charToString((juce::juce_wchar)0x2009) << juce::String::fromUTF8(key->name)
                << juce::String::charToString((juce::juce_wchar)0x2009) << ")";
    return caption;
}

// Changes only a caption that already exists; it does not create one. The view's captionowner may
// supply the text for the current toggle state, and if it gives none the item's own caption is
// used. This keeps the text right when the state flips under a resting mouse.
void PatcherToolbarItemComponent::updateCaption()
{
    ToolbarCaptionComponent *c = getCaptionComponent();
    if (!c)
        return;
    object *view = getActivePatcherview();
    object *owner = view ? (object *)object_attr_getobj(view, VEK_SYM("captionowner")) : nullptr;
    const char *text = nullptr;
    if (owner)
        object_method(owner, VEK_SYM("caption"), definition_->name, (void *)(t_ptr_int)getToggleState(), &text);
    c->setText(text ? juce::String::fromUTF8(text) : getCaption());
}

juce::Rectangle<float> PatcherToolbarItemComponent::getContentCenterArea(int width, int height) const
{
    // A zero width or height stands for the component's own size. An item of 29 by 34 gives a 16
    // pixel square at (6.5, 9).
    const float w = (float)(width ? width : getWidth()), h = (float)(height ? height : getHeight());
    return {(w - iconSize_) * 0.5f, (h - iconSize_) * 0.5f, iconSize_, iconSize_};
}

// Flag 0x100 marks a command whose click opens a popup. If 0x8000 is also set, this holds only
// while the active patcher's classnamespace is "box", so the answer can change with the patcher
// and is worked out on every paint.
bool PatcherToolbarItemComponent::clickWillTriggerPopup() const
{
    if (!command_ || !(command_->flags & 0x100))
        return false;
    if (!(command_->flags & 0x8000))
        return true;
    object *view = getActivePatcherview();
    object *p = view ? (object *)object_attr_getobj(view, VEK_SYM("patcher")) : nullptr;
    return p && object_attr_getsym(p, VEK_SYM("classnamespace")) == VEK_SYM("box");
}

bool PatcherToolbarItemComponent::getToolbarItemSizes(int, bool, int &preferred, int &minimum, int &maximum)
{
    // Returning false makes the JUCE toolbar leave the item out of its layout. This is how hidden
    // items vanish although the default set contains them.
    if (!shown_for(getActivePatcherview(), definition_->name, 1))
        return false;
    if (control_) {
        preferred = maximum = (int)(control_->length ? control_->length : 100);
        /* a record whose minimum passes its length would break the layout */
        minimum = std::min(preferred, (int)(control_->minlength ? control_->minlength : 100));
        return true;
    }
    // Id 1, the definition's first entry, asks for 34 pixels and other buttons for 29; both may
    // shrink to 27 or grow to 37.
    preferred = getItemId() == 1 ? 34 : 29;
    minimum = 27;
    maximum = 37;
    return true;
}

void PatcherToolbarItemComponent::paintButtonArea(juce::Graphics &g, int width, int height, bool, bool)
{
    if (!icon_)
        return;
    const bool on = getToggleState();
    juce::Drawable *d = on && downIcon_ ? downIcon_.get() : icon_.get();
    // A separate down icon already shows the on state, so it is painted in the normal colour. Only
    // an item that has to reuse its plain icon shows "on" by colour, taking the command's own
    // colour if there is one.
    const bool onColours = on && !downIcon_;
    const bool active = toolbar_->isWindowActive();
    const juce::Colour background = widget_colour(active ? "toolbar_background_active" : "toolbar_background_inactive");
    juce::Colour colour;
    if (isEnabled()) {
        symbol *c = command_ ? command_->color : nullptr;
        colour = onColours ? theme(c, "toolbar_enabled_on") : widget_colour("toolbar_enabled_off");
    } else
        colour = widget_colour(active ? "toolbar_disabled_active" : "toolbar_disabled_inactive");
    // Icons are drawn in black and white as placeholders for foreground and background. The
    // colours are replaced in a copy because replaceColour changes the drawable, and the next
    // paint needs the original black and white again.
    std::unique_ptr<juce::Drawable> copy = d->createCopy();
    copy->replaceColour(juce::Colours::black, colour);
    copy->replaceColour(juce::Colours::white, background);
    const juce::Rectangle<float> area = getContentCenterArea(width, height);
    copy->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
    if (clickWillTriggerPopup()) {
        const float w = (float)(width ? width : getWidth()), h = (float)(height ? height : getHeight());
        // The marker is a small triangle pointing down at the bottom edge. At 34 by 34, q is 4.5,
        // so its base runs from 12.5 to 21.5 at y = 29.5 and its tip is at (17, 34).
        const float q = (h - 16) * 0.25f;
        juce::Path t;
        t.addTriangle(w * 0.5f, h, w * 0.5f - q, h - q, w * 0.5f + q, h - q);
        g.setColour(colour);
        g.fillPath(t);
    }
    if (command_ && (command_->flags & 0x4000))
        if (object *view = getActivePatcherview())
            if (zgetfn(view, VEK_SYM("paintovericon")))
                object_method(view, VEK_SYM("paintovericon"), command_->name, (void *)(t_ptr_int)active,
                              (void *)(t_ptr_int)isEnabled(), nullptr, (void *)(t_ptr_int)width,
                              (void *)(t_ptr_int)height);
}

// The item's bottom left corner in screen coordinates, passed along with clicks and holds.
juce::Point<int> PatcherToolbarItemComponent::corner() const { return localPointToGlobal(juce::Point<int>(0, getHeight())); }

void PatcherToolbarItemComponent::clicked(const juce::ModifierKeys &)
{
    // The popup runs its own event loop, so a click can arrive while the menu is still open; it
    // must not open a second one.
    if (menuShowing_ || !definition_)
        return;
    object *view = getActivePatcherview();
    object *window = holder_of(view);
    const juce::Point<int> c = corner();
    if (hidesCaptionOnClick_)
        hideCaption();
    // Processing the click can run commands that rebuild the toolbar and delete this item. After
    // the call, members are off limits until self has been tested, and the toolbar too is touched
    // only if the item survived.
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    PatcherToolbarComponent *toolbar = toolbar_;
    if (definition_->menu && !(definition_->menu->flags & 4))
        popupMenu(view);
    else
        jtoolbaritem_processclick(definition_, window, view, 0, c.x, c.y);
    if (self && toolbar->getFactory())
        toolbar->getFactory()->updateToolbar();
}

void PatcherToolbarItemComponent::popupMenu(object *view)
{
    t_jmenu *menu = definition_->menu;
    if (!menu)
        return;
    // The menu is brought up to date for this view before the popup is built from it, so its
    // entries reflect the view's current state.
    jmenu_update(menu, view);
    jmenu_invalidate(menu, view);
    t_jpopupmenu *popup = jpopupmenu_makefromjmenu_idbased(menu, nullptr, nullptr);
    if (!popup)
        return;
    jpopupmenu_setstandardstyle(popup, 1, 0, 11);
    menuShowing_ = true;
    // The menu's default command is switched on while the menu is open, and updateToolbar makes
    // the button show it. It is switched off again below, followed by a second update.
    if (menu->defaultcommand)
        jmenu_command_setstate(menu->defaultcommand, 1);
    toolbar_->getFactory()->updateToolbar();
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    const juce::Rectangle<int> sb = getScreenBounds();
    // The target is a strip one pixel high. For the top toolbar it lies at the item's bottom edge,
    // so an item at y = 100 with height 34 gives a strip at 134; otherwise it is the item's top
    // edge.
    const bool below = toolbar_->getPosition() == PatcherToolbarComponent::top;
    const int choice = vekpopup_show(popup->menu, juce::PopupMenu::Options().withTargetScreenArea(
                                                       below ? sb.withY(sb.getBottom()).withHeight(1) : sb.withHeight(1)));
    // Freeing the popup and resetting the command need no members, so they come before the test of
    // self and happen even if the item was deleted while the menu was open.
    jpopupmenu_destroy(popup);
    if (menu->defaultcommand)
        jmenu_command_setstate(menu->defaultcommand, 0);
    if (!self)
        return;
    toolbar_->getFactory()->updateToolbar();
    menuShowing_ = false;
    // A choice of 0 means the menu was dismissed. The entry is run last, after menuShowing_ is
    // cleared, as it may delete this item and nothing after it may need a member.
    if (choice > 0)
        jmenu_processitem(menu, choice, holder_of(view));
}

void PatcherToolbarItemComponent::mouseDown(const juce::MouseEvent &e)
{
    // Presses for a context menu are not passed to the button, so they neither press it nor start
    // a hold.
    if (e.mods.isPopupMenu())
        return;
    holdArmed_ = holdFired_ = false;
    // Only an enabled item whose menu has flag 4 waits for a hold. The 600 ms timer is the border:
    // released at 200 ms it is a click, at 800 ms the hold has already fired.
    if (definition_->menu && (definition_->menu->flags & 4) && isEnabled()) {
        holdArmed_ = true;
        startTimer(600);
    }
    juce::ToolbarItemComponent::mouseDown(e);
}

void PatcherToolbarItemComponent::timerCallback()
{
    // JUCE timers repeat, so it is stopped first to make the hold fire once per press.
    stopTimer();
    holdFired_ = true;
    if (!holdArmed_)
        return;
    object *view = getActivePatcherview();
    object *window = holder_of(view);
    const juce::Point<int> c = corner();
    /* the interface layer pops the menu itself unless the menu says not to
     * (flag 8); it shows once either way */
    jtoolbaritem_processclick(definition_, window, view, 1, c.x, c.y);
    if (definition_->menu && (definition_->menu->flags & 8))
        popupMenu(view);
}

void PatcherToolbarItemComponent::mouseUp(const juce::MouseEvent &e)
{
    hideCaption();
    // Stopping the timer turns an early release into a plain click. After a fired hold the base
    // class is not called, since its mouseUp would trigger clicked(); the button's pressed look
    // must then be reset by hand. Both flags are tested, and holdArmed_ is cleared either way, so
    // an old holdFired_ cannot swallow a later release.
    stopTimer();
    if (holdFired_ && holdArmed_) {
        /* the menu was the answer: no click follows */
        holdArmed_ = false;
        setState(juce::Button::buttonNormal);
        return;
    }
    holdArmed_ = false;
    juce::ToolbarItemComponent::mouseUp(e);
}

void PatcherToolbarItemComponent::showCaption()
{
    const juce::String text = getCaption();
    if (!definition_ || text.isEmpty() || !isEnabled() || !toolbar_->isWindowActive() ||
        toolbar_->getFrame()->isWindowAnimating())
        return;
    juce::Colour textColour = widget_colour("vekwindow_posttext");
    if (command_)
        textColour = command_->color && *command_->color->name ? theme(command_->color, "toolbar_enabled_on")
                                                               : textColour;
    else if (control_ && control_->color && *control_->color->name)
        textColour = theme(control_->color, "vekwindow_posttext");
    PatcherFrameComponent *frame = toolbar_->getFrame();
    // White side lines are drawn only for the top toolbar while the frame's find bar is visible.
    const bool edges = toolbar_->getPosition() == PatcherToolbarComponent::top && frame->isFindVisible();
    setCaption(std::make_unique<ToolbarCaptionComponent>(text, getScreenBounds(), toolbar_->getPosition(),
                                                         frame->getScreenBounds(), textColour,
                                                         widget_colour("toolbar_background_active"), edges));
    // Moving along the toolbar shows the next caption without delay. If the mouse left an item at
    // 1000 ms and enters another at 1200 ms, the caption appears at once; at 1300 ms it waits the
    // default 500 ms.
    const bool soon = juce::Time::currentTimeMillis() - toolbar_->getLastItemExitTime() < 250;
    getCaptionComponent()->show(soon);
}

void PatcherToolbarItemComponent::mouseEnter(const juce::MouseEvent &e)
{
    juce::ToolbarItemComponent::mouseEnter(e);
    showCaption();
}

void PatcherToolbarItemComponent::mouseExit(const juce::MouseEvent &e)
{
    juce::ToolbarItemComponent::mouseExit(e);
    hideCaption();
    // The time is kept on the toolbar, not the item, because it is the next item entered that
    // reads it.
    toolbar_->setLastItemExitTime(juce::Time::currentTimeMillis());
}

void PatcherToolbarItemComponent::visibilityChanged()
{
    juce::ToolbarItemComponent::visibilityChanged();
    // The caption is a desktop window of its own and would stay on screen when the item is hidden,
    // so it is removed here.
    hideCaption();
}

void PatcherToolbarItemComponent::enablementChanged()
{
    juce::ToolbarItemComponent::enablementChanged();
    // Passes on the state that updateToolbar sets, so a control also greys out with an inactive
    // window.
    if (controlComponent_)
        controlComponent_->setEnabled(isEnabled());
    repaint();
}

void PatcherToolbarItemComponent::resized()
{
    juce::ToolbarItemComponent::resized();
    // The control fills the whole item, whose length follows from the sizes given in
    // getToolbarItemSizes.
    if (controlComponent_)
        controlComponent_->setBounds(getLocalBounds());
}
