// Markup laid out into runs, its bounds on hostile input, the box's
// messages, errors and link actions, and a freed view's component.
#include "browser/markup/MarkupComponent.h"
#include "browser/markup/layout.h"
#include "browser/markup/markup.h"
#include "browser/refpage/refpage.h"
#include "kernel/appinterfaces.h"
#include "kernel/atom.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/json.h"
#include "kernel/hashtab.h"
#include "kernel/object.h"
#include "kernel/sysmem.h"
#include "tests/support/posts.h"
#include "patcher/jpatcher.h"
#include "ui/completion/DescriptionPane.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/tests/viewtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// "text{biu}#rrggbb" for each run, then "=> target [tooltip]" for each link.
std::string runs(HypertextComponent &h)
{
    // Each attribute is one run, and its range cuts the piece out of the full text: a bold orange
    // x gives x{b}#ff8000. The colour is written without its alpha, so a wrong opacity would not
    // show.
    std::string out;
    const juce::AttributedString &a = h.getText();
    for (int i = 0; i < a.getNumAttributes(); ++i) {
        const juce::AttributedString::Attribute &r = a.getAttribute(i);
        if (!out.empty())
            out += "|";
        out += a.getText().substring(r.range.getStart(), r.range.getEnd()).replace("\r", "\\r").toStdString();
        std::string style;
        if (r.font.isBold())
            style += "b";
        if (r.font.isItalic())
            style += "i";
        if (r.font.isUnderlined())
            style += "u";
        if (!style.empty())
            out += "{" + style + "}";
        out += "#" + r.colour.toDisplayString(false).toLowerCase().toStdString();
    }
    for (const HypertextComponent::Link *l : h.getLinks()) {
        out += " => " + l->target.toStdString();
        if (l->tooltip.isNotEmpty())
            out += " [" + l->tooltip.toStdString() + "]";
    }
    return out;
}

// Six atoms from a text.
void atom_setparse_text(atom *out, const char *text)
{
    // With a zero count and a null pointer atom_setparse allocates the atoms itself, hence the
    // free below. The array needs a slot for each atom of the text, up to six.
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    for (long i = 0; i < ac && i < 6; ++i)
        out[i] = av[i];
    sysmem_freeptr(av);
}

// A parse into a component: the initial font black Arial 12, links blue,
// underlined, not bold; the success of the parse.
long parse(MarkupComponent &c, const std::string &text, _hashtab *elements = nullptr)
{
    // The layout writes into the component and is freed here, so what the tests read through
    // getLayout belongs to the component. The element table is only lent, and the caller frees it.
    object *l = layout_make(&c);
    const _jrgba black = {0, 0, 0, 1}, blue = {0, 0, 1, 1};
    layout_setinitialfont(l, gensym("Arial"), 12, &black);
    layout_setlinkstyle(l, 0, 1, &blue);
    layout_initparsing(l, text.c_str(), elements);
    const long ok = layout_parse(l);
    object_free(l);
    return ok;
}

class Markup : public viewtest::ViewTest {
protected:
    static void SetUpTestSuite() { markup_initclass(); }
};

