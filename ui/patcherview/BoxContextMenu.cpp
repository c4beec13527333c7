/* The context menu of a box in an unlocked view (see the header). */
#include "ui/patcherview/BoxContextMenu.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "graphics/font.h"
#include "parameters/core/paramvalue.h"
#include "parameters/global/paramglobal.h"
#include "patcher/accessors.h"
#include "patcher/jpatchline.h"
#include "patcher/jrgba.h"
#include "patcher/wiretap.h"

#include <algorithm>

namespace {
// Must stay above the class's own item numbers, 1 and 2, so that one chosen number tells the two
// sources apart.
constexpr int kReferenceItem = 100;
// Capacity of each array in the locked menu, shared by parameter items and class items together.
constexpr long kLockedItems = 256;
}

// Returns false only when there is no canvas or the view is locked. A menu that was shown counts
// as handled even if it was dismissed.
bool boxcontextmenu_show(BoxComponent &c)
{
    PatcherComponent *canvas = c.getCanvas();
    if (!canvas || canvas->getLocked())
        return false;
    juce::PopupMenu menu;
    long count = 0;
    symbol *entries[2] = {nullptr, nullptr};
    const bool own = zgetfn(c.getBox(), VEK_SYM("contextmenu")) != nullptr;
    // The class method serves two purposes, told apart by the number passed in: 0 asks it to fill
    // in the entries and their count, a positive number later tells it which entry was chosen.
    if (own)
        object_method(c.getBox(), VEK_SYM("contextmenu"), &count, entries);
    // An empty slot is skipped but keeps its number: with only the second entry set, the menu's
    // single class item is still 2, which is what the class expects back.
    for (long i = 0; i < count && i < 2; i++)
        if (entries[i])
            menu.addItem((int)i + 1, juce::String::fromUTF8(entries[i]->name));
    if (menu.getNumItems() > 0)
        menu.addSeparator();
    char text[1100];
    const long enabled = patcherview_referencetext(canvas->getView(), VEK_SYM("reference"), str_tr("Reference"), text,
                                                   sizeof text);
    menu.addItem(kReferenceItem, juce::String::fromUTF8(text), enabled != 0);
    // The box can be deleted while the menu is open, so neither it nor the canvas may be touched
    // afterwards unless this pointer still holds.
    juce::Component::SafePointer<BoxComponent> self(&c);
    long chosen = vekpopup_show(menu, juce::PopupMenu::Options().withTargetComponent(&c).withMousePosition());
    if (!self || chosen <= 0)
        return true;
    if (chosen == kReferenceItem)
        object_method(canvas->getView(), VEK_SYM("reference"));
    else if (own)
        object_method(c.getBox(), VEK_SYM("contextmenu"), &chosen, entries);
    return true;
}

namespace {

/* The box's parameter colour, or the fallback when it has none. */
_jrgba parameter_colour(object *box, const char *name, _jrgba fallback)
{
    _jrgba c = fallback;
    // The call may have written to c before failing, so the fallback is put back.
    if (object_parameter_color_get(box, gensym(name), &c) != VEK_ERR_NONE)
        c = fallback;
    return c;
}

} // namespace

// Builds one menu from the box's parameter items followed by its class's items. False means there
// was nothing to show, and mouseDown then goes on to send the press to the class; true ends the
// press there, even when the menu was dismissed.
bool boxcontextmenu_locked(BoxComponent &c)
{
    object *box = c.getBox();
    symbol *names[kLockedItems] = {}, *shortcuts[kLockedItems] = {};
    const char *paramshortcuts[kLockedItems] = {};
    char checks[kLockedItems] = {};
    long params = 0, own = 0;
    if (object_attr_getlong(box, VEK_SYM("parameter_enable")))
        object_parameter_getcontextmenuitems(box, &params, names, (char **)paramshortcuts, checks);
    // The reported count is brought into 0 to 256 before it is used as an index or an offset.
    params = std::max(0L, std::min(params, kLockedItems));
    // Parameter shortcuts arrive as C strings and class shortcuts as symbols. Interning the former
    // lets one array serve both.
    for (long i = 0; i < params; i++)
        if (paramshortcuts[i] && *paramshortcuts[i])
            shortcuts[i] = gensym(paramshortcuts[i]);
    const bool classitems = zgetfn(box, VEK_SYM("locked_contextmenu")) != nullptr;
    // The class writes behind the parameter items, so the pointers are offset by params. With the
    // arrays already full there is no slot to point to, and the class is not asked.
    if (classitems && params < kLockedItems)
        object_method(box, VEK_SYM("locked_contextmenu"), &own, names + params, shortcuts + params, checks + params);
    // The class gets only what is left: after 250 parameter items at most 6 of its own are used.
    own = std::max(0L, std::min(own, kLockedItems - params));
    const long count = params + own;
    if (count == 0)
        return false;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (t_jfont *font = jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 10.5)) {
        jpopupmenu_setfont(menu, font);
        jfont_destroy(font);
    }
    const _jrgba fg = parameter_colour(box, "control_fg", {0, 0.019608, 0.078431, 1});
    const _jrgba bg = parameter_colour(box, "control_text_bg", {0.909804, 0.909804, 0.909804, 1});
    const _jrgba selection = parameter_colour(box, "selection", {0.976471, 0.823529, 0.054902, 1});
    jpopupmenu_setcolors(menu, fg, bg, fg, selection);
    juce::PopupMenu &items = jpopupmenu_getjucemenu(menu);
    for (long i = 0; i < count; i++) {
        if (!names[i])
            continue;
        if (names[i] == VEK_SYM("---")) {
            items.addSeparator();
            continue;
        }
        juce::PopupMenu::Item item(juce::String::fromUTF8(names[i]->name));
        // Numbers follow the array position, not the visible items. For "A", "---", "B" the last
        // item is 3, since the separator uses up 2; the decoding below relies on this.
        item.itemID = (int)i + 1;
        item.isTicked = checks[i] != 0;
        if (shortcuts[i])
            item.shortcutKeyDescription = juce::String::fromUTF8(shortcuts[i]->name);
        items.addItem(item);
    }
    juce::Component::SafePointer<BoxComponent> self(&c);
    long chosen = jpopupmenu_popup_nearbox(menu, box, c.getCanvas()->getView(), 0);
    // Destroyed before the checks, so that a dismissed menu or a deleted box does not leak it.
    jpopupmenu_destroy(menu);
    if (!self || chosen <= 0)
        return true;
    // With 3 parameter items, choice 5 becomes class item 2, counted from one, while choice 2
    // becomes parameter item 1, counted from zero.
    if (chosen > params) {
        chosen -= params;
        object_method(box, VEK_SYM("locked_contextmenu"), &chosen, names + params, shortcuts + params,
                      checks + params);
    } else
        object_parameter_contextaction(box, chosen - 1);
    return true;
}

