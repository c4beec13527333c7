/* Items of a window whose view is owned by an export-target patcher (an
 * object of the outside class "zepopatcher"): its compile status (a
 * working icon that turns a quarter every 500 ms while compiling, a warning
 * or an error icon, and the status text) and a menu of the remote targets
 * it offers.
 *
 * Both forget what they watch when it is freed. The status's spin clock
 * runs its task on the main thread, where the owner's attributes are read. */
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/widgets/widgets.h"
#include "kernel/external.h"
#include "kernel/linklist.h"
#include "kernel/time/clock.h"

#include <cmath>

namespace {

// Two toolbar items for a view whose owner is a "zepopatcher": a status display and a menu of
// remotes. Their objects attach to the view and its owner, and the notify methods turn changes
// there into repaints, clock starts or a rebuilt menu. The components fetch their data by sending
// messages to their own item object, the status while painting and the menu when it fills its
// entries. The status animates through a clock that steps a counter and a queue element that hands
// the angle to the component. The menu object caches the remote list until a "remotelist" message
// drops it.
bool is_zepo(object *o) { return o && object_classname(o) == VEK_SYM("zepopatcher"); }

object *owner_of(object *view) { return view ? (object *)object_attr_getobj(view, VEK_SYM("owner")) : nullptr; }

symbol *changed_attr(symbol *msg, void *data)
{
    // Null stands for "not an attribute change", so callers can compare the result with attribute
    // names directly.
    return msg == VEK_SYM("attr_modified") && data ? (symbol *)object_method(data, VEK_SYM("getname")) : nullptr;
}

/* A copy of icon with black turned into c, or null. */
std::unique_ptr<juce::Drawable> recoloured(const juce::Drawable *icon, juce::Colour c)
{
    if (!icon)
        return nullptr;
    // Works on a copy because the component keeps the original icon for drawing in an active
    // window.
    std::unique_ptr<juce::Drawable> d = icon->createCopy();
    d->replaceColour(juce::Colours::black, c);
    return d;
}

/* Status */

struct t_toolbarzepostatus {
    t_toolbaritem head;
    // Attached while not null; cleared without a detach when the patcher reports that it is being
    // freed.
    object *zepoPatcher;
    qelem *repaintQueue;
    _clock *spinClock;
    // Quarter turns, 0..3; status_qfn turns it into radians.
    int spinStep;
    object *view; /* the active view it attached to */
};

vekclass *s_status = nullptr;

class ToolbarZEPOStatusComponent : public ToolbarControlComponent {
public:
    ToolbarZEPOStatusComponent(PatcherToolbarItemComponent *h, object *i, _jcontrol *c)
        : ToolbarControlComponent(h, i, c),
          workingIcon(PatcherToolbarItemComponent::createDrawableForIcon(VEK_SYM("zepo_status_working.svg"))),
          warningIcon(PatcherToolbarItemComponent::createDrawableForIcon(VEK_SYM("zepo_status_warning.svg"))),
          errorIcon(PatcherToolbarItemComponent::createDrawableForIcon(VEK_SYM("zepo_status_error.svg")))
    {
    }

    void mouseDown(const juce::MouseEvent &e) override
    {
        // Alt is the one modifier filtered here; other presses go through the item's "onclick" to
        // the patcher as "zepostatus".
        if (e.mods.isAltDown())
            return;
        object_method(item, VEK_SYM("onclick"));
        repaint();
    }

