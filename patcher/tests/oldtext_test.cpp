// The old text patcher form: building patchers from it, its patcher
// messages, the "#N" legacy creators, clipboard text, and what pasted text
// may reach.
#include "kernel/compression.h"
#include "kernel/data/json.h"
#include "patcher/jrgba.h"
#include "patcher/patcher_private.h"
#include "patcher/tests/fixtures.h"
#include "tests/support/tempfolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <string>
#include <vector>

using namespace ptest;

namespace {

// Only parses; nothing is evaluated until the caller does so. The caller also frees the buffer
// with freeobject.
binbuf *parse(const std::string &text)
{
    binbuf *b = binbuf_new();
    jpatcher_oldtext_parse(b, text);
    return b;
}

// Evaluates text as a file is: the patcher it made, or null.
_jpatcher *load_text(const std::string &text)
{
    binbuf *b = parse(text);
    // The check comes first, so text that does not pass it is never evaluated and gives null. The
    // buffer is freed after evaluation, while the patcher is the caller's to free.
    _jpatcher *p = binbuf_chkload(b) ? (_jpatcher *)binbuf_loadeval(b, 0, nullptr, 0) : nullptr;
    freeobject(b);
    return p;
}

void paste(_jpatcher *p, const std::string &text) { jpatcher_pastefromtext(p, text.c_str(), (long)text.size()); }

// Reads any numeric attribute as doubles, so colours and midpoints can be compared as whole
// vectors; an attribute without values gives an empty one.
std::vector<double> atoms_of(void *o, const char *attr)
{
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(o, gensym(attr), &n, &av);
    std::vector<double> v;
    for (long i = 0; i < n; i++)
        v.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return v;
}

// Null means no cord as well as more than one, so a test using this also checks that no extra cord
// was made.
_jpatchline *only_line(_jpatcher *p) { return linklist_getsize(p->p_lines) == 1 ? (_jpatchline *)linklist_getindex(p->p_lines, 0) : nullptr; }

// A patcher with two boxes: first (made first) and second (made last).
struct TwoBoxes {
    // Members are initialised in the order they are declared, so the patcher has to stay above the
    // boxes made in it.
    _jpatcher *p = new_patcher();
    _jbox *first = make_box(p, 10, 10, 50, 20);
    _jbox *second = make_box(p, 10, 60, 50, 20);
    // The boxes belong to the patcher and are not freed separately.
    ~TwoBoxes() { object_free(p); }
};

// An object that counts the messages it is sent.
struct Victim {
    object ob;
    long hits;
};
// Registered for "anything", so whatever selector arrives is counted, and zero hits means that no
// message got through.
void victim_anything(Victim *x, symbol *, long, atom *) { x->hits++; }
Victim *make_victim()
{
    static vekclass *c = [] {
        vekclass *k = class_new("oldtextvictim", nullptr, nullptr, sizeof(Victim), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)victim_anything, "anything", ATOM_GIMME, 0);
        return k;
    }();
    Victim *v = (Victim *)object_alloc(c);
    // The class has no constructor of its own, so the counter is set here.
    v->hits = 0;
    return v;
}

} // namespace

TEST(OldText, VpatcherMakesThePatcherOfTheLegacyRectangle)
{
    // This setting outlives the test, so it is put back to 0 at the end.
    jpatcher_set_dontshowsubpatcher(nullptr, 1);
    // Loading binds "#P" to the patcher being filled. The binding from before is kept to check
    // that the load puts it back.
    void *outer = gensym("#P")->thing;
    _jpatcher *p = load_text("vek v2;\n#N vpatcher 10 20 410 320;\n#P pop;\n");
    ASSERT_TRUE(p);
    _rect r;
    jpatcher_get_rect(p, &r);
    // The legacy rectangle gives left, top, right and bottom: 10 20 410 320 becomes x 10, y 20,
    // width 410 - 10 = 400 and height 320 - 20 = 300.
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}), std::vector<double>({10, 20, 400, 300}));
    EXPECT_FALSE(p->p_importing);
    EXPECT_EQ(gensym("#P")->thing, outer);
    object_free(p);

    // a block without its "pop" is completed, so "#P" comes back
    p = load_text("#N vpatcher 0 0 100 100;\n");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->p_importing);
    EXPECT_EQ(gensym("#P")->thing, outer);
    object_free(p);
    jpatcher_set_dontshowsubpatcher(nullptr, 0);
}

