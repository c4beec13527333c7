/* The popup menus of the drawing API (see jpopupmenu.h). A menu shows
 * through the menus' one showing function, so tests answer popups in
 * advance and a program without a display answers 0. The hover callback
 * is reported by the menu's look as it draws the highlighted item, the one
 * place where the toolkit tells which item is under the pointer; when the
 * pointer leaves that item for none it reports (null, 0, 0, 0, 1). */
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/shellui/namedcolour.h"
#include "style/jcolor.h"
#include "graphics/jgraphics_juce.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// While this holds a function, vekpopup_show asks it instead of putting a menu on the screen;
// empty means menus really show.
VekPopupAnswerer s_answerer;

using HoverFn = void (*)(void *, const char *, int, int, int, int);
// One callback serves the menus of every t_jpopupmenu. It stays installed between popups until
// jpopupmenu_setitemcallback replaces it.
HoverFn s_hover;
void *s_hoverdata;
// The id last reported as highlighted, or -1 for none. It keeps repaints of the same item from
// being reported again.
int s_lasthover = -1;

/* The menu's look, telling the hover callback which item is highlighted. */
class HoverLook : public JPopupMenuLookAndFeel {
public:
    void drawPopupMenuItemWithOptions(juce::Graphics &g, const juce::Rectangle<int> &area, bool highlighted,
                                      const juce::PopupMenu::Item &item,
                                      const juce::PopupMenu::Options &options) override
    {
        // Drawing repeats while the pointer rests on an item, so only a change of id is reported.
        if (highlighted && s_hover && item.itemID != s_lasthover) {
            s_lasthover = item.itemID;
            s_hover(s_hoverdata, item.text.toRawUTF8(), item.itemID, item.isEnabled, item.isTicked, 0);
        } else if (!highlighted && s_hover && item.itemID == s_lasthover) {
            /* the pointer left the item for none */
            s_lasthover = -1;
            s_hover(s_hoverdata, nullptr, 0, 0, 0, 1);
        }
        // The hover report only watches; the item is drawn the same way whether or not a callback
        // is set.
        JPopupMenuLookAndFeel::drawPopupMenuItemWithOptions(g, area, highlighted, item, options);
    }
};

