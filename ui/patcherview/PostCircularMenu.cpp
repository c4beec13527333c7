/* The box action menu and the inlet menu (see PostCircularMenu.h). */
#include "ui/patcherview/PostCircularMenu.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/shellui/namedcolour.h"
#include "kernel/hashtab.h"
#include "kernel/logger.h"
#include "kernel/obex.h"
#include "patcher/jpatcher.h"

#include <cstring>
#include <string>

namespace {

// Bit 0x40000000 is set in this value, the same bit that marks enumerated items, so doItemCallback
// has to exclude it by name. Otherwise it would be split into base 0x0734 and index 0xA34F.
constexpr int kHoverNone = 0x4734A34F;
int s_menuInlet = -1;

// A name with no colour gives grey, so a header colour name built from a command's name, with
// "_header" added, need not exist.
_jrgba rgba_of(const char *name)
{
    juce::Colour c;
    if (!vek_named_colour(gensym(name), c))
        c = juce::Colours::grey;
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

// Accepts a null command, which showInletMenu relies on. A message whose name is empty counts as
// none.
bool enumerates(_jcommand *c) { return c && c->enummsg && *c->enummsg->name; }

/* The bases of a menu's items in order: in the action menu an item's own id
 * when it fits in 14 bits, else the next number from 100; in the inlet menu
 * the next number from 500 for every item. */
struct Bases {
    bool action;
    int next;
    explicit Bases(bool actionMenu) : action(actionMenu), next(actionMenu ? 100 : 500) {}
    // A number taken from next is used up, so ask once per item and in menu order. In the action
    // menu, ids 5, 0 and 20000 give 5, 100 and 101. A base of at most 14 bits, shifted left by 16,
    // stays below the enumerated flag in bit 30.
    int of(t_jmenuitem *item)
    {
        if (action && item->id > 0 && item->id <= 0x3FFF)
            return (int)item->id;
        return next++;
    }
};

// Nothing stores which base went to which item: the numbering is run again from the start until it
// reaches base. The skips here must therefore stay the same as those in makePopup, or a chosen id
// leads to another item.
t_jmenuitem *item_for_base(t_jmenu *menu, int base, bool actionMenu)
{
    if (!menu || !menu->items)
        return nullptr;
    Bases bases(actionMenu);
    for (t_jmenuitem *item : *menu->items) {
        if (item->kind == JMENUITEM_SEPARATOR || !item->command)
            continue;
        if (bases.of(item) == base)
            return item;
    }
    return nullptr;
}

/* The text of the item with id, searched depth first (in submenus only
 * when asked); false when there is none. */
bool item_text(const juce::PopupMenu &menu, int id, bool submenusOnly, std::string &out)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        if (!submenusOnly && item.itemID == id && !item.subMenu) {
            out = item.text.toStdString();
            return true;
        }
        // Passes false, so once the search is inside a submenu its own items count too, at any
        // depth.
        if (item.subMenu && item_text(*item.subMenu, id, false, out))
            return true;
    }
    return false;
}

/* What a view answers when asked for a command's items. */
struct Listed {
    long count = 0;
    symbol **names = nullptr;
    t_jsurface **images = nullptr;
    symbol **shortcuts = nullptr;
    void *data = nullptr;
    char keep = 0;

    void ask(object *view, _jcommand *command, object *box)
    {
        // A view without the method leaves count at 0 and the arrays null, so the callers' loops
        // add nothing.
        if (zgetfn(view, command->enummsg))
            object_method(view, command->enummsg, command->enummsg, box, &count, &names, &images, &shortcuts, &data,
                          &keep);
    }
    /* Frees what the view handed over, unless it keeps it; the item data
     * goes into the table under the command's name. */
    void release(_hashtab *table, _jcommand *command)
    {
        // Comes before the keep test, so the data reaches the table even when the view keeps its
        // arrays. send_result finds it again under the same command name.
        if (data && table)
            hashtab_storeflags(table, command->name, data, HASHTAB_FLAG_MEMORY);
        if (keep)
            return;
        if (images)
            for (long i = 0; i < count; i++)
                if (images[i])
                    jgraphics_surface_destroy(images[i]);
        sysmem_freeptr(names);
        sysmem_freeptr(images);
        sysmem_freeptr(shortcuts);
    }
};

