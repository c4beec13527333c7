// The XML tree: texts read and written back, the reader's failures, the
// model's edits, typed values, the reference layout, the text collector,
// and the trees that once broke it (deep nesting, long character data,
// moved nodes, a failed parse over a good tree).
#include "browser/xmltree/xmltree.h"
#include "kernel/vek.h"
#include "tests/support/kernel.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR);

symbol *S(const char *s) { return gensym(s); }

// Holds one document for the length of a test and frees it at the end with the nodes linked into
// it. What stays unlinked, such as a clone or a loose text node, the tests free themselves.
struct Doc {
    t_xmltree_document *d = (t_xmltree_document *)object_new(gensym("nobox"), gensym("xmltree_document"));
    ~Doc() { object_free(d); }
    t_xmltree_node *node() { return &d->node; }
    long read(const std::string &text) { return xmltree_document_read_frombuffer(d, text.data(), (long)text.size()); }
    // The writer hands over a buffer that the caller must free, so the text is copied out first.
    // Failed checks here do not stop the test; a null buffer gives an empty string.
    std::string write(long flags = 0)
    {
        char *text = nullptr;
        long size = 0;
        EXPECT_EQ(xmltree_document_write_tobuffer(d, &text, &size, flags), 0);
        std::string out = text ? std::string(text) : std::string();
        EXPECT_EQ(size, (long)out.size() + 1); // the size counts the NUL
        sysmem_freeptr(text);
        return out;
    }
};

// Only for text, comment and CDATA nodes, as the cast is not checked. The string is built from the
// stored length, so a wrong length shows up even where the characters are right.
std::string data(t_xmltree_node *n)
{
    auto *c = (t_xmltree_charnode *)n;
    return c->chardata ? std::string(c->chardata, (size_t)c->length) : std::string();
}

TEST(XmlTree, TextsReadAndWrittenBack)
{
    // The expected texts fix what the round trip changes. A header gains its encoding and
    // standalone, an apostrophe stays unescaped, lines are trimmed and blank ones dropped, and
    // text of white space alone disappears. The entity declared in the document type vanishes, so
    // "x&e;y" becomes "xy", and of two processing instructions before the root only the second is
    // written.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"<a x=\"1\"><b/>hi</a>", "<a x=\"1\">\n\t<b />\n\thi\n</a>\n"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>",
         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n<a />\n"},
        {"<a v=\"&amp;&lt;&quot;'\"/>", "<a v=\"&amp;&lt;&quot;'\" />\n"},
        {"<a>&amp; &#65;</a>", "<a>\n\t&amp; A\n</a>\n"},
        {"<a><!-- c  d --><![CDATA[ <x> & ]]></a>", "<a>\n\t<!-- c  d -->\n\t<![CDATA[ <x> & ]]>\n</a>\n"},
        {"<a><b>one  \n\n   two  </b></a>", "<a>\n\t<b>\n\t\tone\n\t\ttwo\n\t</b>\n</a>\n"},
        {"<a>  \n  <b/>\n</a>", "<a>\n\t<b />\n</a>\n"},
        {"<!DOCTYPE a [<!ENTITY e \"gone\">]><a>x&e;y</a>", "<a>\n\txy\n</a>\n"},
        {"<?p one?><?q two?><a/>", "<?q two?>\n\n<a />\n"},
        {"<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n<a />\n"},
    };
    for (const auto &c : cases) {
        Doc doc;
        ASSERT_EQ(doc.read(c.in), 0) << c.in;
        EXPECT_EQ(doc.write(), c.out) << c.in;
    }
}