juce::Colour colour_of(const _jrgba &c)
{
    // Components are clamped before scaling, so 1.2 gives 255 instead of wrapping round in the
    // byte, and 0.5 gives 127.5, rounded to 128.
    auto byte = [](double v) { return (juce::uint8)std::lround(juce::jlimit(0.0, 1.0, v) * 255.0); };
    return juce::Colour(byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
}

// A size of 0 or less stands for the default of 10.5.
juce::Font system_font(double size, bool bold)
{
    return juce::Font(VekLookAndFeel::systemFontName(), (float)(size > 0 ? size : 10.5),
                      bold ? juce::Font::bold : juce::Font::plain);
}

juce::Rectangle<int> rounded(double x, double y, double w, double h)
{
    return juce::Rectangle<double>(x, y, w, h).toNearestInt();
}

/* How a menu shows beyond its place: its default item selected as it
 * opens, and the scale it is drawn at. */
struct showing {
    bool preselect = false;
    double zoom = 1;
};

// The popup functions end here. The result is the chosen item's id, or 0 when the menu is null or
// closes without a choice.
int show(t_jpopupmenu *m, juce::Rectangle<int> area, int defitem, juce::PopupMenu::Options::PopupDirection dir,
         showing how = {})
{
    if (!m)
        return 0;
    // Forgets the last popup's item. If that menu closed over item 4, the next one would otherwise
    // not report item 4 when it is highlighted first.
    s_lasthover = -1;
    auto options = juce::PopupMenu::Options().withTargetScreenArea(area).withPreferredPopupDirection(dir);
    // An id of 0 or below means no default item. A positive one is scrolled into view, but is
    // selected only if the caller asked for preselection.
    if (defitem > 0)
        options = options.withItemThatMustBeVisible(defitem);
    if (defitem > 0 && how.preselect)
        options = options.withInitiallySelectedItem(defitem);
    m->look->setZoom(how.zoom);
    // Set again at each showing, because a caller can assign another menu through
    // jpopupmenu_getjucemenu, and the assignment brings that menu's look pointer along.
    m->menu.setLookAndFeel(m->look.get());
    const int chosen = vekpopup_show(m->menu, options);
    // The zoom belongs to this one showing. The look outlives it, and menu_size and later popups
    // measure with the same look, so it goes back to unscaled.
    m->look->setZoom(1);
    return chosen;
}

/* The size the menu's items take, as its look measures them. */
juce::Point<int> menu_size(t_jpopupmenu *m)
{
    int w = 0, h = 0;
    // Items stack in one column: the width is that of the widest, the height is the sum. Items of
    // 80 by 20 and 120 by 20 give 120 by 40; an empty menu gives 0 by 0.
    for (juce::PopupMenu::MenuItemIterator it(m->menu); it.next();) {
        int iw = 0, ih = 0;
        m->look->getIdealPopupMenuItemSize(it.getItem().text, it.getItem().isSeparator, -1, iw, ih);
        w = std::max(w, iw);
        h += ih;
    }
    return {w, h};
}

constexpr auto kDown = juce::PopupMenu::Options::PopupDirection::downwards;
constexpr auto kUp = juce::PopupMenu::Options::PopupDirection::upwards;

/* A box's rectangle in a view, converted to the screen. */
bool box_on_screen(object *box, object *view, double offset, juce::Rectangle<double> &out, double zoom = 1)
{
    _rect r{};
    if (jbox_get_rect_for_view((_jbox *)box, view, &r) != VEK_ERR_NONE)
        return false;
    double sx = 0, sy = 0;
    if (patcherview_canvas_to_screen(view, r.x + offset, r.y, &sx, &sy) != VEK_ERR_NONE)
        return false;
    out = {sx, sy, r.width * zoom, r.height * zoom};
    return true;
}


} // namespace

void vekpopup_setanswerer(VekPopupAnswerer answerer) { s_answerer = std::move(answerer); }