/* One listed name as an item: "(" disables it, "!" checks it, "-" is a separator. */
void add_listed(t_jpopupmenu *into, const Listed &l, long i, int id)
{
    const char *name = l.names[i] ? l.names[i]->name : "";
    // A separator still takes up its index i, so the items after it keep the positions they have
    // in the view's list.
    if (!std::strcmp(name, "-")) {
        jpopupmenu_addseparator(into);
        return;
    }
    // Only the first character is read as a mark: "(Cut" becomes a disabled "Cut", while "(!Cut"
    // becomes a disabled "!Cut".
    const bool disabled = *name == '(', checked = *name == '!';
    const char *text = disabled || checked ? name + 1 : name;
    const char *shortcut = l.shortcuts && l.shortcuts[i] ? l.shortcuts[i]->name : nullptr;
    jpopupmenu_additemwithshortcut(into, id, text, nullptr, checked, disabled, l.images ? l.images[i] : nullptr,
                                   nullptr, shortcut);
}

void send_result(object *box, object *view, int result, _hashtab *table, const char *text, _jcommand *command)
{
    // A command aimed at "vek" goes to the object bound to that symbol, any other to the view.
    // With nothing bound there, no message is sent.
    object *target = command->target == VEK_SYM("vek") ? (object *)VEK_SYM("vek")->thing : view;
    if (!target)
        return;
    void *data = nullptr;
    if (table)
        hashtab_lookup(table, command->name, &data);
    atom av[4];
    // The low 16 bits are the index in the view's list: 0x40640003 sends 3. A plain item sends 0,
    // as its id has only the base, in the upper half.
    atom_setlong(av, result & 0xFFFF);
    atom_setsym(av + 1, gensym(text ? text : ""));
    atom_setobj(av + 2, box);
    atom_setobj(av + 3, data);
    object_method_typed(target, command->name, 4, av, nullptr);
}

} // namespace

PostCircularMenu::PostCircularMenu(BoxComponent *box, PatcherComponent *canvas)
    : box_(box), canvas_(canvas), menu_(jmenu_lookup(VEK_SYM("modifymenu"))), view_(canvas->getView())
{
}

PostCircularMenu::~PostCircularMenu()
{
    // The callback was given this object as its data, so it must be gone before the object is.
    jpopupmenu_setitemcallback(nullptr, nullptr);
    if (popup_)
        jpopupmenu_destroy(popup_);
    if (itemData_)
        object_free(itemData_);
    // Undoes makePopup's use of the view's "menu" entry. hadPrevious_ records that the lookup
    // succeeded, so an earlier entry that held null is put back too, not removed.
    if (hadPrevious_)
        object_obex_storeflags(view_, VEK_SYM("menu"), previousMenu_, OBEX_STORE_REFERENCE);
    else
        object_obex_chuck(view_, VEK_SYM("menu"));
}

void PostCircularMenu::show(BoxComponent *box, PatcherComponent *canvas)
{
    if (!box || !canvas)
        return;
    // Lives on the stack for the whole run of the menu. Its destructor comes after the chosen
    // command has been sent, so the view's "menu" entry still names the box while that command
    // runs.
    PostCircularMenu m(box, canvas);
    if (box->isEditing())
        box->endEdit();
    // The box is selected before makePopup, because the view is asked there for items and enabled
    // states and should answer with this box selected.
    atom a;
    atom_setobj(&a, box->getBox());
    object_attr_setvalueof(canvas->getView(), VEK_SYM("selectedboxes"), 1, &a);
    m.makePopup();
    m.popup();
}