    void paint(juce::Graphics &g) override
    {
        const bool active = isWindowActive();
        const juce::Colour dim = widget_colour(active ? "toolbar_disabled_active" : "toolbar_disabled_inactive");
        juce::Colour on, off;
        getEnabledColors(on, off);
        const long status = (long)(t_ptr_int)object_method(item, VEK_SYM("getstatus"));
        symbol *text = (symbol *)object_method(item, VEK_SYM("getdesc"));
        // 1 is working, 2 warning and 3 error. Any other value, including the 0 reported without a
        // patcher, shows no icon.
        const juce::Drawable *icon = status == 1 ? workingIcon.get() : status == 2 ? warningIcon.get()
                                                   : status == 3                 ? errorIcon.get()
                                                                                 : nullptr;
        // Held in a local until the end of paint, because shown may point into it. With no icon
        // the copy is null too, and nothing is drawn.
        std::unique_ptr<juce::Drawable> dimmed = active ? nullptr : recoloured(icon, dim);
        const juce::Drawable *shown = dimmed ? dimmed.get() : icon;
        const float s = status == 1 ? 12.0f : 15.0f, h = (float)getHeight();
        // Icons are centred on x = 9.5: the working icon spans 3.5 to 15.5, the others 2 to 17,
        // which keeps them left of the text at 25.
        const juce::Rectangle<float> r(9.5f - s / 2, h / 2 - s / 2, s, s);
        if (shown && status == 1) {
            // The saved state undoes the rotation at the end of this block, so the text below is
            // drawn upright.
            juce::Graphics::ScopedSaveState turned(g);
            g.addTransform(juce::AffineTransform::rotation((float)spinAngle, r.getCentreX(), r.getCentreY()));
            shown->drawWithin(g, r, juce::RectanglePlacement::centred, 1.0f);
        } else if (shown)
            shown->drawWithin(g, r, juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize, 1.0f);
        if (text && *text->name) {
            g.setFont(juce::Font("Lato", 11.0f, juce::Font::plain));
            g.setColour(off);
            g.drawText(juce::String::fromUTF8(text->name), juce::Rectangle<int>(25, 0, getWidth() - 25, getHeight()),
                       juce::Justification::topLeft, true);
        }
    }

    double spinAngle = 0;

private:
    std::unique_ptr<juce::Drawable> workingIcon, warningIcon, errorIcon;
};

// Takes p as it is, so callers test it with is_zepo first; null just detaches. The previous
// patcher must still be alive, which is why status_notify clears the pointer on "free" instead of
// calling this.
void status_setzepopatcher(t_toolbarzepostatus *x, object *p)
{
    if (x->zepoPatcher)
        object_detach_byptr(x, x->zepoPatcher);
    x->zepoPatcher = p;
    if (p)
        object_attach_byptr_register(x, p, VEK_SYM("nobox"));
}

long compilestatus(t_toolbarzepostatus *x)
{
    return x->zepoPatcher ? (long)object_attr_getlong(x->zepoPatcher, VEK_SYM("compilestatus")) : 0;
}

void status_tick(t_toolbarzepostatus *x)
{
    qelem_set(x->repaintQueue);
    // The clock rearms itself while compiling lasts and so runs out by itself afterwards. Steps go
    // 0, 1, 2, 3, 0, a full turn in 2 seconds.
    if (compilestatus(x) == 1) {
        clock_delay(x->spinClock, 500);
        x->spinStep = (x->spinStep + 1) % 4;
    }
}

void status_qfn(t_toolbarzepostatus *x)
{
    // The cast also gives null when no component has been made yet, so an early call does nothing.
    if (auto *c = dynamic_cast<ToolbarZEPOStatusComponent *>(x->head.component)) {
        c->spinAngle = x->spinStep * juce::MathConstants<double>::halfPi;
        c->repaint();
    }
}

void *status_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_toolbarzepostatus *)toolbaritem_alloc(s_status, argc, argv);
    if (!x)
        return nullptr;
    x->zepoPatcher = nullptr;
    // Queue and clock are made before the object attaches to anything, because status_notify uses
    // both.
    x->repaintQueue = qelem_new(x, (method)status_qfn);
    x->spinClock = clock_new(x, (method)status_tick);
    clock_set_mainthread(x->spinClock, 1);
    x->spinStep = 0;
    x->view = x->head.host->getActivePatcherview();
    if (x->view) {
        object_attach_byptr_register(x, x->view, VEK_SYM("nobox"));
        if (object *o = owner_of(x->view); is_zepo(o))
            status_setzepopatcher(x, o);
    }
    return x;
}