int vekpopup_show(juce::PopupMenu &menu, const juce::PopupMenu::Options &options)
{
    // Asked before the display check, so that an answerer also works in a program with no message
    // manager or display.
    if (s_answerer)
        return s_answerer(menu);
    // Looks for a message manager without creating one, and tests that first so that the desktop
    // is not touched when there is none.
    if (!juce::MessageManager::getInstanceWithoutCreating() || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return 0;
#if JUCE_MODAL_LOOPS_PERMITTED
    return menu.showMenu(options);
#else
    // Without modal loops there is no way to wait for a choice, so the caller gets the same 0 as
    // for a dismissed menu.
    return 0;
#endif
}

DarkStylePopupMenu::DarkStylePopupMenu(double size, const _jrgba *headercolor) : look(new JPopupMenuLookAndFeel())
{
    juce::Colour c = juce::Colours::transparentBlack;
    auto named = [&](const char *name, int id) {
        // The named colour becomes opaque, its alpha left out, and its components are cut off
        // rather than rounded: 0.5 gives 127 here, where colour_of gives 128.
        if (_jcolor *jc = jcolor_lookup(gensym(name)))
            c = juce::Colour((juce::uint8)(jc->oncolor.red * 255), (juce::uint8)(jc->oncolor.green * 255),
                             (juce::uint8)(jc->oncolor.blue * 255));
        look->setColour(id, c);
    };
    named("menu_background", VekLookAndFeel::popupMenuBackgroundColourId);
    named("menu_text", juce::PopupMenu::textColourId);
    // A header colour from the caller takes the place of the named one and, going through
    // colour_of, keeps its alpha.
    if (headercolor)
        look->setColour(juce::PopupMenu::headerTextColourId, colour_of(*headercolor));
    else
        named("menu_headertext", juce::PopupMenu::headerTextColourId);
    named("menu_highlighted_background", juce::PopupMenu::highlightedBackgroundColourId);
    named("menu_highlighted_text", juce::PopupMenu::highlightedTextColourId);
    look->setPopupFont(system_font(size, true));
    // The toolkit's menu does not own its look; the look member keeps it alive for as long as this
    // menu exists.
    setLookAndFeel(look.get());
}

DarkStylePopupMenu &DarkStylePopupMenu::operator=(const juce::PopupMenu &other)
{
    juce::PopupMenu::operator=(other);
    // The base assignment also copies the other menu's look pointer. Without this line the menu
    // would be drawn in a look it neither owns nor keeps alive.
    setLookAndFeel(look.get());
    return *this;
}

// The live menu, not a copy: changes made through the reference show at the next popup. The
// argument must not be null.
juce::PopupMenu &jpopupmenu_getjucemenu(t_jpopupmenu *menu) { return menu->menu; }
// The copy has its own items but still refers to this menu's look, so it keeps that look only
// while the menu exists.
juce::PopupMenu jpopupmenu_copyjucemenu(t_jpopupmenu *menu) { return menu->menu; }

VEK_BEGIN_C

t_jpopupmenu *jpopupmenu_create(void)
{
    auto *m = new t_jpopupmenu();
    // The hover callback is called from this look's drawing, so a menu given a plain
    // JPopupMenuLookAndFeel would report nothing.
    m->look.reset(new HoverLook());
    m->look->setMinimumItemWidth(0);
    m->menu.setLookAndFeel(m->look.get());
    return m;
}

void jpopupmenu_destroy(t_jpopupmenu *menu)
{
    if (!menu)
        return;
    // The look is detached and the items are dropped before the look itself goes with the menu.
    menu->menu.setLookAndFeel(nullptr);
    menu->menu = juce::PopupMenu();
    // Owned submenus are destroyed recursively. A submenu may therefore be handed over only once,
    // and its former holder must not destroy it as well.
    for (t_jpopupmenu *sub : menu->owned)
        jpopupmenu_destroy(sub);
    delete menu;
}

// Removes the items only. Owned submenus stay in the list until the menu is destroyed, and the
// font, colours and style are kept.
void jpopupmenu_clear(t_jpopupmenu *menu)
{
    if (menu)
        menu->menu.clear();
}

void jpopupmenu_additem(t_jpopupmenu *menu, int id, const char *text, const _jrgba *textcolor, int checked,
                        int disabled, t_jsurface *icon)
{
    jpopupmenu_additemwithshortcut(menu, id, text, textcolor, checked, disabled, icon, nullptr, nullptr);
}

void jpopupmenu_additemwithshortcut(t_jpopupmenu *menu, int id, const char *text, const _jrgba *textcolor,
                                    int checked, int disabled, t_jsurface *icon, void *drawable,
                                    const char *shortcut)
{
    if (!menu)
        return;
    juce::PopupMenu::Item item(juce::String::fromUTF8(text ? text : ""));
    // The id is what the popup functions return, so an item with id 0 could not be told from a
    // menu closed without a choice.
    item.itemID = id;
    item.isEnabled = !disabled;
    item.isTicked = checked != 0;
    if (textcolor)
        item.colour = colour_of(*textcolor);
    // A usable icon wins; the drawable is looked at only when the icon is null or gives an empty
    // image.
    juce::Image image = icon ? jgraphics_image_from_surface(icon) : juce::Image();
    if (image.isValid() && image.getWidth() > 0) {
        auto d = std::make_unique<juce::DrawableImage>();
        d->setImage(image);
        item.image = std::move(d);
    } else if (drawable) {
        // The item keeps a copy, so the drawable remains the caller's.
        item.image = ((juce::Drawable *)drawable)->createCopy();
    }
    if (shortcut && *shortcut) {
        // Only the last character counts, in lower case, and the command modifier is always added:
        // "S" and "Ctrl+S" give the same description. The text is for display and binds no key.
        juce::juce_wchar key = (juce::juce_wchar)std::tolower((unsigned char)shortcut[std::strlen(shortcut) - 1]);
        item.shortcutKeyDescription =
            "shortcut: " + juce::KeyPress(key, juce::ModifierKeys::commandModifier, key).getTextDescription();
    }
    menu->menu.addItem(std::move(item));
}

void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *text, t_jpopupmenu *submenu, int disabled)
{
    if (!menu || !submenu)
        return;
    // The items are copied now, so a submenu has to be filled before it is added; items given to
    // it later do not appear here.
    juce::PopupMenu copy = submenu->menu; /* its items, shown in this menu's look */
    copy.setLookAndFeel(nullptr);
    menu->menu.addSubMenu(juce::String::fromUTF8(text ? text : ""), copy, !disabled);
}