void PostCircularMenu::makePopup()
{
    if (!menu_ || !menu_->items)
        return;
    object *box = box_->getBox();
    jpopupmenu_setitemcallback(&PostCircularMenu::itemCallback, this);
    popup_ = jpopupmenu_create();
    jpopupmenu_setstandardstyle(popup_, 1, 0, 0);
    jpopupmenu_setheadercolor(popup_, rgba_of("patcher_circle_fill"));
    symbol *classname = nullptr;
    auto *held = (object *)jbox_get_object((_jbox *)box);
    if (zgetfn(box, VEK_SYM("getmenuclassname")))
        object_method(box, VEK_SYM("getmenuclassname"), &classname);
    else if (held && zgetfn(held, VEK_SYM("getmenuclassname")))
        object_method(held, VEK_SYM("getmenuclassname"), &classname);
    // Also covers a getmenuclassname method that was called but left the name null.
    if (!classname)
        classname = held ? object_classname(held) : object_classname(box);
    jpopupmenu_addheader(popup_, classname->name);

    // The old entry has to be read before the store below replaces it; the destructor needs it.
    void *previous = nullptr;
    hadPrevious_ = object_obex_lookup(view_, VEK_SYM("menu"), &previous) == VEK_ERR_NONE;
    previousMenu_ = (object *)previous;
    object_obex_storeflags(view_, VEK_SYM("menu"), box, OBEX_STORE_REFERENCE);

    itemData_ = hashtab_new(0);
    // Set by items that can be chosen, not by headers or separators. If it stays false the popup
    // is dropped.
    bool any = false;
    Bases bases(true);
    for (size_t i = 0; i < menu_->items->size(); i++) {
        t_jmenuitem *item = (*menu_->items)[i];
        if (item->kind == JMENUITEM_SEPARATOR) {
            jpopupmenu_addseparator(popup_);
            continue;
        }
        _jcommand *c = item->command;
        if (!c) {
            cpost("item without a command index %d\n", (int)i);
            continue;
        }
        const int base = bases.of(item);
        if (!enumerates(c)) {
            // The entry is cleared before the enabled state is asked for and read afterwards, so a
            // name left by an earlier item cannot become this item's label. Without a new name the
            // command's own label is used.
            object_obex_chuck(view_, VEK_SYM("getname"));
            const long enabled = jcommand_getenable(c, view_);
            long checked = 0;
            jmenuitem_getcheck(item, &checked);
            symbol *name = nullptr;
            object_obex_lookupsym(view_, VEK_SYM("getname"), &name);
            const char *label = name && *name->name ? name->name : c->label->name;
            if (c->flags & JCOMMAND_HEADER)
                jpopupmenu_addheader(popup_, c->label->name);
            else {
                jpopupmenu_additem(popup_, base << 16, label, nullptr, checked != 0, enabled == 0, nullptr);
                any = true;
            }
        } else if (c->flags & selfFilling) {
            // The view gets the id with index 0 and the popup itself, and adds its items there.
            // Nothing comes back, so the popup is taken to have something to choose.
            object_method(view_, c->enummsg, box, (void *)(t_ptr_int)((base << 16) | enumerated), popup_);
            any = true;
        } else {
            Listed l;
            l.ask(view_, c, box);
            t_jpopupmenu *into = popup_;
            if (c->flags & JCOMMAND_OWNSUBMENU)
                into = jpopupmenu_create();
            // level is the popup now being filled, nest holds the ones around it and titles their
            // submenu names, pushed and popped together. For the list A, push, B, pop, C the
            // indexes of A, B and C are 0, 2 and 4, since the markers count as well.
            t_jpopupmenu *level = into;
            std::vector<t_jpopupmenu *> nest;
            std::vector<std::string> titles;
            for (long k = 0; k < l.count; k++) {
                const char *name = l.names && l.names[k] ? l.names[k]->name : "";
                if (!std::strcmp(name, "##pushsubmenu##")) {
                    // In a list with submenu markers the item data is read as an array of symbols,
                    // indexed like the names, that holds the submenu titles.
                    auto **titlesym = (symbol **)l.data;
                    titles.push_back(titlesym && titlesym[k] ? titlesym[k]->name : "");
                    nest.push_back(level);
                    level = jpopupmenu_create();
                    jpopupmenu_setheadercolor(level, rgba_of((std::string(c->name->name) + "_header").c_str()));
                } else if (!std::strcmp(name, "##popsubmenu##")) {
                    // A pop without a push is ignored, which keeps level on a valid popup.
                    if (nest.empty())
                        continue;
                    jpopupmenu_addsubmenu_owned(nest.back(), titles.back().c_str(), level, 0);
                    level = nest.back();
                    nest.pop_back();
                    titles.pop_back();
                } else {
                    // Base 100 and index 3 give 0x40640003. The index has 16 bits; a larger one
                    // would run into the base.
                    add_listed(level, l, k, (base << 16) | (int)k | enumerated);
                    any = true;
                }
            }
            // Submenus the list left open are attached here, innermost first, so their items still
            // reach the menu.
            while (!nest.empty()) {
                jpopupmenu_addsubmenu_owned(nest.back(), titles.back().c_str(), level, 0);
                level = nest.back();
                nest.pop_back();
                titles.pop_back();
            }
            // Must follow the loop, which reads the names and, for submenu titles, the data.
            l.release(itemData_, c);
            if (into != popup_)
                jpopupmenu_addsubmenu_owned(popup_, c->label->name, into, 0);
        }
    }
    if (!any) {
        jpopupmenu_destroy(popup_);
        // A null popup_ makes popup() return at once.
        popup_ = nullptr;
    }
}

