/* The XML tree's classes and their node, element and character
 * operations.
 *
 * Invariant: a node's firstchild, lastchild and its children's sibling and
 * parent links always mirror the order of its childnodes list, and a node
 * is in at most one child list; so every walk can follow the links
 * (firstchild, nextsibling, parentnode) without recursion, and freeing a
 * node frees each descendant exactly once. Character data is kept in a
 * block whose capacity is the power of two at or above length + 1, so
 * appending pieces one by one stays linear. */
#include "browser/xmltree/xmltree.h"
#include "browser/xmltree/xmltree_private.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/linklist.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"
#include "kernel/systhread.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Indexed by the constants below and filled by xmltree_init; an empty slot tells make that the
// classes are not registered yet. kClassNames follows the same order, so a new kind of node needs
// its place in both.
vekclass *s_classes[6];
enum { C_DOCUMENT, C_ELEMENT, C_ATTRIBUTE, C_TEXT, C_COMMENT, C_CDATA };

symbol *empty() { return gensym(""); }

/* ---- the lock of the linking operations ---- */

struct treelock {
    // Remembered at construction, so that the destructor unlocks the mutex that was locked even if
    // the node's owner changes in between.
    systhread_mutex m = nullptr;
    // Locks the document that owns parent; a node outside a document is linked without a lock. The
    // mutex has to be recursive, because xmltree_node_appendchild holds it while xmltree_detach
    // and xmltree_append_new take it again.
    explicit treelock(t_xmltree_node *parent)
    {
        t_xmltree_node *doc = parent ? parent->ownerdocument : nullptr;
        if (doc && doc->nodetype == VEK_SYM("document"))
            m = ((t_xmltree_document *)doc)->treelock;
        if (m)
            systhread_mutex_lock(m);
    }
    ~treelock()
    {
        if (m)
            systhread_mutex_unlock(m);
    }
};

/* ---- links ---- */

void rederive_ends(t_xmltree_node *parent)
{
    // Reads both ends anew from the list, which is what counts after a change in its middle or its
    // order. lastchild is nulled first, so the result for an empty list does not depend on
    // linklist_last writing to it.
    parent->firstchild = (t_xmltree_node *)linklist_getindex(parent->childnodes, 0);
    parent->lastchild = nullptr;
    linklist_last(parent->childnodes, (void **)&parent->lastchild);
}

/* Links child to the entries either side of index in parent's list. */
void link_at(t_xmltree_node *parent, t_xmltree_node *child, long index)
{
    // child must already be in the list at index, so its neighbours sit at index - 1 and index +
    // 1. With B just put between A and C, index is 1, prev is A and next is C; at an end of the
    // list one of them is null. The parent's firstchild and lastchild are not updated, so callers
    // follow with rederive_ends.
    auto *prev = index > 0 ? (t_xmltree_node *)linklist_getindex(parent->childnodes, index - 1) : nullptr;
    auto *next = (t_xmltree_node *)linklist_getindex(parent->childnodes, index + 1);
    child->previoussibling = prev;
    child->nextsibling = next;
    if (prev)
        prev->nextsibling = child;
    if (next)
        next->previoussibling = child;
    child->parentnode = parent;
}

// A child list is made when the first child needs it, so a leaf carries none. False means that the
// list could not be allocated.
bool make_childlist(t_xmltree_node *parent)
{
    if (!parent->childnodes)
        parent->childnodes = linklist_new();
    return parent->childnodes != nullptr;
}

/* True when node is candidate or one of its ancestors. */
bool is_ancestor(t_xmltree_node *candidate, t_xmltree_node *node)
{
    for (; node; node = node->parentnode)
        if (node == candidate)
            return true;
    return false;
}

/* Refuses a null child and one that would contain its own parent. */
bool linkable(t_xmltree_node *parent, t_xmltree_node *child)
{
    // is_ancestor begins with parent itself, so a node cannot become its own child either. Without
    // this test a climb through parentnode could run in a circle and not end.
    return parent && child && !is_ancestor(child, parent);
}

} // namespace

/* Takes node out of its parent's list without freeing it. */
void xmltree_detach(t_xmltree_node *node)
{
    // A node without a parent is left as it is, so the linking calls can detach a new node and an
    // already linked one alike.
    t_xmltree_node *parent = node->parentnode;
    if (!parent)
        return;
    treelock lock(parent);
    if (linklist_chuckobject(parent->childnodes, node) == 0) {
        // The neighbours are joined through node's own links, so this must come before those are
        // cleared. Taking B out of A B C makes A and C point at each other.
        if (node->previoussibling)
            node->previoussibling->nextsibling = node->nextsibling;
        if (node->nextsibling)
            node->nextsibling->previoussibling = node->previoussibling;
        rederive_ends(parent);
    }
    // ownerdocument is kept: a detached node still knows its document, though it now belongs to
    // whoever detached it.
    node->parentnode = node->previoussibling = node->nextsibling = nullptr;
}

/* The reader's append: child is new and linked nowhere. */
t_vek_err xmltree_append_new(t_xmltree_node *parent, t_xmltree_node *child)
{
    // The old last child is at hand in lastchild, so no search of the list and no rederive_ends is
    // needed. On failure nothing has been linked and child still belongs to the caller.
    treelock lock(parent);
    if (!make_childlist(parent) || linklist_append(parent->childnodes, child) < 0)
        return VEK_ERR_GENERIC;
    t_xmltree_node *last = parent->lastchild;
    child->previoussibling = last;
    if (last)
        last->nextsibling = child;
    child->nextsibling = nullptr;
    child->parentnode = parent;
    // A parent that has no owner is itself taken as the owner.
    child->ownerdocument = parent->ownerdocument ? parent->ownerdocument : parent;
    if (!parent->firstchild)
        parent->firstchild = child;
    parent->lastchild = child;
    return VEK_ERR_NONE;
}

/* The next node of a walk in document order below root, or null. */
t_xmltree_node *xmltree_walk_next(t_xmltree_node *root, t_xmltree_node *node, bool descend)
{
    // With descend false the children of node are skipped and the walk goes on behind its subtree.
    if (descend && node->firstchild)
        return node->firstchild;
    // Climbs until a node with a next sibling is found. Take a root with children b and d, where b
    // holds c: from c the climb reaches b and returns d; from d it reaches the root and returns
    // null. The root is tested before its sibling is looked at, so the walk does not leave the
    // subtree.
    for (; node && node != root; node = node->parentnode)
        if (node->nextsibling)
            return node->nextsibling;
    return nullptr;
}

/* ---- values ---- */

namespace {

// Drops both forms a value can have, atoms and text. nodevaluekind says which one is in force, so
// it must go back to none together with the pointers.
void free_values(t_xmltree_node *node)
{
    sysmem_freeptr(node->nodevalue);
    node->nodevalue = nullptr;
    node->nodevaluecount = 0;
    sysmem_freeptr(node->nodevaluetext);
    node->nodevaluetext = nullptr;
    node->nodevaluekind = XMLTREE_VALUE_NONE;
}

// text needs no terminator of its own, as one is added after length bytes. The copy comes from
// sysmem_newptr and belongs to the caller.
char *copy_text(const char *text, long length)
{
    char *copy = (char *)sysmem_newptr(length + 1);
    if (copy) {
        std::memcpy(copy, text, (size_t)length);
        copy[length] = 0;
    }
    return copy;
}

/* Takes every child and attribute out of node into stack, unfreed. */
void take_lists(t_xmltree_node *node, std::vector<t_xmltree_node *> &stack)
{
    // Attributes are taken along with children, since node owns both. The lists themselves go away
    // here, so from now on the items are reached through stack, and its user has to free them.
    for (_linklist **list : {&node->childnodes, &node->attributes}) {
        if (!*list)
            continue;
        linklist_funall(*list, [](void *item, void *to) {
            ((std::vector<t_xmltree_node *> *)to)->push_back((t_xmltree_node *)item);
        }, &stack);
        linklist_chuck(*list);
        *list = nullptr;
    }
    node->firstchild = node->lastchild = nullptr;
}

// Counts the terminator and starts at 16: a length of 15 gives 16, 16 gives 32 and 40 gives 64.
long data_capacity(long length)
{
    long cap = 16;
    while (cap < length + 1)
        cap *= 2;
    return cap;
}

} // namespace

