/* The data tree objects, their components and the "jdtquery" box. */
#include "ui/dataview/jdatatree.h"

#include "environment/builtinprefs.h"
#include "kernel/files/path.h"
#include "kernel/sysmem.h"
#include "graphics/fillsource_juce.h"
#include "patcher/jbox.h"

#include <climits>
#include <cstdlib>
#include <set>
#include <string>

// Builds trees of item objects and shows them in a JUCE tree view inside a box. Each item object
// is paired with a component, and ownership lies on the component side: a parent deletes its
// subitems, the view component deletes the root, and a dying component frees its item object. The
// tree object between box and view holds just the watched root, the display flags and a weak
// pointer to the view component. A box makes a root when a patcher view appears, passes it to
// jdatatree_patchervis and drops it when the view goes. Clicks, selection and painting travel back
// to the box as messages.
struct _jdatatreeitem {
    object ob;
    symbol *name;
    // Opaque to the tree and handed back by "getassoc". The jdatatreetest box keeps a FileRecord
    // here; jdtquery keeps what the caller gave to "add".
    void *data;
    // Cleared by the component's destructor just before the item is freed, so methods that go
    // through it test for null.
    DataTreeItemComponent *component;
};

struct _jdatatree {
    object ob;
    object *client;
    // Watched, not owned. Drop it with tree_forgetroot, which also detaches from it.
    t_jdatatreeitem *root;
    // Held through a heap pointer because object_alloc hands out plain memory and runs no C++
    // constructor for the members.
    juce::Component::SafePointer<DataTreeComponent> *component;
    char showroot;
    char defaultopen;
};