TEST_F(Markup, TextsBecomeRunsAndLinks)
{
    _hashtab *elements = hashtab_new(0);
    const _jrgba none = {0, 0, 0, 0}, red = {1, 0, 0, 1};
    // Elements are plain memory, not objects (the interface test below frees one with
    // sysmem_freeptr), and the flag tells the table so.
    hashtab_flags(elements, HASHTAB_FLAG_MEMORY);
    // The four numbers are link, bold, italic and underline. The format makes the target from the
    // element's text: cycle~ gives object cycle~.
    hashtab_store(elements, gensym("o"), element_new(gensym("o"), gensym("object %s"), 1, 0, 0, 1, &none));
    // Not a link, yet its text comes out blue: a colour with zero alpha counts as none, and the
    // link colour is used.
    hashtab_store(elements, gensym("em"), element_new(gensym("em"), gensym(""), 0, 1, 0, 0, &none));
    // Only the first %s takes the text; the rest is kept literally, so h gives the target h%s%n.
    hashtab_store(elements, gensym("hot"), element_new(gensym("hot"), gensym("%s%s%n"), 1, 0, 1, 0, &red));
    // Text after a closing tag gets a blank in front even where the source has none, as y does in
    // the third case, but the exclamation mark after a link does not. A font tag that gives only a
    // size keeps the outer colour.
    const struct {
        const char *text, *runs;
    } cases[] = {
        {"plain <b>bold</b> after", "plain #000000|bold{b}#000000| after#000000"},
        {"<B>one</B> two", "one{b}#000000| two#000000"},
        {"<i><u>x</u></i>y", "x{iu}#000000| y#000000"},
        {"<font color=\"#FF8000\">orange</font> <font color=\"black\">word</font>",
         "orange#ff8000| word#000000"},
        {"<font color=\"ff8000\"><font size=\"20\">inner</font></font>", "inner#ff8000"},
        {"a<br/><i>b</i>", "a\\r#000000|b{i}#000000"},
        // white space is one blank in each piece the parser hands over (a line's end ends one)
        {"a  \t  b", "a b#000000"},
        {"a   \n\t  b", "a   b#000000"},
        {"<a href=\"t 1\" title=\"tip\">go</a>!", "go{u}#0000ff|!#000000 => t 1 [tip]"},
        {"<A HREF=\"up\">go</A>", "go{u}#0000ff => up"},
        {"<a>bare</a> <link>bare</link>", "bare{u}#0000ff| #000000|bare{u}#0000ff =>  => link "},
        {"<link type=\"refpage\" name=\"x\">x</link>", "x{u}#0000ff => link type refpage name x "},
        {"<link say=\"a b\">x</link>", "x{u}#0000ff => link say \"a b\" "},
        {"see <o>cycle~</o> now", "see #000000|cycle~{u}#0000ff| now#000000 => object cycle~"},
        {"<em>strong  </em>x", "strong{b}#0000ff| x#000000"},
        {"<hot>h</hot>", "h{i}#ff0000 => h%s%n"},
        {"<x>unknown</x> tags", "unknown tags#000000"},
    };
    for (const auto &c : cases) {
        MarkupComponent m(nullptr, true);
        EXPECT_EQ(parse(m, c.text, elements), 1) << c.text;
        EXPECT_EQ(runs(*m.getLayout()), c.runs) << c.text;
    }
    object_free(elements);
}

TEST_F(Markup, HostileTextsEndInTheCutsOrTheParserError)
{
    const std::string mb(1 << 20, 'x');
    MarkupComponent m(nullptr, false);
    ASSERT_EQ(parse(m, "<a href=\"" + mb + "\" title=\"" + mb + "\">" + mb + "</a>" + mb), 1);
    ASSERT_EQ(m.getLayout()->getLinks().size(), 1);
    EXPECT_EQ(m.getLayout()->getLinks()[0]->target.length(), 2047);
    EXPECT_EQ(m.getLayout()->getLinks()[0]->tooltip.length(), 2047);
    EXPECT_EQ(m.getLayout()->getLinks()[0]->text.length(), 2047);
    // Both text pieces are cut to 2047, and the blank put in after the closing tag joins them:
    // 4095 characters.
    EXPECT_EQ(m.getLayout()->getText().getText().length(), 2047 + 1 + 2047);
    // a cut never splits a character
    std::string e;
    // Each character takes two bytes, 3000 in all. A limit of 2047 bytes falls inside the 1024th
    // character, so 1023 whole ones, 2046 bytes, remain.
    for (int i = 0; i < 1500; ++i)
        e += "\xc3\xa9";
    ASSERT_EQ(parse(m, "<link k=\"" + e + "\">" + e + "</link>"), 1);
    EXPECT_EQ(m.getLayout()->getLinks()[0]->text.length(), 1023);
    EXPECT_TRUE(m.getLayout()->getLinks()[0]->target.startsWith("link k \xc3\xa9"));

    std::string nested;
    // Each pass opens two elements, 200000 in all. Left unclosed they fail the parse; once closed,
    // their styles must all be taken back, so the last word is black and not bold.
    for (int i = 0; i < 100000; ++i)
        nested += "<font size=\"9\" color=\"#00ff00\"><b>";
    EXPECT_EQ(parse(m, nested + "deep"), 0) << "unclosed";
    std::string closed = nested + "deep";
    for (int i = 0; i < 100000; ++i)
        closed += "</b></font>";
    EXPECT_EQ(parse(m, closed + "out"), 1);
    EXPECT_EQ(runs(*m.getLayout()), "deep{b}#00ff00| out#000000");

    // entities are a document type's; the wrapped text has none
    EXPECT_EQ(parse(m, "<!DOCTYPE d [<!ENTITY a \"aaaa\">]>&a;"), 0);
}