TEST(XmlTree, ReadBuildsTheTreeAsTheTextHasIt)
{
    Doc doc;
    ASSERT_EQ(doc.read("<a x=\"1\"><b/>hi<!--c--></a>"), 0);
    t_xmltree_node *a = doc.node()->firstchild;
    ASSERT_TRUE(a);
    // First and last child being the same node means that the document has a single root and that
    // both end links were set.
    EXPECT_EQ(a, doc.node()->lastchild);
    EXPECT_EQ(a->nodename, S("a"));
    EXPECT_EQ(a->ownerdocument, doc.node());
    t_xmltree_attribute *x = xmltree_element_getattributenode(a, S("x"));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->specified, 1);
    EXPECT_EQ(x->node.nodevaluekind, XMLTREE_VALUE_TEXT);
    EXPECT_STREQ(x->node.nodevaluetext, "1");
    std::vector<std::pair<std::string, std::string>> children;
    // Elements are told by their name and the other kinds by their characters, since data() may
    // not be used on an element.
    for (t_xmltree_node *n = a->firstchild; n; n = n->nextsibling) {
        EXPECT_EQ(n->parentnode, a);
        children.push_back({n->nodetype->name, n->nodetype == S("element") ? n->nodename->name : data(n)});
    }
    EXPECT_EQ(children, (std::vector<std::pair<std::string, std::string>>{{"element", "b"}, {"text", "hi"}, {"comment", "c"}}));
    // The loop above follows only the forward links. With three children, two steps back from the
    // comment must reach the first one.
    EXPECT_EQ(a->lastchild->previoussibling->previoussibling, a->firstchild);
}

TEST(XmlTree, MalformedTextIsReportedAndTheOldTreeKept)
{
    Doc doc;
    ASSERT_EQ(doc.read("<old/>"), 0);
    t_xmltree_node *old = doc.node()->firstchild;
    PostCapture posts;
    EXPECT_EQ(doc.read("<a>\n<b></a>"), -1);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{
                                 "xmltree_document: error reading buffer at byte offset 9 / mismatched tag",
                                 "line (2): a>"}));
    // Comparing the pointer shows that the very same nodes survived, not merely an equal tree.
    EXPECT_EQ(doc.node()->firstchild, old);
    EXPECT_EQ(doc.write(), "<old />\n");
    ASSERT_EQ(doc.read("<new/>"), 0); // a good read replaces the tree
    EXPECT_EQ(doc.write(), "<new />\n");
}

TEST(XmlTree, LongCharacterDataIsKeptWhole)
{
    // One text of 20000 characters without a break, and one of 5000 + 1 + 5000 = 10001 with a
    // newline inside. Both must end up in a single text node even if the reader receives them in
    // pieces.
    const std::string line(20000, 'x'), lines = std::string(5000, 'y') + "\n" + std::string(5000, 'z');
    for (const std::string &text : {line, lines}) {
        Doc doc;
        ASSERT_EQ(doc.read("<a>" + text + "</a>"), 0);
        EXPECT_EQ(data(doc.node()->firstchild->firstchild), text);
    }
}

TEST(XmlTree, FilesAreReadAndWrittenOverLongerOnes)
{
    vektest::TempFolder tmp;
    std::string name = tmp.file("t.xml", "<a><b c=\"2\"/></a>");
    // The target already holds 500 bytes and the new text needs 22, so a write that did not
    // shorten the file would leave 478 number signs behind it.
    tmp.file("out.xml", std::string(500, '#'));
    Doc doc;
    short path = 0;
    char file[VEK_FILENAME_MAX];
    // Splits the native name into a folder number and a file name, the form that
    // xmltree_document_readfile takes.
    ASSERT_EQ(path_frompathname(name.c_str(), &path, file), 0);
    ASSERT_EQ(xmltree_document_readfile(file, path, &doc.d), 0);
    EXPECT_EQ(doc.d->filename, S("t.xml"));
    atom out;
    atom_setsym(&out, gensym(tmp.path("out.xml").c_str()));
    ASSERT_EQ(xmltree_document_write(doc.d, S("write"), 1, &out), 0);
    std::ifstream in(tmp.path("out.xml"));
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "<a>\n\t<b c=\"2\" />\n</a>\n");
    // Capturing starts after the good write, so the one line counted belongs to the failing write.
    PostCapture posts;
    atom bad;
    atom_setsym(&bad, gensym(tmp.path("no/such/folder/x.xml").c_str()));
    EXPECT_EQ(xmltree_document_write(doc.d, S("write"), 1, &bad), -1);
    EXPECT_EQ(posts.texts().size(), 1u);
}