/* Replaces count bytes at offset by length bytes of text; offsets clamped. */
t_vek_err xmltree_charnode_splice(t_xmltree_charnode *node, long offset, long count, const char *text, long length)
{
    if (!node)
        return VEK_ERR_GENERIC;
    // The capacity is not stored but worked out from the length at each call, so length and
    // chardata have to change together. text must not point into this node's own block, which may
    // move before the bytes are copied.
    long old = node->chardata ? (long)node->length : 0;
    // In a text of 6 bytes an offset of 9 becomes 6, and a count there becomes 0, so the new text
    // is appended.
    offset = offset < 0 ? 0 : (offset > old ? old : offset);
    count = count < 0 ? 0 : (count > old - offset ? old - offset : count);
    if (!text)
        length = 0;
    long size = old - count + length;
    // A missing block needs its own test, because length 0 already counts as capacity 16: adding 5
    // bytes to an empty node would show no change. Adding 10 bytes to 10 goes from 16 to 32 and
    // makes the block grow.
    if (!node->chardata || data_capacity(size) != data_capacity(old)) {
        char *grown = (char *)sysmem_resizeptr(node->chardata, data_capacity(size));
        if (!grown)
            return VEK_ERR_OUT_OF_MEMORY;
        if (!node->chardata)
            grown[0] = 0;
        node->chardata = grown;
    }
    // The tail moves before the new bytes go in, and its old and new places may overlap, hence
    // memmove. With abcdef, offset 2, count 2 and XYZ, the two bytes ef move from 4 to 5, then XYZ
    // fills 2 to 4, giving abXYZef with a length of 7.
    std::memmove(node->chardata + offset + length, node->chardata + offset + count, (size_t)(old - offset - count));
    if (length)
        std::memcpy(node->chardata + offset, text, (size_t)length);
    node->length = size;
    node->chardata[size] = 0;
    return VEK_ERR_NONE;
}

/* ---- set-up and freeing ---- */

t_vek_err xmltree_node_new(t_xmltree_node *node, symbol *nodetype)
{
    // Frees nothing, so it must run on fresh memory or, as in xmltree_node_free, after the old
    // contents were released. Names and types are set to the empty symbol rather than null, so
    // their text can be read without a test.
    node->nodename = empty();
    node->nodevalue = nullptr;
    node->nodevaluecount = 0;
    node->nodevaluetext = nullptr;
    node->nodetype = nodetype ? nodetype : empty();
    node->parentnode = node->firstchild = node->lastchild = nullptr;
    node->previoussibling = node->nextsibling = node->ownerdocument = nullptr;
    node->childnodes = node->attributes = nullptr;
    node->nodevaluekind = XMLTREE_VALUE_NONE;
    return VEK_ERR_NONE;
}

t_vek_err xmltree_charnode_new(t_xmltree_charnode *node, symbol *nodetype)
{
    xmltree_node_new(&node->node, nodetype);
    // Character nodes take their type as their name, for instance text or comment.
    node->node.nodename = node->node.nodetype;
    node->length = 0;
    node->chardata = nullptr;
    return VEK_ERR_NONE;
}

/* Frees the subtree without recursion: each node's lists are emptied into
 * a stack before the node itself is freed, so object_free of a node never
 * reaches a child. */
t_vek_err xmltree_node_free(t_xmltree_node *node)
{
    // node is not taken out of its own parent's list here, so a linked node has to be detached
    // before it is freed.
    std::vector<t_xmltree_node *> stack;
    take_lists(node, stack);
    while (!stack.empty()) {
        t_xmltree_node *n = stack.back();
        stack.pop_back();
        take_lists(n, stack);
        object_free(n);
    }
    free_values(node);
    // Leaves no pointer to a freed list or value behind in the node.
    xmltree_node_new(node, nullptr);
    return VEK_ERR_NONE;
}

t_vek_err xmltree_charnode_free(t_xmltree_charnode *node)
{
    sysmem_freeptr(node->chardata);
    node->chardata = nullptr;
    node->length = 0;
    return xmltree_node_free(&node->node);
}

namespace {

template <class T> T *make(int which, symbol *type)
{
    // The first object made registers the classes, so users of the constructors need not call
    // xmltree_init themselves.
    if (!s_classes[which])
        xmltree_init();
    T *x = (T *)object_alloc(s_classes[which]);
    if (!x)
        return nullptr;
    // Character nodes have length and chardata to set besides the node fields. The other types are
    // cast to t_xmltree_node, which relies on it being the first member of their structs; their
    // further fields are left to the calling constructor.
    if constexpr (std::is_same_v<T, t_xmltree_charnode>)
        xmltree_charnode_new(x, type);
    else
        xmltree_node_new((t_xmltree_node *)x, type);
    return x;
}

} // namespace

t_xmltree_document *xmltree_document_new()
{
    auto *x = make<t_xmltree_document>(C_DOCUMENT, VEK_SYM("document"));
    if (!x)
        return nullptr;
    // A document is its own owner, so treelock finds the mutex the same way whether parent is the
    // document or a node inside it.
    x->node.ownerdocument = &x->node;
    x->filename = empty();
    x->filepath = 0;
    x->parsecursor = nullptr;
    x->parsedepth = 0;
    x->hasheader = 0;
    x->encoding = VEK_SYM("utf-8");
    x->hasprocessinginstruction = 0;
    x->pitarget = x->pidata = empty();
    x->converter = nullptr;
    systhread_mutex_new(&x->treelock, SYSTHREAD_MUTEX_RECURSIVE);
    return x;
}

t_xmltree_element *xmltree_element_new() { return make<t_xmltree_node>(C_ELEMENT, VEK_SYM("element")); }

t_xmltree_attribute *xmltree_attribute_new()
{
    auto *x = make<t_xmltree_attribute>(C_ATTRIBUTE, VEK_SYM("attribute"));
    if (x)
        x->specified = 0;
    return x;
}

t_xmltree_text *xmltree_text_new() { return make<t_xmltree_charnode>(C_TEXT, VEK_SYM("text")); }
t_xmltree_comment *xmltree_comment_new() { return make<t_xmltree_charnode>(C_COMMENT, VEK_SYM("comment")); }
t_xmltree_cdata *xmltree_cdata_new() { return make<t_xmltree_charnode>(C_CDATA, VEK_SYM("cdata")); }

// Freeing the tree takes no lock, so no other thread may be working on the document by now.
void xmltree_document_free(t_xmltree_document *x)
{
    xmltree_node_free(&x->node);
    if (x->converter)
        object_free(x->converter);
    x->converter = nullptr;
    if (x->treelock)
        systhread_mutex_free(x->treelock);
    x->treelock = nullptr;
}

void xmltree_element_free(t_xmltree_element *x) { xmltree_node_free(x); }
void xmltree_attribute_free(t_xmltree_attribute *x) { xmltree_node_free(&x->node); }
void xmltree_text_free(t_xmltree_text *x) { xmltree_charnode_free(x); }
void xmltree_comment_free(t_xmltree_comment *x) { xmltree_charnode_free(x); }
void xmltree_cdata_free(t_xmltree_cdata *x) { xmltree_charnode_free(x); }

/* ---- document operations ---- */

t_xmltree_element *xmltree_document_createelement(t_xmltree_document *doc, symbol *tagname)
{
    // The new element knows its document but is in no child list; it belongs to the caller until
    // it is linked.
    t_xmltree_element *x = xmltree_element_new();
    if (x) {
        x->nodename = tagname ? tagname : empty();
        x->ownerdocument = (t_xmltree_node *)doc;
    }
    return x;
}