TEST_F(Markup, BoxTextMessages)
{
    load(viewtest::document({viewtest::box("markup", "obj-1", 10, 10, 200, 100)}));
    object *box = (object *)jbox_get_object(boxnamed("obj-1"));
    auto text = [&] {
        long length = -1;
        char *t = nullptr;
        object_method(box, gensym("getattrtext"), gensym("text"), nullptr, &length, &t);
        return std::string(t, (size_t)length);
    };
    // A quoted phrase becomes one symbol in atom_setparse, so the box has to put the quotes back
    // when it turns the atoms into text.
    auto send = [&](const char *sel, const char *args) {
        long ac = 0;
        atom *av = nullptr;
        atom_setparse(&ac, &av, args);
        object_method_typed(box, gensym(sel), ac, av, nullptr);
        sysmem_freeptr(av);
    };
    // On an empty text prepend adds no blank, while appendset further down puts one before its
    // argument even then.
    send("prepend", "word");
    EXPECT_EQ(text(), "word");
    send("prepend", "first");
    EXPECT_EQ(text(), "first word");
    send("set", "");
    EXPECT_EQ(text(), "");
    send("appendset", "tail");
    EXPECT_EQ(text(), " tail");
    send("set", "<b>one</b> \"two three\"");
    EXPECT_EQ(text(), "<b>one</b> \"two three\"");
    send("append", "<i>four</i>");
    EXPECT_EQ(text(), "<b>one</b> \"two three\" <i>four</i>");
    MarkupComponent *c = dynamic_cast<MarkupComponent *>(component("obj-1")->getContainedComponent());
    ASSERT_NE(c, nullptr);
    // The layout is read right after the message, with nothing run in between, so the box has to
    // parse at once.
    EXPECT_EQ(runs(*c->getLayout()), "one{b}#000000|\"two three\" #000000|four{i}#000000");
    // a change of an attribute that repaints lays the text out again
    send("set", "<a>l</a>");
    // Four slots are enough because the text holds four atoms. Colour and weight change one after
    // the other, and the final run has to show both.
    atom red[4];
    atom_setparse_text(red, "1. 0. 0. 1.");
    object_attr_setvalueof(box, gensym("linkcolor"), 4, red);
    object_attr_setlong(box, gensym("linkbold"), 1);
    EXPECT_EQ(runs(*c->getLayout()), "l{bu}#ff0000 => ");
    send("set", "");
    EXPECT_EQ(runs(*c->getLayout()), "") << "an empty text clears the display";

    char *escaped = nullptr;
    object_method(box, gensym("escapedtext"), "<&>", &escaped);
    ASSERT_NE(escaped, nullptr);
    EXPECT_STREQ(escaped, "&#0060;&#0038;&#0062;");
    sysmem_freeptr(escaped);
}

TEST_F(Markup, TheTextIsSavedAsItIs)
{
    // Semicolons, commas, quotes and backslashes have a meaning in message text or JSON, so they
    // could come back changed if saving or loading parsed the text or missed an escape.
    const std::string text = "<a href=\"; r sel 1\">say \\\"hi\\\"</a> a, b; c";
    load(viewtest::document({viewtest::box("markup", "obj-1", 10, 10, 200, 100)}));
    object_attr_setsym(jbox_get_object(boxnamed("obj-1")), gensym("text"), gensym(text.c_str()));
    _dictionary *d = dictionary_new();
    jpatcher_appendtodictionary((_jpatcher *)patcher(), d);
    _jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle out = nullptr;
    jsonwriter_getoutput(w, &out);
    // The handle and the pointer in it are both checked before the text is copied; the copy
    // outlives the writer.
    ASSERT_TRUE(out && *out);
    const std::string saved = std::string("{\"patcher\": ") + *out + "}";
    object_free(w);
    object_free(d);
    load(saved);
    ASSERT_NE(boxnamed("obj-1"), nullptr) << saved;
    long length = 0;
    char *t = nullptr;
    object_method(jbox_get_object(boxnamed("obj-1")), gensym("getattrtext"), gensym("text"), nullptr, &length, &t);
    EXPECT_EQ(std::string(t, (size_t)length), text);
}