TEST(XmlTree, LinkingEdits)
{
    Doc doc;
    // A created element belongs to the document but has no place in the tree until it is appended.
    t_xmltree_node *parent = xmltree_document_createelement(doc.d, S("p"));
    ASSERT_EQ(xmltree_node_appendchild(doc.node(), parent), 0);
    t_xmltree_node *a = xmltree_document_createelement(doc.d, S("a")), *b = xmltree_document_createelement(doc.d, S("b")),
                   *c = xmltree_document_createelement(doc.d, S("c"));
    EXPECT_EQ(xmltree_node_appendchild(parent, a), 0);
    EXPECT_EQ(xmltree_node_insertbefore(parent, b, nullptr), 0); // a null reference puts it first
    // The children are now b, c, a: b went to the front of a, then c directly before a.
    EXPECT_EQ(xmltree_node_insertbefore(parent, c, a), 0);
    EXPECT_EQ(doc.write(), "<p>\n\t<b />\n\t<c />\n\t<a />\n</p>\n");
    // Both directions are checked by hand, because the written text alone would not reveal a wrong
    // backward link.
    EXPECT_EQ(c->previoussibling, b);
    EXPECT_EQ(c->nextsibling, a);
    // Taking out the middle child must join its two neighbours to each other.
    EXPECT_EQ(xmltree_node_removechild(parent, c), 0);
    EXPECT_EQ(b->nextsibling, a);
    EXPECT_EQ(a->previoussibling, b);
    t_xmltree_node *d = xmltree_document_createelement(doc.d, S("d"));
    // The replaced node was the first child, so the parent's own link has to move as well as the
    // sibling links.
    EXPECT_EQ(xmltree_node_replacechild(parent, d, b), 0);
    EXPECT_EQ(parent->firstchild, d);
    EXPECT_EQ(doc.write(), "<p>\n\t<d />\n\t<a />\n</p>\n");
    EXPECT_EQ(xmltree_node_insertbefore(parent, nullptr, a), -1);
    EXPECT_EQ(xmltree_node_removeallchildren(parent), 0);
    EXPECT_EQ(xmltree_node_haschildnodes(parent), 0);
    EXPECT_FALSE(parent->firstchild || parent->lastchild);
}

TEST(XmlTree, ANodeThatHasAParentMovesAndNeverContainsItself)
{
    Doc doc;
    ASSERT_EQ(doc.read("<r><a><x/></a><b/></r>"), 0);
    // These pointers stay valid through the moves below, which relink the nodes and do not copy
    // them.
    t_xmltree_node *r = doc.node()->firstchild, *a = r->firstchild, *b = r->lastchild, *x = a->firstchild;
    EXPECT_EQ(xmltree_node_appendchild(b, x), 0); // moved, not shared: one free later
    EXPECT_EQ(xmltree_node_haschildnodes(a), 0);
    // Since b already holds x, the whole branch moves: r keeps only a, which contains b, which
    // contains x.
    EXPECT_EQ(xmltree_node_insertbefore(a, b, nullptr), 0);
    EXPECT_EQ(doc.write(), "<r>\n\t<a>\n\t\t<b>\n\t\t\t<x />\n\t\t</b>\n\t</a>\n</r>\n");
    // Accepting any of these three would close a loop in the tree, and a walk down the children
    // would never end.
    EXPECT_EQ(xmltree_node_appendchild(x, r), -1); // an ancestor under its descendant
    EXPECT_EQ(xmltree_node_appendchild(x, x), -1);
    // Here a is the parent of b, so putting it in the place of x would make it its own descendant.
    EXPECT_EQ(xmltree_node_replacechild(b, a, x), -1);
    // The refusal must come before the node is unlinked; otherwise r would have lost its place in
    // the document.
    EXPECT_EQ(r->parentnode, doc.node());
}