void status_free(t_toolbarzepostatus *x)
{
    // Detaching comes first, so that no notification can reach the queue or the clock once they
    // are freed.
    if (x->view)
        object_detach_byptr(x, x->view);
    status_setzepopatcher(x, nullptr);
    qelem_free(x->repaintQueue);
    clock_free(x->spinClock);
}

void status_createcomponent(t_toolbarzepostatus *x, juce::Component **out)
{
    toolbaritem_makecomponent<ToolbarZEPOStatusComponent>(&x->head, out);
}

void status_notify(t_toolbarzepostatus *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("free")) {
        // A dying patcher needs no detach. The clock is stopped, and the queued repaint takes the
        // old icon and text away, since the status now reads 0.
        if (sender == x->zepoPatcher) {
            x->zepoPatcher = nullptr;
            clock_unset(x->spinClock);
            qelem_set(x->repaintQueue);
        }
        if (sender == x->view)
            x->view = nullptr;
        return;
    }
    symbol *attr = changed_attr(msg, data);
    if (!attr)
        return;
    if (sender == x->view && attr == VEK_SYM("owner")) {
        if (object *o = owner_of(x->view); is_zepo(o))
            status_setzepopatcher(x, o);
    } else if (sender == x->zepoPatcher && (attr == VEK_SYM("compilestatus") || attr == VEK_SYM("error"))) {
        qelem_set(x->repaintQueue);
        if (attr == VEK_SYM("compilestatus")) {
            // A new compile starts upright. The delay of 0 only triggers the first tick;
            // status_tick sets the 500 ms pace from there.
            if (compilestatus(x) == 1) {
                x->spinStep = 0;
                clock_delay(x->spinClock, 0);
            } else
                clock_unset(x->spinClock);
        }
    }
}

// The number travels in the pointer-sized return value, and paint casts it back the same way.
void *status_getstatus(t_toolbarzepostatus *x) { return (void *)(t_ptr_int)compilestatus(x); }

void *status_getdesc(t_toolbarzepostatus *x)
{
    symbol *s = x->zepoPatcher ? object_attr_getsym(x->zepoPatcher, VEK_SYM("statusdesc")) : nullptr;
    // Answers a symbol even without a patcher or a description, so the result's name can be read.
    return s ? s : gensym("");
}

void status_onclick(t_toolbarzepostatus *x)
{
    if (x->zepoPatcher)
        object_method(x->zepoPatcher, VEK_SYM("zepostatus"));
}

/* Target menu */

struct t_zepotargetmenu {
    t_toolbaritem head;
    object *view;
    object *zepoPatcher;
    // Fetched on demand and owned by this object; null means the next "menulist" asks the owner
    // again.
    _linklist *remoteList;
};

vekclass *s_menu = nullptr;

class ToolbarZEPOTargetMenuComponent : public ToolbarMenuComponent {
public:
    using ToolbarMenuComponent::ToolbarMenuComponent;

    void paint(juce::Graphics &g) override
    {
        // Filled at the first paint. If no list can be had, items stays empty and the next paint
        // tries again.
        if (items.empty())
            initialize();
        ToolbarMenuComponent::paint(g);
    }

    // Sends the menu index, leading entry included; menu_setitem takes that offset off again.
    void itemSelected() override { object_method(ToolbarControlComponent::item, VEK_SYM("setitem"), (void *)(t_ptr_int)selected); }