void jpopupmenu_addsubmenu_owned(t_jpopupmenu *menu, const char *text, t_jpopupmenu *submenu, int disabled)
{
    jpopupmenu_addsubmenu(menu, text, submenu, disabled);
    // When the menu is null nothing takes the submenu over, and it remains the caller's to
    // destroy.
    if (menu && submenu)
        menu->owned.push_back(submenu);
}

void jpopupmenu_addseparator(t_jpopupmenu *menu)
{
    if (menu)
        menu->menu.addSeparator();
}

void jpopupmenu_addseperator(t_jpopupmenu *menu) { jpopupmenu_addseparator(menu); }

void jpopupmenu_addheader(t_jpopupmenu *menu, const char *text)
{
    if (menu)
        menu->menu.addSectionHeader(juce::String::fromUTF8(text ? text : ""));
}

void jpopupmenu_addownerdrawitem(t_jpopupmenu *menu, int id, object *owner)
{
    if (!menu || !owner)
        return;
    juce::PopupMenu::CustomComponent *component = nullptr;
    long flag = 0;
    // The owner answers by filling in the component pointer. If it leaves it null, no item is
    // added.
    object_method(owner, VEK_SYM("createitemcomponent"), menu, &component, &flag);
    if (!component)
        return;
    const char *title = nullptr;
    object_method(owner, VEK_SYM("gettitle"), &title);
    juce::PopupMenu::Item item(juce::String::fromUTF8(title ? title : "ugh"));
    item.itemID = id;
    // The item holds a counted reference, so the component lives as long as some copy of the item
    // does.
    item.customComponent = component;
    menu->menu.addItem(std::move(item));
}

void jpopupmenu_setstandardstyle(t_jpopupmenu *menu, long style, long margin, double size)
{
    if (!menu)
        return;
    // An unknown style is reported and changes nothing, not even the margin.
    if (style != 1 && style != 2) {
        object_warn(nullptr, "no menu style %ld defined", style);
        return;
    }
    JPopupMenuLookAndFeel &look = *menu->look;
    if (style == 1) {
        look.setPopupFont(system_font(size > 0 ? size : 10.5, true));
        juce::Colour c;
        const std::pair<const char *, int> named[] = {
            {"menu_text", juce::PopupMenu::textColourId},
            {"menu_background", VekLookAndFeel::popupMenuBackgroundColourId},
            {"menu_highlighted_text", juce::PopupMenu::highlightedTextColourId},
            {"menu_highlighted_background", juce::PopupMenu::highlightedBackgroundColourId}};
        for (const auto &n : named)
            if (vek_named_colour(gensym(n.first), c))
                look.setColour(n.second, c);
    } else {
        // This style sets only the font; colours set earlier stay as they were.
        look.setPopupFont(juce::Font("Ferrow Sans Medium", (float)(size > 0 ? size : 9.5), juce::Font::plain));
    }
    // A margin of 0 keeps both the present margin and the present item height factor.
    if (margin) {
        look.menuItemHeightFactor = 1.4;
        look.menuItemMargin = (int)margin;
    }
    // Read back by the two nearbox popups, which open with the default item selected when the
    // style is 2.
    look.menuStyle = (int)style;
}

