/* Toolbar controls: items whose name names a control record. The record's
 * "classname" is a "nobox" class; the item component makes an object of it
 * with (host, control record), sends it "createcomponent" and shows the
 * component it answers. The host deletes the component first, then frees
 * the object; the object never deletes its component.
 *
 * Every item class begins its object with `t_toolbaritem` and answers
 * "createcomponent" (argument: juce::Component **). Drawn controls derive
 * from ToolbarControlComponent, drop-down menus from ToolbarMenuComponent. */
#ifndef VEK_UI_PATCHERWINDOW_TOOLBARCONTROLS_H
#define VEK_UI_PATCHERWINDOW_TOOLBARCONTROLS_H
#include "kernel/vek.h"
#include "ui/menus/jmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

class PatcherToolbarItemComponent;

/* The head of every toolbar item object. */
struct t_toolbaritem {
    object ob;
    PatcherToolbarItemComponent *host;
    _jcontrol *control;
    juce::Component *component; /* null until "createcomponent" */
};

/* The drawn half of a control. */
class ToolbarControlComponent : public juce::Component {
public:
    ToolbarControlComponent(PatcherToolbarItemComponent *host, object *item, _jcontrol *control);
    ~ToolbarControlComponent() override;

    /* Clamps v to 0..127; stores and repaints when it changed. */
    virtual void setValue(int v);
    int getValue() const { return value; }
    /* "toolbar_enabled_on"/"_off" while the window is active and the
     * control enabled, else "toolbar_disabled_inactive" for both. */
    void getEnabledColors(juce::Colour &on, juce::Colour &off) const;
    /* The same for a window known to be active or not. */
    void getEnabledColors(juce::Colour &on, juce::Colour &off, bool windowActive) const;
    /* The hosting toolbar counts its window as active. */
    bool isWindowActive() const;
    /* The host's active view, or null. */
    object *getActiveView() const;
    PatcherToolbarItemComponent *getHost() const { return host; }
    object *getItem() const { return item; }

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void enablementChanged() override { repaint(); }

protected:
    PatcherToolbarItemComponent *host;
    object *item;
    _jcontrol *control;
    int value = 0;
};

struct MenuItem {
    MenuItem() = default;
    MenuItem(const std::string &t, double v) : text(t), value(v) {}
    static MenuItem makeSeparator()
    {
        MenuItem m;
        m.separator = true;
        return m;
    }
    std::string text;
    double value = 0;
    bool separator = false;
};

/* A drop-down menu drawn as its selected text and an arrow. */
class BasicMenu {
public:
    virtual ~BasicMenu() = default;
    /* Runs after the user picked an item. */
    virtual void itemSelected() {}
    /* Text (selected item's or the fallback) and the arrow in c. */
    void paintMenu(juce::Graphics &g, juce::Colour c);
    /* Pops up the items below the owner and applies a choice. */
    void mouseDownMenu(const juce::MouseEvent &e);
    /* The arrow's tip, as paintMenu draws it. */
    juce::Point<float> getArrowTip() const;
    static juce::Font menuFont();

    std::vector<MenuItem> items;
    float fontHeight = 0;
    juce::Component *owner = nullptr;
    object *item = nullptr;
    object *view = nullptr;
    juce::int64 selected = -1;
    std::string fallbackText;
    int arrowMode = 1;
    int textInset = 8;
    bool ellipsis = true;

private:
    std::string shownText() const;
};

class ToolbarMenuComponent : public ToolbarControlComponent, public BasicMenu {
public:
    ToolbarMenuComponent(PatcherToolbarItemComponent *host, object *item, _jcontrol *control);
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
};

/* The view a view's window works on (its holder's "getassoc"), or null
 * for a view without a window. */
object *toolbar_windowview(object *view);
/* Makes a toolbar item class: constructor (host, control) by `make`, the
 * given methods (untyped), registered in "nobox". */
struct ToolbarItemMethod {
    const char *name;
    method fn;
};
vekclass *toolbaritem_class(const char *name, method make, method destroy, long size,
                            std::initializer_list<ToolbarItemMethod> methods);
/* Allocates an object of c and fills its head from the constructor's
 * arguments (host, control); null on wrong arguments. */
t_toolbaritem *toolbaritem_alloc(vekclass *c, long argc, atom *argv);
/* Repaints the item's component (main thread). */
void toolbaritem_repaint(t_toolbaritem *x);
/* For "activewindow" of the application object while it has one: moves
 * *view (detached, the new one attached) to the host's active view and
 * answers whether it changed. */
bool toolbaritem_followactiveview(t_toolbaritem *x, symbol *attr, void *sender, object **view);
/* Makes the item's component of type T, stores it and writes it to out. */
template <typename T> T *toolbaritem_makecomponent(t_toolbaritem *x, juce::Component **out)
{
    T *c = new T(x->host, (object *)x, x->control);
    x->component = c;
    if (out)
        *out = c;
    return c;
}
/* A popup press (right button, or Control, which is Super) or, with alt,
 * one with Alt held: the controls ignore it. */
bool toolbaritem_ignoredpress(const juce::MouseEvent &e, bool alt = true);

/* The output meter's level (0..127) of a peak in dB. */
int toolbarmeter_level(double db);
/* The 33 ms clock every polling output meter polls on, null while none does. */
juce::Timer *toolbarmeter_clock();

/* A month in the calendar item's grid: its first day's column (0..6, the
 * week starting on Monday when firstweekday is 2, else Sunday) and its
 * number of days. */
struct ToolbarCalendarMonth {
    int firstColumn = 0, days = 0;
};
ToolbarCalendarMonth toolbarcalendar_month(int year, int month, long firstweekday);

/* Every item class; run by the frame library's start-up step. */
void toolbaritems_initclasses(void);
void toolbartransport_initclass(void);
void toolbartitle_initclass(void);
void viewzoommenu_initclass(void);
void toolbarsearchbar_initclass(void);
void toolbarzepostatus_initclass(void);
void zepotargetmenu_initclass(void);
void toolbaraudiopower_initclass(void);
void toolbarmeterslider_initclass(void);
void toolbarcalendar_initclass(void);
#endif
