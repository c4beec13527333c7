// Registers a small receiver class whose handlers write the messages they get into one log, then
// compares that log with the sequence expected. A test sets the file-level variables that decide
// what the receiver answers, feeds a drag in through a recipient or through the X server, and
// reads the log back. The log and these settings are shared by the tests, so the fixture resets
// them before each one. The define has to precede the first JUCE header, because it makes JUCE
// bring in the Xlib types that the last test needs for its window handle.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
// Drag and drop: the shared drag's text form, the items of files, colours
// and text from other programs, the recipient's messages (with the hover
// timer) and the drop step with one or two actions.
#include <gtest/gtest.h>

#include "ui/drag/DragRecipient.h"
#include "ui/drag/jdrag.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "tests/support/posts.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"
#include "ui/patcherwindow/tests/xdndsource.h"


#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A receiver that logs what it hears and offers `offers` actions.
struct Dropper {
    // The object header comes first, since pointers to this struct are cast to object and back.
    object ob;
};
std::vector<std::string> s_heard;
// How many actions accepts() adds; with 0 it refuses the drag.
int s_offers = 0;
bool s_could = false;
bool s_rebuild = false;

void *dropper_new() { return object_alloc(class_findbyname(gensym("nobox"), gensym("ft_dropper"))); }
// With s_offers at 2 the drag gets "First %s" with argument 0 by jdrag_add and "Second %s" with
// argument 1 by jdrag_add_iterated. act() logs that argument, which tells the tests which of the
// two ran.
long accepts(Dropper *x, t_jdrag *d, object *)
{
    s_heard.push_back("acceptsdrag");
    for (int i = 0; i < s_offers; ++i)
        (i ? jdrag_add_iterated : jdrag_add)(d, (object *)x, gensym("ft_act"), i ? "Second %s" : "First %s",
                                             (void *)(t_ptr_int)i);
    return s_offers > 0;
}
// Writes nothing to the log, so the sequences the tests compare do not show when this was asked.
long could(Dropper *, t_jdrag *, object *) { return s_could; }
void enter(Dropper *, t_jdrag *, object *, void *, long, long) { s_heard.push_back("dragenter"); }
void move(Dropper *, t_jdrag *, object *, void *, long, long, long *rebuild)
{
    s_heard.push_back("dragmove");
    *rebuild = s_rebuild;
}
void dexit(Dropper *, t_jdrag *, object *, void *) { s_heard.push_back("dragexit"); }
void fail(Dropper *, t_jdrag *, object *) { s_heard.push_back("dragfail"); }
// The first item's name at the latest drop, or empty for a drag without items. SetUp does not
// reset it, so a test that reads it clears it first.
std::string s_dropped;
// The chosen action runs inside jdrag_process_drop, so its "act" entry follows "dragdrop" in the
// log. The point is handed on as the drag's location.
void drop(Dropper *x, t_jdrag *d, object *view, void *, long px, long py)
{
    s_heard.push_back("dragdrop");
    s_dropped = jdrag_itemcount(d) > 0 ? jdrag_getitemstring(d, 0, 0, 0) : "";
    jdrag_process_drop(d, (object *)x, view, gensym("dropaction"), (double)px, (double)py);
}
void act(Dropper *, t_jdrag *, long index, object *, void *argument)
{
    s_heard.push_back("act " + std::to_string((long)(t_ptr_int)argument) + " item " + std::to_string(index));
}

// Supplies just the receiver, so that the messages under test are those DragRecipient itself
// sends.
class Recipient : public DragRecipient {
public:
    explicit Recipient(object *r) : receiver(r) {}
    object *getDragReceiver() override { return receiver; }
    object *getDragReference() override { return nullptr; }
    object *receiver;
};

class DragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test but a registered class stays for the whole process, so the
        // first test alone registers it. The handlers take raw pointers, hence the untyped
        // ATOM_CANT.
        if (!class_findbyname(gensym("nobox"), gensym("ft_dropper"))) {
            vekclass *c = class_new("ft_dropper", (method)dropper_new, nullptr, sizeof(Dropper), nullptr, 0);
            class_addmethod(c, (method)accepts, "acceptsdrag", ATOM_CANT, 0);
            class_addmethod(c, (method)could, "couldacceptdrag", ATOM_CANT, 0);
            class_addmethod(c, (method)enter, "dragenter", ATOM_CANT, 0);
            class_addmethod(c, (method)move, "dragmove", ATOM_CANT, 0);
            class_addmethod(c, (method)dexit, "dragexit", ATOM_CANT, 0);
            class_addmethod(c, (method)fail, "dragfail", ATOM_CANT, 0);
            class_addmethod(c, (method)drop, "dragdrop", ATOM_CANT, 0);
            class_addmethod(c, (method)act, "ft_act", ATOM_CANT, 0);
            class_register(gensym("nobox"), c);
        }
        receiver = (object *)object_new(gensym("nobox"), gensym("ft_dropper"));
        s_heard.clear();
        s_offers = 0, s_could = false, s_rebuild = false;
        // Starts from an empty shared drag, so that items and actions of the test before do not
        // count here.
        jdrag_new();
    }
    void TearDown() override
    {
        // The menu test's answerer refers to a local vector of that test, so it must not stay
        // installed after it.
        vekpopup_setanswerer(nullptr);
        object_free(receiver);
    }
    object *receiver = nullptr;
};