void jpopupmenu_setcolors(t_jpopupmenu *menu, _jrgba text, _jrgba background, _jrgba highlightedtext,
                          _jrgba highlightedbackground)
{
    if (!menu)
        return;
    const std::pair<_jrgba, int> slots[] = {{text, juce::PopupMenu::textColourId},
                                            {background, VekLookAndFeel::popupMenuBackgroundColourId},
                                            {highlightedtext, juce::PopupMenu::highlightedTextColourId},
                                            {highlightedbackground, juce::PopupMenu::highlightedBackgroundColourId}};
    for (const auto &s : slots)
        if (s.first.alpha != 0)
            menu->look->setColour(s.second, colour_of(s.first));
}

void jpopupmenu_setheadercolor(t_jpopupmenu *menu, _jrgba color)
{
    // Unlike in jpopupmenu_setcolors, an alpha of 0 is applied here and makes the header text
    // transparent.
    if (menu)
        menu->look->setColour(juce::PopupMenu::headerTextColourId, colour_of(color));
}

void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font)
{
    if (!menu || !font)
        return;
    int style = (jfont_get_weight(font) == JGRAPHICS_FONT_WEIGHT_BOLD ? juce::Font::bold : 0) |
                (jfont_get_slant(font) == JGRAPHICS_FONT_SLANT_ITALIC ? juce::Font::italic : 0);
    menu->look->setPopupFont(
        juce::Font(juce::String::fromUTF8(jfont_get_family(font)->name), (float)jfont_get_font_size(font), style));
}

void jpopupmenu_setfixedwidth(t_jpopupmenu *menu, long width)
{
    // The width is a minimum: longer items still widen the menu, and 0 removes the limit.
    if (menu)
        menu->look->setMinimumItemWidth((int)width);
}

long jpopupmenu_standardstyle_fontheight(double size)
{
    juce::Font f = system_font(size > 0 ? size : 10.5, true);
    // The height is cut to a whole number, so the default 10.5 answers 10; without a typeface the
    // answer is 0.
    return f.getTypefacePtr() ? (long)f.getHeight() : 0;
}

void jpopupmenu_setitemcallback(HoverFn fn, void *data)
{
    // The data pointer is handed back at every report, so it must stay valid until another
    // callback, or null, is set.
    s_hover = fn;
    s_hoverdata = data;
}

// The upper 32 bits carry the default item and are all ones here, which
// jpopupmenu_popup_nearbox_with_options reads as -1, no default. The lower bits are clear, so the
// menu is not zoomed.
t_atom_long jpopupmenu_default_options(void) { return (t_atom_long)((t_atom_ulong)0xffffffffUL << 32); }

int jpopupmenu_popup(t_jpopupmenu *menu, _pt screen, int defitem)
{
    return show(menu, rounded(screen.x, screen.y, 1, 1), defitem, kDown);
}

int jpopupmenu_popup_belowrect(t_jpopupmenu *menu, _rect r, int defitem)
{
    return show(menu, rounded(r.x, r.y, r.width, r.height), defitem, kDown);
}

int jpopupmenu_popup_aboverect(t_jpopupmenu *menu, _rect r, int defitem)
{
    _rect display{};
    jmonitor_getdisplayrect_forpoint(1, &display, {r.x, r.y});
    // The target is stretched from the rectangle's top to the bottom of the display, leaving no
    // room below it, so the menu goes above. With a top of 300 on a display ending at 1080 it is
    // 780 high. The rectangle's own height is not used.
    double bottom = display.y + display.height;
    return show(menu, rounded(r.x, r.y, r.width, std::max(1.0, bottom - r.y)), defitem, kUp);
}

int jpopupmenu_popup_abovebox(t_jpopupmenu *menu, object *box, object *view, int offset, int defitem)
{
    juce::Rectangle<double> r;
    if (!box_on_screen(box, view, offset, r))
        return 0;
    // Only the box's top left corner matters, moved sideways by the offset; the box's size is
    // dropped.
    return jpopupmenu_popup_aboverect(menu, {r.getX(), r.getY(), 1, 1}, defitem);
}