    void initialize()
    {
        _linklist *list = nullptr;
        object_method(ToolbarControlComponent::item, VEK_SYM("menulist"), &list);
        if (!list)
            return;
        if (linklist_getsize(list) == 0) {
            items.emplace_back(str_tr("No Remotes to Sync"), 1);
            selected = 0;
            // Counting the placeholder as a leading entry makes menu_setitem ignore a pick of it.
            leadingItems = 1;
            repaint();
            return;
        }
        atom a;
        // The item writes -1 into the atom before asking the owner, so it holds a valid number
        // even without one.
        object_method(ToolbarControlComponent::item, VEK_SYM("synced_remote_index"), &a);
        const long k = (long)atom_getlong(&a);
        leadingItems = 0;
        // Without a synced remote a prompt goes on top. For remotes A and B, k = -1 gives prompt,
        // A, B with index 0 selected; k = 1 gives A, B with index 1 selected.
        if (k < 0) {
            items.emplace_back(str_tr("Sync to Remote"), 1);
            leadingItems = 1;
        }
        for (long i = 0, n = (long)linklist_getsize(list); i < n; ++i) {
            auto *d = (_dictionary *)linklist_getindex(list, i);
            symbol *id = nullptr, *label = nullptr;
            if (!d || dictionary_getsym(d, VEK_SYM("id"), &id) != VEK_ERR_NONE || !id)
                continue;
            // A separator takes a slot in the menu just as it does in the list, which keeps the
            // positions of the two in step.
            if (id == VEK_SYM("###separator###"))
                items.push_back(MenuItem::makeSeparator());
            else if (dictionary_getsym(d, VEK_SYM("label"), &label) == VEK_ERR_NONE && label)
                items.emplace_back(label->name, (double)(i + leadingItems));
        }
        selected = k < 0 ? 0 : k + leadingItems;
        repaint();
    }

    /* The list changed: forget the entries. */
    void reset()
    {
        // Empty items also make the next paint call initialize again, should the list not be
        // available right now.
        items.clear();
        selected = -1;
        leadingItems = 0;
    }

    // Number of entries ahead of the remotes, 0 or 1. It converts between menu and list positions:
    // with 1, menu index 2 is list entry 1.
    juce::int64 leadingItems = 0;
};

void menu_setowner(t_zepotargetmenu *x, object *o)
{
    // An unchanged owner keeps its attachment. Otherwise the old one is detached, so it must still
    // be alive; an owner of another class, or null, leaves the item without a patcher.
    if (o == x->zepoPatcher)
        return;
    if (x->zepoPatcher)
        object_detach_byptr(x, x->zepoPatcher);
    x->zepoPatcher = nullptr;
    if (is_zepo(o)) {
        object_attach_byptr_register(x, o, VEK_SYM("nobox"));
        x->zepoPatcher = o;
    }
}

void free_list(t_zepotargetmenu *x)
{
    if (x->remoteList)
        object_free(x->remoteList);
    // Has to be null after freeing, because menu_menulist fetches a new list only then.
    x->remoteList = nullptr;
}

void *menu_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_zepotargetmenu *)toolbaritem_alloc(s_menu, argc, argv);
    if (!x)
        return nullptr;
    x->zepoPatcher = nullptr;
    x->remoteList = nullptr;
    x->view = x->head.host->getActivePatcherview();
    if (x->view) {
        object_attach_byptr_register(x, x->view, VEK_SYM("nobox"));
        menu_setowner(x, owner_of(x->view));
    }
    // Attached to the application object to hear "activewindow" changes, which
    // toolbaritem_followactiveview acts on.
    if (object *vek = (object *)VEK_SYM("vek")->thing)
        object_attach_byptr_register(x, vek, VEK_SYM("nobox"));
    return x;
}

void menu_free(t_zepotargetmenu *x)
{
    // Null is no "zepopatcher", so this only detaches the current one.
    menu_setowner(x, nullptr);
    if (x->view)
        object_detach_byptr(x, x->view);
    if (object *vek = (object *)VEK_SYM("vek")->thing)
        object_detach_byptr(x, vek);
    free_list(x);
}

void menu_createcomponent(t_zepotargetmenu *x, juce::Component **out)
{
    toolbaritem_makecomponent<ToolbarZEPOTargetMenuComponent>(&x->head, out);
}

void menu_menulist(t_zepotargetmenu *x, _linklist **out)
{
    object *owner = owner_of(x->view);
    // The owner is asked once and the answer is cached. The receiver borrows the list and must not
    // free it, and must not keep it past the next "remotelist".
    if (!x->remoteList && owner)
        object_method(owner, VEK_SYM("remotemenu"), &x->remoteList);
    if (out)
        *out = x->remoteList;
}