namespace {

// Takes a constructor's result as it comes, null included, so the three callers can pass it on
// without a test of their own.
t_xmltree_charnode *create_charnode(t_xmltree_document *doc, t_xmltree_charnode *x, const char *text)
{
    if (!x)
        return nullptr;
    x->node.ownerdocument = (t_xmltree_node *)doc;
    if (text)
        xmltree_charnode_splice(x, 0, 0, text, (long)std::strlen(text));
    return x;
}

} // namespace

t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *doc, const char *text)
{
    return create_charnode(doc, xmltree_text_new(), text);
}

t_xmltree_comment *xmltree_document_createcomment(t_xmltree_document *doc, const char *text)
{
    return create_charnode(doc, xmltree_comment_new(), text);
}

t_xmltree_cdata *xmltree_document_createcdatasection(t_xmltree_document *doc, const char *text)
{
    return create_charnode(doc, xmltree_cdata_new(), text);
}

t_xmltree_attribute *xmltree_document_createattribute(t_xmltree_document *doc, symbol *name)
{
    // The attribute is attached to no element yet; xmltree_element_setattributenode does that.
    t_xmltree_attribute *x = xmltree_attribute_new();
    if (x) {
        x->node.nodename = name ? name : empty();
        x->node.ownerdocument = (t_xmltree_node *)doc;
    }
    return x;
}

void xmltree_document_createheader(t_xmltree_document *doc, symbol *encoding)
{
    if (!doc)
        return;
    // Names are compared as symbols, so the spelling has to match exactly, letter case included.
    // With iso-8859-1 the header is turned on and the encoding kept; a name outside this list, or
    // null, turns the header off and sets utf-8.
    for (const char *name : {"utf-8", "utf-16", "iso-8859-1", "us-ascii"})
        if (encoding == gensym(name)) {
            doc->hasheader = 1;
            doc->encoding = encoding;
            return;
        }
    doc->hasheader = 0;
    doc->encoding = VEK_SYM("utf-8");
}

void xmltree_document_createprocessinginstruction(t_xmltree_document *doc, symbol *target, symbol *data)
{
    if (!doc)
        return;
    doc->hasprocessinginstruction = 1;
    // Null becomes the empty symbol, so both fields can be read as symbols without a test.
    doc->pitarget = target ? target : empty();
    doc->pidata = data ? data : empty();
}

t_vek_err xmltree_document_filename(t_xmltree_document *doc, void *, long argc, atom *argv)
{
    // Setting the attribute with no arguments clears the name.
    doc->filename = argc > 0 && argv ? atom_getsym(argv) : empty();
    return VEK_ERR_NONE;
}

/* ---- linking ---- */

t_vek_err xmltree_node_appendchild(t_xmltree_node *parent, t_xmltree_node *child)
{
    // Moves child to the end of the list from wherever it was linked, this same parent included.
    // If the append fails after the detach, child is in no list and belongs to the caller.
    if (!linkable(parent, child))
        return VEK_ERR_GENERIC;
    // Held over both steps, so another thread that takes this lock does not find child between its
    // two places.
    treelock lock(parent);
    xmltree_detach(child);
    return xmltree_append_new(parent, child);
}

t_vek_err xmltree_node_insertbefore(t_xmltree_node *parent, t_xmltree_node *child, t_xmltree_node *refchild)
{
    // child cannot be its own reference: once it is detached, there would be no position left to
    // look up.
    if (!linkable(parent, child) || child == refchild)
        return VEK_ERR_GENERIC;
    treelock lock(parent);
    // Detaching comes before the index is looked up, because it may shift it. When A moves before
    // C in A B C, C is at 1 once A is out, and inserting there gives B A C; the earlier index 2
    // would have put A behind C.
    xmltree_detach(child);
    if (!make_childlist(parent))
        return VEK_ERR_GENERIC;
    // A null refchild, or one that is not in this list, puts child first.
    long index = refchild ? (long)linklist_objptr2index(parent->childnodes, refchild) : 0;
    if (index < 0)
        index = 0;
    if (linklist_insertindex(parent->childnodes, child, index) < 0)
        return VEK_ERR_GENERIC;
    link_at(parent, child, index);
    child->ownerdocument = parent->ownerdocument;
    rederive_ends(parent);
    return VEK_ERR_NONE;
}

t_vek_err xmltree_node_replacechild(t_xmltree_node *parent, t_xmltree_node *newchild, t_xmltree_node *oldchild)
{
    if (!parent || !oldchild || !parent->childnodes)
        return VEK_ERR_GENERIC;
    // Replacing a node by itself succeeds without a change; a null newchild is refused.
    if (!newchild || newchild == oldchild)
        return newchild ? VEK_ERR_NONE : VEK_ERR_GENERIC;
    if (!linkable(parent, newchild))
        return VEK_ERR_GENERIC;
    treelock lock(parent);
    // An oldchild that is not in this list counts as success without a change, and the test comes
    // before newchild is taken from its old place.
    if (linklist_objptr2index(parent->childnodes, oldchild) < 0)
        return VEK_ERR_NONE;
    // The index is looked up again after the detach, as newchild may be an earlier sibling:
    // replacing C by A in A B C finds C at 1, no longer at 2. newchild may also come from below
    // oldchild, and has to be out of that subtree before oldchild is deleted.
    xmltree_detach(newchild);
    long index = (long)linklist_objptr2index(parent->childnodes, oldchild);
    linklist_insertindex(parent->childnodes, newchild, index);
    // The insertion pushed oldchild from index to index + 1.
    linklist_deleteindex(parent->childnodes, index + 1);
    // The neighbours still point at oldchild until link_at turns them to newchild.
    link_at(parent, newchild, index);
    newchild->ownerdocument = parent->ownerdocument;
    rederive_ends(parent);
    return VEK_ERR_NONE;
}

t_vek_err xmltree_node_removechild(t_xmltree_node *parent, t_xmltree_node *child)
{
    if (!parent || !child || !parent->childnodes)
        return VEK_ERR_GENERIC;
    treelock lock(parent);
    // A child of another parent is left alone, and this still counts as success. Comparing
    // parentnode first spares a search of the list in that case.
    if (child->parentnode != parent || linklist_objptr2index(parent->childnodes, child) < 0)
        return VEK_ERR_NONE;
    // child is freed with its whole subtree, and must be out of the list first, since its free
    // method does not unlink it.
    xmltree_detach(child);
    object_free(child);
    return VEK_ERR_NONE;
}

t_vek_err xmltree_node_removeallchildren(t_xmltree_node *node)
{
    if (!node)
        return VEK_ERR_GENERIC;
    std::vector<t_xmltree_node *> stack;
    // take_lists would empty the attributes as well, so they are hidden from it and put back
    // afterwards: this call removes children and leaves the attributes alone.
    _linklist *attributes = node->attributes;
    node->attributes = nullptr;
    take_lists(node, stack);
    node->attributes = attributes;
    // The children have left node's list, so none of them may still point up at it while they are
    // freed.
    for (t_xmltree_node *child : stack)
        child->parentnode = nullptr;
    for (t_xmltree_node *child : stack)
        object_free(child);
    return VEK_ERR_NONE;
}

long xmltree_node_haschildnodes(t_xmltree_node *node)
{
    // The size is tested and not just the pointer, because a list stays in place, empty, after its
    // last child was detached.
    return node && node->childnodes && linklist_getsize(node->childnodes) > 0 ? 1 : 0;
}

t_vek_err xmltree_node_sortchildlist(t_xmltree_node *node, xmltree_compare_fn compare)
{
    if (!node || !node->childnodes)
        return VEK_ERR_GENERIC;
    // The sort reorders the list alone; the sibling links describe the old order until the pass
    // below rewrites them.
    linklist_sort(node->childnodes, compare);
    t_xmltree_node *prev = nullptr;
    // prev carries the child visited before. A visit ends the chain at its own child and the next
    // visit extends it, so the first child keeps a null previous link and the last a null next
    // link. For C then A, C starts with both links null, then A gets C as previous and C gets A as
    // next.
    linklist_funall(node->childnodes, [](void *item, void *at) {
        auto **prev = (t_xmltree_node **)at;
        auto *child = (t_xmltree_node *)item;
        child->previoussibling = *prev;
        child->nextsibling = nullptr;
        if (*prev)
            (*prev)->nextsibling = child;
        *prev = child;
    }, &prev);
    rederive_ends(node);
    return VEK_ERR_NONE;
}

