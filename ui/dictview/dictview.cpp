/* The dictionary view and its test window (see the header). */
#include "ui/dictview/dictview.h"

#include "kernel/atom.h"
#include "kernel/atomarray.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictobj.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/locatefile.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/registry.h"
#include "kernel/stringobj.h"
#include "kernel/sysmem.h"
#include "kernel/time/clock.h"
#include "kernel/time/defer.h"
#include "environment/filedialogs.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "ui/shellui/VekLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {


/* Containers nested deeper than the document reader allows end their branch. */
constexpr int kMaxDepth = 1024;
/* A key-path part, as the split buffer holds it. */
constexpr size_t kMaxPathPart = 511;

// Declared early because DictView's list of views holds pointers to a component that is defined
// further down, after the tree items it uses.
class DictionaryViewComponent;

// The box object. views pairs each patcher view with the component made for it; a SafePointer
// turns null when its component is deleted, so users of the list test it first. dict is a retained
// reference that exists for change notifications, while the tree is built from a fresh lookup of
// name. rebuilds counts the runs of dv_rebuild.
struct DictView {
    _jbox box;
    std::vector<std::pair<object *, juce::Component::SafePointer<DictionaryViewComponent>>> *views;
    _dictionary *dict;
    symbol *name;
    double bgcolor[4], stripecolor[4], textcolor[4];
    qelem *rebuild;
    std::mutex *lock;
    long rebuilds;
};

vekclass *s_dictview = nullptr, *s_dvwindow = nullptr;

/* ---- the copy the tree is built from ---- */

struct Node {
    // A leaf keeps its bare key in name; the ": " is added when LeafItem draws or describes
    // itself.
    juce::String name, value; /* a leaf: "name: " and its value; a branch: its label */
    bool branch = false;
    std::vector<Node> children;
};

// State carried through one copy. path holds the containers open at this moment and not all those
// seen, so a dictionary held by two siblings is shown twice and only one that contains itself is
// stopped.
struct Snapshot {
    object *owner;
    std::vector<void *> path; /* the containers being copied, to catch one holding itself */
};

// Declared ahead because dictionaries and arrays can hold each other, so the two functions call
// each other.
void add_dictionary(Snapshot &s, _dictionary *d, Node &parent, int depth);
void add_array(Snapshot &s, _atomarray *a, const juce::String &name, Node &parent, int depth);

juce::String atom_text(const atom *a)
{
    char buf[512];
    atom_string(a, buf, sizeof buf);
    return juce::String::fromUTF8(buf);
}

/* A string object's text as a row shows it: at most 255 characters. */
juce::String string_text(object *o) { return juce::String::fromUTF8(string_getptr((_string *)o)).substring(0, 255); }

// The atom types whose text can stand directly in a row. Objects need their class looked at first.
bool is_plain(const atom *a)
{
    const long t = atom_gettype(a);
    return t == ATOM_LONG || t == ATOM_FLOAT || t == ATOM_SYM;
}

Node leaf(const juce::String &name, const juce::String &value)
{
    Node n;
    n.name = name;
    n.value = value;
    return n;
}

/* Whether the container may be entered: not past the bound, not on the path. */
bool may_enter(Snapshot &s, void *container, const juce::String &name, int depth)
{
    // The top dictionary is depth 1 and each container inside adds one, so level 1024 is still
    // entered and level 1025 is refused with a warning.
    if (depth > kMaxDepth) {
        object_warn(s.owner, "%s: nested deeper than %d levels, not shown", name.toRawUTF8(), kMaxDepth);
        return false;
    }
    // A plain search is enough, because path is no longer than the current nesting, which the
    // check above bounds.
    for (void *p : s.path)
        if (p == container) {
            object_warn(s.owner, "%s: holds itself, not shown again", name.toRawUTF8());
            return false;
        }
    return true;
}

Node branch(const juce::String &label)
{
    Node n;
    n.name = label;
    n.branch = true;
    return n;
}

// The branch is added before the check, so a refused container still appears, as an empty branch,
// and the reader can see where the tree was cut.
void add_dictionary_branch(Snapshot &s, _dictionary *d, const juce::String &name, Node &parent, int depth)
{
    parent.children.push_back(branch(name));
    if (may_enter(s, d, name, depth))
        add_dictionary(s, d, parent.children.back(), depth);
}