TEST_F(Markup, ErrorsArePostedAndWhatWasLaidOutStays)
{
    load(viewtest::document({viewtest::box("markup", "obj-1", 10, 10, 200, 100)}));
    object *box = (object *)jbox_get_object(boxnamed("obj-1"));
    MarkupComponent *c = dynamic_cast<MarkupComponent *>(component("obj-1")->getContainedComponent());
    ASSERT_NE(c, nullptr);
    PostCapture posts;
    atom a[6];
    // The text is parsed inside a foo element, so the open b meets the closing foo and the tags do
    // not match. The pieces finished before that stay: the line break shows as a blank, and the
    // word unclosed gets no run.
    object_attr_setsym(box, gensym("text"), gensym("x <i>first</i>\n<b>unclosed"));
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"parsing error at line 2: mismatched tag",
                                                       "text: <foo>x <i>first</i>\n<b>unclosed</foo>"}));
    EXPECT_EQ(runs(*c->getLayout()), "x #000000|first{i}#000000| #000000");

    // Name, format, link, bold, italic and underline are required, so five arguments are refused.
    // The sixth slot is filled further down.
    for (int i = 0; i < 5; ++i)
        atom_setsym(a + i, gensym("t"));
    object_method_typed(box, gensym("define_element"), 5, a, nullptr);
    EXPECT_TRUE(posts.contains("not enough arguments for define_element"));
    atom_setlong(a + 2, 0);
    atom_setlong(a + 3, 1);
    atom_setlong(a + 4, 0);
    atom_setlong(a + 5, 0);
    object_method_typed(box, gensym("define_element"), 6, a, nullptr);
    atom_setsym(a, gensym("<t>defined</t>"));
    object_method_typed(box, gensym("set"), 1, a, nullptr);
    EXPECT_EQ(runs(*c->getLayout()), "defined{b}#0000ff");
    // a seventh argument: a colour, else opaque black
    const struct {
        const char *colour, *runs;
    } colours[] = {{"#FF8000", "k#ff8000"}, {"ff8000", "k#ff8000"}, {"orange", "k#000000"}, {"#ff80001", "k#000000"}};
    for (const auto &k : colours) {
        atom d[7];
        // This fills the first six slots, and the colour goes in the seventh. Name and text are
        // the same on each pass, so a changed run shows that the new definition replaced the old
        // one.
        atom_setparse_text(d, "k x 0 0 0 0");
        atom_setsym(d + 6, gensym(k.colour));
        object_method_typed(box, gensym("define_element"), 7, d, nullptr);
        object_attr_setsym(box, gensym("text"), gensym("<k>k</k>"));
        EXPECT_EQ(runs(*c->getLayout()), k.runs) << k.colour;
    }
    // The text is set while t is still defined. The second removal finds nothing to remove; bang
    // then lays the same text out again with t as an unknown tag, so the word stays and its style
    // goes.
    object_attr_setsym(box, gensym("text"), gensym("<t>defined</t>"));
    atom_setsym(a, gensym("t"));
    object_method_typed(box, gensym("undefine_element"), 1, a, nullptr);
    object_method_typed(box, gensym("undefine_element"), 1, a, nullptr);
    object_method_typed(box, gensym("bang"), 0, nullptr, nullptr);
    EXPECT_EQ(runs(*c->getLayout()), "defined#000000");
}