/* ---- cloning ---- */

namespace {

// Kept in the order of the C_ constants and spelled as in xmltree_init, since class_index turns a
// matching name into a slot number.
const char *const kClassNames[6] = {"xmltree_document", "xmltree_element", "xmltree_attribute",
                                    "xmltree_text", "xmltree_comment", "xmltree_cdata"};

// Goes by the object's class and not by nodetype, because the class decides which struct lies
// behind the pointer that clone_one casts. Returns -1 for a class outside these six.
int class_index(t_xmltree_node *node)
{
    symbol *name = object_classname(node);
    for (int i = 0; i < 6; i++)
        if (name == gensym(kClassNames[i]))
            return i;
    return -1;
}

/* A copy of one node without its children. */
t_xmltree_node *clone_one(t_xmltree_node *node, t_xmltree_node *owner)
{
    t_xmltree_node *copy = nullptr;
    switch (class_index(node)) {
    case C_DOCUMENT: {
        // The copy gets a lock of its own from xmltree_document_new. The converter is not carried
        // over and stays null.
        t_xmltree_document *d = xmltree_document_new(), *from = (t_xmltree_document *)node;
        if (d) {
            d->filename = from->filename;
            d->filepath = from->filepath;
            d->hasheader = from->hasheader;
            d->encoding = from->encoding;
            d->hasprocessinginstruction = from->hasprocessinginstruction;
            d->pitarget = from->pitarget;
            d->pidata = from->pidata;
        }
        copy = (t_xmltree_node *)d;
        break;
    }
    case C_ELEMENT: copy = xmltree_element_new(); break;
    case C_ATTRIBUTE: {
        t_xmltree_attribute *a = xmltree_attribute_new();
        if (a)
            a->specified = ((t_xmltree_attribute *)node)->specified;
        copy = (t_xmltree_node *)a;
        break;
    }
    case C_TEXT: case C_COMMENT: case C_CDATA: {
        int which = class_index(node);
        t_xmltree_charnode *c = which == C_TEXT ? xmltree_text_new()
                                : which == C_COMMENT ? xmltree_comment_new() : xmltree_cdata_new();
        auto *from = (t_xmltree_charnode *)node;
        // An original without a block leaves the copy without one. If the text cannot be copied,
        // the half-made node is freed and the clone fails.
        if (c && from->chardata && xmltree_charnode_splice(c, 0, 0, from->chardata, (long)from->length) != 0) {
            object_free(c);
            c = nullptr;
        }
        copy = (t_xmltree_node *)c;
        break;
    }
    default: return nullptr; /* a class of an external's own cannot be copied */
    }
    if (!copy)
        return nullptr;
    copy->nodename = node->nodename;
    copy->nodetype = node->nodetype;
    // A copied document owns itself, and the nodes cloned below it take it as their owner in turn;
    // other nodes get the owner passed in.
    copy->ownerdocument = class_index(node) == C_DOCUMENT ? copy : owner;
    // The value is copied in the form it has, so text stays text and is not split into atoms on
    // the way.
    if (node->nodevaluekind == XMLTREE_VALUE_ATOMS)
        xmltree_node_nodevalue(copy, nullptr, (long)node->nodevaluecount, node->nodevalue);
    else if (node->nodevaluekind == XMLTREE_VALUE_TEXT)
        xmltree_node_setnodevalasstring(copy, node->nodevaluetext ? node->nodevaluetext : "");
    // Attributes pass through this same function, so their values and specified flags are copied
    // too. They get the owner of the copy, which for a document is the new document.
    if (node->attributes) {
        long n = (long)linklist_getsize(node->attributes);
        for (long i = 0; i < n; i++) {
            t_xmltree_node *a = clone_one((t_xmltree_node *)linklist_getindex(node->attributes, i), copy->ownerdocument);
            if (!a || ((copy->attributes || (copy->attributes = linklist_new())) &&
                       linklist_append(copy->attributes, a) < 0)) {
                if (a)
                    object_free(a);
                object_free(copy);
                return nullptr;
            }
        }
    }
    return copy;
}

} // namespace

t_xmltree_node *xmltree_node_clonenode(t_xmltree_node *node)
{
    if (!node || !object_valid(node))
        return nullptr;
    // The clone keeps the original's document, unless node is a document itself. It has no parent,
    // so it belongs to the caller.
    t_xmltree_node *root = clone_one(node, node->ownerdocument);
    if (!root)
        return nullptr;
    t_xmltree_node *owner = root->ownerdocument;
    /* copies[k] is the copy of the k-th open ancestor on the walk */
    std::vector<t_xmltree_node *> copies{root};
    std::vector<t_xmltree_node *> originals{node};
    t_xmltree_node *n = node->firstchild;
    while (n) {
        // Drops the ancestors whose subtrees are done until the parent of n is on top. With b and
        // d below node, and c below b, the stack holds node and b at c; at d, b is dropped and the
        // copy of d goes under the root copy. node stays at the bottom, because the nodes walked
        // all lie below it.
        while (originals.back() != n->parentnode) {
            originals.pop_back();
            copies.pop_back();
        }
        t_xmltree_node *c = clone_one(n, owner);
        // c is not linked when this fails, so it is freed by itself; the copies made before it
        // hang below root and go with it.
        if (!c || xmltree_append_new(copies.back(), c) != 0) {
            if (c)
                object_free(c);
            object_free(root);
            return nullptr;
        }
        // xmltree_append_new makes the parent the owner when the parent has none, so the owner is
        // set again here, null included.
        c->ownerdocument = owner;
        originals.push_back(n);
        copies.push_back(c);
        n = xmltree_walk_next(node, n, true);
    }
    return root;
}

/* ---- values ---- */

t_vek_err xmltree_node_getnodevalue(t_xmltree_node *node, void *, long *count, atom **atoms)
{
    // Works in two ways. When *count and *atoms are both set they describe the caller's array: at
    // most *count atoms are copied, and *count becomes the number copied, so a value of seven
    // atoms and an array of 4 leave 4. Otherwise an array is allocated with sysmem_newptr, and the
    // caller has to free it.
    if (!node || !count || !atoms)
        return VEK_ERR_GENERIC;
    std::vector<atom> parsed;
    const atom *from = nullptr;
    long n = 0;
    if (node->nodevaluekind == XMLTREE_VALUE_ATOMS) {
        from = node->nodevalue;
        n = (long)node->nodevaluecount;
    } else if (node->nodevaluekind == XMLTREE_VALUE_TEXT) {
        atom *read = nullptr;
        long got = 0;
        // The text is split again at each call; the node keeps its text form.
        text_toatoms(node->nodevaluetext ? node->nodevaluetext : "", &got, &read);
        // Copied into a vector, so the block from text_toatoms can be freed at once and the later
        // returns have nothing to release.
        parsed.assign(read, read + got);
        sysmem_freeptr(read);
        from = parsed.data();
        n = got;
    } else {
        // A node without a value returns success and leaves *count and *atoms as they were, so
        // callers have to set both beforehand.
        return VEK_ERR_NONE;
    }
    if (*count && *atoms) {
        if (n < *count)
            *count = n;
        atom_copy(*count, from, *atoms);
        return VEK_ERR_NONE;
    }
    *count = n;
    *atoms = n ? (atom *)sysmem_newptr(n * (long)sizeof(atom)) : nullptr;
    if (n && !*atoms) {
        *count = 0;
        return VEK_ERR_OUT_OF_MEMORY;
    }
    if (n)
        atom_copy(n, from, *atoms);
    return VEK_ERR_NONE;
}