void add_dictionary(Snapshot &s, _dictionary *d, Node &parent, int depth)
{
    // The lock is held for the whole walk, nested containers included, so the keys and values
    // can't change between listing and reading. There is no early return below, which keeps lock
    // and unlock, and push and pop, in pairs.
    dictionary_transaction_lock(d);
    s.path.push_back(d);
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++) {
        atom a;
        // A key whose value can't be read is passed over and the rest are still shown.
        if (dictionary_getatom_ext(d, keys[i], 0, &a) != VEK_ERR_NONE)
            continue;
        const juce::String key = juce::String::fromUTF8(keys[i]->name);
        if (is_plain(&a)) {
            parent.children.push_back(leaf(key, atom_text(&a)));
        } else if (atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a)) {
            object *o = (object *)atom_getobj(&a);
            // Objects are told apart by class name. One of an unknown class is reported and gets
            // no row here, whereas add_array shows it as its class name in angle brackets.
            symbol *cls = object_classname(o);
            if (cls == VEK_SYM("dictionary"))
                add_dictionary_branch(s, (_dictionary *)o, key, parent, depth + 1);
            else if (cls == VEK_SYM("atomarray"))
                add_array(s, (_atomarray *)o, key, parent, depth + 1);
            else if (cls == VEK_SYM("string")) /* what a text read from a file holds */
                parent.children.push_back(leaf(key, string_text(o)));
            else
                object_warn(s.owner, "unknown dictionary element type %s", cls ? cls->name : "?");
        }
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    s.path.pop_back();
    dictionary_transaction_unlock(d);
}

// An array without objects becomes one leaf with its elements joined by spaces, so 1, foo and -1
// under "list" read "list: 1 foo -1". As soon as one element is an object, the whole array becomes
// a branch with a row for each element it can show.
void add_array(Snapshot &s, _atomarray *a, const juce::String &name, Node &parent, int depth)
{
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(a, &ac, &av);
    bool objects = false;
    for (long i = 0; i < ac; i++)
        objects = objects || atom_gettype(av + i) == ATOM_OBJ;
    // An array with no elements also ends here, as a leaf with an empty value. No depth or cycle
    // check is needed, since nothing is entered.
    if (!objects) {
        juce::StringArray parts;
        for (long i = 0; i < ac; i++)
            parts.add(atom_text(av + i));
        parent.children.push_back(leaf(name, parts.joinIntoString(" ")));
        return;
    }
    // The label carries the element count: the sample's two-element array under "exciting" shows
    // as "exciting (2)".
    parent.children.push_back(branch(name + " (" + juce::String(ac) + ")"));
    // The reference stays valid through the loop because everything below adds to b.children.
    // Adding to parent.children while b is in use could move the node and leave the reference
    // dangling.
    Node &b = parent.children.back();
    if (!may_enter(s, a, name, depth))
        return;
    s.path.push_back(a);
    for (long i = 0; i < ac; i++) {
        // Elements are numbered from 1, not from 0.
        const juce::String label = juce::String(i + 1);
        const atom *e = av + i;
        if (is_plain(e)) {
            b.children.push_back(leaf(label, atom_text(e)));
        } else if (atom_gettype(e) == ATOM_OBJ) {
            object *o = (object *)atom_getobj(e);
            symbol *cls = o ? object_classname(o) : nullptr;
            // The null object is tested before any class comparison, so an empty slot still gets a
            // row and the numbering has no gap.
            if (!o)
                b.children.push_back(leaf(label, "<empty>"));
            else if (cls == VEK_SYM("dictionary"))
                add_dictionary_branch(s, (_dictionary *)o, label, b, depth + 1);
            else if (cls == VEK_SYM("atomarray"))
                add_array(s, (_atomarray *)o, label, b, depth + 1);
            else if (cls == VEK_SYM("string"))
                b.children.push_back(leaf(label, string_text(o)));
            else
                b.children.push_back(leaf(label, "<" + juce::String::fromUTF8(cls ? cls->name : "") + ">"));
        }
    }
    s.path.pop_back();
}

/* ---- the tree ---- */

juce::Colour colour(const double *c)
{
    return juce::Colour::fromFloatRGBA((float)c[0], (float)c[1], (float)c[2], (float)c[3]);
}

// Counts the ancestors: the hidden root is 0 and the first visible rows are 1. Indentation and
// expandToLevel both depend on this numbering.
int depth_of(const juce::TreeViewItem *item)
{
    int d = 0;
    for (const juce::TreeViewItem *p = item->getParentItem(); p; p = p->getParentItem())
        d++;
    return d;
}

juce::Font tree_font(bool bold)
{
    return juce::Font(VekLookAndFeel::systemFontName(), 13.0f, bold ? juce::Font::bold : juce::Font::plain);
}

/* Fills from the tree's left edge to the item's right end. */
void paint_background(juce::TreeViewItem &item, DictView *box, juce::Graphics &g, int width, int height)
{
    // Odd rows take the background colour and even rows, the first included, the stripe. The
    // parity comes from the row's place in the visible tree, so the stripes keep alternating when
    // branches open or close.
    const double *c = item.getRowNumberInTree() % 2 ? box->bgcolor : box->stripecolor;
    g.setColour(colour(c));
    // Drawing coordinates start at the item's own left edge, so the fill begins at minus its x.
    // With x 10 and width 190 it starts at -10 and is 200 wide, ending at the item's right end.
    g.fillRect(-item.getItemPosition(false).getX(), 0, width + item.getItemPosition(false).getX(), height);
}

