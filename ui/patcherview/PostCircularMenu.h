/* The two popup menus of one box, made from menu models of the interface
 * file: the box action menu ("modifymenu"), opened from the round button
 * beside a box, and the inlet menu ("boxinletmenu", or the patcher's
 * "inletmenuname"), opened by a popup click on an inlet. Plain commands
 * become items; an enumerating command asks the view for its items for
 * this box, and the chosen item goes back to the command's target as the
 * command's message (index, text, box, item data).
 *
 * Ids: a plain item is (model item id << 16); an enumerated item is
 * (base << 16) | index | 0x40000000, the base naming its model item. */
#ifndef VEK_UI_PATCHERVIEW_POSTCIRCULARMENU_H
#define VEK_UI_PATCHERVIEW_POSTCIRCULARMENU_H
#include "kernel/vek.h"
#include "ui/menus/jmenu.h"
#include "ui/popupmenu/jpopupmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BoxComponent;
class PatcherComponent;

class PostCircularMenu {
public:
    /* A command's items fill the popup through the view itself. */
    static constexpr t_atom_long selfFilling = 0x20;
    static constexpr int enumerated = 0x40000000;

    /* Runs the box action menu of box. */
    static void show(BoxComponent *box, PatcherComponent *canvas);
    /* Runs the inlet menu of box's inlet, just above the box. */
    static void showInletMenu(BoxComponent *box, object *view, int inlet, int);
    /* The round button: a circle with a triangle, darker while hovered or pressed. */
    static void paintLogoCircle(juce::Graphics &g, int inset, int size, bool hover, bool pressed);
    /* Whether e is on the box's button strip, at its left edge. */
    static bool isPointOverButton(BoxComponent *box, const juce::MouseEvent &e);
    /* The inlet the open inlet menu is for, -1 when none is open. */
    static int getMenuInlet();

    /* Acts on a chosen id; logs when no model item matches. */
    static void popupAction(t_jmenu *menu, object *box, t_jpopupmenu *popup, int result, _hashtab *table,
                            object *view, bool actionMenu);

    ~PostCircularMenu();

private:
    PostCircularMenu(BoxComponent *box, PatcherComponent *canvas);
    void makePopup();
    void popup();
    static void itemCallback(void *data, const char *text, int id, int enabled, int ticked, int none);
    void doItemCallback(const char *text, long id, long enabled, long ticked, long none);
    /* Asks the view for a command's items and adds them to into. */
    void addEnumerated(t_jpopupmenu *into, t_jmenuitem *item, t_atom_long base, bool nested);
    void track(_jcommand *command, const char *text, long id, long enabled, long ticked);

    BoxComponent *box_;
    PatcherComponent *canvas_;
    t_jmenu *menu_ = nullptr;
    t_jpopupmenu *popup_ = nullptr;
    _jcommand *tracked_ = nullptr;
    t_uint32 trackedId_ = 0;
    _hashtab *itemData_ = nullptr;
    object *view_ = nullptr;
    object *previousMenu_ = nullptr;
    bool hadPrevious_ = false;
};

#endif