t_vek_err xmltree_node_nodevalue(t_xmltree_node *node, void *, long count, atom *atoms)
{
    if (!node)
        return VEK_ERR_GENERIC;
    // The old value goes first, so atoms must not point into this node's own nodevalue. A count of
    // zero or null atoms ends here, which makes this also the way to clear a value.
    free_values(node);
    if (count <= 0 || !atoms)
        return VEK_ERR_NONE;
    node->nodevalue = (atom *)sysmem_newptr(count * (long)sizeof(atom));
    if (!node->nodevalue)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_copy(count, atoms, node->nodevalue);
    // Count and kind are set after the allocation has succeeded; if it fails, the node simply has
    // no value.
    node->nodevaluecount = count;
    node->nodevaluekind = XMLTREE_VALUE_ATOMS;
    return VEK_ERR_NONE;
}

t_vek_err xmltree_node_setnodevalasstring(t_xmltree_node *node, const char *text)
{
    if (!node)
        return VEK_ERR_GENERIC;
    // text must not be this node's own nodevaluetext, which is freed here. Null is stored as an
    // empty text, which differs from having no value.
    free_values(node);
    node->nodevaluetext = copy_text(text ? text : "", text ? (long)std::strlen(text) : 0);
    // After a failed copy the kind is text with a null pointer, which the reading functions take
    // as an empty text.
    node->nodevaluekind = XMLTREE_VALUE_TEXT;
    return node->nodevaluetext ? VEK_ERR_NONE : VEK_ERR_OUT_OF_MEMORY;
}

void xmltree_appendatom(const atom *a, std::string &out)
{
    // The atoms written here end in a space that parts them from the next one. The comma case
    // relies on it, and xmltree_valuetext drops the last.
    char piece[512];
    piece[0] = 0;
    switch (atom_gettype(a)) {
    case ATOM_LONG: std::snprintf(piece, sizeof piece, "%lld ", (long long)atom_getlong(a)); break;
    case ATOM_FLOAT: {
        // In this format the largest double takes 317 characters with its sign, so piece has room
        // for it.
        std::snprintf(piece, sizeof piece, "%f", atom_getfloat(a));
        size_t n = std::strlen(piece);
        // Trailing zeros go but the point stays, so a whole number still looks like a float:
        // 1.500000 becomes 1.5, and 2.000000 keeps its point with nothing after it. The search for
        // a point protects the zeros of a text that has none.
        while (n > 0 && piece[n - 1] == '0' && std::strchr(piece, '.'))
            piece[--n] = 0;
        std::snprintf(piece + n, sizeof piece - n, " ");
        break;
    }
    case ATOM_SYM: {
        // Symbols go straight to out, since a name may be longer than piece.
        symbol *s = atom_getsym(a);
        out += s ? s->name : "";
        out += ' ';
        return;
    }
    case ATOM_OBJ: {
        object *o = atom_getobj(a);
        std::snprintf(piece, sizeof piece, "%s ", o && object_valid(o) ? object_classname(o)->name : "pointer");
        break;
    }
    case ATOM_COMMA:
        // Takes back the space behind the previous atom, so x, a comma atom and y read "x, y" and
        // not "x , y".
        if (!out.empty())
            out.pop_back();
        out += ", ";
        return;
    case ATOM_DOLLAR: std::snprintf(piece, sizeof piece, "$%lld ", (long long)atom_getlong(a)); break;
    case ATOM_DOLLSYM: out += '$'; out += atom_getsym(a)->name; out += ' '; return;
    default: return;
    }
    out += piece;
}

/* The value's text form, whole. */
std::string xmltree_valuetext(t_xmltree_node *node)
{
    // Text comes back just as it was set. Atoms are joined by single spaces: 1, 2.5 and abc give
    // "1 2.5 abc".
    if (node->nodevaluekind == XMLTREE_VALUE_TEXT)
        return node->nodevaluetext ? node->nodevaluetext : "";
    std::string out;
    if (node->nodevaluekind == XMLTREE_VALUE_ATOMS) {
        for (t_atom_long i = 0; i < node->nodevaluecount; i++)
            xmltree_appendatom(node->nodevalue + i, out);
        if (!out.empty() && out.back() == ' ')
            out.pop_back();
    }
    return out;
}

t_vek_err xmltree_node_getnodevalasstring(t_xmltree_node *node, long *size, char **text)
{
    if (!node || !size || !text)
        return VEK_ERR_GENERIC;
    std::string value = xmltree_valuetext(node);
    long length = (long)value.size();
    // A set *text and *size mean the caller's buffer, with *size counting the terminator;
    // otherwise a copy is allocated, which the caller frees. *size returns the bytes used: hello
    // into 3 bytes gives he and 3, into 100 bytes hello and 6.
    if (*text && *size) {
        *size = length + 1 < *size ? length + 1 : *size;
        std::memcpy(*text, value.data(), (size_t)(*size - 1));
        (*text)[*size - 1] = 0;
        return VEK_ERR_NONE;
    }
    *size = length + 1;
    *text = copy_text(value.data(), length);
    return *text ? VEK_ERR_NONE : VEK_ERR_OUT_OF_MEMORY;
}

/* ---- typed values ---- */

namespace {

/* The node's atoms, fresh. */
std::vector<atom> value_atoms(t_xmltree_node *node)
{
    // Both start empty, which asks xmltree_node_getnodevalue to allocate, and which leaves the
    // vector empty for a node without a value.
    long n = 0;
    atom *av = nullptr;
    std::vector<atom> out;
    if (node && xmltree_node_getnodevalue(node, nullptr, &n, &av) == 0 && av)
        out.assign(av, av + n);
    sysmem_freeptr(av);
    return out;
}

// convert and set below are the two type-dependent steps on which the templates rest; a further
// value type needs one of each.
template <class T> T convert(const atom &a);
template <> symbol *convert(const atom &a) { return atom_getsym(&a); }
template <> t_atom_long convert(const atom &a) { return atom_getlong(&a); }
template <> float convert(const atom &a) { return (float)atom_getfloat(&a); }

void set(atom &a, symbol *v) { atom_setsym(&a, v); }
void set(atom &a, t_atom_long v) { atom_setlong(&a, v); }
void set(atom &a, float v) { atom_setfloat(&a, v); }

// none comes back for a null node as well as for a node without a value.
template <class T> T first(t_xmltree_node *node, T none)
{
    std::vector<atom> av = value_atoms(node);
    return av.empty() ? none : convert<T>(av[0]);
}

// Returns how many atoms the value has, not how many were written, so the caller can tell that its
// array was too short: a value of five atoms with a count of 3 writes three and returns 5.
template <class T> long copy_out(t_xmltree_node *node, long count, T *array)
{
    if (!node || !array)
        return 0;
    std::vector<atom> av = value_atoms(node);
    for (long i = 0; i < count && i < (long)av.size(); i++)
        array[i] = convert<T>(av[(size_t)i]);
    return (long)av.size();
}

template <class T> std::vector<atom> build(long count, const T *array)
{
    // A negative count becomes an empty vector; cast directly it would ask for a huge size.
    std::vector<atom> av((size_t)(count > 0 ? count : 0));
    for (long i = 0; i < count; i++)
        set(av[(size_t)i], array[i]);
    return av;
}

template <class T> t_vek_err store(t_xmltree_node *node, long count, const T *array)
{
    if (!node || !array)
        return VEK_ERR_GENERIC;
    // A count of zero or less gives no atoms, which clears the node's value.
    std::vector<atom> av = build(count, array);
    return xmltree_node_nodevalue(node, nullptr, (long)av.size(), av.data());
}

template <class T> t_vek_err store_attribute(t_xmltree_element *el, symbol *name, long count, const T *array)
{
    if (!el || !name || !array)
        return VEK_ERR_GENERIC;
    // xmltree_element_setattribute makes an attribute that is not there yet, even for a count of
    // zero, which leaves it without a value.
    std::vector<atom> av = build(count, array);
    return xmltree_element_setattribute(el, name, (long)av.size(), av.data());
}

t_xmltree_node *attribute_named(t_xmltree_element *el, symbol *name)
{
    // first and copy_out accept the null of a missing attribute, so the typed getters need no test
    // of their own.
    return el && name ? (t_xmltree_node *)xmltree_element_getattributenode(el, name) : nullptr;
}

} // namespace

