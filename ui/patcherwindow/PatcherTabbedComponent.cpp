/* The tabs of a patcher window (see the header). */
#include "ui/patcherwindow/PatcherTabbedComponent.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/shellui/VekLookAndFeel.h"
#include "patcher/accessors.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/jpatcher_tabs.h"
#include "kernel/external.h"

namespace {

} // namespace

/* ---- records ---- */

PatcherTabbedComponent::TabData::TabData(object *view, object *tab) : patcherview(view), tabObject(tab), tabView(view)
{
    // A tab for the window's own patcher borrows the view passed in, which the initialiser already
    // put in tabView. A tab for another patcher gets a new view, and this record owns it.
    object *tabPatcher = (object *)object_attr_getobj(tab, VEK_SYM("tabpatcher"));
    if (tabPatcher != (object *)patcherview_get_patcher(view)) {
        object *holder = nullptr;
        // The holder goes to the new view as its "jwind" argument, which places that view in the
        // same window as the existing one.
        object_method(view, VEK_SYM("getholder"), &holder);
        atom args[3];
        atom_setobj(args, tabPatcher);
        atom_setsym(args + 1, VEK_SYM("jwind"));
        atom_setobj(args + 2, holder);
        tabView = tabPatcher ? (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 3, args) : nullptr;
        if (tabView && patcherview_get_visible(view))
            object_method(tabView, VEK_SYM("vis"));
    }
    // The component comes back through the out pointer. Without a view, content stays null, and
    // recordFor never matches a null component.
    if (tabView)
        object_method(tabView, VEK_SYM("patchercomponent"), &content);
}

PatcherTabbedComponent::TabData::~TabData()
{
    // Frees just the view the constructor made. The window's own view is borrowed, so freeing it
    // here would destroy it under its owner.
    if (tabView && tabView != patcherview)
        object_free(tabView);
}

/* ---- buttons ---- */

PatcherTabBarButton::PatcherTabBarButton(const juce::String &name, PatcherTabbedComponent &owner, bool isSeeAlsoTab)
    : juce::TabBarButton(name, owner.getTabbedButtonBar()), owner_(owner), isSeeAlsoTab_(isSeeAlsoTab)
{
    // With this set, clicked() runs on the press, so the menu opens without waiting for the button
    // to be released.
    if (isSeeAlsoTab)
        setTriggeredOnMouseDown(true);
}

void PatcherTabBarButton::clicked(const juce::ModifierKeys &modifiers)
{
    // The base class call is what selects a tab. Skipping it for the see-also tab leaves the
    // current tab as it was while the menu is used.
    if (isSeeAlsoTab_)
        owner_.showSeeAlsoMenu(this, getButtonText());
    else
        juce::TabBarButton::clicked(modifiers);
}

/* The popup on the tab bar: whether the root patcher has a tab. */
void PatcherTabbedComponent::TabBarMouseListener::mouseDown(const juce::MouseEvent &e)
{
    if (!e.mods.isPopupMenu())
        return;
    object *patcher = (object *)patcherview_get_patcher(owner_.patcherview_);
    if (!patcher)
        return;
    // Read once before the menu opens: it sets the tick on the item, and its inverse is written if
    // the item is chosen.
    const bool on = object_attr_getlong(patcher, VEK_SYM("showrootpatcherontab")) != 0;
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    jpopupmenu_additem(menu, 1, str_tr("Show Root Patcher on Tab"), nullptr, on, 0, nullptr);
    const juce::Point<int> at = e.getScreenPosition();
    const int chosen = jpopupmenu_popup(menu, _pt{(double)at.x, (double)at.y}, 0);
    jpopupmenu_destroy(menu);
    // The menu has one item, with id 1, so any other result means it was dismissed and the
    // attribute stays untouched.
    if (chosen != 1)
        return;
    atom value;
    atom_setlong(&value, on ? 0 : 1);
    jpatchercontroller_setpatcherattr((_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher),
                                      VEK_SYM("showrootpatcherontab"), 1, &value);
}

/* ---- the tabbed component ---- */

