/* The menu-bar model (see VekMenuModel.h). Toolkit menus are rebuilt from
 * the trees at every opening and never kept; only the collected command
 * ids and their key presses live in the model. Items without a command id
 * take ids from one counter starting at 3000 that is never reset, so two
 * such items are never confused across popups. */
#include "ui/menus/VekMenuModel.h"
#include "ui/clue/jclue.h"
#include "ui/menus/jmenu.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>

namespace {

// Turns trees of _jm menus into the toolkit's bar and popups, and passes choices back through the
// hooks. insertMenu adds a tree and collects its command ids; registerCommands must run after ids
// and key presses are in place, because the command manager reads them only then. Opening a menu
// prepares its tree, then builds a toolkit menu from it. A choice by mouse ends in
// menuItemSelected and a shortcut in perform, and both reach the same dispatch hook. The list of
// live models lets one call drop a menu from each of them.
vekmenumodel_hooks s_hooks;
bool s_updating; /* a menu is being prepared */
int s_plainid = 3000;
std::vector<VekMenuModel *> s_models; /* every live model */
bool s_toolkitgone;

/* Deletes the models when the toolkit shuts down, before the toolkit's own
 * singletons (made earlier) go. */
struct ModelReaper : juce::DeletedAtShutdown {
    ~ModelReaper() override
    {
        // Set first, so that code run by the deletions below already sees the toolkit as gone.
        s_toolkitgone = true;
        // The loop ends because each model's destructor takes itself out of s_models.
        while (!s_models.empty())
            delete s_models.back();
    }
};
ModelReaper *s_reaper;

constexpr int kDeleteKey = 9; /* the shortcut record's key for the delete key */

// Bit 1 is shift, 2 alt and 4 control, so 5 gives shift and control. The command key has no bit;
// defineKeyPress adds it for character keys.
juce::ModifierKeys modifiers_of(long bits)
{
    int m = 0;
    if (bits & 1)
        m |= juce::ModifierKeys::shiftModifier;
    if (bits & 2)
        m |= juce::ModifierKeys::altModifier;
    if (bits & 4)
        m |= juce::ModifierKeys::ctrlModifier;
    return juce::ModifierKeys(m);
}

} // namespace

void vekmenumodel_sethooks(const vekmenumodel_hooks &hooks) { s_hooks = hooks; }

void vekmenumodel_prepare(_jm *menu, void *window)
{
    // Restoring the old value instead of false keeps the flag set when one prepare runs inside
    // another.
    bool was = s_updating;
    s_updating = true;
    if (s_hooks.prepare && menu)
        s_hooks.prepare(menu, window);
    s_updating = was;
}

bool vekmenumodel_toolkitgone() { return s_toolkitgone; }

VekMenuModel::VekMenuModel()
{
    // Made with the first model and left to the toolkit, which deletes such objects at its
    // shutdown.
    if (!s_reaper)
        s_reaper = new ModelReaper();
    s_models.push_back(this);
    commandManager.registerAllCommandsForTarget(this);
    commandManager.setFirstCommandTarget(this);
}

VekMenuModel::~VekMenuModel()
{
    s_models.erase(std::remove(s_models.begin(), s_models.end(), this), s_models.end());
    jm_forgetbar(this);
    /* No window's bar may outlive its model. (The desktop's list, which
     * outlives the models at the toolkit's shutdown.) */
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto *w = dynamic_cast<juce::DocumentWindow *>(desktop.getComponent(i)))
            if (auto *bar = dynamic_cast<juce::MenuBarComponent *>(w->getMenuBarComponent()))
                if (bar->getModel() == this) {
                    // The key mappings belong to this model's command manager, so a window still
                    // listening through them would call into freed memory at the next key press.
                    w->removeKeyListener(commandManager.getKeyMappings());
                    w->setMenuBar(nullptr);
                }
    commandManager.setFirstCommandTarget(nullptr);
    // A refresh still waiting in the message queue would otherwise run on a deleted model.
    refresher.cancelPendingUpdate();
}

void VekMenuModel::insertMenu(_jm *menu)
{
    if (!menu)
        return;
    // The application menu is kept apart: it takes no place in the bar and does not count against
    // maxMenus. A menu that finds the bar full is ignored, and its commands are not collected.
    if (std::strcmp(menu->text->name, "<apple>") == 0)
        applicationMenu = menu;
    else if (count < maxMenus)
        menus[count++] = menu;
    else
        return;
    addItemsWithCommands(menu);
    menuItemsChanged();
}