void menu_synced_remote_index(t_zepotargetmenu *x, atom *a)
{
    if (!a)
        return;
    // Set first, so that -1 (no synced remote) is the answer when the view has no owner.
    atom_setlong(a, -1);
    if (object *owner = owner_of(x->view))
        object_method(owner, VEK_SYM("synced_remote_index"), a);
}

void menu_setitem(t_zepotargetmenu *x, t_ptr_int i)
{
    auto *c = dynamic_cast<ToolbarZEPOTargetMenuComponent *>(x->head.component);
    const juce::int64 n = c ? c->leadingItems : 0;
    object *owner = owner_of(x->view);
    // Drops a pick of the prompt or placeholder, whose index is below n.
    if (i < n || !x->remoteList || !owner)
        return;
    auto *d = (_dictionary *)linklist_getindex(x->remoteList, (long)(i - n));
    symbol *id = nullptr;
    if (!d || dictionary_getsym(d, VEK_SYM("id"), &id) != VEK_ERR_NONE || !id)
        return;
    atom av[2];
    // The owner gets the list position and the id: with one leading entry, menu index 2 sends 1
    // and the id of list entry 1.
    atom_setlong(av, (t_atom_long)(i - n));
    atom_setsym(av + 1, id);
    object_method_typed(owner, VEK_SYM("zeporemote"), 2, av, nullptr);
}

void menu_notify(t_zepotargetmenu *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *c = dynamic_cast<ToolbarZEPOTargetMenuComponent *>(x->head.component);
    if (msg == VEK_SYM("free")) {
        // Two separate tests that only clear pointers; the sender is going away and is not
        // detached.
        if (sender == x->zepoPatcher)
            x->zepoPatcher = nullptr;
        if (sender == x->view)
            x->view = nullptr;
        return;
    }
    if (msg == VEK_SYM("remotelist")) {
        // The cached list must go before initialize runs, or "menulist" would hand the old one
        // back.
        free_list(x);
        if (c) {
            c->reset();
            c->initialize();
        }
        return;
    }
    // Null for other messages, which then match none of the branches below.
    symbol *attr = changed_attr(msg, data);
    if (attr == VEK_SYM("remotetarget")) {
        atom a;
        menu_synced_remote_index(x, &a);
        // A list index becomes a menu index: target 2 with one leading entry selects 3. A negative
        // index leaves the selection as it is.
        if (c && atom_getlong(&a) >= 0) {
            c->selected = atom_getlong(&a) + c->leadingItems;
            c->repaint();
        }
    } else if (attr == VEK_SYM("owner") && sender == x->view) {
        menu_setowner(x, owner_of(x->view));
    } else if (toolbaritem_followactiveview(&x->head, attr, sender, &x->view)) {
        menu_setowner(x, owner_of(x->view));
    }
}

} // namespace

void toolbarzepostatus_initclass(void)
{
    // Makes a repeated call harmless. status_new needs s_status to allocate, so this must run
    // before an item is made.
    if (s_status)
        return;
    s_status = toolbaritem_class("toolbarzepostatus", (method)status_new, (method)status_free,
                                 sizeof(t_toolbarzepostatus),
                                 {{"notify", (method)status_notify},
                                  {"createcomponent", (method)status_createcomponent},
                                  {"getstatus", (method)status_getstatus},
                                  {"getdesc", (method)status_getdesc},
                                  {"onclick", (method)status_onclick}});
}

void zepotargetmenu_initclass(void)
{
    if (s_menu)
        return;
    // "menulist" and "synced_remote_index" answer through a pointer argument, not a return value,
    // so the signatures here must match the sends in initialize.
    s_menu = toolbaritem_class("zepotargetmenu", (method)menu_new, (method)menu_free, sizeof(t_zepotargetmenu),
                               {{"notify", (method)menu_notify},
                                {"createcomponent", (method)menu_createcomponent},
                                {"menulist", (method)menu_menulist},
                                {"synced_remote_index", (method)menu_synced_remote_index},
                                {"setitem", (method)menu_setitem}});
}