// The single getters convert the first atom and fall back to the empty symbol or zero, which
// cannot be told from a stored value that is the same. The array getters can tell, since they
// return 0 when there is no value.
symbol *xmltree_node_getnodevalue_sym(t_xmltree_node *node) { return first<symbol *>(node, empty()); }
t_atom_long xmltree_node_getnodevalue_long(t_xmltree_node *node) { return first<t_atom_long>(node, 0); }
float xmltree_node_getnodevalue_float(t_xmltree_node *node) { return first<float>(node, 0.f); }
// A single value is handed on as an array of one. The address of the parameter is good enough,
// because the atom is copied into the node before the call returns.
t_vek_err xmltree_node_nodevalue_sym(t_xmltree_node *node, symbol *value) { return store(node, 1, &value); }
t_vek_err xmltree_node_nodevalue_long(t_xmltree_node *node, t_atom_long value) { return store(node, 1, &value); }
t_vek_err xmltree_node_nodevalue_float(t_xmltree_node *node, float value) { return store(node, 1, &value); }
long xmltree_node_getnodevalue_sym_array(t_xmltree_node *node, long count, symbol **array) { return copy_out(node, count, array); }
long xmltree_node_getnodevalue_long_array(t_xmltree_node *node, long count, t_atom_long *array) { return copy_out(node, count, array); }
long xmltree_node_getnodevalue_float_array(t_xmltree_node *node, long count, float *array) { return copy_out(node, count, array); }
t_vek_err xmltree_node_nodevalue_sym_array(t_xmltree_node *node, long count, symbol **array) { return store(node, count, array); }
t_vek_err xmltree_node_nodevalue_long_array(t_xmltree_node *node, long count, t_atom_long *array) { return store(node, count, array); }
t_vek_err xmltree_node_nodevalue_float_array(t_xmltree_node *node, long count, float *array) { return store(node, count, array); }

// A missing attribute and one without a value give the same default here.
symbol *xmltree_element_getattribute_sym(t_xmltree_element *el, symbol *name) { return first<symbol *>(attribute_named(el, name), empty()); }
t_atom_long xmltree_element_getattribute_long(t_xmltree_element *el, symbol *name) { return first<t_atom_long>(attribute_named(el, name), 0); }
float xmltree_element_getattribute_float(t_xmltree_element *el, symbol *name) { return first<float>(attribute_named(el, name), 0.f); }
long xmltree_element_getattribute_sym_array(t_xmltree_element *el, symbol *name, long count, symbol **array) { return copy_out(attribute_named(el, name), count, array); }
long xmltree_element_getattribute_long_array(t_xmltree_element *el, symbol *name, long count, t_atom_long *array) { return copy_out(attribute_named(el, name), count, array); }
long xmltree_element_getattribute_float_array(t_xmltree_element *el, symbol *name, long count, float *array) { return copy_out(attribute_named(el, name), count, array); }
t_vek_err xmltree_element_setattribute_sym(t_xmltree_element *el, symbol *name, symbol *value) { return store_attribute(el, name, 1, &value); }
t_vek_err xmltree_element_setattribute_long(t_xmltree_element *el, symbol *name, t_atom_long value) { return store_attribute(el, name, 1, &value); }
t_vek_err xmltree_element_setattribute_float(t_xmltree_element *el, symbol *name, float value) { return store_attribute(el, name, 1, &value); }
t_vek_err xmltree_element_setattribute_sym_array(t_xmltree_element *el, symbol *name, long count, symbol **array) { return store_attribute(el, name, count, array); }
t_vek_err xmltree_element_setattribute_long_array(t_xmltree_element *el, symbol *name, long count, t_atom_long *array) { return store_attribute(el, name, count, array); }
t_vek_err xmltree_element_setattribute_float_array(t_xmltree_element *el, symbol *name, long count, float *array) { return store_attribute(el, name, count, array); }

/* ---- elements ---- */

long xmltree_element_symcompare(t_xmltree_element *element, symbol *name)
{
    // Compares symbol pointers, not text, which works because gensym gives one symbol per name.
    return name && element && element->nodename == name ? 1 : 0;
}

long xmltree_attr_symcompare(t_xmltree_attribute *attribute, symbol *name)
{
    // Also the test that xmltree_element_getattributenode passes to linklist_findfirst through a
    // cast, so the item has to stay the first parameter and the name the second.
    return name && attribute && attribute->node.nodename == name ? 1 : 0;
}

t_xmltree_attribute *xmltree_element_getattributenode(t_xmltree_element *el, symbol *name)
{
    if (!el || !el->attributes)
        return nullptr;
    // The attribute found still belongs to the element, so the pointer is no longer good once the
    // attribute is removed or replaced.
    void *found = nullptr;
    linklist_findfirst(el->attributes, &found, (linklist_test_fn)xmltree_attr_symcompare, name);
    return (t_xmltree_attribute *)found;
}

t_vek_err xmltree_element_getattribute(t_xmltree_element *el, symbol *name, long *count, atom **atoms)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(el, name);
    // A missing attribute is an error, whereas one without a value returns success with *count and
    // *atoms untouched.
    return a ? xmltree_node_getnodevalue(&a->node, nullptr, count, atoms) : (t_vek_err)VEK_ERR_GENERIC;
}

t_vek_err xmltree_element_setattribute(t_xmltree_element *el, symbol *name, long count, atom *atoms)
{
    if (!el || !name)
        return VEK_ERR_GENERIC;
    // An attribute already there keeps its node, its place in the list and its specified flag;
    // just the value is replaced.
    if (t_xmltree_attribute *a = xmltree_element_getattributenode(el, name))
        return xmltree_node_nodevalue(&a->node, nullptr, count, atoms);
    t_xmltree_attribute *a = xmltree_document_createattribute((t_xmltree_document *)el->ownerdocument, name);
    if (!a)
        return VEK_ERR_OUT_OF_MEMORY;
    xmltree_node_nodevalue(&a->node, nullptr, count, atoms);
    // The list is made for the first attribute. Until the append succeeds the new attribute
    // belongs to this function, which therefore frees it on failure.
    if ((!el->attributes && !(el->attributes = linklist_new())) || linklist_append(el->attributes, a) < 0) {
        object_free(a);
        return VEK_ERR_OUT_OF_MEMORY;
    }
    return VEK_ERR_NONE;
}

t_vek_err xmltree_element_removeattribute(t_xmltree_element *el, symbol *name)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(el, name);
    // The lookup gives null for a null element or a missing list too, so el->attributes is there
    // whenever a is set.
    return a && linklist_deleteobject(el->attributes, a) == 0 ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

t_vek_err xmltree_element_setattributenode(t_xmltree_element *el, t_xmltree_attribute *attr)
{
    if (!el || !attr)
        return VEK_ERR_GENERIC;
    // Without this test an attribute already on the element would be found by its own name below,
    // deleted as the old one and then appended again.
    if (el->attributes && linklist_objptr2index(el->attributes, attr) >= 0)
        return VEK_ERR_NONE;
    if (t_xmltree_attribute *old = xmltree_element_getattributenode(el, attr->node.nodename))
        linklist_deleteobject(el->attributes, old);
    // A replacement goes to the end of the list, not to the place of the old attribute. On success
    // the element owns attr.
    if ((!el->attributes && !(el->attributes = linklist_new())) || linklist_append(el->attributes, attr) < 0)
        return VEK_ERR_GENERIC;
    return VEK_ERR_NONE;
}

t_vek_err xmltree_element_removeattributenode(t_xmltree_element *el, t_xmltree_attribute *attr)
{
    // The match is by name: what leaves the element is its own attribute of that name, whichever
    // node attr is. Finding none is no error.
    if (el && attr)
        if (t_xmltree_attribute *a = xmltree_element_getattributenode(el, attr->node.nodename))
            linklist_deleteobject(el->attributes, a);
    return VEK_ERR_NONE;
}