void PostCircularMenu::popup()
{
    if (!popup_)
        return;
    double x = 0, y = 0, w = 0, h = 0;
    box_->getBoundsCanvasRelative(x, y, w, h);
    int sx = 0, sy = 0;
    canvas_->canvasToScreen(x, y + h / 2, sx, sy);
    // The box component may be deleted while the menu is open; the result is then dropped.
    juce::Component::SafePointer<BoxComponent> box(box_);
    const int result = jpopupmenu_popup_centered(popup_, {(double)sx, (double)sy}, 0);
    jpopupmenu_setitemcallback(nullptr, nullptr);
    if (tracked_ && box) {
        object_method(view_, VEK_SYM("enumitemtrack"), tracked_->name, box_->getBox());
        tracked_ = nullptr;
        trackedId_ = 0;
    }
    // The popup is still needed here, since the chosen item's text is read from it. It is
    // destroyed later, in the destructor.
    if (result && box)
        popupAction(menu_, box_->getBox(), popup_, result, itemData_, view_, true);
    object_free(itemData_);
    // Cleared so that the destructor does not free the table a second time.
    itemData_ = nullptr;
}

void PostCircularMenu::itemCallback(void *data, const char *text, int id, int enabled, int ticked, int none)
{
    static_cast<PostCircularMenu *>(data)->doItemCallback(text, id, enabled, ticked, none);
}

void PostCircularMenu::doItemCallback(const char *text, long id, long enabled, long ticked, long none)
{
    if (text && id != 0 && id != kHoverNone && !none && (id & enumerated)) {
        // Shifting 0x40640003 right by 16 gives 0x4064, and clearing 0x4000, the flag's place
        // after the shift, leaves base 100.
        t_jmenuitem *item = item_for_base(menu_, (int)((id >> 16) & ~0x4000), true);
        if (item && item->command) {
            track(item->command, text, id & 0xFFFF, enabled, ticked);
            return;
        }
    }
    // The mouse is on something that is not an enumerated item, so the command tracked until now
    // is told with a null text, once.
    if (tracked_) {
        object_method(view_, VEK_SYM("enumitemtrack"), tracked_->name, box_->getBox(), nullptr, (void *)0,
                      (void *)0, (void *)0, nullptr);
        tracked_ = nullptr;
        trackedId_ = 0;
    }
}

void PostCircularMenu::track(_jcommand *command, const char *text, long index, long enabled, long ticked)
{
    // Going straight from one command's item to another's just replaces tracked_; the first
    // command gets no null message.
    tracked_ = command;
    trackedId_ = (t_uint32)index;
    object_method(view_, VEK_SYM("enumitemtrack"), command->name, box_->getBox(), gensym(text),
                  (void *)(t_ptr_int)index, (void *)(t_ptr_int)enabled, (void *)(t_ptr_int)ticked, nullptr);
}

void PostCircularMenu::popupAction(t_jmenu *menu, object *box, t_jpopupmenu *popup, int result, _hashtab *table,
                                   object *view, bool actionMenu)
{
    const int base = (result >> 16) & ~0x4000;
    t_jmenuitem *item = item_for_base(menu, base, actionMenu);
    if (!item || !popup) {
        cpost("no menu item found %d %d\n", base, result & 0xFFFF);
        return;
    }
    std::string text;
    // The items of such a command all lie in its submenu, so the top level is not searched.
    // item_for_base skips items without a command, so the pointer is valid here.
    const bool submenus = actionMenu && (item->command->flags & JCOMMAND_OWNSUBMENU);
    item_text(jpopupmenu_getjucemenu(popup), result, submenus, text);
    send_result(box, view, result, table, text.c_str(), item->command);
}