// A row that can be opened. The tree's own indent is set to 0, so this class steps itself in by 24
// pixels a level when drawing its label and triangle and when testing clicks; those three places
// have to change together. Drawing in the left margin is switched on so that the row colour isn't
// clipped there.
class BranchItem : public juce::TreeViewItem {
public:
    BranchItem(DictView *box, const juce::String &label) : box_(box), label_(label) { setDrawsInLeftMargin(true); }
    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return label_; }
    void paintItem(juce::Graphics &g, int width, int height) override
    {
        paint_background(*this, box_, g, width, height);
        const int d = depth_of(this);
        g.setColour(colour(box_->textcolor));
        g.setFont(tree_font(false));
        // The label starts at 30 pixels on depth 1, 54 on depth 2 and 78 on depth 3, which leaves
        // room for the triangle to its left.
        const int x = d == 1 ? 30 : 24 * d + 6;
        g.drawText(label_, x, 0, width - x, height, juce::Justification::centredLeft, true);
    }
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour, bool) override
    {
        // The horizontal place comes from the depth and only the height is taken from the area: x0
        // is 0 on depth 1 and 24 on depth 2. An open branch gets a triangle pointing down, a
        // closed one a triangle pointing right.
        const float x0 = 24.0f * (float)(depth_of(this) - 1), m = area.getHeight() / 2;
        juce::Path p;
        if (isOpen())
            p.addTriangle(x0 + 9, m - 4, x0 + 13.5f, m + 4, x0 + 18, m - 4);
        else
            p.addTriangle(x0 + 10, m - 4.5f, x0 + 17, m, x0 + 10, m + 4.5f);
        g.setColour(colour(box_->textcolor));
        g.fillPath(p);
    }
    void itemClicked(const juce::MouseEvent &e) override
    {
        const float x0 = 24.0f * (float)(depth_of(this) - 1);
        // A click counts as hitting the triangle within 20 pixels of x0, so between 24 and 44 on
        // depth 2. Clicks on the label leave the branch as it is.
        if (e.position.x > x0 && e.position.x < x0 + 20)
            setOpen(!isOpen());
    }
    const juce::String &getLabel() const { return label_; }

    void expandToLevel(int level)
    {
        for (int i = 0; i < getNumSubItems(); i++)
            if (auto *b = dynamic_cast<BranchItem *>(getSubItem(i))) {
                // Decides about the children, which lie one deeper than this item. With level 2,
                // branches on depth 2 open because 1 < 2, and those on depth 3 close because 2 < 2
                // fails. The walk also goes into branches it has just closed, so the whole subtree
                // ends up in a known state.
                b->setOpen(depth_of(this) < level);
                b->expandToLevel(level);
            }
    }
    /* Opens (or closes) the branches a key path leads to; true on a match. */
    bool expandKey(const std::vector<juce::String> &path, int d, bool open, bool hasPath)
    {
        const bool last = !hasPath || d == (int)path.size() - 1;
        // The search starts at the hidden root with d -1, where there is no key and the children
        // are simply tried. With a path each depth has its own part; without one the same key is
        // compared at every depth.
        const juce::String key = d < 0 ? juce::String() : hasPath ? path[(size_t)d] : path.back();
        if (key.isNotEmpty()) {
            // The comparison is with the whole label as shown, so an array's branch matches with
            // its count included.
            if (key == label_) {
                if (last) {
                    setOpen(open);
                    // A plain key that matches a top-level branch doesn't end the search, which
                    // goes on below it. A deeper match also sets its ancestors, so that an opened
                    // branch is really visible, and then stops.
                    if (d != 0) {
                        // The loop ends before the root, the one item without a parent, so closing
                        // a key can't close the hidden root and empty the view.
                        for (juce::TreeViewItem *p = getParentItem(); p && p->getParentItem(); p = p->getParentItem())
                            p->setOpen(open);
                        return true;
                    }
                } else if (hasPath && d >= (int)path.size() - 1) {
                    return false;
                }
            } else if (hasPath) {
                // With a path, a branch that doesn't match its part rules out everything under it,
                // so the subtree is skipped.
                return false;
            }
        }
        for (int i = 0; i < getNumSubItems(); i++)
            if (auto *b = dynamic_cast<BranchItem *>(getSubItem(i)))
                if (b->expandKey(path, d + 1, open, hasPath))
                    return true;
        return false;
    }

private:
    DictView *box_;
    juce::String label_;
};