/* Depth of a chain of "p" boxes, each patcher holding one. */
long chain_depth(_jpatcher *p)
{
    long depth = 0;
    // Stops at a patcher that does not hold exactly one box. A box is counted before its own
    // patcher is looked at, so the innermost "p" box adds one even if its patcher is empty.
    while (p && linklist_getsize(p->p_boxes) == 1) {
        long index = 0;
        p = (_jpatcher *)object_subpatcher(jbox_get_object((_jbox *)linklist_getindex(p->p_boxes, 0)), &index, nullptr);
        depth++;
    }
    return depth;
}

// Patchers nested past the bound are left out with one error, their boxes
// and pops with them; a hundred thousand unclosed blocks end as quickly.
TEST(OldText, NestingPastTheBoundIsLeftOut)
{
    jpatcher_set_dontshowsubpatcher(nullptr, 1);
    void *outer = gensym("#P")->thing;
    std::string text = "vek v2;\n";
    // 300 blocks are 44 more than the bound of 256, yet a single error is expected for all of
    // them.
    for (int i = 0; i < 300; i++)
        text += "#N vpatcher 0 0 100 100;\n";
    // Each "pop" closes the innermost open block, and the box line after it then lands in the
    // patcher around it, so the chain is built from the inside out.
    for (int i = 0; i < 300; i++)
        text += "#P pop;\n#P newobj 20 20 40 196617 p sub;\n";
    PostCapture posts;
    _jpatcher *p = load_text(text);
    ASSERT_TRUE(p);
    EXPECT_EQ(posts.count("patcher text nested too deep (more than 256 patchers inside one another): the rest is left out"),
              1);
    EXPECT_EQ(chain_depth(p), 256);   // the 256th keeps its "p" box, with an empty patcher
    EXPECT_EQ(gensym("#P")->thing, outer);
    object_free(p);

    std::string unclosed = "vek v2;\n";
    for (int i = 0; i < 100000; i++)
        unclosed += "#N vpatcher 0 0 100 100;\n";
    p = load_text(unclosed);
    ASSERT_TRUE(p);
    // With no "pop" at all, the end of the text has to close every open block, or "#P" would stay
    // bound to one of the inner patchers.
    EXPECT_EQ(gensym("#P")->thing, outer);
    object_free(p);
    jpatcher_set_dontshowsubpatcher(nullptr, 0);
}

// Pasted "#P" lines fill the patcher; box indexes count from the newest box.
TEST(OldText, ConnectCountsBoxesFromTheNewest)
{
    _jpatcher *p = new_patcher();
    // The connect line names source box, outlet, destination box and inlet. Box 0 is the one made
    // last, at y 60, and box 1 the one at y 10, so the cord runs from the second box to the first.
    paste(p, "#P newex 10 10 50 196617 ptestobj;\n#P newex 10 60 50 196617 ptestobj;\n#P connect 0 0 1 0;");
    ASSERT_EQ(linklist_getsize(p->p_boxes), 2);
    _jbox *second = (_jbox *)linklist_getindex(p->p_boxes, 0), *first = (_jbox *)linklist_getindex(p->p_boxes, 1);
    _rect r;
    jbox_get_patching_rect(first, &r);
    EXPECT_EQ(r.y, 10);
    _jpatchline *l = only_line(p);
    ASSERT_TRUE(l);
    EXPECT_EQ(jpatchline_get_box1(l), second);
    EXPECT_EQ(jpatchline_get_box2(l), first);
    object_free(p);
}

TEST(OldText, FastenGivesTheCordItsMidpoints)
{
    struct Case {
        std::string args;
        bool cord;
        std::vector<double> midpoints;
    } cases[] = {
        {"0 0 1 0 50 60 70", true, {50, 60}},     // the odd last value is dropped
        {"0 0 1 0", true, {}},
        {"0 0 1 0 1.7 2.2 30 40", true, {1, 2, 30, 40}}, // read as integers
        {"0 0 7 0 50 60", false, {}},             // no such box: no cord
    };
    for (const Case &c : cases) {
        // Each case gets its own patcher, so a cord made by an earlier case cannot be taken for
        // this one's.
        TwoBoxes t;
        PostCapture posts;
        paste(t.p, "#P fasten " + c.args + ";");
        _jpatchline *l = only_line(t.p);
        EXPECT_EQ(l != nullptr, c.cord) << c.args;
        if (l)
            EXPECT_EQ(c.midpoints.size() ? atoms_of(l, "midpoints") : std::vector<double>(), c.midpoints) << c.args;
        else
            EXPECT_EQ(t.p->p_lastline, nullptr);
    }
}