TEST(XmlTree, DeepNestingIsReadSearchedClonedWrittenAndFreed)
{
    // At this depth, work that used one stack frame per level could exhaust the stack. Reading,
    // searching and cloning are tried directly, freeing by object_free and by the destructor of
    // Doc.
    const int deep = 200000;
    std::string text;
    for (int i = 0; i < deep; i++)
        text += "<e>";
    text += "t";
    for (int i = 0; i < deep; i++)
        text += "</e>";
    Doc doc;
    ASSERT_EQ(doc.read(text), 0);
    _linklist *found = xmltree_document_getelementsbytagname(doc.d, S("e"));
    EXPECT_EQ(linklist_getsize(found), deep);
    // Releases the list and not the nodes in it, which are still in the tree and are cloned next.
    linklist_chuck(found);
    t_xmltree_node *copy = xmltree_node_clonenode(doc.node()->firstchild);
    ASSERT_TRUE(copy);
    object_free(copy);
    // written at a depth whose indentation stays small
    Doc shallow;
    std::string some;
    // Indentation grows with the square of the depth: 3000 levels need about 9 million tabs,
    // whereas 200000 would need about 40 billion.
    for (int i = 0; i < 3000; i++)
        some += "<e>";
    for (int i = 0; i < 3000; i++)
        some += "</e>";
    ASSERT_EQ(shallow.read(some), 0);
    std::string out = shallow.write();
    // The last 11 characters are 6 for the closing tag at depth one and 5 for the outermost. They
    // show that the indentation has come back to zero.
    EXPECT_EQ(out.substr(out.size() - 11), "\t</e>\n</e>\n");
    EXPECT_EQ(out.substr(0, 9), "<e>\n\t<e>\n");
}

TEST(XmlTree, AttributesKeepOneOfAName)
{
    Doc doc;
    ASSERT_EQ(doc.read("<a n=\"1 2 3\"/>"), 0);
    t_xmltree_node *a = doc.node()->firstchild;
    // Read as a single integer, the list "1 2 3" gives its first number.
    EXPECT_EQ(xmltree_element_getattribute_long(a, S("n")), 1);
    t_atom_long two[2] = {};
    // The answer is the count of numbers in the attribute, 3, although only the two that fit are
    // stored. A caller can tell from it that the array was too small.
    EXPECT_EQ(xmltree_element_getattribute_long_array(a, S("n"), 2, two), 3);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 2);
    EXPECT_EQ(xmltree_element_setattribute_sym(a, S("n"), S("z")), 0);
    EXPECT_EQ(xmltree_element_setattribute_float(a, S("f"), 2.5f), 0);
    // Setting "n" again replaced its value, so only "f" was added.
    EXPECT_EQ(linklist_getsize(a->attributes), 2);
    EXPECT_EQ(doc.write(), "<a n=\"z\" f=\"2.5\" />\n");
    t_xmltree_attribute *node = xmltree_document_createattribute(doc.d, S("n"));
    xmltree_node_setnodevalasstring(&node->node, "new");
    EXPECT_EQ(xmltree_element_setattributenode(a, node), 0);
    EXPECT_EQ(xmltree_element_setattributenode(a, node), 0); // already there: unchanged
    EXPECT_EQ(linklist_getsize(a->attributes), 2);
    // The element holds the given node itself in place of the former one of that name, not a copy
    // of it.
    EXPECT_EQ(xmltree_element_getattributenode(a, S("n")), node);
    EXPECT_EQ(xmltree_element_removeattribute(a, S("f")), 0);
    EXPECT_EQ(xmltree_element_removeattribute(a, S("f")), -1);
    // An absent attribute reads as 0, which cannot be told from a stored zero.
    EXPECT_EQ(xmltree_element_getattribute_long(a, S("missing")), 0);
    EXPECT_EQ(doc.write(), "<a n=\"new\" />\n");
}

