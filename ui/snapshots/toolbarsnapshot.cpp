/* Snapshot controls for toolbars: the check box "Autosave Snapshot", which
 * mirrors and switches the autosave state of the owner of the window's
 * view, and the box "toolbarsnapshotmenu", a transparent click area over
 * its box popping up the snapshots of its "snapshotobject" (the first
 * 10,000) and "New...". Both let go of what they watch when it is freed. */
#include "ui/snapshots/snapshots.h"
#include "ui/snapshots/snapshots_internal.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/widgets/CheckBoxToggleButton.h"
#include "ui/widgets/widgets.h"
#include "patcher/jbox.h"
#include "graphics/font.h"

namespace {


/* ---- the autosave check box ---- */

struct t_toolbarautosavesnapshot {
    // The item header stays first: toolbaritem_alloc returns the whole struct, and &x->head is
    // what the toolbar helpers take.
    t_toolbaritem head;
    // The view is watched for a change of its owner, the owner for its autosave state. Each
    // pointer is null while there is nothing to detach from.
    object *view;
    object *owner;
};

vekclass *s_autosave = nullptr;

// A click toggles the check box, and buttonClicked sends "setstate" to the item, whose as_setstate
// passes it to the owner. The way back is separate: the owner's notification reaches as_notify,
// and as_read sets the box.
class ToolbarAutosavesnapshotComponent : public ToolbarControlComponent, public juce::Button::Listener {
public:
    ToolbarAutosavesnapshotComponent(PatcherToolbarItemComponent *h, object *i, _jcontrol *c)
        : ToolbarControlComponent(h, i, c), checkBox("Autosave Snapshot")
    {
        checkBox.addListener(this);
        checkBox.setWantsKeyboardFocus(false);
        // The button flips its own state before it tells its listeners, so buttonClicked reads the
        // new state, not the one before the click.
        checkBox.setClickingTogglesState(true);
        checkBox.setTriggeredOnMouseDown(true);
        checkBox.setColourName(VEK_SYM("vekwindow_posttext"));
        symbol *face = systemfontsym();
        // A null or empty face gives an empty name. Otherwise "Regular" becomes "Light", so "Sans
        // Regular" is asked for as "Sans Light"; a name without that word stays as it is.
        juce::String name = face && *face->name ? juce::String::fromUTF8(face->name) : juce::String();
        checkBox.setFont(juce::Font(name.replace("Regular", "Light"), 14.0f, juce::Font::plain));
        // The width depends on the font, so this has to follow setFont.
        checkBox.changeWidthToFitText();
        addAndMakeVisible(checkBox);
    }
    ~ToolbarAutosavesnapshotComponent() override { checkBox.removeListener(this); }
    void resized() override { checkBox.setBounds(getLocalBounds().reduced(2)); }
    void buttonClicked(juce::Button *) override
    {
        // Arguments of object_method travel as pointers, so the state is widened to a
        // pointer-sized integer first.
        object_method(item, VEK_SYM("setstate"), (void *)(t_ptr_int)(checkBox.getToggleState() ? 1 : 0));
    }
    CheckBoxToggleButton checkBox;
};

// Shows the owner's state in the check box. Without an owner the box keeps what it shows.
void as_read(t_toolbarautosavesnapshot *x)
{
    if (!x->owner)
        return;
    // An owner that lacks the method counts as off; the check comes first so that the method is
    // called just where it exists.
    const bool on = zgetfn(x->owner, VEK_SYM("getautosavesnapshotstate")) &&
                    object_method(x->owner, VEK_SYM("getautosavesnapshotstate"));
    // The cast gives null while there is no component. The state is set without notification, as
    // otherwise buttonClicked would send the owner's own state back to it.
    if (auto *c = dynamic_cast<ToolbarAutosavesnapshotComponent *>(x->head.component))
        c->checkBox.setToggleState(on, juce::dontSendNotification);
}

// Moves the attachment from the old owner to the view's present one. The old one is detached
// before its pointer is overwritten, since nothing else remembers it.
void as_updateowner(t_toolbarautosavesnapshot *x, object *view)
{
    if (x->owner)
        object_detach_byptr(x, x->owner);
    x->owner = view ? (object *)object_attr_getobj(view, VEK_SYM("owner")) : nullptr;
    if (!x->owner)
        return;
    object_attach_byptr_register(x, x->owner, VEK_SYM("nobox"));
    as_read(x);
}

void *as_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_toolbarautosavesnapshot *)toolbaritem_alloc(s_autosave, argc, argv);
    if (!x)
        return nullptr;
    // The component comes later, in as_createcomponent, so as_free may meet an item that never had
    // a view or an owner.
    x->view = x->owner = nullptr;
    return x;
}