TEST(OldText, LcolorColoursTheLastCord)
{
    _jrgba entry5;
    jrgba_boxcolor_entry(5, &entry5);
    struct Case {
        long index;
        // The index counts from one: 6 means table entry 5. Zero and negative values select no
        // entry and leave the patcher's default.
        _jrgba expect; // alpha < 0: the patcher's default cord colour
    } cases[] = {{1, {0.6667, 0.6667, 0.6667, 1}}, {0, {0, 0, 0, -1}}, {-4, {0, 0, 0, -1}}, {6, entry5}};
    for (const Case &c : cases) {
        TwoBoxes t;
        _jrgba expect = c.expect;
        if (expect.alpha < 0) {
            // Begins with the patcher's own field, which jpatcher_getdefaultcolor may then
            // replace, so the expected value follows whatever default is in force.
            expect = t.p->p_default_plcolor;
            jpatcher_getdefaultcolor(t.p, gensym("default_plcolor"), &expect);
        }
        paste(t.p, "#P connect 0 0 1 0;\n#P lcolor " + std::to_string(c.index) + ";");
        _jrgba got;
        ASSERT_TRUE(only_line(t.p));
        jpatchline_get_color(only_line(t.p), &got);
        EXPECT_EQ(std::vector<double>({got.red, got.green, got.blue, got.alpha}),
                  std::vector<double>({expect.red, expect.green, expect.blue, expect.alpha}))
            << c.index;
    }
    // a cord that is gone is no last cord
    TwoBoxes t;
    paste(t.p, "#P connect 0 0 1 0;");
    // The cord is freed directly and not through a patcher message, so the patcher has to forget
    // it by itself; otherwise the next "lcolor" would write to freed memory.
    object_free(only_line(t.p));
    paste(t.p, "#P lcolor 6;");
    EXPECT_EQ(linklist_getsize(t.p->p_lines), 0);
}

TEST(OldText, HiddenAndTheLastBoxMessages)
{
    TwoBoxes t;
    // The word "hidden" applies to the one message behind it: the first cord is hidden and the
    // second is not. "hidden 5" carries no message to run, and must still leave hidden creation
    // switched off.
    paste(t.p, "#P hidden connect 0 0 1 0;\n#P connect 1 0 0 0;\n#P hidden 5;");
    ASSERT_EQ(linklist_getsize(t.p->p_lines), 2);
    // The cord list has the newest first, like the box list.
    _jpatchline *newest = (_jpatchline *)linklist_getindex(t.p->p_lines, 0);
    _jpatchline *older = (_jpatchline *)linklist_getindex(t.p->p_lines, 1);
    EXPECT_TRUE(jpatchline_get_hidden(older));
    EXPECT_FALSE(jpatchline_get_hidden(newest));
    EXPECT_EQ(t.p->p_hiddencreation, 0);

    // "noclick" and "background" act on the box made last, so only the second one changes, while
    // "setbglock" acts on the patcher.
    paste(t.p, "#P noclick;\n#P background;\n#P setbglock 1;\n#P origin 3 4;");
    EXPECT_TRUE(jbox_get_ignoreclick(t.second));
    EXPECT_TRUE(jbox_get_background(t.second));
    EXPECT_FALSE(jbox_get_ignoreclick(t.first));
    EXPECT_EQ(t.p->p_bglocked, 1);
    t.p->p_linecount = 3;
    EXPECT_EQ((t_ptr_int)object_method(t.p, gensym("getlinecount")), 3);
}