class LeafItem : public juce::TreeViewItem {
public:
    LeafItem(DictView *box, const juce::String &name, const juce::String &value)
        : box_(box), name_(name), value_(value)
    {
        setDrawsInLeftMargin(true);
    }
    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return name_ + name_; }
    // A negative width tells the tree to give the row all the width available.
    int getItemWidth() const override { return -1; }
    void paintItem(juce::Graphics &g, int width, int height) override
    {
        paint_background(*this, box_, g, width, height);
        // Leaves have no triangle, so their text starts further left than a branch label on the
        // same level: at 5 pixels on depth 1 and 29 on depth 2.
        const int x = 24 * depth_of(this) - 19;
        // Name and value are each cut to 511 characters for drawing; getLabel still returns them
        // in full.
        const juce::String head = (name_ + ": ").substring(0, 511);
        g.setColour(colour(box_->textcolor));
        g.setFont(tree_font(false));
        g.drawText(head, x, 0, width - x, height, juce::Justification::centredLeft, true);
        // Measured in the plain font that drew the name, so that the bold value starts right where
        // the name ends.
        const int w = tree_font(false).getStringWidth(head);
        g.setFont(tree_font(true));
        g.drawText(value_.substring(0, 511), x + w, 0, width - x - w, height, juce::Justification::centredLeft, true);
    }
    juce::String getLabel() const { return name_ + ": " + value_; }

private:
    DictView *box_;
    juce::String name_, value_;
};

// The component shown inside the box in one patcher view. It owns both the tree view and the root
// item, and fills the tree as soon as it is built, so a view opened late shows the current content
// without waiting for a change.
class DictionaryViewComponent : public juce::Component {
public:
    explicit DictionaryViewComponent(DictView *box) : box_(box), root_(box, "root")
    {
        tree_ = std::make_unique<juce::TreeView>();
        addAndMakeVisible(*tree_);
        // Indentation is left to the items, which work out their own offsets from their depth.
        tree_->setIndentSize(0);
        // Branches are open unless told otherwise, so a rebuild shows the whole dictionary
        // unfolded.
        tree_->setDefaultOpenness(true);
        tree_->setRootItem(&root_);
        tree_->setRootItemVisible(false);
        tree_->setMultiSelectEnabled(false);
        resized();
        // The root is hidden and can't be clicked, so it has to be opened here for its children to
        // show.
        root_.setOpen(true);
        regenerateTree();
    }
    ~DictionaryViewComponent() override
    {
        // The tree view doesn't own its root item and must let go of it before either is
        // destroyed.
        tree_->setRootItem(nullptr);
        root_.clearSubItems();
    }
    void paint(juce::Graphics &g) override { g.fillAll(colour(box_->bgcolor)); }
    void resized() override { tree_->setBounds(getLocalBounds()); }
    // Builds everything anew: what the user had opened or closed is lost and the view returns to
    // the top. The dictionary is first copied into plain nodes, and the items are made from that
    // copy after the dictionary has been released.
    void regenerateTree()
    {
        root_.clearSubItems();
        Node top;
        Snapshot s{(object *)box_, {}};
        // Looked up by name on each rebuild, so the tree follows whichever dictionary now has the
        // name. With an empty name, or one that isn't registered, the tree simply stays empty.
        if (_dictionary *d = box_->name && *box_->name->name ? dictobj_findregistered_retain(box_->name) : nullptr) {
            add_dictionary(s, d, top, 1);
            dictobj_release(d);
        }
        for (const Node &n : top.children)
            add(root_, n);
        root_.treeHasChanged();
        tree_->getViewport()->setViewPosition(0, 0);
    }
    BranchItem &getRoot() { return root_; }

private:
    void add(juce::TreeViewItem &parent, const Node &n)
    {
        if (!n.branch) {
            parent.addSubItem(new LeafItem(box_, n.name, n.value));
            return;
        }
        auto *b = new BranchItem(box_, n.name);
        // The parent takes ownership of the new item here, which is why clearSubItems on the root
        // is enough to free the whole tree.
        parent.addSubItem(b);
        for (const Node &c : n.children)
            add(*b, c);
    }
    DictView *box_;
    BranchItem root_;
    std::unique_ptr<juce::TreeView> tree_;
};

/* ---- the box ---- */

void dv_rebuild(DictView *x)
{
    x->rebuilds++;
    for (auto &v : *x->views)
        if (v.second)
            v.second->regenerateTree();
}

void dv_dictionary(DictView *x, symbol *name)
{
    if (!name || !*name->name)
        return;
    // The new reference is taken before the old one is given up. Naming the same dictionary again,
    // as dv_bang does, therefore can't drop its last reference halfway. An unknown name is
    // reported and leaves the current dictionary in place.
    _dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        object_error(x, "no dictionary named %s", name->name);
        return;
    }
    {
        std::lock_guard<std::mutex> g(*x->lock);
        if (x->dict) {
            // Detached before the release, while the reference still keeps the dictionary alive.
            object_detach_byptr(x, x->dict);
            dictobj_release(x->dict);
        }
        x->dict = d;
        x->name = name;
    }
    // Attaching makes the dictionary's changes arrive in dv_notify. The first build is requested
    // through the same qelem as later ones.
    object_attach_byptr_register(x, d, VEK_SYM("box"));
    qelem_set(x->rebuild);
}