void xmltree_element_attributes_funall(t_xmltree_element *el, void (*fn)(void *, void *), void *arg)
{
    if (el && el->attributes && fn)
        linklist_funall(el->attributes, fn, arg);
}

_linklist *xmltree_element_getelementsbytagname(t_xmltree_element *el, symbol *name)
{
    if (!el || !name)
        return nullptr;
    // The list is made at the first match, so no match gives null and not an empty list. The
    // caller owns the list, while the nodes in it still belong to the tree.
    _linklist *found = nullptr;
    // The walk starts at el, so el itself can match. Nodes of any kind are compared, and character
    // nodes carry their type as name, so asking for text also finds text nodes. Attributes are not
    // visited.
    for (t_xmltree_node *n = el; n; n = xmltree_walk_next(el, n, true))
        if (n->nodename == name) {
            if (!found && !(found = linklist_new()))
                return nullptr;
            linklist_flags(found, LINKLIST_FLAG_REFERENCE);
            linklist_append(found, n);
        }
    return found;
}

_linklist *xmltree_document_getelementsbytagname(t_xmltree_document *doc, symbol *name)
{
    return xmltree_element_getelementsbytagname((t_xmltree_node *)doc, name);
}

/* ---- character data ---- */

t_vek_err xmltree_charnode_appenddata(t_xmltree_charnode *node, const char *text)
{
    // A null node passes through to xmltree_charnode_splice, which refuses it; null text adds
    // nothing.
    return xmltree_charnode_splice(node, node ? (long)node->length : 0, 0, text, text ? (long)std::strlen(text) : 0);
}

t_vek_err xmltree_charnode_insertdata(t_xmltree_charnode *node, long offset, const char *text)
{
    // An offset past the end appends and a negative one inserts at the front, through the clamping
    // in xmltree_charnode_splice.
    return xmltree_charnode_splice(node, offset, 0, text, text ? (long)std::strlen(text) : 0);
}

t_vek_err xmltree_charnode_deletedata(t_xmltree_charnode *node, long offset, long count)
{
    return xmltree_charnode_splice(node, offset, count, nullptr, 0);
}

t_vek_err xmltree_charnode_replacedata(t_xmltree_charnode *node, long offset, long count, const char *text)
{
    return xmltree_charnode_splice(node, offset, count, text, text ? (long)std::strlen(text) : 0);
}

char *xmltree_charnode_substringdata(t_xmltree_charnode *node, long offset, long count)
{
    // An empty node gives null, but an empty range in a node with text gives an empty string. The
    // range is cut to what is there: of 10 bytes, offset 8 and count 5 give the last two. The
    // caller frees the copy.
    if (!node || !node->chardata || node->length <= 0)
        return nullptr;
    long length = (long)node->length;
    offset = offset < 0 ? 0 : (offset > length ? length : offset);
    if (count < 0)
        count = 0;
    if (count > length - offset)
        count = length - offset;
    return copy_text(node->chardata + offset, count);
}

namespace {

t_xmltree_charnode *splittext(t_xmltree_charnode *node, long offset, int which)
{
    // An offset outside the text is refused here, not clamped; one equal to the length gives an
    // empty second node. Splitting "hello world" at 5 leaves hello in node and puts the space and
    // world into rest.
    if (!node || offset < 0 || offset > (long)node->length)
        return nullptr;
    t_xmltree_charnode *rest = which == C_TEXT ? xmltree_text_new() : xmltree_cdata_new();
    if (!rest)
        return nullptr;
    rest->node.ownerdocument = node->node.ownerdocument;
    long length = (long)node->length;
    if (xmltree_charnode_splice(rest, 0, 0, node->chardata ? node->chardata + offset : "", length - offset) != 0) {
        object_free(rest);
        return nullptr;
    }
    t_xmltree_node *parent = node->node.parentnode;
    // With a parent, rest is linked right behind node and belongs to the tree; without one it is
    // returned unlinked and belongs to the caller.
    if (parent) {
        treelock lock(parent);
        long index = (long)linklist_objptr2index(parent->childnodes, node);
        if (linklist_insertindex(parent->childnodes, rest, index + 1) < 0) {
            object_free(rest);
            return nullptr;
        }
        link_at(parent, &rest->node, index + 1);
        rederive_ends(parent);
    }
    // The cut comes last, so a copy or insertion that fails above leaves node with its full text.
    xmltree_charnode_splice(node, offset, length - offset, nullptr, 0);
    return rest;
}

} // namespace

t_xmltree_charnode *xmltree_text_splittext(t_xmltree_text *node, long offset) { return splittext(node, offset, C_TEXT); }
t_xmltree_charnode *xmltree_cdata_splittext(t_xmltree_cdata *node, long offset) { return splittext(node, offset, C_CDATA); }

/* ---- printing ---- */

void xmltree_node_print(t_xmltree_node *node, long depth)
{
    if (!node)
        return;
    /* open[k]: the k-th open element of the walk, whose end tag is due */
    std::vector<t_xmltree_node *> open;
    auto indent = [](long d) { return std::string((size_t)(d > 0 ? d * 4 : 0), ' '); };
    auto close_to = [&](t_xmltree_node *parent) {
        // Posts the end tags that are due, innermost first, until parent is on top. Null matches
        // no open node, so passing it closes whatever is left.
        while (!open.empty() && open.back() != parent) {
            // The start tag was posted when open held one entry fewer, so taking one off gives
            // both tags the same indent: at depth 0 with two open, the inner one gets 4 spaces.
            long d = depth + (long)open.size() - 1;
            object_post(nullptr, "%s", (indent(d) + "</" + open.back()->nodename->name + ">").c_str());
            open.pop_back();
        }
    };
    // The walk reports no way back up, so a finished element shows when the next node has another
    // parent than the innermost open one.
    for (t_xmltree_node *n = node; n; n = xmltree_walk_next(node, n, true)) {
        if (n != node)
            close_to(n->parentnode);
        // Character data is not posted, so a text node appears as an empty element with its own
        // name.
        std::string line = indent(depth + (long)open.size()) + "<" + n->nodename->name;
        if (n->attributes) {
            long count = (long)linklist_getsize(n->attributes);
            for (long i = 0; i < count; i++) {
                auto *a = (t_xmltree_node *)linklist_getindex(n->attributes, i);
                line += std::string(" ") + a->nodename->name + "=\"" + xmltree_valuetext(a) + "\"";
            }
        }
        bool children = xmltree_node_haschildnodes(n);
        line += children ? ">" : " />";
        // The line goes through "%s", so a percent sign in a name or value is not taken for a
        // format.
        object_post(nullptr, "%s", line.c_str());
        if (children)
            open.push_back(n);
    }
    close_to(nullptr);
}

void xmltree_document_print(t_xmltree_document *doc)
{
    if (!doc)
        return;
    // Starts below the document, which gets no tag of its own. A walk ends at the node it was
    // given, so the next sibling is not printed twice.
    for (t_xmltree_node *n = doc->node.firstchild; n; n = n->nextsibling)
        xmltree_node_print(n, 0);
}

/* ---- the classes ---- */

namespace {

t_vek_err m_setnodevalueasstring(t_xmltree_node *x, const char *text) { return xmltree_node_setnodevalasstring(x, text); }
t_vek_err m_getnodevalueasstring(t_xmltree_node *x, long *size, char **text) { return xmltree_node_getnodevalasstring(x, size, text); }

struct methodentry {
    method fn;
    const char *name;
};

void add_cant(vekclass *c, std::initializer_list<methodentry> entries)
{
    for (const methodentry &e : entries)
        class_addmethod(c, e.fn, e.name, ATOM_CANT, 0L);
}

void add_linkattr(vekclass *c, const char *name, long offset)
{
    // A write to one of these pointers would leave the child lists behind, so the setter is
    // attr_setter_refuse.
    class_addattr(c, attr_offset_new(name, VEK_SYM("object"), ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER, nullptr,
                                     (method)attr_setter_refuse, offset));
}

vekclass *new_class(const char *name, method newfn, method freefn, long size)
{
    vekclass *c = class_new(name, newfn, freefn, size, nullptr, 0L);
    return c;
}

} // namespace