namespace {

vekclass *s_item = nullptr, *s_tree = nullptr, *s_query = nullptr, *s_filetree = nullptr;

/* ---- items ---- */

void *item_new_instance(symbol *name, void *data)
{
    auto *x = (t_jdatatreeitem *)object_alloc(s_item);
    x->name = name;
    x->data = data;
    // The pair is made together and ends from this side: deleting the component frees the item.
    // Freeing the item alone would leave a component pointing at it.
    x->component = new DataTreeItemComponent(x, name, data);
    return x;
}

// Reached from the component's destructor. It frees the object but not its data, which is left to
// whoever attached to the item.
void item_free_cb(t_jdatatreeitem *x) { object_free(x); }

// The parent is not stored but read from the JUCE tree. The root, and an item not yet added to a
// parent, give null.
t_jdatatreeitem *item_getparent(t_jdatatreeitem *x)
{
    auto *parent = dynamic_cast<DataTreeItemComponent *>(x->component ? x->component->getParentItem() : nullptr);
    return parent ? parent->getItem() : nullptr;
}

symbol *item_getname(t_jdatatreeitem *x) { return x->name; }
void *item_getassoc(t_jdatatreeitem *x) { return x->data; }

void item_setopen(t_jdatatreeitem *x, long open)
{
    if (x->component)
        x->component->setOpen(open != 0);
}

// Uses JUCE's own selection, so selecting from code takes the same path as a click:
// itemSelectionChanged, then "onselect" to the box. Other items are deselected. An item outside a
// view has no owner view and is not scrolled to.
void item_select(t_jdatatreeitem *x)
{
    if (!x->component)
        return;
    x->component->setSelected(true, true, juce::sendNotification);
    if (juce::TreeView *view = x->component->getOwnerView())
        view->scrollToKeepItemVisible(x->component);
}

/* ---- the tree ---- */

void *tree_new_instance()
{
    auto *x = (t_jdatatree *)object_alloc(s_tree);
    x->component = new juce::Component::SafePointer<DataTreeComponent>();
    return x;
}

// Detaches before clearing the pointer. The item itself lives on, since its component owns it.
void tree_forgetroot(t_jdatatree *x)
{
    if (x->root)
        object_detach_byptr(x, x->root);
    x->root = nullptr;
}

void tree_free(t_jdatatree *x)
{
    tree_forgetroot(x);
    // Deletes the holder of the weak pointer, not the view component it points at.
    delete x->component;
}

// Catches the root being freed from the component side, as when the view component is deleted, so
// that x->root does not dangle.
void tree_notify(t_jdatatree *x, symbol *, symbol *msg, void *sender, void *)
{
    if (sender == x->root && msg == VEK_SYM("free"))
        tree_forgetroot(x);
}

/* ---- the "jdtquery" box ---- */

struct Query {
    // The box must stay the first member, because the same address is used as a Query and as a
    // _jbox. tree_box_new also relies on the member names box, tree and outlet.
    _jbox box;
    t_jdatatree *tree;
    void *outlet;
};

/* A box of class c holding a tree it is the client of, with one outlet. */
template <typename Box>
Box *tree_box_new(vekclass *c, long argc, atom *argv)
{
    auto *x = (Box *)object_alloc(c);
    x->tree = jdatatree_new();
    // Set before any view exists, because jdatatree_patchervis passes the client on to the
    // DataTreeComponent it makes.
    x->tree->client = (object *)x;
    if (jbox_new(&x->box, 327, argc, argv) != VEK_ERR_NONE) {
        object_free(x->tree);
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    x->outlet = outlet_new(x, nullptr);
    return x;
}

void *query_new(symbol *, long argc, atom *argv)
{
    auto *x = tree_box_new<Query>(s_query, argc, argv);
    if (!x)
        return nullptr;
    // The last step, so that the tree needed by "newpatcherview" is in place before the box is
    // declared ready.
    jbox_ready(&x->box);
    return x;
}

void query_free(Query *x)
{
    jbox_free(&x->box);
    object_free(x->tree);
}

// A new view starts from a new root without children. The "vis" notice goes out after the root is
// installed, so a listener can answer it with "add" calls, which return null while there is no
// root.
void query_newpatcherview(Query *x, object *view)
{
    jdatatree_patchervis(x->tree, view, jdatatreeitem_new(VEK_SYM("root"), VEK_SYM("xroot")));
    object_notify(x, VEK_SYM("vis"), nullptr);
}

// Drops pointers and deletes nothing. With the root forgotten, "add" returns null until the next
// view.
void query_freepatcherview(Query *x, object *)
{
    tree_forgetroot(x->tree);
    *x->tree->component = nullptr;
}

void query_getitemtext(Query *, t_jdatatreeitem *item, const char **text) { *text = item->name->name; }

// Hangs a new item below parent, or below the root when parent is null. The parent component takes
// ownership, so the caller must not free the returned item. The data pointer is stored as given
// and this box does not free it.
t_jdatatreeitem *query_add(Query *x, t_jdatatreeitem *parent, symbol *name, void *data)
{
    if (!x->tree->root)
        return nullptr;
    t_jdatatreeitem *under = parent ? parent : x->tree->root;
    if (!under->component)
        return nullptr;
    t_jdatatreeitem *item = jdatatreeitem_new(name, data);
    under->component->addSubItem(item->component);
    return item;
}

// The tree is single-select, so index 0 is the whole selection. Without a view or a selection the
// answer is null.
t_jdatatreeitem *query_getselected(Query *x)
{
    DataTreeComponent *c = *x->tree->component;
    auto *item = c ? dynamic_cast<DataTreeItemComponent *>(c->getSelectedItem(0)) : nullptr;
    return item ? item->getItem() : nullptr;
}

// Passes on a gained selection only: moving from item A to item B makes two calls here, and
// listeners hear just the one for B.
void query_onselect(Query *x, t_jdatatreeitem *item, long selected)
{
    if (selected)
        object_notify(x, VEK_SYM("selected"), item);
}

void query_onopenclose(Query *x, t_jdatatreeitem *item, long open)
{
    object_notify(x, open ? VEK_SYM("itemopened") : VEK_SYM("itemclosed"), item);
}

// Nonzero makes paintOpenCloseButton fill the triangle instead of outlining it.
long query_getdisclosurestyle(Query *) { return 1; }

void query_ensurevisible(Query *x)
{
    if (DataTreeComponent *c = *x->tree->component)
        if (juce::TreeViewItem *item = c->getSelectedItem(0))
            c->scrollToKeepItemVisible(item);
}

// Stored as well as applied, because a view made later reads the flag in jdatatree_patchervis.
void tree_showroot(t_jdatatree *x, long flag)
{
    x->showroot = flag ? 1 : 0;
    if (DataTreeComponent *c = *x->component)
        c->setRootItemVisible(x->showroot);
}

void query_showroot(Query *x, long flag) { tree_showroot(x->tree, flag); }

// Lets the boxes accept a message without acting on it.
void query_nothing(Query *) {}


/* ---- the "jdatatreetest" box: the files and folders under the default path ---- */

/* Folders nested deeper than this are not walked. */
constexpr int kMaxFolderDepth = 32;

// Allocated along with the item that shows it and freed in filetree_notify when that item goes.
// The root's record is made once in filetree_new and reused for each new view.
struct FileRecord {
    short folder; /* 1 for a folder */
    short path;   /* a folder's own path, a file's containing folder */
    symbol *name;
};

struct FileTree {
    _jbox box;
    t_jdatatree *tree;
    FileRecord *root;
    void *outlet;
};

FileRecord *file_record(short folder, short path, symbol *name)
{
    auto *r = (FileRecord *)sysmem_newptrclear(sizeof(FileRecord));
    *r = {folder, path, name};
    return r;
}

void *filetree_new(symbol *, long argc, atom *argv)
{
    auto *x = tree_box_new<FileTree>(s_filetree, argc, argv);
    if (!x)
        return nullptr;
    const short path = path_getdefault();
    char name[VEK_PATH_MAX] = "";
    short parent = 0;
    path_getname(path, name, &parent);
    // The folder is settled when the box is made; a later change of the default path does not move
    // an existing box.
    x->root = file_record(1, path, gensym(name));
    jbox_ready(&x->box);
    return x;
}

void filetree_free(FileTree *x)
{
    jbox_free(&x->box);
    object_free(x->tree);
    if (x->root)
        sysmem_freeptr(x->root);
}

/* Depth first; a folder already open above (a link loop) or nested past the
 * bound is reported and not walked. */
void populate(FileTree *x, short path, t_jdatatreeitem *parent, int depth, std::set<std::string> &above)
{
    char name[VEK_PATH_MAX] = "", native[VEK_PATH_MAX] = "";
    path_topathname(path, "", name);
    path_nameconform(name, native, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE);
    char real[PATH_MAX];
    // Resolving links gives two routes to one folder the same key. When realpath fails, the
    // unresolved path serves as the key.
    const std::string key = realpath(native, real) ? real : native;
    // The set holds just the folders on the way down to this one, as the key is erased after the
    // walk. If a/b/link leads back to a, the key of a is still present and the walk stops; two
    // sibling links to one folder are both walked.
    if (above.count(key)) {
        object_error((object *)x, "%s: a link loop, not walked", native);
        return;
    }
    // The root comes in at depth 0, so a folder at depth 32 is still walked and one at 33 is
    // reported. Both checks precede the insert and the open, so returning leaves nothing to undo.
    if (depth > kMaxFolderDepth) {
        object_error((object *)x, "%s: nested more than %d folders deep, not walked", native, kMaxFolderDepth);
        return;
    }
    void *folder = path_openfolder(path);
    if (!folder)
        return;
    above.insert(key);
    t_fourcc type = 0;
    char entry[VEK_PATH_MAX];
    while (path_foldernextfile(folder, &type, entry, 0)) {
        // Leaves out hidden entries, and with them "." and "..".
        if (entry[0] == '.')
            continue;
        // Starts as a file in this folder and becomes a folder only once its own path is found. A
        // folder whose lookup fails stays a leaf and is not walked.
        FileRecord *r = file_record(0, path, gensym(entry));
        short sub = 0;
        if (type == VEK_FOURCC('f', 'o', 'l', 'd')) {
            char full[VEK_PATH_MAX], file[VEK_PATH_MAX];
            path_topathname(path, entry, full);
            if (path_frompathname(full, &sub, file) == 0) {
                r->folder = 1;
                r->path = sub;
            }
        }
        t_jdatatreeitem *item = jdatatreeitem_new(r->name, r);
        // Attaching lets filetree_notify hear this item's "free" and release its record, which
        // nothing else would do.
        object_attach_byptr_register(x, item, VEK_SYM("nobox"));
        parent->component->addSubItem(item->component);
        // Descends while this folder is still open, so as many folders are open at once as the
        // walk is deep.
        if (r->folder)
            populate(x, sub, item, depth + 1, above);
    }
    above.erase(key);
    path_closefolder(folder);
}

// The disk is read again for each new view, before its component exists. Later changes in the
// folders do not show in a view already made.
void filetree_newpatcherview(FileTree *x, object *view)
{
    t_jdatatreeitem *root = nullptr;
    if (x->root) {
        root = jdatatreeitem_new(x->root->name, x->root);
        std::set<std::string> above;
        populate(x, x->root->path, root, 0, above);
    }
    jdatatree_patchervis(x->tree, view, root);
}

void filetree_freepatcherview(FileTree *x, object *)
{
    tree_forgetroot(x->tree);
    *x->tree->component = nullptr;
}

// Ends the life of an item's record: detach, free, clear. A record that is also x->root must be
// forgotten there too, or filetree_free would free it a second time.
void filetree_notify(FileTree *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != VEK_SYM("free") || object_classname(sender) != VEK_SYM("jdatatreeitem"))
        return;
    auto *item = (t_jdatatreeitem *)sender;
    object_detach_byptr(x, item);
    if (item->data == x->root)
        x->root = nullptr;
    sysmem_freeptr(item->data);
    item->data = nullptr;
    object_post(nullptr, "jdatatreetest: free called for %s", item->name->name);
}

void filetree_getitemtext(FileTree *, t_jdatatreeitem *item, const char **text) { *text = item->name->name; }

void filetree_showroot(FileTree *x, long flag) { tree_showroot(x->tree, flag); }
} // namespace