int PostCircularMenu::getMenuInlet() { return s_menuInlet; }

void PostCircularMenu::showInletMenu(BoxComponent *box, object *view, int inlet, int)
{
    if (!box || !view)
        return;
    object *patcher = (object *)jbox_get_patcher((_jbox *)box->getBox());
    symbol *name = nullptr;
    if (patcher && zgetfn(patcher, VEK_SYM("inletmenuname")))
        object_method(patcher, VEK_SYM("inletmenuname"), &name);
    t_jmenu *menu = jmenu_lookup(name ? name : VEK_SYM("boxinletmenu"));
    if (!menu || !menu->items)
        return;
    object *b = box->getBox();
    t_jpopupmenu *popup = jpopupmenu_create();
    jpopupmenu_setstandardstyle(popup, 1, 0, 0);
    _hashtab *table = hashtab_new(0);
    // Set before the view is asked for items and kept until the action has run, so getMenuInlet
    // answers in both. Restoring the earlier value, not -1, keeps an outer inlet menu right if one
    // opens inside another.
    const int before = s_menuInlet;
    s_menuInlet = inlet;
    Bases bases(false);
    for (t_jmenuitem *item : *menu->items) {
        _jcommand *c = item->command;
        if (item->kind == JMENUITEM_SEPARATOR || !enumerates(c))
            continue;
        // The base is taken before the view is asked, so a command that lists nothing still uses
        // up its number.
        const int base = bases.of(item);
        Listed l;
        l.ask(view, c, b);
        // The heading is added only when items follow it.
        if (l.count > 0) {
            jpopupmenu_setheadercolor(popup, rgba_of((std::string(c->name->name) + "_header").c_str()));
            jpopupmenu_addheader(popup, c->label->name);
        }
        for (long k = 0; k < l.count; k++)
            add_listed(popup, l, k, (base << 16) | (int)k | enumerated);
        l.release(table, c);
    }
    juce::Component::SafePointer<BoxComponent> alive(box);
    const int result = jpopupmenu_popup_abovebox(popup, b, view, 0, 0);
    if (result && alive)
        popupAction(menu, b, popup, result, table, view, false);
    s_menuInlet = before;
    // The popup and the table go last: popupAction reads the item's text from one and its data
    // from the other.
    jpopupmenu_destroy(popup);
    object_free(table);
}

void PostCircularMenu::paintLogoCircle(juce::Graphics &g, int inset, int size, bool hover, bool pressed)
{
    juce::Colour fill, outline;
    if (!vek_named_colour(VEK_SYM("patcher_circle_fill"), fill))
        fill = juce::Colour(0xFFE0E0E0);
    if (!vek_named_colour(VEK_SYM("patcher_circle_outline"), outline))
        outline = juce::Colour(0xFF303030);
    const float i = (float)inset, s = (float)size;
    g.setColour(fill);
    g.fillEllipse(i, i, s, s);
    juce::Path triangle;
    // The triangle points right: with inset 0 and size 20 its corners are (7, 5), (15, 10) and (7,
    // 15).
    triangle.addTriangle(i + 0.35f * s, i + 0.25f * s, i + 0.75f * s, i + 0.5f * s, i + 0.35f * s, i + 0.75f * s);
    g.setColour(hover || pressed ? outline.darker(0.7f) : outline);
    g.fillPath(triangle);
}

bool PostCircularMenu::isPointOverButton(BoxComponent *box, const juce::MouseEvent &e)
{
    double x = 0, y = 0, w = 0, h = 0;
    box->getBoundsCanvasRelative(x, y, w, h);
    if (h < 8)
        return false;
    const juce::Point<double> p = box->patcherPoint(e);
    // The strip is 6 units wide, and 7 units plus a tenth of the height are left free above and
    // below it. For h = 36 it runs from y + 10.6 up to, but not including, y + 25.4; at 17.5 or
    // less no point matches.
    return x + 7 <= p.x && p.x < x + 13 && y + 7 + 0.1 * h <= p.y && p.y < y + 7 + (h - 14) - 0.1 * h;
}