// Takes a dictionary by pointer but passes it on by name, since the tree is built from a lookup by
// name. A dictionary that has no name yet is registered first and the name is read back.
void dv_setdictionary(DictView *x, _dictionary *d)
{
    if (!d)
        return;
    symbol *name = dictobj_namefromptr(d);
    if (!name)
        dictobj_register(d, &name);
    dv_dictionary(x, name);
}

// Repeats the lookup of the current name, which picks up a dictionary registered under it since,
// and requests a rebuild.
void dv_bang(DictView *x)
{
    if (x->name && *x->name->name)
        dv_dictionary(x, x->name);
}

// Serves both messages. "expandall" opens everything; "expand" with a number opens that many
// levels, and with none closes all. "expand" with a symbol opens one key, or closes it when a 0
// follows, and "::" in the symbol makes it a path such as lunch::hockey.
void dv_expand_now(DictView *x, symbol *s, long argc, atom *argv)
{
    const bool all = s == VEK_SYM("expandall");
    long level = 0;
    std::vector<juce::String> path;
    bool hasPath = false, open = true;
    if (!all && argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        const juce::String text = juce::String::fromUTF8(atom_getsym(argv)->name);
        open = argc < 2 || atom_getlong(argv + 1) != 0;
        hasPath = text.contains("::");
        juce::StringArray parts;
        if (hasPath)
            parts.addTokens(text, "::", "");
        else
            parts.add(text);
        // Splitting happens at each colon, so "lunch::hockey" gives lunch, an empty part and
        // hockey; the empty one is removed here.
        parts.removeEmptyStrings(false);
        for (const juce::String &p : parts) {
            if ((size_t)p.getNumBytesAsUTF8() > kMaxPathPart) {
                object_error(x, "expand: a key-path part longer than %zu bytes: %s", kMaxPathPart, p.toRawUTF8());
                return;
            }
            path.push_back(p);
        }
        // A symbol made of nothing but colons leaves no parts, and an empty path would be taken
        // for a level below.
        if (path.empty())
            return;
    } else {
        // 10000 lies far beyond the 1024 levels the copy allows, so it reaches every branch.
        level = all ? 10000 : argc > 0 ? atom_getlong(argv) : 0;
    }
    for (auto &v : *x->views) {
        if (!v.second)
            continue;
        BranchItem &root = v.second->getRoot();
        if (path.empty()) {
            for (int i = 0; i < root.getNumSubItems(); i++)
                if (auto *b = dynamic_cast<BranchItem *>(root.getSubItem(i))) {
                    // The top branches are set here because expandToLevel acts on the children of
                    // the item it is called on. Level 0 closes them all.
                    b->setOpen(level > 0);
                    b->expandToLevel((int)level);
                }
        } else {
            root.expandKey(path, -1, open, hasPath);
        }
    }
}

// The selector is passed along because dv_expand_now uses it to tell the two messages apart.
void dv_expand(DictView *x, symbol *s, long argc, atom *argv) { defer(x, (method)dv_expand_now, s, argc, argv); }