TEST_F(DragTest, ADescriptionNamesADragOnlyWhenItIsTheDragsOwnText)
{
    t_jdrag *d = jdrag_new();
    EXPECT_EQ(jdrag_fromstring(jdrag_tostring(d)), d);
    char other[64];
    // A valid address is not enough: this object is alive but is no drag.
    std::snprintf(other, sizeof other, "%p", (void *)receiver); // a live object of another class
    for (const char *text : {(const char *)other, "0x1", "deadbeef", "", "0x0"})
        EXPECT_EQ(jdrag_fromstring(text), nullptr) << text;
    // Differs from the drag's own text by one trailing space, which a parser that stopped after
    // the address would let through.
    std::string padded = std::string(jdrag_tostring(d)) + " ";
    EXPECT_EQ(jdrag_fromstring(padded.c_str()), nullptr);
}

TEST_F(DragTest, TextFromOtherProgramsGivesColourObjectAndUrlItems)
{
    struct row {
        const char *text;
        const char *role;
        const char *name;
    } rows[] = {{"object:metro", "object", "metro"}, {"http://example.org", "url", ""}, {"plain words", "url", ""}};
    for (const row &r : rows) {
        // The text is first turned into a drag's description, and that description then leads back
        // to the drag with its items.
        t_jdrag *d = jdrag_fromstring(DragRecipient::textDescription(r.text).toRawUTF8());
        ASSERT_NE(d, nullptr) << r.text;
        EXPECT_EQ(jdrag_itemcount(d), 1);
        EXPECT_EQ(jdrag_matchdragrole(d, gensym(r.role), 0), 1) << r.text;
        EXPECT_STREQ(jdrag_getitemstring(d, 0, 0, 256), r.name) << r.text;
    }
    // The hex digits are alpha, red, green, blue: ff gives alpha 1, 33 is 51 of 255 or 0.2, 66
    // gives 0.4 and 99 gives 0.6.
    t_jdrag *d = jdrag_fromstring(DragRecipient::textDescription("color: ff336699").toRawUTF8());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(jdrag_matchdragrole(d, gensym("color"), 0), 1);
    _jrgba c{};
    ASSERT_EQ(object_attr_getjrgba(jdrag_getobject(d, 0), gensym("color"), &c), 0);
    EXPECT_DOUBLE_EQ(c.alpha, 1.0);
    EXPECT_DOUBLE_EQ(c.red, 0x33 / 255.0);
    EXPECT_DOUBLE_EQ(c.green, 0x66 / 255.0);
    EXPECT_DOUBLE_EQ(c.blue, 0x99 / 255.0);
    // without "color: " the colour is transparent black
    d = jdrag_fromstring(DragRecipient::textDescription("color:ff336699").toRawUTF8());
    // c still holds alpha 1 from the colour above, so the zeros below can only come from this
    // call.
    object_attr_getjrgba(jdrag_getobject(d, 0), gensym("color"), &c);
    EXPECT_EQ(c.alpha, 0.0);
    EXPECT_EQ(c.red, 0.0);
}