TEST(XmlTree, ValuesInTextForm)
{
    Doc doc;
    t_xmltree_node *n = xmltree_document_createelement(doc.d, S("n"));
    const struct {
        const char *atoms, *text;
    } cases[] = {{"1 2.5 foo", "1 2.5 foo"}, {"3.", "3."}, {"a, b", "a, b"}, {"0.25 -2", "0.25 -2"}};
    // The same node takes each value in turn, so a setter that added to the former value would
    // fail from the second case on.
    for (const auto &c : cases) {
        long ac = 0;
        atom *av = nullptr;
        atom_setparse(&ac, &av, c.atoms);
        xmltree_node_nodevalue(n, nullptr, ac, av);
        sysmem_freeptr(av);
        // A null pointer asks for an allocated text, which the caller frees; the size returned
        // counts the closing NUL.
        char *text = nullptr;
        long size = 0;
        ASSERT_EQ(xmltree_node_getnodevalasstring(n, &size, &text), 0);
        EXPECT_STREQ(text, c.text) << c.atoms;
        EXPECT_EQ(size, (long)std::strlen(c.text) + 1);
        sysmem_freeptr(text);
    }
    char small[4];
    char *into = small;
    // With a buffer given, the size going in is its capacity. The node still holds "0.25 -2", and
    // four bytes leave room for "0.2" and the NUL.
    long size = sizeof small;
    xmltree_node_getnodevalasstring(n, &size, &into);
    EXPECT_STREQ(small, "0.2");
    // The element was never linked into the document, so nothing else frees it.
    object_free(n);
}

TEST(XmlTree, CharacterEdits)
{
    Doc doc;
    t_xmltree_charnode *t = xmltree_document_createtextnode(doc.d, "abcdef");
    const struct {
        long offset, count;
        const char *sub;
    } subs[] = {{2, 3, "cde"}, {2, 10, "cdef"}, {2, 0, ""}, {-5, 2, "ab"}, {99, 2, ""}};
    // Offsets and counts are clipped to the six characters: a count of 10 from offset 2 stops at
    // the end, offset -5 starts at 0, and 99 gives an empty text, not null.
    for (const auto &c : subs) {
        char *s = xmltree_charnode_substringdata(t, c.offset, c.count);
        EXPECT_STREQ(s, c.sub) << c.offset << " " << c.count;
        sysmem_freeptr(s);
    }
    xmltree_charnode_deletedata(t, 4, 100);
    EXPECT_EQ(data(&t->node), "abcd");
    // "abcd" becomes "aXYbcd", then the first two characters give way to "-" for "-Ybcd", and the
    // last call adds "!", six characters in all.
    xmltree_charnode_insertdata(t, 1, "XY");
    xmltree_charnode_replacedata(t, 0, 2, "-");
    xmltree_charnode_appenddata(t, "!");
    EXPECT_EQ(data(&t->node), "-Ybcd!");
    EXPECT_EQ(t->length, 6);
    t_xmltree_charnode *empty = xmltree_document_createcomment(doc.d, nullptr);
    // A node made without text answers null, unlike an empty range of a node that has some.
    EXPECT_EQ(xmltree_charnode_substringdata(empty, 0, 1), nullptr);
    object_free(t);
    object_free(empty);
}

TEST(XmlTree, CloneCopiesDeepAndSplitTextSplits)
{
    Doc doc;
    ASSERT_EQ(doc.read("<?xml version=\"1.0\" encoding=\"utf-8\"?><a k=\"v\"><b>hello world</b><!--c--></a>"), 0);
    t_xmltree_node *a = doc.node()->firstchild;
    t_xmltree_node *copy = xmltree_node_clonenode(a);
    ASSERT_TRUE(copy);
    // The copy of a branch has no parent but keeps the owner document, so it can be appended there
    // later.
    EXPECT_FALSE(copy->parentnode);
    EXPECT_EQ(copy->ownerdocument, doc.node());
    auto *whole = (t_xmltree_document *)xmltree_node_clonenode(doc.node());
    ASSERT_TRUE(whole);
    // Cloning the document itself gives the copied nodes the new document as owner, at every depth
    // checked here down to the element b.
    EXPECT_EQ(whole->node.firstchild->firstchild->ownerdocument, &whole->node);
    t_xmltree_node *text = a->firstchild->firstchild;
    // The first five characters stay in the node and the rest, with its leading space, becomes a
    // new sibling right after it.
    t_xmltree_charnode *rest = xmltree_text_splittext((t_xmltree_charnode *)text, 5);
    ASSERT_TRUE(rest);
    EXPECT_EQ(data(text), "hello");
    EXPECT_EQ(data(&rest->node), " world");
    EXPECT_EQ(text->nextsibling, &rest->node);
    EXPECT_EQ(a->firstchild->lastchild, &rest->node);
    // The text is only five characters long by now, so offset 99 lies past its end and nothing is
    // split.
    EXPECT_EQ(xmltree_text_splittext((t_xmltree_charnode *)text, 99), nullptr);
    ASSERT_EQ(xmltree_node_appendchild(doc.node(), copy), 0);
    char *out = nullptr;
    xmltree_document_write_tobuffer(whole, &out, nullptr, 0);
    // This copy was made before the split and still has "hello world" in one node, hence on one
    // line.
    EXPECT_STREQ(out, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n"
                      "<a k=\"v\">\n\t<b>\n\t\thello world\n\t</b>\n\t<!--c-->\n</a>\n");
    sysmem_freeptr(out);
    object_free(whole);
    // The split text now takes two lines and loses the leading space in writing. The appended copy
    // follows as a second top element, unsplit.
    EXPECT_EQ(doc.write(), "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n"
                           "<a k=\"v\">\n\t<b>\n\t\thello\n\t\tworld\n\t</b>\n\t<!--c-->\n</a>\n"
                           "<a k=\"v\">\n\t<b>\n\t\thello world\n\t</b>\n\t<!--c-->\n</a>\n");
}