VEK_BEGIN_C

void jdatatree_initclass(void)
{
    // s_item marks the whole setup as done, for the tree and both boxes as well as the items.
    if (s_item)
        return;
    s_item = class_new("jdatatreeitem", (method)item_new_instance, nullptr, sizeof(t_jdatatreeitem), nullptr,
                       ATOM_CANT, 0L);
    const std::pair<method, const char *> items[] = {
        {(method)item_free_cb, "free_cb"}, {(method)item_getparent, "getparent"},
        {(method)item_getname, "getname"}, {(method)item_getassoc, "getassoc"},
        {(method)item_setopen, "setopen"}, {(method)item_select, "select"},
    };
    for (const auto &m : items)
        class_addmethod(s_item, m.first, m.second, ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), s_item);

    s_tree = class_new("jdatatree", (method)tree_new_instance, (method)tree_free, sizeof(t_jdatatree), nullptr, 0L);
    class_addmethod(s_tree, (method)tree_notify, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("nobox"), s_tree);

    s_filetree = class_new("jdatatreetest", (method)filetree_new, (method)filetree_free, sizeof(FileTree), nullptr,
                           ATOM_GIMME, 0L);
    jbox_initclass(s_filetree, 8192);
    const std::pair<method, const char *> files[] = {
        {(method)filetree_notify, "notify"},
        {(method)filetree_getitemtext, "getitemtext"},
        {(method)filetree_newpatcherview, "newpatcherview"},
        {(method)filetree_freepatcherview, "freepatcherview"},
        {(method)query_nothing, "paint"},
    };
    for (const auto &m : files)
        class_addmethod(s_filetree, m.first, m.second, ATOM_CANT, 0L);
    class_addmethod(s_filetree, (method)filetree_showroot, "showroot", ATOM_LONG, 0L);
    class_attr_addattr_parse(s_filetree, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    class_register(VEK_SYM("box"), s_filetree);

    s_query = class_new("jdtquery", (method)query_new, (method)query_free, sizeof(Query), nullptr, ATOM_GIMME, 0L);
    jbox_initclass(s_query, 8192);
    const std::pair<method, const char *> cant[] = {
        {(method)query_getitemtext, "getitemtext"},
        {(method)query_add, "add"},
        {(method)query_getselected, "getselected"},
        {(method)query_onselect, "onselect"},
        {(method)query_onopenclose, "onopenclose"},
        {(method)query_getdisclosurestyle, "getdisclosurestyle"},
        {(method)query_ensurevisible, "ensureselecteditemisvisible"},
        {(method)query_newpatcherview, "newpatcherview"},
        {(method)query_freepatcherview, "freepatcherview"},
    };
    for (const auto &m : cant)
        class_addmethod(s_query, m.first, m.second, ATOM_CANT, 0L);
    class_addmethod(s_query, (method)query_showroot, "showroot", ATOM_LONG, 0L);
    class_addmethod(s_query, (method)query_nothing, "paint", ATOM_CANT, 0L);
    class_addmethod(s_query, (method)query_nothing, "notify", ATOM_CANT, 0L);
    class_attr_addattr_parse(s_query, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    class_register(VEK_SYM("box"), s_query);
}

t_jdatatreeitem *jdatatreeitem_new(symbol *name, void *data)
{
    // Makes sure the class is registered, so an item can be made before anyone has set up the
    // classes.
    jdatatree_initclass();
    atom args[2];
    atom_setsym(args, name);
    atom_setobj(args + 1, data);
    return (t_jdatatreeitem *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jdatatreeitem"), 2, args);
}

t_jdatatree *jdatatree_new(void)
{
    jdatatree_initclass();
    return (t_jdatatree *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jdatatree"), 0, nullptr);
}

void jdatatree_patchervis(t_jdatatree *x, object *patcherview, t_jdatatreeitem *root)
{
    // A view that cannot contain a component leaves the tree as it was.
    if (!patcherview || !zgetfn(patcherview, VEK_SYM("setcontainedcomponent")))
        return;
    auto *c = new DataTreeComponent(x, x->client);
    object_method(patcherview, VEK_SYM("setcontainedcomponent"), x->client, c);
    *x->component = c;
    // Just one root is watched at a time. Passing the current root again skips both the detach and
    // the attach, so it is not attached twice.
    if (x->root && x->root != root)
        tree_forgetroot(x);
    if (root && root->component) {
        c->setRootItem(root->component);
        if (x->root != root) {
            x->root = root;
            object_attach_byptr_register(x, root, VEK_SYM("nobox"));
        }
    } else {
        x->root = nullptr;
    }
    // Replaces the constructor's defaults with the tree's own flags, so a "showroot" sent before
    // the view existed takes effect here.
    c->setRootItemVisible(x->showroot);
    c->setDefaultOpenness(x->defaultopen);
}

VEK_END_C

DataTreeItemComponent *jdatatreeitem_component(t_jdatatreeitem *item) { return item->component; }

DataTreeComponent::DataTreeComponent(t_jdatatree *tree, object *client) : tree_(tree), client_(client)
{
    // No indent by depth: the items place their text and triangles at fixed x positions
    // themselves.
    setIndentSize(0);
    setDefaultOpenness(true);
    setRootItemVisible(false);
    setMultiSelectEnabled(false);
}

// JUCE does not own the root item, so it is deleted here, and with it the whole tree. Unsetting it
// first takes the items out of the view; client() then gives null and the box gets no item
// messages during the teardown.
DataTreeComponent::~DataTreeComponent()
{
    juce::TreeViewItem *root = getRootItem();
    setRootItem(nullptr);
    delete root;
}

DataTreeItemComponent::DataTreeItemComponent(t_jdatatreeitem *item, symbol *name, void *data)
    : item_(item), name_(name), data_(data)
{
    setDrawsInLeftMargin(false);
    setLinesDrawnForSubItems(object_method(item, VEK_SYM("showitemlines")) != nullptr);
}

// The order matters. Subitems go first, while this item is still whole; then the item loses its
// component pointer, so that code reacting to its freeing does not reach a half-destroyed
// component; the item object goes last.
DataTreeItemComponent::~DataTreeItemComponent()
{
    clearSubItems();
    item_->component = nullptr;
    object_method(item_, VEK_SYM("free_cb"));
}

// Null until the item sits in a DataTreeComponent, so callers test it and events before then go
// nowhere.
object *DataTreeItemComponent::client() const
{
    auto *view = dynamic_cast<DataTreeComponent *>(getOwnerView());
    return view ? view->getClient() : nullptr;
}

void DataTreeItemComponent::itemOpennessChanged(bool isNowOpen)
{
    if (object *c = client())
        object_method(c, VEK_SYM("onopenclose"), item_, (void *)(t_ptr_int)isNowOpen);
}

// The text is asked for at each paint and not cached. It stays null when there is no client or no
// answer, and then draws as blank.
void DataTreeItemComponent::paintItem(juce::Graphics &g, int width, int height)
{
    const char *text = nullptr;
    if (object *c = client())
        object_method(c, VEK_SYM("getitemtext"), item_, &text);
    juce::Colour colour = juce::Colours::black;
    jcolor_getjucecolor(isSelected() ? VEK_SYM("patcherbrowser_results_selected")
                                     : VEK_SYM("patcherbrowser_results_textcolor"),
                        colour);
    g.setColour(colour);
    g.setFont(juce::Font(juce::String::fromUTF8(preferences_getsystemfontname()->name), 13, juce::Font::plain));
    // True for direct children of the root, whose text starts at 22; deeper items start at 30, and
    // so does the root, which has no parent.
    const bool top = getParentItem() && getOwnerView() && getParentItem() == getOwnerView()->getRootItem();
    g.drawText(juce::String::fromUTF8(text ? text : ""), top ? 22 : 30, 0, width - 22, height,
               juce::Justification::centredLeft, true);
}

void DataTreeItemComponent::paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour,
                                                 bool)
{
    // The triangle is centred on the row. For a height of 20, m is 10: an open item gets (10.5,
    // 7), (13.5, 13), (16.5, 7), pointing down, and a closed one (11, 7), (15.5, 10), (11, 13),
    // pointing right.
    const float m = area.getHeight() / 2;
    juce::Path p;
    if (isOpen())
        p.addTriangle(10.5f, m - 3, 13.5f, m + 3, 16.5f, m - 3);
    else
        p.addTriangle(11, m - 3, 15.5f, m, 11, m + 3);
    juce::Colour colour = juce::Colours::black;
    jcolor_getjucecolor(VEK_SYM("vekwindow_posttext"), colour);
    g.setColour(colour);
    object *c = client();
    if (c && object_method(c, VEK_SYM("getdisclosurestyle")))
        g.fillPath(p);
    else
        g.strokePath(p, juce::PathStrokeType(1));
}

// An x of 21 or less toggles the item; this covers the triangle and ends just before top-level
// text at 22. The box hears "onopenclose" before the "onclick" of the same click.
void DataTreeItemComponent::itemClicked(const juce::MouseEvent &e)
{
    if (e.x <= 21)
        setOpen(!isOpen());
    if (object *c = client())
        object_method(c, VEK_SYM("onclick"), item_, (void *)(t_ptr_int)e.x, (void *)(t_ptr_int)e.y);
}

// JUCE's base version opens or closes the item; this override leaves the response to the box.
void DataTreeItemComponent::itemDoubleClicked(const juce::MouseEvent &e)
{
    if (object *c = client())
        object_method(c, VEK_SYM("ondblclick"), item_, (void *)(t_ptr_int)e.x, (void *)(t_ptr_int)e.y);
}

// Also runs when the selection is lost, with 0 as the value.
void DataTreeItemComponent::itemSelectionChanged(bool isNowSelected)
{
    if (object *c = client())
        object_method(c, VEK_SYM("onselect"), item_, (void *)(t_ptr_int)isNowSelected);
}