void VekMenuModel::removeMenu(_jm *menu)
{
    if (applicationMenu == menu)
        applicationMenu = nullptr;
    // Closes the gap and keeps the order: removing B from A, B, C leaves A, C and a count of 2.
    // The collected command ids stay.
    auto end = std::remove(menus, menus + count, menu);
    if (end != menus + count) {
        count = (int)(end - menus);
        menuItemsChanged();
    }
}

void VekMenuModel::forgetMenu(_jm *menu)
{
    for (VekMenuModel *m : s_models)
        m->removeMenu(menu);
}

void VekMenuModel::addItemsWithCommands(_jm *menu)
{
    std::vector<_jm *> todo{menu};
    // Each submenu is visited once, so one that is shared, or that leads back to itself, can't
    // keep the walk going.
    std::unordered_set<_jm *> seen{menu};
    while (!todo.empty()) {
        _jm *m = todo.back();
        todo.pop_back();
        for (_jm *item : *m->items) {
            if (item->cmdid)
                addCommandId((int)item->cmdid);
            else if (item->submenu && seen.insert(item->submenu).second)
                todo.push_back(item->submenu);
        }
    }
}

void VekMenuModel::addCommandId(int id)
{
    if (knownIds.insert(id).second)
        commandIds.add(id);
}

void VekMenuModel::defineKeyPress(t_atom_long id, long kind, t_atom_long key, long modifiers, long fkey)
{
    // The first definition of an id wins. One that is turned down below stores nothing, so a later
    // one can still set the key.
    if (keyPresses.count((int)id))
        return;
    juce::KeyPress press;
    if (kind == 1) {
        /* The delete key has no character of its own: it is the key that
         * deletes backwards, as the menus show it. */
        int code = key == kDeleteKey ? juce::KeyPress::backspaceKey : std::tolower((int)key);
        press = juce::KeyPress(code, modifiers_of(modifiers).withFlags(juce::ModifierKeys::commandModifier),
                               (juce::juce_wchar)code);
    } else if (kind == 2 && fkey > 0) {
        // Function keys count from 1: fkey 5 gives F1Key + 4, with no command modifier added.
        int code = juce::KeyPress::F1Key + (int)fkey - 1;
        press = juce::KeyPress(code, modifiers_of(modifiers), (juce::juce_wchar)code);
    } else {
        return;
    }
    keyPresses[(int)id] = press;
    addCommandId((int)id);
}

juce::KeyPress VekMenuModel::getKeyPress(int id) const
{
    auto it = keyPresses.find(id);
    return it == keyPresses.end() ? juce::KeyPress() : it->second;
}

void VekMenuModel::registerCommands()
{
    // Registering an id the manager already has would keep its old key press, so the list is
    // emptied first.
    commandManager.clearCommands();
    commandManager.registerAllCommandsForTarget(this);
}

void VekMenuModel::addPlainItem(juce::PopupMenu &m, _jm *item, const juce::String &text)
{
    // The toolkit takes 0 as nothing chosen, so an item without a command still needs a number. It
    // gets a new one at each build, say 3000 and then 3001.
    int id = item->cmdid ? (int)item->cmdid : s_plainid++;
    m.addItem(id, text, item->enabled != 0, item->checked != 0);
}

juce::String vekmenu_popuptitle(const juce::String &text)
{
    // "Copy<END>x" becomes "Copy"; text without the mark is returned whole.
    const int end = text.indexOfIgnoreCase("<end>");
    return end < 0 ? text : text.substring(0, end);
}

juce::PopupMenu VekMenuModel::buildMenu(_jm *menu, bool popupMode)
{
    juce::PopupMenu m;
    if (!menu)
        return m;
    for (_jm *item : *menu->items) {
        juce::String text = juce::String::fromUTF8(item->text->name);
        if (popupMode)
            text = vekmenu_popuptitle(text);
        // The order of the tests matters: an item with a submenu is added as one even if it is
        // also marked as a separator or has a command id.
        if (item->submenu)
            m.addSubMenu(text, buildMenu(item->submenu, popupMode), item->enabled != 0, nullptr, item->checked != 0, 0);
        else if (item->separator)
            m.addSeparator();
        else if (item->header)
            m.addSectionHeader(text);
        else if (!popupMode && item->cmdid && keyPresses.count((int)item->cmdid)) {
            // addCommandItem calls getCommandInfo before it returns, and this pointer is how that
            // method learns the state of the item being added. An id that is not registered adds
            // no item at all.
            currentItem = item;
            m.addCommandItem(&commandManager, (juce::CommandID)item->cmdid, text);
            currentItem = nullptr;
        } else
            addPlainItem(m, item, text);
    }
    return m;
}