void as_free(t_toolbarautosavesnapshot *x)
{
    if (x->owner)
        object_detach_byptr(x, x->owner);
    if (x->view)
        object_detach_byptr(x, x->view);
}

void as_createcomponent(t_toolbarautosavesnapshot *x, juce::Component **out)
{
    // The component is made before the owner is looked up, because as_read, at the end of
    // as_updateowner, sets the state on it.
    toolbaritem_makecomponent<ToolbarAutosavesnapshotComponent>(&x->head, out);
    x->view = x->head.host ? x->head.host->getActivePatcherview() : nullptr;
    if (!x->view)
        return;
    // The view is attached even if it has no owner yet; as_notify picks the owner up when the
    // attribute changes.
    object_attach_byptr_register(x, x->view, VEK_SYM("nobox"));
    if (object_attr_getobj(x->view, VEK_SYM("owner")))
        as_updateowner(x, x->view);
}

void as_notify(t_toolbarautosavesnapshot *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Dropping the pointers here keeps as_free and as_updateowner from detaching from a freed
    // object. The two tests are independent, so an object that is both owner and view clears both.
    if (msg == VEK_SYM("free")) {
        if (sender == x->owner)
            x->owner = nullptr;
        if (sender == x->view)
            x->view = nullptr;
        return;
    }
    // For "attr_modified", data is the attribute that changed; it is asked for its name so that
    // changes to other attributes of the view are ignored.
    if (sender == x->view && msg == VEK_SYM("attr_modified") && data &&
        (symbol *)object_method(data, VEK_SYM("getname")) == VEK_SYM("owner"))
        as_updateowner(x, x->view);
    else if (sender == x->owner && msg == VEK_SYM("updateautosavesnapshotstate"))
        as_read(x);
}

void as_setstate(t_toolbarautosavesnapshot *x, long v)
{
    if (x->owner && zgetfn(x->owner, VEK_SYM("setautosavesnapshotstate")))
        object_method(x->owner, VEK_SYM("setautosavesnapshotstate"), (void *)(t_ptr_int)v);
}

/* ---- the snapshot menu box ---- */

struct t_toolbarsnapshotmenu;

// A mouse press opens the menu through mouseDownMenu. The choice comes back in itemSelected, which
// sends the entry's value to the box, where menu_itemselected acts on it.
class ToolbarSnapshotMenuComponent : public juce::Component, public BasicMenu {
public:
    ToolbarSnapshotMenuComponent(t_toolbarsnapshotmenu *b, object *v) : box(b)
    {
        owner = this;
        item = nullptr;
        view = v;
        // -1 means that no entry is selected, which is why itemSelected tests for a negative index
        // before it reads items.
        selected = -1;
        textInset = 1;
        ellipsis = true;
        fontHeight = widget_systemfont(13.0f, juce::Font::bold).getHeight();
    }
    void mouseDown(const juce::MouseEvent &e) override { mouseDownMenu(e); }
    void itemSelected() override;
    t_toolbarsnapshotmenu *box;
};

struct t_toolbarsnapshotmenu {
    _jbox box;
    // Null until menu_newpatcherview makes the component, so the code that uses it tests it first.
    ToolbarSnapshotMenuComponent *menuComponent;
    // Set between menu_vis and menu_invis; while it is null, a change to "visible" is just stored.
    object *boxView;
    char visible;
    object *snapshotObject;
};

vekclass *s_menu = nullptr;

void ToolbarSnapshotMenuComponent::itemSelected()
{
    const long v = selected >= 0 && (size_t)selected < items.size() ? (long)items[(size_t)selected].value : 0;
    object_method(box, VEK_SYM("itemselected"), (void *)(t_ptr_int)v);
}