TEST(OldText, WindowKeepsTheFontAndLineCountAndQueuesTheRest)
{
    _jpatcher *p = new_patcher();
    // The backslash keeps the space inside the font name, so it arrives as one symbol and 9. stays
    // the size. Font and line count are taken at once; "flags" and "exec" wait for a window.
    paste(p, "#P window setfont Sans\\ Serif 9.;\n#P window linecount 2;\n#P window flags noclose;\n#P window exec;");
    EXPECT_EQ(p->p_linecount, 2);
    EXPECT_EQ(p->p_legacyfont->name, p->p_fontname) << "Sans Serif is the patcher's own font";
    EXPECT_EQ(p->p_legacyfont->size, 9);
    // Too large, negative and not a number: each must leave the size at 9. The first is far beyond
    // what the short used for the size below can hold.
    paste(p, "#P window setfont Sans\\ Serif 9.7e+128;\n#P window setfont Sans\\ Serif -4;\n#P window setfont Sans\\ Serif nan;");
    short size = 0;
    jpatcher_getboxfont(p, 1, &size, nullptr);
    EXPECT_EQ(size, 9) << "sizes no font can have are ignored";
    ASSERT_TRUE(p->p_pendingwindow);
    // Just "flags" and "exec" are waiting; neither the font messages taken at once nor the refused
    // ones were queued.
    EXPECT_EQ(linklist_getsize(p->p_pendingwindow), 2);
    Victim *view = make_victim();
    // Sends the waiting messages to the given object, one hit for each, and then drops the queue,
    // so a second flush would have nothing to send.
    jpatcher_flushpendingwindow(p, view);
    EXPECT_EQ(view->hits, 2);
    EXPECT_EQ(p->p_pendingwindow, nullptr);
    object_free(view);
    object_free(p);
}

// A box class that answers the legacy "color" message.
struct ColorBox {
    _jbox box;
};
// Declared ahead because the class needs its constructor and the constructor needs the class.
void *colorbox_new(symbol *, long argc, atom *argv);
vekclass *colorbox_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("oldtextcolorbox", (method)colorbox_new, (method)jbox_free, sizeof(ColorBox), nullptr,
                                ATOM_GIMME, 0);
        class_setflags(k, CLASS_FLAG_BOX);
        jbox_initclass(k, BOXFLAG_COLOR | BOXFLAG_LEGACYCOLOR);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}