void VekMenuModel::requestUpdate()
{
    // Preparing a menu changes its items; without this test, opening a menu would ask for another
    // refresh. Requests made before the refresh runs are merged into one.
    if (!s_updating)
        refresher.triggerAsyncUpdate();
}

void VekMenuModel::refresh()
{
    ++updates;
    commandManager.commandStatusChanged();
    menuItemsChanged();
}

juce::StringArray VekMenuModel::getMenuBarNames()
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add(juce::String::fromUTF8(menus[i]->text->name));
    return names;
}

namespace {

/* The native window of the top-level component of c, or null. */
void *window_of(juce::Component *c)
{
    juce::Component *top = c ? c->getTopLevelComponent() : nullptr;
    return top && top->isOnDesktop() ? top->getWindowHandle() : nullptr;
}

} // namespace

juce::PopupMenu VekMenuModel::getMenuForIndex(int index, const juce::String &)
{
    _jm *menu = getMenu(index);
    if (!menu)
        return {};
    /* A bar opens under the pointer; its window is the one it serves. */
    juce::Component *under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    auto *bar = dynamic_cast<juce::MenuBarComponent *>(under);
    // Remembered for menuItemSelected, which is told only the id. It is null when the pointer is
    // not over a bar of this model.
    barWindow = bar && bar->getModel() == this ? bar->getTopLevelComponent() : nullptr;
    // Must come before buildMenu, which copies the enabled and checked states.
    vekmenumodel_prepare(menu, window_of(barWindow));
    juce::PopupMenu m = buildMenu(menu, false);
    m.setLookAndFeel(&highlightLook);
    return m;
}

void VekMenuModel::menuBarActivated(bool active)
{
    if (active)
        return;
    // Lets the same item show its clue again when the menu is next opened.
    highlightLook.last = 0;
    jclue_clear();
}

void VekMenuModel::HighlightLook::drawPopupMenuItemWithOptions(juce::Graphics &g, const juce::Rectangle<int> &area,
                                                               bool highlighted, const juce::PopupMenu::Item &item,
                                                               const juce::PopupMenu::Options &options)
{
    // Painting is the only notice of a highlight here, so last holds the clue to one call per item
    // however often it is redrawn. Separators have id 0 and are passed over.
    if (highlighted && item.itemID != 0 && item.itemID != last) {
        last = item.itemID;
        jmenu_showcmdclue(item.itemID);
    }
    VekLookAndFeel::drawPopupMenuItemWithOptions(g, area, highlighted, item, options);
}

void VekMenuModel::menuItemSelected(int id, int)
{
    if (s_hooks.dispatch)
        s_hooks.dispatch(id, window_of(barWindow));
}

void VekMenuModel::getAllCommands(juce::Array<juce::CommandID> &ids) { ids.addArray(commandIds); }

void VekMenuModel::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo &info)
{
    info.setInfo("a command", "useful", "action", 0);
    juce::KeyPress press = getKeyPress(id);
    if (press.isValid())
        info.addDefaultKeypress(press.getKeyCode(), press.getModifiers());
    // With no current item, as at registration or for a key press, the command counts as active;
    // perform then checks the item itself.
    info.setActive(!currentItem || currentItem->enabled);
    info.setTicked(currentItem && currentItem->checked);
}

_jm *VekMenuModel::findItem(_jm *menu, t_atom_long id, _jm **owner)
{
    if (!menu)
        return nullptr;
    for (_jm *item : *menu->items) {
        if (item->cmdid == id && !item->separator) {
            // The owner is the menu that directly holds the item, perhaps a submenu. It is left
            // untouched when nothing is found.
            if (owner)
                *owner = menu;
            return item;
        }
        if (_jm *found = findItem(item->submenu, id, owner))
            return found;
    }
    return nullptr;
}

bool VekMenuModel::perform(const InvocationInfo &info)
{
    // A choice from a menu also arrives through menuItemSelected, so acting on it here would
    // dispatch it twice.
    if (info.invocationMethod != InvocationInfo::fromKeyPress)
        return true;
    _jm *owner = nullptr;
    _jm *item = nullptr;
    for (int i = 0; i < count && !item; ++i)
        item = findItem(menus[i], info.commandID, &owner);
    if (!item && applicationMenu)
        item = findItem(applicationMenu, info.commandID, &owner);
    void *window = window_of(info.originatingComponent);
    // The item's state may date from the last time its menu was opened, so it is brought up to
    // date before enabled is read.
    if (item && owner)
        vekmenumodel_prepare(owner, window);
    if (item && !item->enabled)
        return true;
    // Also reached when no menu holds the command, so a shortcut works without an item in the bar.
    if (s_hooks.dispatch)
        s_hooks.dispatch(info.commandID, window);
    return true;
}