// Rebuilds the entries from the snapshot object: when a view is made, when another object is set
// and when the object reports a changed list.
void fillmenu(t_toolbarsnapshotmenu *x)
{
    object *o = x->snapshotObject;
    if (!o)
        return;
    // This comes before the count and the names are read, so that they reflect the update.
    if (zgetfn(o, VEK_SYM("updatefilesnapshots")))
        object_method(o, VEK_SYM("updatefilesnapshots"));
    ToolbarSnapshotMenuComponent *m = x->menuComponent;
    if (!m)
        return;
    const long n = snapshots_ask(o, "getnumsnapshots"), current = snapshots_ask(o, "getcurrentsnapshot");
    m->items.clear();
    m->selected = -1;
    // One place more than the snapshots, for "New...": 3 snapshots reserve 4 entries.
    m->items.reserve((size_t)std::min<long>(n, SNAPSHOTMENU_MAX) + 1);
    // The value of an entry is the snapshot's index, which menu_itemselected later hands to
    // "restore".
    for (long i = 0; i < n && i < SNAPSHOTMENU_MAX; ++i) {
        auto *name = (symbol *)object_method(o, VEK_SYM("getsnapshotname"), (void *)(t_ptr_int)i);
        m->items.emplace_back(name ? name->name : "", (double)i);
    }
    // Runs before "New..." is added, so that entry can't be taken for the current snapshot. With
    // no match, selected stays -1.
    for (size_t i = 0; i < m->items.size(); ++i)
        if ((long)m->items[i].value == current) {
            m->selected = (juce::int64)i;
            break;
        }
    m->repaint();
    m->items.emplace_back(gensym_tr("New...")->name, (double)SNAPSHOTMENU_NEW);
}

void menu_itemselected(t_toolbarsnapshotmenu *x, long v)
{
    object *o = x->snapshotObject;
    if (!o)
        return;
    // "New..." adds a snapshot: its arguments are the present count, for example 4 when the
    // indices run from 0 to 3, and the name the object proposes, if it can propose one.
    if (v == SNAPSHOTMENU_NEW) {
        auto *name = zgetfn(o, VEK_SYM("proposename")) ? (symbol *)object_method(o, VEK_SYM("proposename"),
                                                                        (void *)(t_ptr_int)snapshots_ask(o, "getcurrentsnapshot"))
                                                 : nullptr;
        atom a[2];
        atom_setlong(a, snapshots_ask(o, "getnumsnapshots"));
        atom_setsym(a + 1, name ? name : VEK_SYM(""));
        snapshots_edit(o, "addsnapshot", 2, a);
    } else if (v >= 0 && v < SNAPSHOTMENU_MAX) {
        // The bounds above match those of the loop in fillmenu, so v is an index that the menu can
        // have offered.
        atom a;
        atom_setlong(&a, v);
        object_method_typed(o, VEK_SYM("restore"), 1, &a, nullptr);
    }
}

void *menu_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = nullptr;
    auto *x = (t_toolbarsnapshotmenu *)snapshots_newbox(s_menu, argc, argv, &d);
    if (!x)
        return nullptr;
    // These are set before attr_dictionary_process, whose attributes may run set_visible and
    // set_snapshotobject: the latter detaches from any non-null snapshotObject, so an unset
    // pointer would be followed. visible stays 1 unless the dictionary says otherwise.
    x->menuComponent = nullptr;
    x->boxView = nullptr;
    x->snapshotObject = nullptr;
    x->visible = 1;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void menu_free(t_toolbarsnapshotmenu *x)
{
    if (x->boxView)
        object_detach_byptr(x, x->boxView);
    if (x->snapshotObject)
        object_detach_byptr(x, x->snapshotObject);
    jbox_free(&x->box);
}

void menu_newpatcherview(t_toolbarsnapshotmenu *x, object *view)
{
    auto *c = new ToolbarSnapshotMenuComponent(x, view);
    c->setAlwaysOnTop(true);
    c->setVisible(true);
    object_method(view, VEK_SYM("setcontainedcomponent"), x, c);
    x->menuComponent = c;
    // Needs menuComponent, so it follows the assignment. A "snapshotobject" set from the
    // dictionary in menu_new came before there was a component to fill; its entries are made here.
    fillmenu(x);
}