void *colorbox_new(symbol *, long argc, atom *argv)
{
    ColorBox *x = (ColorBox *)object_alloc(colorbox_class());
    // If the box part cannot be set up, the half-made object is freed here and the caller gets
    // null.
    if (jbox_new(&x->box, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // This box is its own object, so b_object points back to the same memory.
    x->box.b_object = (object *)x;
    jbox_ready(&x->box);
    return x;
}

TEST(OldText, LegacyBoxColourIndexIsClamped)
{
    // Called for its effect: the class must be registered before the box below can be made by
    // name.
    colorbox_class();
    _jpatcher *p = new_patcher();
    _jbox *b = newobject_sprintf(p, "@vekclass oldtextcolorbox @patching_rect 0 0 20 20");
    ASSERT_TRUE(b);
    struct Case {
        // Indexes outside the table go to its nearest end, 20 to entry 15 and -3 to entry 0. There
        // is no shift by one as with "lcolor": 7 is entry 7.
        long index, entry;
    } cases[] = {{20, 15}, {-3, 0}, {7, 7}};
    for (const Case &c : cases) {
        _jrgba want;
        jrgba_boxcolor_entry(c.entry, &want);
        atom a;
        atom_setlong(&a, c.index);
        typedmess(b, gensym("color"), 1, &a);
        EXPECT_EQ(atoms_of(b, "color"), std::vector<double>({want.red, want.green, want.blue, 1})) << c.index;
    }
    object_free(p);
}

TEST(OldText, VpresetCollectsSlotDataOverSeveralLines)
{
    void *savedX = gensym("#X")->thing;
    // Both append lines name slot 2 with flag 1, so their atoms join into "a b c". Slots count
    // from one, and slot 1, which is never mentioned, still gets an unused record so that slot 2
    // sits at index 1.
    binbuf *b = parse("#N vpreset 3;\n#X append 2 1 a b;\n#X append 2 1 c;\n");
    binbuf_eval(b, 0, nullptr, nullptr);
    freeobject(b);
    vpreset_rec *x = (vpreset_rec *)gensym("#X")->thing;
    ASSERT_TRUE(x && x != savedX);
    // Hands the slots over to the caller, who frees them, and unbinds "#X", so later lines in a
    // text can no longer add to this preset.
    _linklist *slots = vpreset_takeslots(x);
    EXPECT_EQ(gensym("#X")->thing, nullptr);
    ASSERT_EQ(linklist_getsize(slots), 2);
    preobj_rec *one = (preobj_rec *)linklist_getindex(slots, 0), *two = (preobj_rec *)linklist_getindex(slots, 1);
    EXPECT_FALSE(one->used);
    EXPECT_TRUE(two->used);
    EXPECT_EQ(two->flag, 1);
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(two->data, &n, &av);
    char *text = nullptr;
    long size = 0;
    atom_gettext(n, av, &size, &text, 0);
    EXPECT_STREQ(text, "a b c");
    sysmem_freeptr(text);
    object_free(slots);
    // Symbols are shared by the whole process, so the binding found at the start is put back for
    // the tests that follow.
    gensym("#X")->thing = savedX;
}

// The comment waits in one buffer for the next inlet or outlet box; a later "comlet" replaces it.
TEST(OldText, ComletHoldsOneCommentForTheNextInOrOutlet)
{
    symbol *holder = gensym("g_inout_binlet");
    binbuf *b = parse("#N comlet first;\n#N comlet left input;\n");
    binbuf_eval(b, 0, nullptr, nullptr);
    freeobject(b);
    ASSERT_TRUE(holder->thing);
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    binbuf_totext((binbuf *)holder->thing, h, &size);
    EXPECT_STREQ(*h, "left input");
    sysmem_freehandle(h);
    // Nothing has used up the waiting comment, so it is freed and unbound here; otherwise the next
    // inlet or outlet made in this process could pick it up.
    freeobject((binbuf *)holder->thing);
    holder->thing = nullptr;
}

TEST(OldText, ClipboardTextIsRecognisedAndWrapped)
{
    struct Case {
        const char *text;
        // Leading spaces and line breaks are skipped before the first word is judged. Another
        // version number, JSON and empty text are not the old form.
        long old;
    } cases[] = {{"  vek v2;\n#N vpatcher 0 0 1 1;", 1}, {"\n#P newex 1 2 3 4 f;", 1}, {"#N vpreset;", 1},
                 {"{\"patcher\": {}}", 0}, {"vek v3;", 0}, {"", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(clipboard_ishandlebinbuf(c.text), c.old) << c.text;

    binbuf *b = binbuf_new();
    long had = -1;
    std::string text = "#P connect 0 0 1 0;";
    ASSERT_EQ(clipboard_tobinbuf(text.c_str(), (long)text.size(), b, &had), 0);
    // Tells whether the text brought its own patcher line. Without one the text is wrapped in a
    // default patcher with a closing "pop"; with one it stays as it is, and no "pop" is added even
    // where it lacks one.
    EXPECT_EQ(had, 0);
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    binbuf_totext(b, h, &size);
    EXPECT_STREQ(*h, "vek v2;\n#N vpatcher 100 100 700 500;\n#P connect 0 0 1 0;\n#P pop;\n");
    text = "vek v2;\n#N vpatcher 1 2 3 4;";
    // Emptied so that the second comparison sees the second text alone.
    binbuf_clear(b);
    clipboard_tobinbuf(text.c_str(), (long)text.size(), b, &had);
    EXPECT_EQ(had, 1);
    binbuf_totext(b, h, &size);
    EXPECT_STREQ(*h, "vek v2;\n#N vpatcher 1 2 3 4;\n");
    sysmem_freehandle(h);
    freeobject(b);
}

// Pasted text reaches only what a patcher document needs.
TEST(OldText, PastingRefusesEveryOtherReceiver)
{
    symbol *name = gensym("oldtext_victim");
    Victim *v = make_victim();
    // Binding the name makes the object reachable as a receiver, so a line starting with that name
    // would hit it if it were let through.
    name->thing = v;
    void *savedX = gensym("#X")->thing;
    auto compressed = [](const std::string &text) {
        t_handle h = sysmem_newhandle(0);
        compression_compressjson(text.c_str(), (long)text.size(), h);
        // Copied up to the terminating zero, which works because the compressed form is itself
        // plain text.
        std::string s = *h;
        sysmem_freehandle(h);
        return s;
    };
    // Four lines with different fates: the connect line and the "vek" line are accepted, while the
    // line to the bound name and the one to the earlier "#X" are refused.
    const std::string hostile = "#P connect 0 0 1 0;\noldtext_victim hello;\nvek v2;\n#X append 1 0 5;\n";
    // The compressed form must meet the same rules as the plain one, so both run through the same
    // checks.
    for (const std::string &text : {hostile, compressed(hostile)}) {
        TwoBoxes t;
        gensym("#X")->thing = v; // bound before the paste: not the text's to address
        PostCapture posts;
        paste(t.p, text);
        EXPECT_EQ(v->hits, 0);
        EXPECT_EQ(posts.count("oldtext_victim: message refused in patcher text"), 1u);
        EXPECT_EQ(posts.count("#X: message refused in patcher text"), 1u);
        EXPECT_FALSE(posts.contains("vek: message refused in patcher text"));
        EXPECT_EQ(linklist_getsize(t.p->p_lines), 1); // the document's own lines still run
    }
    // a binding the text made is the text's
    TwoBoxes t;
    // Starts unbound, so the "#X" that the append line reaches can only be the one made by the
    // "vpreset" line before it.
    gensym("#X")->thing = nullptr;
    PostCapture posts;
    paste(t.p, "#N vpreset;\n#X append 1 0 5;\n");
    vpreset_rec *x = (vpreset_rec *)gensym("#X")->thing;
    ASSERT_TRUE(x);
    EXPECT_EQ(linklist_getsize(x->slots), 1);
    for (const PostedLine &l : posts.lines())
        EXPECT_EQ(l.text.find("refused"), std::string::npos) << l.text;
    object_free(x);
    // Freeing the preset has to clear its binding, or "#X" would point to freed memory.
    EXPECT_EQ(gensym("#X")->thing, nullptr);
    // Both names are unbound from the object before it is freed.
    name->thing = nullptr;
    gensym("#X")->thing = savedX;
    object_free(v);
}

TEST(OldText, CompressedJsonPastesItsBoxes)
{
    _jpatcher *src = new_patcher();
    make_box(src, 5, 5, 40, 20);
    _dictionary *d = dictionary_new();
    jpatcher_appendboxesandlines(src, d);
    t_handle json = nullptr;
    _jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    jsonwriter_getoutput(w, &json);
    t_handle packed = sysmem_newhandle(0);
    // Runs while the writer that supplied the JSON handle still exists; the writer and the
    // dictionary are freed only afterwards.
    ASSERT_EQ(compression_compressjson(*json, (long)std::strlen(*json), packed), 0);
    object_free(w);
    object_free(d);
    _jpatcher *p = new_patcher();
    EXPECT_EQ(jpatcher_pastefromtext(p, *packed, (long)std::strlen(*packed)), 0);
    EXPECT_EQ(linklist_getsize(p->p_boxes), 1);
    sysmem_freehandle(packed);
    object_free(p);
    object_free(src);
}

// Externals named by a folder never load, from "#N" or from a box; from the search path they do.
TEST(OldText, ExternalsLoadOnlyFromTheSearchPath)
{
    const std::string built = VEK_TEST_BINARY_DIR "/test-externals/vektestext.vkl_x86_64";
    ASSERT_TRUE(std::ifstream(built).good()) << built;
    vektest::TempFolder temp("oldtext");
    const std::string &dir = temp.root();
    {
        std::ifstream in(built, std::ios::binary);
        std::ofstream(dir + "/vektestext.vkl_x86_64", std::ios::binary) << in.rdbuf();
    }
    chmod((dir + "/vektestext.vkl_x86_64").c_str(), 0755);
    symbol *cls = gensym("vektestext");
    // The class must not be known yet, or the checks in the loop would find it however the names
    // were treated.
    ASSERT_EQ(class_findbyname(gensym("box"), cls), nullptr);

    _jpatcher *p = new_patcher();
    PostCapture posts;
    // With and without the file ending, and each name by both routes: as a "#N" line and as the
    // text of a box.
    for (const std::string &name : {dir + "/vektestext", dir + "/vektestext.vkl_x86_64"}) {
        paste(p, "#N " + name + ";\n");
        newobject_fromboxtext(p, name.c_str());
        EXPECT_EQ(class_findbyname(gensym("box"), cls), nullptr) << name;
    }

    // The same file becomes loadable once its folder is on the search path and the box gives the
    // bare name, which shows that the refusals above were not caused by a broken copy.
    path_searchpath_add(path_new_from_folder(dir.c_str()), 0);
    newobject_fromboxtext(p, "vektestext");
    EXPECT_NE(class_findbyname(gensym("box"), cls), nullptr);
    object_free(p);
}
