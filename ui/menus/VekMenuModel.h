/* The menu-bar model: shows a set of kernel menu trees (`_jm`) as the menu
 * bar inside every document window and as popup menus, and publishes the
 * items that carry a key press as toolkit commands so the bar shows their
 * keys and the windows' key listeners run them.
 *
 * Every toolkit menu is built fresh from the trees when it opens, after the
 * `vek` object's "updatemenu" has brought the tree's state up to date, so
 * what a menu shows is never older than its opening. Key presses are kept
 * per command id; the first definition of an id wins. The models go with
 * the toolkit at its shutdown, and none is made after it. */
#ifndef VEK_UI_MENUS_VEKMENUMODEL_H
#define VEK_UI_MENUS_VEKMENUMODEL_H
#include "ui/menus/jm.h"
#include "ui/shellui/VekLookAndFeel.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <map>
#include <set>

class VekMenuModel : public juce::MenuBarModel,
                     public juce::ApplicationCommandTarget,
                     public juce::FocusChangeListener {
public:
    static constexpr int maxMenus = 100;
    VekMenuModel();
    ~VekMenuModel() override;

    /* The bar's menus: "<apple>" becomes the application menu (not shown
     * among the bar's names); past maxMenus a menu is ignored. */
    void insertMenu(_jm *menu);
    void removeMenu(_jm *menu);
    /* Removes a menu that is being freed from every model. */
    static void forgetMenu(_jm *menu);
    int getNumMenus() const { return count; }
    _jm *getMenu(int index) const { return index >= 0 && index < count ? menus[index] : nullptr; }
    _jm *getApplicationMenu() const { return applicationMenu; }
    /* Collects the ids of a menu's items (submenus walked), once each. */
    void addItemsWithCommands(_jm *menu);
    const juce::Array<int> &getCommandIds() const { return commandIds; }
    void defineKeyPress(t_atom_long id, long kind, t_atom_long key, long modifiers, long fkey);
    /* The key press of an id, or an invalid one. */
    juce::KeyPress getKeyPress(int id) const;
    juce::ApplicationCommandManager &getCommandManager() { return commandManager; }
    /* Registers every collected id with the command manager. */
    void registerCommands();
    /* The toolkit menu of a tree; popup mode builds plain items only. */
    juce::PopupMenu buildMenu(_jm *menu, bool popupMode);
    /* Command states changed: one refresh at the next main-loop pass. */
    void requestUpdate();
    /* How many refreshes ran (test support). */
    int getUpdateCount() const { return updates; }

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String &menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;
    /* The bar's menus closed: the clue window is cleared. */
    void menuBarActivated(bool active) override;
    void globalFocusChanged(juce::Component *) override {}

    juce::ApplicationCommandTarget *getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID> &ids) override;
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo &info) override;
    /* Chosen from a menu: nothing (the menu reports it through
     * menuItemSelected). By a key press: the item is dispatched when the
     * front window's state enables it. */
    bool perform(const InvocationInfo &info) override;

    /* The item of a tree that carries an id, searched depth first. */
    static _jm *findItem(_jm *menu, t_atom_long id, _jm **owner = nullptr);

private:
    /* Coalesces refresh requests into one per main-loop pass. */
    struct Refresher : juce::AsyncUpdater {
        explicit Refresher(VekMenuModel &m) : model(m) {}
        void handleAsyncUpdate() override { model.refresh(); }
        VekMenuModel &model;
    };
    void refresh();
    /* The look of the bar's menus: an item the pointer highlights shows its
     * command's clue (jmenu_showcmdclue), once each time it changes. */
    struct HighlightLook : VekLookAndFeel {
        void drawPopupMenuItemWithOptions(juce::Graphics &g, const juce::Rectangle<int> &area, bool highlighted,
                                          const juce::PopupMenu::Item &item,
                                          const juce::PopupMenu::Options &options) override;
        int last = 0;
    };
    HighlightLook highlightLook;
    void addPlainItem(juce::PopupMenu &m, _jm *item, const juce::String &text);
    void addCommandId(int id);

    _jm *menus[maxMenus] = {};
    int count = 0;
    _jm *applicationMenu = nullptr;
    _jm *currentItem = nullptr;
    juce::Array<int> commandIds;
    std::set<int> knownIds; /* commandIds, for finding */
    std::map<int, juce::KeyPress> keyPresses;
    juce::ApplicationCommandManager commandManager;
    int updates = 0;
    /* The window whose bar is open: its items are chosen for it. */
    juce::Component::SafePointer<juce::Component> barWindow;
    Refresher refresher{*this};
};

/* The dispatch the model reports to, set by the command model: dispatch
 * runs a chosen id for a window, prepare applies a window's state to a
 * tree before it is shown (the `vek` object's "updatemenu"). The window is
 * the native handle of the window whose bar or keys were used, null when
 * not known (then the front window serves). */
struct vekmenumodel_hooks {
    void (*dispatch)(t_atom_long id, void *window);
    void (*prepare)(_jm *menu, void *window);
};
void vekmenumodel_sethooks(const vekmenumodel_hooks &hooks);
/* True once the toolkit has shut down: no model is made any more. */
bool vekmenumodel_toolkitgone();
/* Applies a window's state to a tree (the prepare hook). */
void vekmenumodel_prepare(_jm *menu, void *window = nullptr);
/* A kernel menu's item title in a popup: its text up to "<end>" (any case). */
juce::String vekmenu_popuptitle(const juce::String &text);
#endif
