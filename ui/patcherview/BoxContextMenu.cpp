/* The context menu of a box in an unlocked view (see the header). */
#include "ui/patcherview/BoxContextMenu.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "ui/popupmenu/jpopupmenu.h"

#include <algorithm>

namespace {
constexpr int kReferenceItem = 100;
constexpr long kLockedItems = 256;
}

bool boxcontextmenu_show(BoxComponent &c)
{
    PatcherComponent *canvas = c.getCanvas();
    if (!canvas || canvas->getLocked())
        return false;
    juce::PopupMenu menu;
    long count = 0;
    symbol *entries[2] = {nullptr, nullptr};
    const bool own = zgetfn(c.getBox(), VEK_SYM("contextmenu")) != nullptr;
    if (own)
        object_method(c.getBox(), VEK_SYM("contextmenu"), &count, entries);
    for (long i = 0; i < count && i < 2; i++)
        if (entries[i])
            menu.addItem((int)i + 1, juce::String::fromUTF8(entries[i]->name));
    if (menu.getNumItems() > 0)
        menu.addSeparator();
    char text[1100];
    const long enabled = patcherview_referencetext(canvas->getView(), VEK_SYM("reference"), str_tr("Reference"), text,
                                                   sizeof text);
    menu.addItem(kReferenceItem, juce::String::fromUTF8(text), enabled != 0);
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

bool boxcontextmenu_locked(BoxComponent &c)
{
    object *box = c.getBox();
    if (!zgetfn(box, VEK_SYM("locked_contextmenu")))
        return false;
    symbol *names[kLockedItems] = {}, *shortcuts[kLockedItems] = {};
    char checks[kLockedItems] = {};
    long count = 0;
    object_method(box, VEK_SYM("locked_contextmenu"), &count, names, shortcuts, checks);
    count = std::min(count, kLockedItems);
    juce::PopupMenu menu;
    for (long i = 0; i < count; i++) {
        if (!names[i])
            continue;
        if (names[i] == VEK_SYM("---")) {
            menu.addSeparator();
            continue;
        }
        juce::PopupMenu::Item item(juce::String::fromUTF8(names[i]->name));
        item.itemID = (int)i + 1;
        item.isTicked = checks[i] != 0;
        if (shortcuts[i])
            item.shortcutKeyDescription = juce::String::fromUTF8(shortcuts[i]->name);
        menu.addItem(item);
    }
    if (menu.getNumItems() == 0)
        return false;
    juce::Component::SafePointer<BoxComponent> self(&c);
    long chosen = vekpopup_show(menu, juce::PopupMenu::Options().withTargetComponent(&c));
    if (self && chosen > 0)
        object_method(box, VEK_SYM("locked_contextmenu"), &chosen, names, shortcuts, checks);
    return true;
}