PatcherTabbedComponent::PatcherTabbedComponent(object *patcherview)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), patcherview_(patcherview)
{
    setOutline(0);
    setTabBarDepth(tabBarDepth);
    object_method(patcherview, VEK_SYM("getholder"), &holder_);
    tabBarMouseListener_ = std::make_unique<TabBarMouseListener>(*this);
    getTabbedButtonBar().setInterceptsMouseClicks(true, true);
    // The second argument asks for events of child components too. Without it a right click on a
    // tab button would not reach the listener.
    getTabbedButtonBar().addMouseListener(tabBarMouseListener_.get(), true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PatcherTabbedComponent::~PatcherTabbedComponent()
{
    // Both listeners are detached first, since focus changes and clicks must not reach an object
    // that is half torn down.
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    getTabbedButtonBar().removeMouseListener(tabBarMouseListener_.get());
    tabBarMouseListener_.reset();
    // clearTabs changes the current tab and so calls currentTabChanged. The flag keeps that from
    // activating a view during destruction. The tabs go before the records because a record frees
    // the view whose component its tab shows.
    rebuilding_ = true;
    clearTabs();
    tabs_.clear();
}

PatcherTabbedComponent::TabData *PatcherTabbedComponent::recordFor(juce::Component *content) const
{
    // A record whose view could not be made has null content as well, so a null argument must not
    // get as far as the comparison.
    if (!content)
        return nullptr;
    for (const auto &t : tabs_)
        if (t->content == content)
            return t.get();
    return nullptr;
}

PatcherTabbedComponent::TabData *PatcherTabbedComponent::getCurrentTabData() const
{
    return getNumTabs() > 0 ? recordFor(getCurrentContentComponent()) : nullptr;
}

object *PatcherTabbedComponent::getCurrentTabView() const
{
    TabData *t = getCurrentTabData();
    return t ? t->tabView : nullptr;
}

void PatcherTabbedComponent::updateTabs()
{
    object *patcher = (object *)patcherview_get_patcher(patcherview_);
    if (!patcher)
        return;
    // The selection is remembered by view and not by index, because the indexes lose their meaning
    // once the tabs are cleared and added again.
    TabData *current = getCurrentTabData();
    object *remembered = current ? current->tabView : nullptr;
    // Clearing and adding tabs each change the current tab. Activation is held back until the end,
    // so a rebuild activates one view, once.
    rebuilding_ = true;
    // Mark and sweep: with records A, B, C and a new list A, C, D, the records A and C are
    // unmarked and keep their views, D is made, and B is still stale and gets erased.
    for (auto &t : tabs_)
        t->stale = true;
    clearTabs();
    if (_linklist *list = jpatcher_gettablist((_jpatcher *)patcher))
        for (long i = 0, n = linklist_getsize(list); i < n; ++i)
            if (object *entry = (object *)linklist_getindex(list, i))
                addPatchertabIfNeededElseUpdateName(entry);
    // Runs after the tabs were rebuilt, so no tab still shows a component that goes with its
    // record. Going backwards keeps the indexes still to be visited valid after an erase.
    for (size_t i = tabs_.size(); i-- > 0;)
        if (tabs_[i]->stale)
            tabs_.erase(tabs_.begin() + (long)i);
    int select = 0;
    for (int i = 0; i < getNumTabs(); ++i) {
        TabData *t = recordFor(getTabContentComponent(i));
        // With a remembered view the tab showing it wins; without one, the first tab that has no
        // record. If neither is found, as when the remembered tab was removed, index 0 stays
        // selected.
        if (remembered ? (t && t->tabView == remembered) : !t) {
            select = i;
            break;
        }
    }
    setCurrentTabIndex(select, true);
    rebuilding_ = false;
    activateCurrentTabPatcherview();
}

void PatcherTabbedComponent::addPatchertabIfNeededElseUpdateName(object *tabObject)
{
    TabData *record = nullptr;
    for (auto &t : tabs_)
        if (t->tabObject == tabObject)
            record = t.get();
    // Reusing the record keeps its view and last focus across a rebuild. The name is read again
    // either way, so a renamed tab shows its new name.
    if (record)
        record->stale = false;
    else {
        tabs_.push_back(std::make_unique<TabData>(patcherview_, tabObject));
        record = tabs_.back().get();
    }
    symbol *name = object_attr_getsym(tabObject, VEK_SYM("tabname"));
    // Passing false leaves the component out of the tab's ownership, as it belongs to the view.
    // Index -1 appends, which keeps the order of the tab list.
    addTab(juce::String::fromUTF8(name ? name->name : ""), juce::Colours::white, record->content, false, -1);
    resized();
}

void PatcherTabbedComponent::activateCurrentTabPatcherview()
{
    TabData *record = getCurrentTabData();
    // When the current tab has no record, or there are no tabs, the window's own view is activated
    // instead.
    object *view = record ? record->tabView : patcherview_;
    if (view) {
        object_method(view, VEK_SYM("activate"), (void *)1);
        if (object *vek = VEK_SYM("vek")->thing ? (object *)VEK_SYM("vek")->thing : nullptr)
            object_attr_setobj(vek, VEK_SYM("activewindow"), holder_);
        object_method(view, VEK_SYM("refreshtoolbars"));
        object_notify(patcherview_, VEK_SYM("activetabviewchanged"), view);
    }
    // lastFocus becomes null by itself if its component is deleted, and a component that is not on
    // screen is passed over.
    if (record && record->lastFocus && record->lastFocus->isShowing())
        record->lastFocus->grabKeyboardFocus();
}

void PatcherTabbedComponent::currentTabChanged(int, const juce::String &)
{
    if (!rebuilding_)
        activateCurrentTabPatcherview();
}

juce::TabBarButton *PatcherTabbedComponent::createTabButton(const juce::String &name, int)
{
    // The name "?" alone decides that a tab opens the see-also menu. The tab bar takes ownership
    // of the returned button.
    return new PatcherTabBarButton(name, *this, name == "?");
}

void PatcherTabbedComponent::globalFocusChanged(juce::Component *component)
{
    juce::Component *content = getCurrentContentComponent();
    TabData *record = getCurrentTabData();
    // Only focus within the current content is recorded. Focus going to the tab bar or another
    // window leaves the earlier value, which is what activateCurrentTabPatcherview restores.
    if (record && component && content && (component == content || content->isParentOf(component)))
        record->lastFocus = component;
}

void PatcherTabbedComponent::showSeeAlsoMenu(juce::Button *button, const juce::String &tabName)
{
    // The popup call below returns only once the menu is closed, so another click can arrive
    // meanwhile; it is ignored.
    if (seeAlsoMenuShowing_)
        return;
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 24);
    seeAlsoMenuShowing_ = true;
    object *made = nullptr;
    // A copy, because tabName refers to text held by the button and is needed again after the menu
    // has closed.
    const juce::String text = tabName;
    object_method(patcherview_, VEK_SYM("tabmenu"), text.toRawUTF8(), menu, &made);
    const juce::Rectangle<int> r = button->getScreenBounds();
    const int chosen =
        jpopupmenu_popup_belowrect(menu, _rect{(double)r.getX(), (double)r.getY(), (double)r.getWidth(),
                                               (double)r.getHeight()}, 0);
    if (chosen > 0)
        object_method(patcherview_, VEK_SYM("tabmenu_result"), text.toRawUTF8(), menu, (void *)(t_ptr_int)chosen);
    jpopupmenu_destroy(menu);
    seeAlsoMenuShowing_ = false;
    // The object that came with the menu has to last until the result is handled. It may be gone
    // by then, hence the validity test.
    if (made && object_valid(made))
        object_free(made);
}

void PatcherTabbedComponent::paint(juce::Graphics &g)
{
    if (auto *look = dynamic_cast<VekLookAndFeel *>(&getLookAndFeel())) {
        const juce::Rectangle<int> bar = getTabbedButtonBar().getBounds();
        juce::Graphics::ScopedSaveState save(g);
        // Limits the background to the tab bar, so the look and feel cannot draw over the content
        // area. The saved state restores the clip on return.
        g.reduceClipRegion(bar);
        look->paintBarBackground(g, bar.getWidth(), bar.getHeight(), false, false);
    }
}