TEST(XmlTree, SearchesByTagFindEveryKindOfNode)
{
    Doc doc;
    ASSERT_EQ(doc.read("<a>one<b>two</b><!--x--><b/>three</a>"), 0);
    // A name matches a node's kind as well as an element's tag: "text" finds "one", "two" and
    // "three" though they lie at different depths.
    const struct {
        const char *name;
        long count;
    } cases[] = {{"text", 3}, {"b", 2}, {"comment", 1}, {"a", 1}, {"none", 0}};
    for (const auto &c : cases) {
        _linklist *found = xmltree_document_getelementsbytagname(doc.d, S(c.name));
        // A search without a match gives a null list rather than an empty one, counted here as 0.
        EXPECT_EQ(found ? linklist_getsize(found) : 0, c.count) << c.name;
        linklist_chuck(found);
    }
    Doc none;
    ASSERT_EQ(none.read("<a/>"), 0);
    EXPECT_EQ(xmltree_document_getelementsbytagname(none.d, S("text")), nullptr);
}

TEST(XmlTree, ReferenceLayoutKeepsRunningTextOnALine)
{
    // In this layout an element that follows text stays on its line, with the spacing of the
    // source. In the last case the element comes before any text, so the usual one-per-line form
    // applies.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"<r><description>Outputs a <m>bang</m> when done</description></r>",
         "<r>\n\t<description>\n\t\tOutputs a <m>bang</m> when done\n\t</description>\n</r>\n"},
        {"<d>See <o>this</o>. And <b>bold</b> it</d>", "<d>\n\tSee <o>this</o>. And <b>bold</b> it\n</d>\n"},
        {"<d><p/>x</d>", "<d>\n\t<p />\n\tx\n</d>\n"},
    };
    for (const auto &c : cases) {
        Doc doc;
        ASSERT_EQ(doc.read(c.in), 0);
        EXPECT_EQ(doc.write(XMLTREE_WRITE_REFPAGE), c.out) << c.in;
    }
}

TEST(XmlTree, EncodedDocumentsAreWrittenInTheirCharacterSet)
{
    Doc doc;
    ASSERT_EQ(doc.read("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>\xe9</a>"), 0);
    EXPECT_EQ(doc.d->encoding, S("iso-8859-1"));
    // The single byte E9 of the source becomes the two bytes C3 A9 in memory, and the writer below
    // turns them back into one.
    EXPECT_EQ(data(doc.node()->firstchild->firstchild), "\xc3\xa9"); // held as UTF-8
    EXPECT_EQ(doc.write(), "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n\n<a>\n\t\xe9\n</a>\n");
    char *out = nullptr;
    // The writer goes by this field, so changing it alone is enough to make the conversion fail.
    doc.d->encoding = S("no-such-character-set");
    EXPECT_EQ(xmltree_document_write_tobuffer(doc.d, &out, nullptr, 0), -1); // never a silent loss
    EXPECT_EQ(out, nullptr);
}