int jpopupmenu_popup_nearbox(t_jpopupmenu *menu, object *box, object *view, int defitem)
{
    juce::Rectangle<double> r;
    if (!menu || !box_on_screen(box, view, 0, r))
        return 0;
    showing how;
    how.preselect = menu->look->menuStyle == 2;
    return show(menu, r.toNearestInt(), defitem, kDown, how);
}

int jpopupmenu_popup_nearbox_with_options(t_jpopupmenu *menu, object *box, object *view, t_atom_long options)
{
    juce::Rectangle<double> r;
    double zoom = view ? patcherview_get_zoomfactor(view) : 1;
    // The target takes the zoomed size of the box whatever the options say, so that the menu opens
    // below the box as it appears on the screen.
    if (!menu || !box_on_screen(box, view, 0, r, zoom))
        return 0;
    showing how;
    how.preselect = menu->look->menuStyle == 2;
    // Bit 0 draws the menu at the view's zoom, and the upper half is the default item: (3 << 32) |
    // 1 opens zoomed with item 3 as the default.
    if (options & 1)
        how.zoom = zoom;
    return show(menu, r.toNearestInt(), (int)(options >> 32), kDown, how);
}

int jpopupmenu_popup_leftofpt(t_jpopupmenu *menu, _pt p, int defitem, int compact)
{
    if (!menu)
        return 0;
    if (compact) {
        // These stay in the look after the popup, so later showings of this menu are compact too.
        menu->look->menuItemHeightFactor = 1.3;
        menu->look->menuItemMargin = 5;
    }
    const juce::Point<int> size = menu_size(menu);
    const int w = size.x, h = size.y;
    // The target ends half the menu's height above the point. For a menu of 120 by 200 at (400,
    // 300) it starts at (280, 185) and is 60 by 15, so a menu below it covers x 280 to 400 and y
    // 200 to 400, level with the point and to its left.
    return jpopupmenu_popup_belowrect(menu, {p.x - w, p.y - h / 2 - 15, (double)(w / 2), 15}, defitem);
}

/* A menu opens below its target: a target half the menu's size up and
 * left of the point centres the menu on it. */
int jpopupmenu_popup_centered(t_jpopupmenu *menu, _pt p, int defitem)
{
    if (!menu)
        return 0;
    const juce::Point<int> size = menu_size(menu);
    // The extra 1 makes up for the target's own height. For a menu of 100 by 60 at (400, 300) the
    // target is at (350, 269), and the menu starts at 270 and ends at 330.
    return show(menu, rounded(p.x - size.x / 2, p.y - size.y / 2 - 1, 1, 1), defitem, kDown);
}

void jmonitor_getdisplayrect_forpoint(long usable, _rect *rect, _pt point)
{
    auto clampint = [](double v) {
        return v < (double)INT_MIN || v > (double)INT_MAX ? INT_MIN : (int)v;
    };
    *rect = {};
    // The rectangle is already zeroed, so without a message manager or a display the caller gets
    // an empty one; jpopupmenu_popup_aboverect then falls back to its least height of 1 for a top
    // at or below 0 on the screen.
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return;
    const juce::Displays::Display *d =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint({clampint(point.x), clampint(point.y)});
    if (!d)
        return;
    // A nonzero first argument leaves out the parts the system keeps for itself, such as a task
    // bar; 0 gives the whole display.
    juce::Rectangle<int> r = usable ? d->userArea : d->totalArea;
    *rect = {(double)r.getX(), (double)r.getY(), (double)r.getWidth(), (double)r.getHeight()};
}

// This closes every popup menu of the program, not only those made here; a showing function
// waiting on one returns 0.
void jpopupmenu_closeall(void) { juce::PopupMenu::dismissAllActiveMenus(); }

VEK_END_C