void menu_nothing(t_toolbarsnapshotmenu *, object *) {}

void menu_vis(t_toolbarsnapshotmenu *x, object *view)
{
    object_attach_byptr_register(x, view, VEK_SYM("nobox"));
    x->boxView = view;
    // Applies a "visible" that was set while the box was in no view.
    if (x->menuComponent)
        x->menuComponent->setVisible(x->visible != 0);
}

void menu_invis(t_toolbarsnapshotmenu *x, object *view)
{
    object_detach_byptr(x, view);
    x->boxView = nullptr;
}

void *menu_notify(t_toolbarsnapshotmenu *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The pointer is cleared so that menu_free and set_snapshotobject don't detach from a freed
    // object.
    if (sender == x->snapshotObject && msg == VEK_SYM("free"))
        x->snapshotObject = nullptr;
    else if (sender == x->snapshotObject && x->menuComponent && x->boxView && msg == VEK_SYM("snapshotlistchanged"))
        fillmenu(x);
    else if (sender == x->boxView && msg == VEK_SYM("free")) {
        object_detach_byptr(x, x->boxView);
        x->boxView = nullptr;
    }
    // Messages handled above go on to the box's own handler too, and its result is returned.
    return jbox_notify(&x->box, s, msg, sender, data);
}

t_vek_err set_visible(t_toolbarsnapshotmenu *x, void *, long ac, atom *av)
{
    // The comparison comes before the narrowing to char: 256 gives 1, whereas a plain cast would
    // give 0. No argument means hidden.
    x->visible = ac && av ? (char)(atom_getlong(av) != 0) : 0;
    if (x->boxView && x->menuComponent)
        x->menuComponent->setVisible(x->visible != 0);
    return VEK_ERR_NONE;
}

t_vek_err set_snapshotobject(t_toolbarsnapshotmenu *x, void *, long ac, atom *av)
{
    if (x->snapshotObject)
        object_detach_byptr(x, x->snapshotObject);
    // Setting no object just ends the watch on the old one.
    x->snapshotObject = ac && av ? (object *)atom_getobj(av) : nullptr;
    if (x->snapshotObject) {
        object_attach_byptr_register(x, x->snapshotObject, VEK_SYM("nobox"));
        fillmenu(x);
    }
    return VEK_ERR_NONE;
}

} // namespace

VEK_BEGIN_C

void toolbarautosavesnapshot_initclass(void)
{
    // The class pointer doubles as the mark that registration is done, so a repeated call does
    // nothing.
    if (s_autosave)
        return;
    s_autosave = toolbaritem_class("toolbarautosavesnapshot", (method)as_new, (method)as_free,
                                   sizeof(t_toolbarautosavesnapshot),
                                   {{"createcomponent", (method)as_createcomponent},
                                    {"notify", (method)as_notify},
                                    {"setstate", (method)as_setstate}});
}

void toolbarsnapshotmenu_initclass(void)
{
    if (s_menu)
        return;
    vekclass *c = class_new("toolbarsnapshotmenu", (method)menu_new, (method)menu_free, sizeof(t_toolbarsnapshotmenu),
                            nullptr, ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    // The names are the messages sent to the box; "itemselected" is the one
    // ToolbarSnapshotMenuComponent::itemSelected sends.
    const std::pair<method, const char *> cant[] = {
        {(method)menu_newpatcherview, "newpatcherview"}, {(method)menu_nothing, "freepatcherview"},
        {(method)menu_vis, "patcherview_vis"},           {(method)menu_invis, "patcherview_invis"},
        {(method)menu_notify, "notify"},                 {(method)menu_itemselected, "itemselected"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    // The offset tells the attribute where its value lives in the struct; set_visible takes the
    // place of a plain store, so that the component follows at once.
    class_addattr(c, attr_offset_new("visible", VEK_SYM("char"), 0, nullptr, (method)set_visible,
                                     (long)offsetof(t_toolbarsnapshotmenu, visible)));
    class_addattr(c, attr_offset_new("snapshotobject", VEK_SYM("object"), 0, nullptr, (method)set_snapshotobject,
                                     (long)offsetof(t_toolbarsnapshotmenu, snapshotObject)));
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    class_register(VEK_SYM("box"), c);
    s_menu = c;
}

VEK_END_C