TEST(XmlTree, EntitiesAndTheTextCollector)
{
    // The length goes in as 9 and comes back as that of the result, 24, because four of the
    // characters grow into entities. The apostrophe stays as it is.
    long n = 9;
    char *e = xmltree_convert_entities("a&<>\"'b!x", &n);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::string(e, (size_t)n), "a&amp;&lt;&gt;&quot;'b!x");
    sysmem_freeptr(e);
    n = 3;
    // Null means that there was nothing to replace, so a caller goes on using its own text.
    EXPECT_EQ(xmltree_convert_entities("abc", &n), nullptr);

    Doc doc;
    ASSERT_EQ(doc.read("<desc>  Adds  <b>\"two\"</b>\n numbers<i>TEXT_HERE</i></desc>"), 0);
    _linklist *texts = xmltree_document_getelementsbytagname(doc.d, S("text"));
    char buffer[64];
    // The collector carries the buffer, its capacity and its progress from one text node to the
    // next, so it must start at 0 and be shared by the whole list.
    t_xmltree_textcollector c = {buffer, sizeof buffer, 0};
    linklist_funall(texts, (linklist_fun_fn)xml_textslurp, &c);
    linklist_chuck(texts);
    // Runs of white space shrink to one space, also across node borders, double quotes become
    // single ones and the placeholder "TEXT_HERE" is left out.
    EXPECT_STREQ(buffer, "Adds 'two' numbers");
    char tiny[6];
    // Six bytes take "Adds " and the NUL; the capacity includes the terminator.
    t_xmltree_textcollector small = {tiny, sizeof tiny, 0};
    xml_textslurp(doc.node()->firstchild->firstchild, &small);
    EXPECT_STREQ(tiny, "Adds ");
}

TEST(XmlTree, PrintPostsOneLinePerTag)
{
    Doc doc;
    // The value "%s" shows whether document text is ever taken for a format string on its way to
    // the console.
    ASSERT_EQ(doc.read("<a x=\"%s\"><b><c/></b>hi</a>"), 0);
    PostCapture posts;
    object_method(doc.d, S("print"));
    // Each level indents by four spaces, and a text node appears by its kind only, without its
    // characters.
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"<a x=\"%s\">", "    <b>", "        <c />", "    </b>",
                                                       "    <text />", "</a>"}));
}

TEST(XmlTree, ClassesAnswerByName)
{
    Doc doc;
    // Everything here goes through names, the way an external without the C functions would use
    // the classes.
    t_xmltree_node *el = (t_xmltree_node *)object_method(doc.d, S("createelement"), S("k"));
    ASSERT_TRUE(el);
    EXPECT_EQ(object_attr_getsym(el, S("tagname")), S("k"));
    EXPECT_EQ(object_attr_getobj(el, S("ownerdocument")), doc.d);
    // From here the document owns the element, so the test does not free it.
    EXPECT_EQ((long)(t_ptr_int)object_method(doc.d, S("appendchild"), el), 0);
    EXPECT_EQ(object_attr_getobj(doc.d, S("firstchild")), el);
    EXPECT_NE(object_attr_setobj(el, S("parentnode"), nullptr), 0); // links are read only
    EXPECT_EQ(el->parentnode, doc.node());
    atom av[2];
    atom_setlong(av, 7);
    atom_setsym(av + 1, S("x"));
    object_attr_setvalueof(el, S("nodevalue"), 2, av);
    // The value was set to two atoms, 7 and "x"; the integer form reads the first.
    EXPECT_EQ(xmltree_node_getnodevalue_long(el), 7);
    // Each class can also be created on its own, without a document, and must then be freed by its
    // maker.
    for (const char *name : {"xmltree_element", "xmltree_attribute", "xmltree_text", "xmltree_comment", "xmltree_cdata"}) {
        auto *n = (t_xmltree_node *)object_new(gensym("nobox"), gensym(name));
        ASSERT_TRUE(n) << name;
        object_free(n);
    }
    _string *s = string_new("");
    EXPECT_EQ((long)(t_ptr_int)object_method(doc.d, S("write_buffer"), s), 0);
    // The value given to the element earlier is not written: an element's text comes from its
    // children.
    EXPECT_STREQ(string_getptr(s), "<k />\n");
    object_free(s);
}

} // namespace