void *dv_notify(DictView *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Only the dictionary currently held triggers a rebuild. Every other notice, including other
    // ones from that dictionary, goes to the box's own handler.
    if (msg == VEK_SYM("modified") && sender && sender == x->dict) {
        qelem_set(x->rebuild); /* any thread: the rebuild runs on the main thread */
        return nullptr;
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

void dv_newpatcherview(DictView *x, object *view)
{
    juce::Component *holder = nullptr;
    // A view that can't host a component is left alone, and the box then has no tree in it.
    if (!view || !zgetfn(view, VEK_SYM("setcontainedcomponent")) || !zgetfn(view, VEK_SYM("boxcomponent")))
        return;
    object_method(view, VEK_SYM("boxcomponent"), x, &holder);
    if (!holder)
        return;
    auto *c = new DictionaryViewComponent(x);
    c->setVisible(true);
    object_method(view, VEK_SYM("setcontainedcomponent"), x, c);
    // The view is the key by which dv_freepatcherview and dictview_describe find this component
    // again.
    x->views->emplace_back(view, c);
}

void dv_freepatcherview(DictView *x, object *view)
{
    auto &v = *x->views;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->first == view) {
            // Erasing invalidates the iterators, so the function returns at once; one view has one
            // entry.
            v.erase(it);
            return;
        }
}

void dv_nothing(DictView *) {}

// The fields that dv_free uses are set before jbox_new, because a failure there frees the object
// straight away. The default colours are set before attr_args_process, so that attributes given in
// the arguments replace them.
void *dv_new(symbol *, long argc, atom *argv)
{
    auto *x = (DictView *)object_alloc(s_dictview);
    if (!x)
        return nullptr;
    x->views = new std::vector<std::pair<object *, juce::Component::SafePointer<DictionaryViewComponent>>>;
    x->lock = new std::mutex;
    x->dict = nullptr;
    x->name = VEK_SYM("");
    x->rebuilds = 0;
    x->rebuild = qelem_new(x, (method)dv_rebuild);
    const double bg[4] = {1, 1, 1, 1}, stripe[4] = {0.93, 0.93, 0.93, 1}, text[4] = {0, 0, 0, 1};
    std::memcpy(x->bgcolor, bg, sizeof bg);
    std::memcpy(x->stripecolor, stripe, sizeof stripe);
    std::memcpy(x->textcolor, text, sizeof text);
    if (jbox_new(&x->box, 0x43, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    attr_args_process(x, (short)argc, argv);
    jbox_ready(&x->box);
    return x;
}

// The qelem goes before the list of views, since the rebuild it would run walks that list.
void dv_free(DictView *x)
{
    jbox_free(&x->box);
    if (x->rebuild)
        qelem_free(x->rebuild);
    if (x->dict) {
        object_detach_byptr(x, x->dict);
        dictobj_release(x->dict);
    }
    delete x->views;
    delete x->lock;
}

// Registers one colour as four doubles at the given offset in DictView, so the field there has to
// be a double[4]. It is edited as rgba, repaints the box when changed and is saved with the
// patcher.
void add_colour(vekclass *c, const char *name, const char *label, size_t offset, const char *preview)
{
    class_addattr(c, attr_offset_array_new(name, VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, (long)offset));
    class_attr_addattr_parse(c, name, "style", VEK_SYM("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, name, "label", VEK_SYM("symbol"), 0, label);
    class_attr_addattr_parse(c, name, "preview", VEK_SYM("symbol"), 0, preview);
    class_attr_addattr_parse(c, name, "paint", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, name, "save", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, name, "introduced", VEK_SYM("symbol"), 0, "7.0.0");
}

/* ---- the test window ---- */

struct DvWindow {
    object ob;
    _jpatcher *patcher;
    object *view;
    void *viewbox;
    _dictionary *dict;
};

// The last window rectangle as x, y, width and height, shared by all dvwindow objects. A width of
// 0 means that nothing has been remembered yet.
double s_bounds[4] = {0, 0, 0, 0};

// Sample content with each kind of row: plain values, nested dictionaries, a list shown on one
// line, and an array that becomes a branch because it holds a dictionary.
_dictionary *sample_dictionary()
{
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("name"), VEK_SYM("sample"));
    dictionary_appendlong(d, VEK_SYM("height"), 45);
    _dictionary *food = dictionary_new();
    dictionary_appendsym(food, VEK_SYM("breakfast"), VEK_SYM("eggs"));
    dictionary_appendlong(food, VEK_SYM("calories"), 100);
    dictionary_appendsym(food, VEK_SYM("quality"), VEK_SYM("poor"));
    dictionary_appenddictionary(d, VEK_SYM("food"), (object *)food);
    _dictionary *lunch = dictionary_new();
    dictionary_appendsym(lunch, VEK_SYM("special"), VEK_SYM("waffles"));
    dictionary_appendlong(lunch, VEK_SYM("ismainmeal"), 0);
    _dictionary *hockey = dictionary_new();
    dictionary_appendlong(hockey, VEK_SYM("slapshot"), 100);
    _dictionary *battleship = dictionary_new();
    dictionary_appendsym(battleship, VEK_SYM("battleship"), VEK_SYM("fever"));
    atom exciting[2];
    atom_setobj(exciting, battleship);
    atom_setlong(exciting + 1, 38);
    _atomarray *excitement = atomarray_new(2, exciting);
    atomarray_flags(excitement, ATOMARRAY_FLAG_FREECHILDREN); /* it owns the dictionary it holds */
    dictionary_appendatomarray(hockey, VEK_SYM("exciting"), (object *)excitement);
    atom list[4];
    atom_setlong(list, 1);
    atom_setsym(list + 1, VEK_SYM("foo"));
    atom_setfloat(list + 2, 66.5);
    atom_setlong(list + 3, -1);
    dictionary_appendatoms(hockey, VEK_SYM("list"), 4, list);
    dictionary_appenddictionary(lunch, VEK_SYM("hockey"), (object *)hockey);
    dictionary_appenddictionary(d, VEK_SYM("lunch"), (object *)lunch);
    dictionary_appendsym(d, VEK_SYM("dinner"), VEK_SYM("rice"));
    dictionary_appendlong(d, VEK_SYM("sports"), 19);
    return d;
}

// Makes the box fill the window: items 2 and 3 of the view's rectangle are its width and height,
// and the box is placed at 0, 0 with that size. Does nothing until both the view and the box
// exist.
void dw_fit(DvWindow *x)
{
    if (!x->view || !x->viewbox)
        return;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x->view, VEK_SYM("rect"), &ac, &av) == VEK_ERR_NONE && ac >= 4) {
        const _rect r = {0, 0, atom_getfloat(av + 2), atom_getfloat(av + 3)};
        jbox_set_patching_rect((_jbox *)x->viewbox, &r);
    }
    sysmem_freeptr(av);
}

void dw_open(DvWindow *x)
{
    // An open window is brought forward, so each object has at most one.
    if (x->patcher) {
        object_method(x->patcher, VEK_SYM("front"));
        return;
    }
    const bool remembered = s_bounds[2] != 0;
    const _rect r = remembered ? _rect{s_bounds[0], s_bounds[1], s_bounds[2], s_bounds[3]} : _rect{200, 200, 600, 400};
    x->patcher = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!x->patcher)
        return;
    jpatcher_set_defrect(x->patcher, &r);
    object_attr_setsym(x->patcher, VEK_SYM("title"), gensym_tr("Dictionary"));
    object_attr_setchar(x->patcher, VEK_SYM("presentation"), 0);
    object_attr_setsym(x->patcher, VEK_SYM("toolbarid"), VEK_SYM("0"));
    object_attr_setchar(x->patcher, VEK_SYM("noedit"), 1);
    object_attr_setchar(x->patcher, VEK_SYM("cansave"), 0);
    object_attr_setchar(x->patcher, VEK_SYM("locked"), 1);
    object_attr_setchar(x->patcher, VEK_SYM("enablehscroll"), 0);
    object_attr_setchar(x->patcher, VEK_SYM("enablevscroll"), 0);
    // Attached so that dw_notify hears when the user closes the window.
    object_attach_byptr_register(x, x->patcher, VEK_SYM("nobox"));
    _jbox *b = newobject_sprintf(x->patcher, "@vekclass dictionaryview @patching_rect 0 0 100 100");
    x->viewbox = b ? jbox_get_object(b) : nullptr;
    if (x->viewbox)
        object_method(x->viewbox, VEK_SYM("setdictionary"), x->dict);
    object_method(x->patcher, VEK_SYM("vis"));
    // The view is asked for after "vis" has shown the patcher. It is attached too, because changes
    // of its rectangle drive dw_fit.
    x->view = (object *)jpatcher_get_firstview(x->patcher);
    if (x->view)
        object_attach_byptr_register(x, x->view, VEK_SYM("nobox"));
    dw_fit(x);
}

void dw_notify(DvWindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("free") && sender == x->patcher) {
        // Clearing the pointers lets the next double-click build a new window; left as they were,
        // dw_open would send "front" to a freed patcher.
        if (x->view)
            object_detach_byptr(x, x->view);
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
        x->view = nullptr;
        x->viewbox = nullptr;
    } else if (msg == VEK_SYM("attr_modified") && sender == x->view && data &&
               (symbol *)object_method(data, VEK_SYM("getname")) == VEK_SYM("rect")) {
        long ac = 0;
        atom *av = nullptr;
        // Moving or resizing the window stores its rectangle for the next one opened, and the box
        // is then fitted to the new size.
        if (object_attr_getvalueof(x->view, VEK_SYM("rect"), &ac, &av) == VEK_ERR_NONE && ac >= 4)
            for (int i = 0; i < 4; i++)
                s_bounds[i] = atom_getfloat(av + i);
        sysmem_freeptr(av);
        dw_fit(x);
    }
}