TEST_F(DragTest, TheSameFilesDraggedTwiceBuildTheirItemsOnceAndTooLongANameIsRefused)
{
    const char *two[] = {"/tmp/ft_a.vekpat", "/tmp/ft_b.txt"};
    // The counter runs on from test to test, so only differences from this value mean anything.
    const long before = jdrag_fileitemsbuilt();
    t_jdrag *d = jdrag_files(2, two);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(jdrag_itemcount(d), 2);
    EXPECT_EQ(jdrag_files(2, two), d);
    EXPECT_EQ(jdrag_fileitemsbuilt() - before, 2) << "the second drag reuses the items";
    const char *swapped[] = {"/tmp/ft_b.txt", "/tmp/ft_a.vekpat"};
    jdrag_files(2, swapped);
    // Two items for the first list, none for its repeat and two for the swapped list make 4.
    EXPECT_EQ(jdrag_fileitemsbuilt() - before, 4) << "another order is another list";
    // a name that is not UTF-8 is conformed; one over 2048 bytes refused by name
    const char *latin[] = {"/tmp/caf\xe9.txt"};
    t_jdrag *l = jdrag_files(1, latin);
    ASSERT_NE(l, nullptr);
    const std::string conformed = jdrag_getitemstring(l, 0, 0, 2048);
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(conformed.c_str(), (int)conformed.size())) << conformed;
    PostCapture posts;
    // 5 bytes of folder and 2100 of name make 2105, just past the limit.
    std::string huge = "/tmp/" + std::string(2100, 'x');
    const char *toolong[] = {huge.c_str()};
    EXPECT_EQ(jdrag_files(1, toolong), nullptr);
    bool named = false;
    for (const std::string &t : posts.texts())
        named = named || t.find("/tmp/xxxx") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(DragTest, ARecipientSendsEnterMoveAndDropOrFailWithoutActions)
{
    Recipient r(receiver);
    const juce::StringArray files{"/tmp/ft_a.vekpat"};
    // no action, but could accept: enter, then dragmove every 500 ms at rest
    s_could = true;
    EXPECT_TRUE(r.isInterestedInFileDrag(files));
    r.fileDragEnter(files, 5, 5);
    // No move is sent by the test, so the two counted here come from the recipient's timer, which
    // needs the message loop running.
    ASSERT_TRUE(vektest::run_until([] {
        int moves = 0;
        for (const std::string &h : s_heard)
            moves += h == "dragmove";
        return moves >= 2;
    }));
    r.filesDropped(files, 5, 5);
    EXPECT_EQ(s_heard.back(), "dragfail");
    // one action: dropping runs it once, then the recipient's exit
    s_heard.clear();
    s_offers = 1;
    EXPECT_TRUE(r.isInterestedInFileDrag(files));
    r.fileDragEnter(files, 5, 5);
    r.filesDropped(files, 5, 5);
    // The whole log is compared: the drop follows the enter at once, so no timed "dragmove" comes
    // between them.
    EXPECT_EQ(s_heard, (std::vector<std::string>{"acceptsdrag", "dragenter", "dragdrop", "act 0 item 0", "dragexit"}));
    // a receiver that refuses keeps the actions another offered for these files
    s_offers = 0, s_could = false;
    EXPECT_FALSE(r.isInterestedInFileDrag(files));
    // The same single path finds the same drag again, with the action from the round before still
    // on it.
    EXPECT_EQ(jdrag_actioncount(jdrag_files(1, std::vector<const char *>{"/tmp/ft_a.vekpat"}.data())), 1);
}

TEST_F(DragTest, TwoActionsRunTheFirstOrTheChosenOneFromAMenuOfBoth)
{
    Recipient r(receiver);
    s_offers = 2;
    const juce::String text = "object:metro";
    ASSERT_TRUE(r.isInterestedInTextDrag(text));
    r.textDropped(text, 3, 4);
    EXPECT_EQ(s_heard.back(), "act 0 item 0") << "no Alt, no forced menu: the first";
    std::vector<std::string> offered;
    // Answers in place of the user: it notes the texts of the menu and picks the second entry.
    vekpopup_setanswerer([&](const juce::PopupMenu &m) {
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            offered.push_back(it.getItem().text.toStdString());
        return 2;
    });
    // The same text leads back to the shared drag with its two actions, so the flag set on it here
    // is seen by the next drop.
    t_jdrag *d = jdrag_fromstring(DragRecipient::textDescription(text).toRawUTF8());
    jdrag_setforcemenu(d, 1);
    s_heard.clear();
    r.textDropped(text, 3, 4);
    EXPECT_EQ(offered, (std::vector<std::string>{"First metro", "Second metro"}));
    EXPECT_EQ(s_heard.back(), "act 1 item 0") << "the iterated second action, once per item";
    double x = 0, y = 0;
    jdrag_getlocation(d, nullptr, &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

} // namespace

// A real desktop window, because the X server delivers a drop to a native window. Being opaque, it
// must fill its whole area in paint().
struct DropWindow : juce::Component, Recipient {
    explicit DropWindow(object *r) : Recipient(r)
    {
        setOpaque(true);
        setBounds(200, 200, 200, 150);
        addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible(true);
    }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
};

TEST_F(DragTest, AFileDraggedFromAnotherProgramReachesTheReceiverThroughTheXServer)
{
    if (!vektest::have_display())
        GTEST_SKIP() << "no display: the drop goes through the X server";
    XdndSource source;
    ASSERT_TRUE(source.ready());
    DropWindow window(receiver);
    ASSERT_TRUE(vektest::showing(window));
    s_offers = 1;
    s_dropped.clear();
    // The point lies inside the window, which spans 200 to 400 across and 200 to 350 down. The
    // space travels as %20 and must arrive decoded in s_dropped.
    ASSERT_TRUE(source.dragAndDrop((::Window)(uintptr_t)window.getPeer()->getNativeHandle(), {260, 250},
                                   "file:///tmp/ft%20dropped.vekpat\r\n"));
    // The drop arrives by X events, so the loop runs until the exit, which the recipient sends
    // after the action.
    EXPECT_TRUE(vektest::run_until([] { return !s_heard.empty() && s_heard.back() == "dragexit"; }));
    // Guards the indexed reads below. The full log is not compared, since the pointer may cause
    // any number of moves on the way.
    ASSERT_GE(s_heard.size(), 4u);
    EXPECT_EQ(s_heard.front(), "acceptsdrag");
    EXPECT_EQ(s_heard[1], "dragenter");
    EXPECT_NE(std::find(s_heard.begin(), s_heard.end(), "act 0 item 0"), s_heard.end());
    EXPECT_EQ(s_dropped, "/tmp/ft dropped.vekpat");
}