namespace {

/* The watchpoint kinds a cord offers: a kind's item is its flags. */
constexpr struct {
    // Doubles as the menu item's number, so it must not be 0, which means dismissed, nor equal one
    // of the three command numbers below.
    t_atom_long flags;
    const char *label;
} kWatchKinds[] = {
    {WIRETAP_WATCH, "Watch"},
    {WIRETAP_BREAK, "Break"},
    {WIRETAP_WATCH | WIRETAP_BREAK, "Break and Watch"},
    {WIRETAP_WATCH | WIRETAP_PRINT, "Print"},
};
constexpr int kDisableItem = 100, kRemoveItem = 101, kWindowItem = 102;

} // namespace

// Offers the watchpoint kinds for a cord and applies the choice. A cord without a watchpoint gets
// a new one, one that has it gets its flags changed, and choosing the kind already ticked does
// nothing.
void cordcontextmenu_show(PatcherComponent &canvas, PatchlineComponent &cord)
{
    auto *line = (_jpatchline *)cord.getObject();
    void *tap = line ? jpatchline_get_wiretap(line) : nullptr;
    const t_atom_long id = tap ? wiretap_get_id(tap) : 0, flags = tap ? wiretap_get_flags(tap) : 0;
    juce::PopupMenu menu;
    // The tick needs an exact match of the flags: a watchpoint that both watches and breaks ticks
    // "Break and Watch" alone, not "Watch" or "Break" too.
    for (const auto &kind : kWatchKinds)
        menu.addItem((int)kind.flags, juce::String::fromUTF8(str_tr(kind.label)), true, tap && flags == kind.flags);
    menu.addSeparator();
    // A disabled watchpoint still exists with flags 0. It can therefore be removed, or enabled
    // again by picking a kind, but not disabled twice.
    menu.addItem(kDisableItem, juce::String::fromUTF8(str_tr("Disable Watchpoint")), tap && flags != 0);
    menu.addItem(kRemoveItem, juce::String::fromUTF8(str_tr("Remove Watchpoint")), tap != nullptr);
    menu.addSeparator();
    menu.addItem(kWindowItem, juce::String::fromUTF8(str_tr("Watchpoints")));
    auto *patcher = (_jpatcher *)canvas.getPatcher();
    juce::Component::SafePointer<PatchlineComponent> alive(&cord); /* and with it the canvas and the patcher */
    const int chosen = vekpopup_show(menu, juce::PopupMenu::Options().withMousePosition());
    // Opening the watchpoints window does not touch the cord, so that choice is honoured even if
    // the cord vanished while the menu was open. The others need it alive.
    if (chosen <= 0 || (chosen != kWindowItem && !alive))
        return;
    if (chosen == kWindowItem) {
        if (object *vek = (object *)VEK_SYM("vek")->thing)
            object_method(vek, VEK_SYM("watchpointswindow"));
    } else if (chosen == kRemoveItem)
        wiretap_setinfo(patcher, line, "Remove Watchpoint", 0, 0);
    else if (chosen == kDisableItem)
        wiretap_setinfo(patcher, line, "Modify Watchpoint", id, 0);
    else if (chosen != flags || !tap)
        wiretap_setinfo(patcher, line, tap ? "Modify Watchpoint" : "Add Watchpoint", id, chosen);
}
