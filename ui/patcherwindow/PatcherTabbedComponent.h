/* The tabs of a patcher window whose patcher shows other patchers on tabs:
 * a tab bar along the top and, under it, the canvas of the current tab.
 * Each tab has a record with the view that shows it: the window's own view
 * for the root patcher, else a view made for the record in the same
 * window. */
#ifndef VEK_PATCHERTABBEDCOMPONENT_H
#define VEK_PATCHERTABBEDCOMPONENT_H

#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PatcherTabbedComponent;

class PatcherTabBarButton : public juce::TabBarButton {
  public:
    PatcherTabBarButton(const juce::String &name, PatcherTabbedComponent &owner, bool isSeeAlsoTab);
    void clicked(const juce::ModifierKeys &modifiers) override;
    bool isSeeAlso() const { return isSeeAlsoTab_; }

  private:
    PatcherTabbedComponent &owner_;
    bool isSeeAlsoTab_;
};

class PatcherTabbedComponent : public juce::TabbedComponent, public juce::FocusChangeListener {
  public:
    struct TabData {
        TabData(object *view, object *tabObject);
        ~TabData();
        object *patcherview;
        object *tabObject;
        object *tabView;
        juce::Component *content = nullptr;
        juce::Component::SafePointer<juce::Component> lastFocus;
        bool stale = false;
    };

    static constexpr int tabBarDepth = 26;

    explicit PatcherTabbedComponent(object *patcherview);
    ~PatcherTabbedComponent() override;

    void updateTabs();
    void addPatchertabIfNeededElseUpdateName(object *tabObject);
    void activateCurrentTabPatcherview();
    void showSeeAlsoMenu(juce::Button *button, const juce::String &tabName);

    /* The record of the current tab, or null. */
    TabData *getCurrentTabData() const;
    /* The view of the current tab's record; null without one. */
    object *getCurrentTabView() const;
    int getNumRecords() const { return (int)tabs_.size(); }

    void paint(juce::Graphics &g) override;
    void currentTabChanged(int index, const juce::String &name) override;
    juce::TabBarButton *createTabButton(const juce::String &name, int index) override;
    void globalFocusChanged(juce::Component *component) override;

  private:
    class TabBarMouseListener : public juce::MouseListener {
      public:
        explicit TabBarMouseListener(PatcherTabbedComponent &owner) : owner_(owner) {}
        void mouseDown(const juce::MouseEvent &e) override;

      private:
        PatcherTabbedComponent &owner_;
    };

    TabData *recordFor(juce::Component *content) const;

    object *holder_ = nullptr;
    object *patcherview_;
    std::vector<std::unique_ptr<TabData>> tabs_;
    bool seeAlsoMenuShowing_ = false;
    bool rebuilding_ = false;
    std::unique_ptr<TabBarMouseListener> tabBarMouseListener_;
};

#endif