// Shared by the six classes, the character ones through xmltree_charnode_addinterface. The offsets
// are taken within t_xmltree_node, so it has to stay the first member of their structs.
void xmltree_node_addinterface(vekclass *c)
{
    // The value goes through its accessors both ways, because the nodevalue field is null while
    // the value is held as text.
    class_addattr(c, attr_offset_new("nodevalue", VEK_SYM("atom"), 0, (method)xmltree_node_getnodevalue,
                                     (method)xmltree_node_nodevalue, offsetof(t_xmltree_node, nodevalue)));
    class_addattr(c, attr_offset_new("nodename", VEK_SYM("symbol"), 0, nullptr, nullptr, offsetof(t_xmltree_node, nodename)));
    class_addattr(c, attr_offset_new("nodetype", VEK_SYM("symbol"), 0, nullptr, nullptr, offsetof(t_xmltree_node, nodetype)));
    /* links are derived from the child lists and read only */
    add_linkattr(c, "parentnode", offsetof(t_xmltree_node, parentnode));
    add_linkattr(c, "childnodes", offsetof(t_xmltree_node, childnodes));
    add_linkattr(c, "firstchild", offsetof(t_xmltree_node, firstchild));
    add_linkattr(c, "lastchild", offsetof(t_xmltree_node, lastchild));
    add_linkattr(c, "previoussibling", offsetof(t_xmltree_node, previoussibling));
    add_linkattr(c, "nextsibling", offsetof(t_xmltree_node, nextsibling));
    add_linkattr(c, "attributes", offsetof(t_xmltree_node, attributes));
    add_linkattr(c, "ownerdocument", offsetof(t_xmltree_node, ownerdocument));
    add_cant(c, {{(method)xmltree_node_insertbefore, "insertbefore"},
                 {(method)xmltree_node_replacechild, "replacechild"},
                 {(method)xmltree_node_removechild, "removechild"},
                 {(method)xmltree_node_appendchild, "appendchild"},
                 {(method)xmltree_node_haschildnodes, "haschildnodes"},
                 {(method)xmltree_node_clonenode, "clonenode"},
                 {(method)xmltree_node_removeallchildren, "removeallchildren"},
                 {(method)m_setnodevalueasstring, "setnodevalueasstring"},
                 {(method)m_getnodevalueasstring, "getnodevalueasstring"},
                 {(method)xmltree_node_nodevalue, "setnodevalueasatoms"},
                 {(method)xmltree_node_getnodevalue, "getnodevalueasatoms"},
                 {(method)xmltree_node_sortchildlist, "sortchildnodes"}});
}

void xmltree_charnode_addinterface(vekclass *c)
{
    xmltree_node_addinterface(c);
    // Closed to writing because xmltree_charnode_splice works out the size of the block from it; a
    // length changed on its own would break that.
    class_addattr(c, attr_offset_new("length", VEK_SYM("long"), ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER, nullptr,
                                     (method)attr_setter_refuse, offsetof(t_xmltree_charnode, length)));
    add_cant(c, {{(method)xmltree_charnode_substringdata, "substringdata"},
                 {(method)xmltree_charnode_appenddata, "appenddata"},
                 {(method)xmltree_charnode_insertdata, "insertdata"},
                 {(method)xmltree_charnode_deletedata, "deletedata"},
                 {(method)xmltree_charnode_replacedata, "replacedata"}});
}

void xmltree_init()
{
    // The document's slot stands for the whole set, so once it is filled a further call returns at
    // once.
    if (s_classes[C_DOCUMENT])
        return;
    vekclass *c = new_class("xmltree_document", (method)xmltree_document_new, (method)xmltree_document_free,
                            sizeof(t_xmltree_document));
    xmltree_node_addinterface(c);
    class_addattr(c, attr_offset_new("filename", VEK_SYM("symbol"), 0, nullptr, (method)xmltree_document_filename,
                                     offsetof(t_xmltree_document, filename)));
    class_addmethod(c, (method)xmltree_document_read, "read", ATOM_GIMME, 0L);
    class_addmethod(c, (method)xmltree_document_write, "write", ATOM_GIMME, 0L);
    add_cant(c, {{(method)xmltree_document_createelement, "createelement"},
                 {(method)xmltree_document_createtextnode, "createtextnode"},
                 {(method)xmltree_document_createcomment, "createcomment"},
                 {(method)xmltree_document_createcdatasection, "createcdatasection"},
                 {(method)xmltree_document_createheader, "createheader"},
                 {(method)xmltree_document_createprocessinginstruction, "createprocessinginstruction"},
                 {(method)xmltree_document_createattribute, "createattribute"},
                 {(method)xmltree_document_getelementsbytagname, "getelementsbytagname"},
                 {(method)xmltree_document_read_frombuffer, "readbuffer"},
                 {(method)xmltree_document_write_buffer, "write_buffer"}});
    class_addmethod(c, (method)xmltree_document_print, "print", 0L);
    class_register(VEK_SYM("nobox"), c);
    s_classes[C_DOCUMENT] = c;

    c = new_class("xmltree_element", (method)xmltree_element_new, (method)xmltree_element_free, sizeof(t_xmltree_element));
    xmltree_node_addinterface(c);
    // A second name for the nodename field, so setting either one changes both.
    class_addattr(c, attr_offset_new("tagname", VEK_SYM("symbol"), 0, nullptr, nullptr, offsetof(t_xmltree_node, nodename)));
    add_cant(c, {{(method)xmltree_element_getattribute, "getattribute"},
                 {(method)xmltree_element_setattribute, "setattribute"},
                 {(method)xmltree_element_removeattribute, "removeattribute"},
                 {(method)xmltree_element_getattributenode, "getattributenode"},
                 {(method)xmltree_element_setattributenode, "setattributenode"},
                 {(method)xmltree_element_removeattributenode, "removeattributenode"},
                 {(method)xmltree_element_getelementsbytagname, "getelementsbytagname"}});
    class_register(VEK_SYM("nobox"), c);
    s_classes[C_ELEMENT] = c;

    c = new_class("xmltree_attribute", (method)xmltree_attribute_new, (method)xmltree_attribute_free,
                  sizeof(t_xmltree_attribute));
    xmltree_node_addinterface(c);
    class_addattr(c, attr_offset_new("name", VEK_SYM("symbol"), 0, nullptr, nullptr, offsetof(t_xmltree_node, nodename)));
    class_addattr(c, attr_offset_new("specified", VEK_SYM("long"), 0, nullptr, nullptr,
                                     offsetof(t_xmltree_attribute, specified)));
    class_register(VEK_SYM("nobox"), c);
    s_classes[C_ATTRIBUTE] = c;

    // The three character classes share one struct and one interface and differ in the functions
    // listed here. The null entry leaves the comment class without a splittext method.
    struct {
        int which;
        const char *name;
        method newfn, freefn, split;
    } chars[] = {{C_TEXT, "xmltree_text", (method)xmltree_text_new, (method)xmltree_text_free, (method)xmltree_text_splittext},
                 {C_COMMENT, "xmltree_comment", (method)xmltree_comment_new, (method)xmltree_comment_free, nullptr},
                 {C_CDATA, "xmltree_cdata", (method)xmltree_cdata_new, (method)xmltree_cdata_free, (method)xmltree_cdata_splittext}};
    for (auto &k : chars) {
        c = new_class(k.name, k.newfn, k.freefn, sizeof(t_xmltree_charnode));
        xmltree_charnode_addinterface(c);
        if (k.split)
            class_addmethod(c, k.split, "splittext", ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), c);
        s_classes[k.which] = c;
    }
}