void dw_read(DvWindow *x, symbol *name)
{
    char file[VEK_PATH_MAX] = "";
    short path = 0;
    t_fourcc type = 0, json = 0x4a534f4e; /* 'JSON' */
    if (!name || !*name->name) {
        if (open_dialog(file, &path, &type, &json, 1) != 0)
            return;
    } else {
        // The buffer starts zeroed and the last byte isn't written, so a name that is too long is
        // cut but still terminated.
        std::strncpy(file, name->name, sizeof file - 1);
        if (locatefile_extended(file, &path, &type, nullptr, 0) != 0) {
            object_error(x, "%s: can't find file", name->name);
            return;
        }
    }
    _dictionary *d = nullptr;
    // The old dictionary is freed only after the new one has been read, so a failed read keeps the
    // previous content.
    if (dictionary_read(file, path, &d) == VEK_ERR_NONE && d) {
        if (x->dict)
            object_free(x->dict);
        x->dict = d;
    }
}

void *dw_new(symbol *, long, atom *)
{
    auto *x = (DvWindow *)object_alloc(s_dvwindow);
    if (!x)
        return nullptr;
    x->patcher = nullptr;
    x->view = nullptr;
    x->viewbox = nullptr;
    x->dict = sample_dictionary();
    return x;
}

void dw_free(DvWindow *x)
{
    if (_jpatcher *p = x->patcher) {
        // Cleared and detached before the free, so that dw_notify doesn't handle the closing of a
        // window whose owner is going away.
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    if (x->dict)
        object_free(x->dict);
}

// Writes one line per item, with a tab for each level: a branch with " +" when open or " -" when
// closed, and a leaf as its name and value. The sample gives "food +" followed by a tab and
// "breakfast: eggs". Closed branches are written out with their contents as well.
void describe(juce::TreeViewItem &item, int depth, std::string &out)
{
    for (int i = 0; i < item.getNumSubItems(); i++) {
        juce::TreeViewItem *sub = item.getSubItem(i);
        out += std::string((size_t)depth, '\t');
        if (auto *b = dynamic_cast<BranchItem *>(sub)) {
            out += b->getLabel().toStdString() + (b->isOpen() ? " +" : " -") + "\n";
            describe(*b, depth + 1, out);
        } else if (auto *l = dynamic_cast<LeafItem *>(sub)) {
            out += l->getLabel().toStdString() + "\n";
        }
    }
}

} // namespace