TEST_F(Markup, LinkActions)
{
    load(viewtest::document({viewtest::box("markup", "obj-1", 10, 10, 200, 100),
                             viewtest::box("newobj", "obj-2", 10, 150, 80, 22, "\"text\": \"print out\""),
                             viewtest::box("newobj", "obj-3", 100, 150, 80, 22, "\"text\": \"r markrecv\""),
                             viewtest::box("newobj", "obj-4", 100, 200, 80, 22, "\"text\": \"print got\"")},
                            {viewtest::cord("obj-1", 0, "obj-2", 0), viewtest::cord("obj-3", 0, "obj-4", 0)}));
    object *box = (object *)jbox_get_object(boxnamed("obj-1"));
    // what the print box "out" (the outlet's) or "got" (the receiver's) posts
    const struct {
        // attr is the attribute switched on, null for neither; posted is the one line expected,
        // null for none; by names the print box that should post it.
        const char *attr, *target, *posted, *by;
    } cases[] = {
        {nullptr, "link type refpage name x ", "link type refpage name x", "out"},
        {nullptr, "1 2 3", "1 2 3", "out"},
        {nullptr, "; markrecv sel 1 2", "sel 1 2", "got"},
        {nullptr, "; nobodyhere sel 1 2", nullptr, nullptr},
        {nullptr, "", nullptr, nullptr},
        {"preservehref", "a b c", "\"a b c\"", "out"},
        {"evaluatehref", "x y \"; markrecv evaluated 3\"", "evaluated 3", "got"},
        {"evaluatehref", "x y", nullptr, nullptr},
    };
    std::map<std::string, object *> posters; // the print box's posting object, as first seen
    for (const auto &c : cases) {
        // Both attributes are set each time, so a case does not inherit the mode of the one
        // before.
        for (const char *a : {"preservehref", "evaluatehref"})
            object_attr_setlong(box, gensym(a), c.attr && !std::strcmp(a, c.attr));
        PostCapture posts;
        // With neither attribute on, a target leaves by the outlet as a message, while one that
        // starts with a semicolon goes to the receiver it names: markrecv gets sel 1 2. With
        // preservehref the whole target stays one symbol, which is why print shows it in quotes.
        object_method(box, gensym("action"), c.target);
        const std::vector<PostedLine> lines = posts.lines();
        if (!c.posted) {
            EXPECT_TRUE(lines.empty()) << c.target;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.target;
        EXPECT_EQ(lines[0].text, c.posted) << c.target;
        // The lookup adds a null entry for a new name, the first line fills it, and later lines
        // have to come from the same object.
        object *&poster = posters[c.by];
        if (!poster)
            poster = lines[0].o;
        EXPECT_EQ(lines[0].o, poster) << c.target;
    }
    // Without this, one object posting for both names would pass the checks above.
    EXPECT_NE(posters["out"], posters["got"]);
}

TEST_F(Markup, TheComponentOfAFreedViewIsForgotten)
{
    load(viewtest::document({viewtest::box("markup", "obj-1", 10, 10, 200, 100)}));
    object *box = (object *)jbox_get_object(boxnamed("obj-1"));
    atom args[2];
    atom_setobj(args, patcher());
    atom_setsym(args + 1, gensym(""));
    // A second view on the same patcher, made by hand. The pumps let pending work run while the
    // view is alive and again after it is freed, before the box gets its message.
    object *second = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    ASSERT_NE(second, nullptr);
    viewtest::pump();
    object_free(second);
    viewtest::pump();
    atom a;
    atom_setsym(&a, gensym("<b>after</b>"));
    object_method_typed(box, gensym("set"), 1, &a, nullptr); // reaches no deleted component
    long length = 0;
    char *t = nullptr;
    object_method(box, gensym("getattrtext"), gensym("text"), nullptr, &length, &t);
    EXPECT_STREQ(t, "<b>after</b>");
}

TEST_F(Markup, TheInterfaceMakesComponentsAndElements)
{
    const _jrgba none = {0, 0, 0, 0};
    // The zero alpha of none is what leaves hascolor at 0. The caller owns the element and frees
    // it.
    auto *e = static_cast<t_markup_element *>(
        interface_markup_element_new(gensym("o"), gensym("object %s"), 1, 0, 0, 1, &none));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->link, 1);
    EXPECT_EQ(e->underline, 1);
    EXPECT_EQ(e->hascolor, 0);
    sysmem_freeptr(e);
    auto *c = static_cast<juce::Component *>(interface_markup_component_new(nullptr, 1));
    EXPECT_NE(dynamic_cast<MarkupComponent *>(c), nullptr);
    delete c;
}

} // namespace

namespace {

// The reference service with the reference pages it was asked to open.
struct OpenedPages : interface_refpage {
    std::vector<std::string> opened;
    void object_openhelp(object *) override {}
    long classname_openhelp_ex(symbol *, const char *) override { return -1; }
    long openrefpage(const char *name) override
    {
        opened.push_back(name);
        return -1;
    }
};

TEST_F(Markup, TheCompletionDescriptionIsMarkupWhoseObjectLinksOpenReferencePages)
{
    // The reference service points at this stack object, so the interface has to be put back
    // before the test ends. The inner scope destroys the pane first, while pages is still in
    // place.
    OpenedPages pages;
    set_refpage_interface(&pages);
    {
        DescriptionPane pane;
        pane.setSize(400, 40);
        auto *m = dynamic_cast<MarkupComponent *>(pane.getMarkup());
        ASSERT_NE(m, nullptr);
        // The reference is decoded to a plain ampersand, which follows the link without a blank.
        pane.setText("counts with <o>metro</o> &amp; <b>beats</b>");
        HypertextComponent *h = m->getLayout();
        EXPECT_EQ(h->getText().getText(), "counts with metro& beats");
        ASSERT_EQ(h->getLinks().size(), 1);
        EXPECT_EQ(h->getLinks()[0]->target, "object metro");
        // Only the word object followed by a name opens a page. The other two targets must add
        // nothing, which leaves metro as the single entry at the end.
        for (juce::String target : {"object metro", "object", "other metro"})
            m->linkClicked(h, target);
        // The same h is read again: the failed parse must also clear the link of the text before.
        pane.setText("a < b <o>c</o>"); // not markup: shown as it is
        EXPECT_EQ(h->getText().getText(), "a < b <o>c</o>");
        EXPECT_TRUE(h->getLinks().isEmpty());
    }
    set_refpage_interface(nullptr);
    object_refpage_init(); // the reference service's own interface again
    EXPECT_EQ(pages.opened, std::vector<std::string>{"metro"});
}

} // namespace