VEK_BEGIN_C

void dictview_initclass(void)
{
    // A second call returns here, so the classes are registered once.
    if (s_dictview)
        return;
    s_dictview = class_new("dict.view", (method)dv_new, (method)dv_free, sizeof(DictView), nullptr, ATOM_GIMME, 0L);
    jbox_initclass(s_dictview, 0);
    class_addmethod(s_dictview, (method)dv_dictionary, "dictionary", ATOM_SYM, 0L);
    class_addmethod(s_dictview, (method)dv_setdictionary, "setdictionary", ATOM_OBJ, 0L);
    class_addmethod(s_dictview, (method)dv_bang, "bang", 0L);
    class_addmethod(s_dictview, (method)dv_expand, "expand", ATOM_GIMME, 0L);
    class_addmethod(s_dictview, (method)dv_expand, "expandall", ATOM_GIMME, 0L);
    class_addmethod(s_dictview, (method)dv_nothing, "mousedown", ATOM_CANT, 0L);
    class_addmethod(s_dictview, (method)dv_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(s_dictview, (method)dv_nothing, "patcherview_vis", ATOM_CANT, 0L);
    class_addmethod(s_dictview, (method)dv_nothing, "patcherview_invis", ATOM_CANT, 0L);
    class_addmethod(s_dictview, (method)dv_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(s_dictview, (method)dv_freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    class_attr_addattr_parse(s_dictview, "patching_rect", "default", VEK_SYM("atom"), 0, "0 0 100 100");
    add_colour(s_dictview, "bgcolor", "Background Color", offsetof(DictView, bgcolor), "rect_fill");
    add_colour(s_dictview, "stripecolor", "Background Color 2", offsetof(DictView, stripecolor), "rect_fill");
    add_colour(s_dictview, "textcolor", "Text Color", offsetof(DictView, textcolor), "text_letter");
    class_register(VEK_SYM("box"), s_dictview);
    // dw_open creates its box under this alias, so the two names have to stay in step.
    class_alias(s_dictview, VEK_SYM("dictionaryview"));

    s_dvwindow = class_new("dvwindow", (method)dw_new, (method)dw_free, sizeof(DvWindow), nullptr, ATOM_GIMME, 0L);
    class_addmethod(s_dvwindow, (method)dw_open, "dblclick", ATOM_CANT, 0L);
    class_addmethod(s_dvwindow, (method)dw_notify, "notify", ATOM_CANT, 0L);
    class_addmethod(s_dvwindow, (method)dw_read, "read", ATOM_DEFSYM, 0L);
    class_register(VEK_SYM("box"), s_dvwindow);
}

long dictview_rebuildcount(void *box) { return box ? ((DictView *)box)->rebuilds : 0; }

// Describes the tree shown in the given view. The box must not be null. The caller frees the text,
// which is empty when the box has no component in that view.
char *dictview_describe(void *box, void *patcherview)
{
    std::string out;
    for (auto &v : *((DictView *)box)->views)
        if (v.first == patcherview && v.second)
            describe(v.second->getRoot(), 0, out);
    char *text = (char *)sysmem_newptr((long)out.size() + 1);
    if (text)
        std::memcpy(text, out.c_str(), out.size() + 1);
    return text;
}

// Null until the window has been opened, and again after it has been closed.
void *dvwindow_getpatcher(void *box) { return box ? ((DvWindow *)box)->patcher : nullptr; }

VEK_END_C
