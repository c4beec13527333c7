// The built-in cell components in the real data view, with a client of the
// tests' own that answers values, units and menus per column and records
// what the cells send: "begin col", "value col a b", "end col", "selected".
#include "ui/dataview/cells.h"
#include "ui/dataview/colourcell.h"
#include "ui/dataview/headercaption.h"
#include "ui/widgets/MyBubbleComponent.h"
#include "ui/dataview/tests/dvview.h"

#include "environment/questions.h"
#include "kernel/atom.h"
#include "kernel/sysmem.h"
#include "tests/support/ui/xinput.h"
#include "ui/fontpanel/fontpanel.h"
#include "style/style.h"
#include "ui/popupmenu/jpopupmenu.h"

#include <map>

using namespace dvtest;

namespace {

// Answers the data view's questions about a column from maps keyed by column name, and logs what
// the cells send back. A test fills the maps through the fixture, has the view build a cell,
// drives that cell and compares the log in exact order. A value a cell sends is also stored, so
// later reads see it. The memory comes from object_alloc and not from new, so the containers are
// held by pointer: client_new makes them and cc_free deletes them.
struct CellClient {
    object ob;
    std::map<std::string, std::vector<atom>> *values;
    std::map<std::string, std::pair<long, long>> *kinds; // column: kind, flags
    std::map<std::string, std::vector<atom>> *menus;
    std::vector<std::string> *log;
    std::vector<atom> *defaults;
};

// Made on the first call of client_new and shared by all later clients.
vekclass *s_client = nullptr;

// Turns atoms into the text the log and the label cells compare. Size 0 and a null pointer leave
// the allocation to atom_gettext, so the buffer has to be released here after the copy.
std::string text_of(long n, atom *av)
{
    long size = 0;
    char *t = nullptr;
    atom_gettext(n, av, &size, &t, 0);
    std::string s = t ? t : "";
    sysmem_freeptr(t);
    return s;
}

// The count is the caller's room on entry and the number of atoms written on return. A column with
// no stored value leaves both count and atoms as the caller set them.
void cc_getcellvalue(CellClient *x, symbol *col, void *, long *count, atom *av)
{
    auto it = x->values->find(col->name);
    if (it == x->values->end())
        return;
    // Clips to the caller's room: with space for 1 atom, "2 in" yields just the 2.
    const long n = std::min(*count, (long)it->second.size());
    std::copy(it->second.begin(), it->second.begin() + n, av);
    *count = n;
}

// Logs first, then replaces the stored value whole, so a shorter value leaves no atoms of the old
// one behind.
void cc_setvalue(CellClient *x, symbol *col, void *, long count, atom *av)
{
    x->log->push_back(std::string("value ") + col->name + " " + text_of(count, av));
    (*x->values)[col->name].assign(av, av + count);
}

void cc_begin(CellClient *x, symbol *col, void *) { x->log->push_back(std::string("begin ") + col->name); }
void cc_end(CellClient *x, symbol *col, void *) { x->log->push_back(std::string("end ") + col->name); }
void cc_selected(CellClient *x, symbol *, void *) { x->log->push_back("selected"); }

// A column missing from the map answers kind 0 with no flags. Both outputs are written either way.
void cc_rowcomponent(CellClient *x, symbol *col, void *, long *kind, long *options, symbol **)
{
    auto it = x->kinds->find(col->name);
    *kind = it == x->kinds->end() ? 0 : it->second.first;
    *options = it == x->kinds->end() ? 0 : it->second.second;
}

// Unlike cc_menu, this allocates the array itself and keeps no pointer to it, so the caller has to
// release it. The order matters: it makes cm item 1 and in item 2 of the unit menu.
void cc_units(CellClient *, symbol *, void *, long *count, atom **av)
{
    *av = (atom *)sysmem_newptr(2 * sizeof(atom));
    atom_setsym(*av, gensym("cm"));
    atom_setsym(*av + 1, gensym("in"));
    *count = 2;
}

// Fills an array the caller owns, clipped to the count passed in. A column without a menu reports
// zero items.
void cc_menu(CellClient *x, symbol *col, void *, long *count, atom *av, char **, long *)
{
    auto it = x->menus->find(col->name);
    const long n = it == x->menus->end() ? 0 : std::min(*count, (long)it->second.size());
    // A zero count also covers the column that was not found, where the iterator is the end and
    // must not be followed.
    if (n)
        std::copy(it->second.begin(), it->second.begin() + n, av);
    *count = n;
}

// Gives the same defaults whatever the column. The list starts empty, which reports a count of
// zero; the slider test pushes one.
void cc_default(CellClient *x, symbol *, void *, long *count, atom *av)
{
    *count = (long)x->defaults->size();
    std::copy(x->defaults->begin(), x->defaults->end(), av);
}

void cc_text(CellClient *x, symbol *col, void *, char *text, long size)
{
    auto it = x->values->find(col->name);
    // snprintf cuts the text to the size given, terminator included. The temporary string lives
    // until the whole call is over, so its c_str() stays valid.
    snprintf(text, (size_t)size, "%s",
             it == x->values->end() ? "" : text_of((long)it->second.size(), it->second.data()).c_str());
}

// Answers the column's own name for "same", the case in which the view must show no caption. The
// texts are literals, so nobody has to free them.
void cc_headerclue(CellClient *, t_jcolumn *c, void *, const char **, const char **text, char *)
{
    *text = jcolumn_getname(c) == gensym("same") ? "same" : "what the other column holds";
}

// Only "clued" gets a text. A null one lets a test check that an info button without a clue opens
// no bubble.
void cc_cellclue(CellClient *, symbol *col, void *, char **, char **text, char *, char *)
{
    *text = col == gensym("clued") ? (char *)"the clue of the cell" : nullptr;
}

void cc_clickinscreen(CellClient *x) { x->log->push_back("clickinscreen"); }

// Deletes just the containers; the object's own memory is left to object_free, which runs this as
// the class's free method.
void cc_free(CellClient *x)
{
    delete x->values;
    delete x->kinds;
    delete x->menus;
    delete x->log;
    delete x->defaults;
}

CellClient *client_new()
{
    // The class is registered once per process, while every test makes and frees its own client.
    if (!s_client) {
        // There is no constructor, so whoever allocates a client has to set its pointers, as done
        // below.
        s_client = class_new("celltestclient", nullptr, (method)cc_free, sizeof(CellClient), nullptr, ATOM_CANT, 0L);
        const std::pair<method, const char *> cant[] = {
            {(method)cc_getcellvalue, "getcellvalue"}, {(method)cc_setvalue, "setvalue"},
            {(method)cc_begin, "begin"},               {(method)cc_end, "end"},
            {(method)cc_selected, "selected"},         {(method)cc_rowcomponent, "rowcomponent"},
            {(method)cc_units, "getcellunitsyms"},     {(method)cc_menu, "getcellmenu"},
            {(method)cc_default, "getcelldefaultvalue"}, {(method)cc_text, "getcelltext"},
            {(method)cc_headerclue, "headerclue"},     {(method)cc_cellclue, "cellclue"},
        };
        // The names must match the messages the view sends and the ones Cells::column sets. A
        // method whose name differs would simply not be reached.
        for (const auto &m : cant)
            class_addmethod(s_client, m.first, m.second, ATOM_CANT, 0L);
        class_addmethod(s_client, (method)cc_clickinscreen, "clickinscreen", 0L);
        class_register(VEK_SYM("nobox"), s_client);
    }
    auto *x = (CellClient *)object_alloc(s_client);
    // All five containers are needed before the client is handed to a view, since the methods
    // follow these pointers without a null check.
    x->values = new std::map<std::string, std::vector<atom>>;
    x->kinds = new std::map<std::string, std::pair<long, long>>;
    x->menus = new std::map<std::string, std::vector<atom>>;
    x->log = new std::vector<std::string>;
    x->defaults = new std::vector<atom>;
    return x;
}

// Parses text into atoms, so "2 in" becomes a number and a symbol. The parsed array is copied into
// the vector and then released; empty text gives an empty vector.
std::vector<atom> atoms(const char *text)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    std::vector<atom> out(av, av + ac);
    sysmem_freeptr(av);
    return out;
}

// Shows a view with one row whose cells are answered by a CellClient. A test adds a column,
// fetches its component with cell(), acts on it and reads log() or menus_. Popup menus do not
// open: they are recorded and answered with answer_.
class Cells : public DataViewInView {
protected:
    void SetUp() override
    {
        // The base comes first because x_ must exist before it can be given a client and a row.
        DataViewInView::SetUp();
        client_ = client_new();
        jdataview_setclient(x_, (object *)client_);
        jdataview_addrow(x_, row("r"));
        // Stands between the cells and the real popup: each menu is noted as text, then the item
        // id in answer_ is returned as the choice. The lambda holds this, so it must not outlive
        // the test.
        vekpopup_setanswerer([this](const juce::PopupMenu &m) {
            menus_.push_back(items(m));
            return answer_;
        });
    }
    void TearDown() override
    {
        vekpopup_setanswerer(nullptr);
        // The view gets its own box back as client before the base tears it down, and client_ is
        // freed last, so nothing asks a freed client for a value.
        jdataview_setclient(x_, (object *)box_);
        DataViewInView::TearDown();
        object_free(client_);
    }
    // A column whose cells are of that kind and flags, holding the value.
    t_jcolumn *column(const char *name, long kind, long flags, const char *value)
    {
        t_jcolumn *c = jdataview_addcolumn(x_, gensym(name), nullptr);
        jcolumn_setwidth(c, 100);
        // The view learns the kind of cell by sending this message, which cc_rowcomponent answers
        // from the kinds map.
        jcolumn_setrowcomponentmsg(c, gensym("rowcomponent"));
        // The three messages give the log its bracket: begin, value, end.
        jcolumn_setvaluemsg(c, gensym("setvalue"), gensym("begin"), gensym("end"));
        (*client_->kinds)[name] = {kind, flags};
        (*client_->values)[name] = atoms(value);
        return c;
    }
    // Fetches the component in row 0 of the first section, cast to the wanted type. The result is
    // null when the column's kind built another type of cell, hence the null checks in the tests.
    template <typename T> T *cell(const char *name)
    {
        DataViewComponent *c = shown(view());
        // Makes the list take in a column added since it was last laid out; the component is asked
        // for only after that.
        c->getListBox()->updateContent();
        return dynamic_cast<T *>(c->getListBox()->getSectionCellComponent(
            jdataview_getnthsection(x_, 0), (int)jdataview_colname2id(x_, gensym(name)), 0));
    }
    // The items of a menu as "id text" with "*" for a ticked one.
    static std::vector<std::string> items(const juce::PopupMenu &m)
    {
        std::vector<std::string> out;
        // The iterator stays on the top level and does not enter submenus. Skipped separators
        // still leave gaps in the ids, as in "1 a", "3 c".
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
            const auto &i = it.getItem();
            if (!i.isSeparator && !i.isSectionHeader)
                out.push_back(std::to_string(i.itemID) + " " + i.text.toStdString() + (i.isTicked ? "*" : ""));
        }
        return out;
    }
    std::vector<std::string> &log() { return *client_->log; }
    CellClient *client_ = nullptr;
    std::vector<std::vector<std::string>> menus_;
    // The item id the next menu returns. Zero is what JUCE gives for a menu dismissed without a
    // choice.
    int answer_ = 0;
};

TEST_F(Cells, ACheckBoxClickedOnceSendsOneValueThenSelects)
{
    VEKTEST_NEEDS_DISPLAY();
    column("on", 1, 0, "0");
    object *window = nullptr;
    DataViewComponent *c = shownInWindow(&window, 1);
    ASSERT_NE(c, nullptr);
    auto *box = dynamic_cast<CheckBoxCustomComponent *>(c->getListBox()->getSectionCellComponent(
        jdataview_getnthsection(x_, 0), (int)jdataview_colname2id(x_, gensym("on")), 0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getButton().getBounds(), box->getLocalBounds().reduced(2));
    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    ASSERT_TRUE(vektest::showing(*box));
    ASSERT_TRUE(input.click(box->getScreenBounds().getCentre()));
    // "selected" comes last, so waiting for it means the whole sequence is in and a second value
    // would show up in the exact comparison.
    ASSERT_TRUE(vektest::run_until([&] { return !log().empty() && log().back() == "selected"; }));
    EXPECT_EQ(log(), (std::vector<std::string>{"begin on", "value on 1", "end on", "selected"}));
    log().clear();
    EXPECT_EQ(box->returnKeyPressed(), 1);
    // The first click left the box at 1, so Return sends 0. The value sits at index 1, between
    // begin and end.
    ASSERT_TRUE(vektest::run_until([&] { return log().size() >= 3; }));
    EXPECT_EQ(log()[1], "value on 0") << "Return clicks it";
    object_method(window, gensym("close"));
    // Lets the close finish before TearDown takes the view apart.
    pump();
}

TEST_F(Cells, ASliderSendsOutsideTheBracketAndADoubleClickSetsTheDefault)
{
    column("level", 3, 0x2 | 0x4, "0.25");
    // The default goes in before cell() builds the slider, so that it can be asked for.
    client_->defaults->push_back(atoms("0.75")[0]);
    auto *s = cell<SliderCustomComponent>("level");
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->getSlider().getValue(), 0.25);
    EXPECT_DOUBLE_EQ(s->getSlider().getMaximum(), 1.0) << "flag 2: 0 to 1";
    EXPECT_TRUE(s->getSlider().isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ(s->getSlider().getDoubleClickReturnValue(), 0.75);
    // Lets anything still pending from the making of the cell arrive first, so the cleared log
    // holds only what the change sends.
    pump();
    log().clear();
    // The synchronous notification means the value is logged before setValue returns, so no wait
    // is needed.
    s->getSlider().setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(log(), std::vector<std::string>{"value level 0.5"}) << "no begin, no end";

    column("plain", 3, 0, "2");
    auto *p = cell<SliderCustomComponent>("plain");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->getSlider().isDoubleClickReturnEnabled()) << "no flag 4, no default";
}

TEST_F(Cells, AUnitCellShowsItsNumberMenusItsUnitsAndKeepsTheUnitOfATypedValue)
{
    column("size", 2, 0x80, "2 in");
    auto *t = cell<LabelCustomComponent>("size");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getLabel().getText(), "2");
    answer_ = 1; // cm
    log().clear();
    t->doMouseDown(false);
    ASSERT_EQ(menus_.size(), 1u);
    EXPECT_EQ(menus_[0], (std::vector<std::string>{"1 cm", "2 in*"}));
    const juce::Rectangle<int> screen = t->getScreenBounds();
    const juce::Rectangle<int> area = t->getLastMenuArea();
    // The menu starts 60% into the cell but no more than 60 pixels, plus 12. A cell 100 wide gives
    // 60 + 12 = 72, one 50 wide gives 30 + 12 = 42.
    EXPECT_EQ(area.getX(), screen.getX() + (int)std::min(60.0f, 0.6f * t->getWidth()) + 12);
    // Raised by one item's height plus 2, because the ticked unit is the second item.
    EXPECT_EQ(area.getY(), juce::roundToInt(screen.getY() - dvcells::menu_item_height() - 2)) << "in over the cell";
    EXPECT_EQ(log(), (std::vector<std::string>{"selected", "begin size", "value size 2 cm", "end size"}));

    log().clear();
    (*client_->values)["size"] = atoms("2 in");
    // The menu choice stored "2 cm", so the line before puts "2 in" back. The cell was not told of
    // that, yet it sends in: the unit is read from the client when the text is typed.
    t->changeValue("3 4");
    EXPECT_EQ(log(), std::vector<std::string>{"value size 3 4 in"});

    log().clear();
    std::string many;
    // Sixteen numbers and the kept unit make 17 atoms.
    for (int i = 0; i < 16; i++)
        many += "1 ";
    t->changeValue(many.c_str());
    EXPECT_TRUE(log().empty()) << "16 numbers and the unit overrun the value: refused";
    EXPECT_EQ(text_of((long)(*client_->values)["size"].size(), (*client_->values)["size"].data()), "3 4 in")
        << "the value stays";
}

TEST_F(Cells, TextCellButtonsAndPresses)
{
    // Flag 8 gives the cell a button. With 0x20000 it reads "scan", with 0x10, further down,
    // "choose".
    column("scan", 2, 0x8 | 0x20000, "old");
    auto *t = cell<LabelCustomComponent>("scan");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->getButton(), nullptr);
    EXPECT_EQ(t->getButton()->getButtonText(), "scan");
    EXPECT_EQ(t->getButton()->getWidth(), 40);
    log().clear();
    t->getButton()->triggerClick();
    // triggerClick only posts the click, so the messages arrive once the message loop has run.
    ASSERT_TRUE(vektest::run_until([&] { return log().size() >= 3; }));
    EXPECT_EQ(log(), (std::vector<std::string>{"begin scan", "value scan scanning...", "end scan"}));

    column("file", 2, 0x8 | 0x10, "");
    auto *f = cell<LabelCustomComponent>("file");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getButton()->getButtonText(), "choose");
    const juce::File chosen = juce::File::createTempFile(".txt");
    // createTempFile only picks a free name; create() puts the file on disk.
    ASSERT_TRUE(chosen.create());
    // The answer has to be in place before the button is clicked. It refers to the local chosen,
    // so it is cleared before that goes out of scope.
    vek_question_answer_in_advance([&](const VekQuestion &) {
        VekAnswer a(1, chosen.getFullPathName().toStdString());
        a.paths = {a.text};
        return a;
    });
    log().clear();
    f->getButton()->triggerClick();
    ASSERT_TRUE(vektest::run_until([&] { return log().size() >= 3; })) << "no file chosen";
    EXPECT_EQ(log()[0], "begin file");
    // Only the file name at the end is compared, which leaves the form of the path open.
    EXPECT_TRUE(juce::String(log()[1]).endsWith(chosen.getFileName())) << log()[1];
    vek_question_clear_answers();
    chosen.deleteFile();

    column("choice", 2, 0x800, "b");
    (*client_->menus)["choice"] = atoms("a b");
    auto *m = cell<LabelCustomComponent>("choice");
    ASSERT_NE(m, nullptr);
    // A press made by hand, so this test needs neither a pointer nor a window.
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {5, 5}, {}, 0, 0, 0, 0, 0, m, m,
                                 juce::Time::getCurrentTime(), {5, 5}, juce::Time::getCurrentTime(), 1, false);
    // Restarts the cell's age, so the first press falls inside the 50 ms however long building the
    // cell took.
    m->DataTableComponent::touchCreationTime();
    m->mouseDown(press);
    EXPECT_TRUE(menus_.empty()) << "a cell made under 50 ms ago ignores a press";
    const juce::uint32 made = m->getCreationTime();
    // Waits past 60 ms to clear the limit with some margin. The unsigned subtraction stays right
    // even if the millisecond counter wraps.
    vektest::run_until([&] { return juce::Time::getApproximateMillisecondCounter() - made > 60; });
    m->mouseDown(press);
    ASSERT_EQ(menus_.size(), 1u);
    EXPECT_EQ(menus_[0], (std::vector<std::string>{"1 a", "2 b", "3 Other...*"})) << "no current: Other... ticked";
}

TEST_F(Cells, MenuCells)
{
    column("one", 5, 0, "x");
    (*client_->menus)["one"] = atoms("x");
    auto *m = cell<MenuCustomComponent>("one");
    ASSERT_NE(m, nullptr);
    m->popupMenu();
    EXPECT_TRUE(menus_.empty()) << "one item opens no menu";

    // Flag 1 makes the value an index into the menu atoms, with the separator counted. The value 1
    // therefore points at "-", and no item is ticked.
    column("pick", 5, 0x1, "1");
    (*client_->menus)["pick"] = atoms("a - c");
    auto *p = cell<MenuCustomComponent>("pick");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getCurrentIndex(), 1);
    // Item ids start at 1 and indexes at 0, so choosing id 3, which is c, sends 2.
    answer_ = 3;
    log().clear();
    p->popupMenu();
    ASSERT_EQ(menus_.size(), 1u);
    EXPECT_EQ(menus_[0], (std::vector<std::string>{"1 a", "3 c"})) << "\"-\" is a separator";
    EXPECT_EQ(log(), (std::vector<std::string>{"begin pick", "value pick 2", "end pick"})) << "index mode";
    EXPECT_EQ(p->getCurrentIndex(), 2);

    // Puts a font in the recent list, so that the menu has a recent item to tick.
    fontpanel_addrecent(gensym("Arial"));
    column("font", 5, 0x2 | 0x20, "Arial");
    auto *f = cell<MenuCustomComponent>("font");
    ASSERT_NE(f, nullptr);
    juce::PopupMenu menu;
    int headers = 0;
    const int position = f->populateFontMenu(menu, gensym("Arial"), headers);
    const std::vector<std::string> shown = items(menu);
    ASSERT_GE(shown.size(), 4u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown.back(), "2000 Add Arial to Favorites");
    EXPECT_EQ(shown[0], "1 Show Fonts");
    EXPECT_EQ(shown[1], "2 Clear");
    EXPECT_EQ(shown[2], "3 Arial*");
    // The second argument is the current font, and neither lookup falls back on it: id 3 gives the
    // recent font, id 2, Clear, the empty name.
    EXPECT_EQ(f->fontForItem(3, gensym("Lato")), gensym("Arial")) << "3 is the first recent font with Clear";
    EXPECT_EQ(f->fontForItem(2, gensym("Lato")), gensym(""));
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(position, 4) << "the ticked recent font's index + 4";

    // the style menu lists the context patcher's styles, the current one
    // ticked, and sends the chosen style's name
    for (const char *name : {"A", "B"})
        style_store(patcher(), gensym(name), style_new(gensym(name)));
    jdataview_setcontext(x_, patcher());
    column("style", 5, 0x40, "B");
    auto *st = cell<MenuCustomComponent>("style");
    ASSERT_NE(st, nullptr);
    menus_.clear();
    log().clear();
    // Styles are numbered from 2000, so this picks A while B is the current one.
    answer_ = 2000;
    st->popupMenu();
    ASSERT_EQ(menus_.size(), 1u);
    const std::vector<std::string> &styles = menus_[0];
    // Looks for the two styles instead of comparing the whole menu, which also holds other items
    // such as "No Style".
    EXPECT_NE(std::find(styles.begin(), styles.end(), "2000 A"), styles.end()) << ::testing::PrintToString(styles);
    EXPECT_NE(std::find(styles.begin(), styles.end(), "2001 B*"), styles.end()) << ::testing::PrintToString(styles);
    EXPECT_EQ(log(), (std::vector<std::string>{"begin style", "value style A", "end style"}));
    answer_ = 1;
    log().clear();
    st->popupMenu();
    EXPECT_EQ(log(), (std::vector<std::string>{"begin style", "end style"})) << "\"No Style\" sends no value";
    jdataview_setcontext(x_, nullptr);
    menus_.clear();
    st->popupMenu();
    EXPECT_TRUE(menus_.empty()) << "no context, no menu";
    for (const char *name : {"A", "B"})
        style_remove(patcher(), gensym(name), 0);
}

// For a column 100 wide at x 300 and the argument 40, the caption is 54 wide: 300 + (100 - 54) / 2
// = 323. Its height of 26 ends on the header's top edge: 200 - 26 = 174.
TEST(HeaderCaption, SitsCentredOverItsColumn)
{
    const juce::Rectangle<int> c = TableHeaderCaptionTracker::captionBounds({300, 200, 100, 20}, 40);
    EXPECT_EQ(c, juce::Rectangle<int>(323, 174, 54, 26));
}

TEST_F(Cells, CaptionsInfoButtonsAndTheClickScreenInAWindow)
{
    VEKTEST_NEEDS_DISPLAY();
    t_jcolumn *same = column("same", 0, 0, "a"), *other = column("other", 0, 0, "b");
    jcolumn_setlabel(same, gensym("same"));
    t_jcolumn *clued = column("clued", 0, 0, "c"), *plain = column("plain", 0, 0, "d");
    // Both columns get an info button and ask for a clue, but cc_cellclue has a text for just one,
    // so the bubble depends on the answer alone.
    for (t_jcolumn *c : {clued, plain}) {
        jcolumn_setshowinfobutton(c, 1);
        jcolumn_setcellcluemsg(c, gensym("cellclue"));
    }
    jdataview_setshowcolumnheadercaptions(x_, 1);
    jdataview_setcolumnheadercluemsg(x_, gensym("headerclue"));
    object *window = nullptr;
    DataViewComponent *c = shownInWindow(&window, 1);
    ASSERT_NE(c, nullptr);
    juce::TableHeaderComponent &header = c->getListBox()->getHeader();
    // Gives the middle of a column in the header's own coordinates. The index counts visible
    // columns only, as getColumnPosition expects.
    auto centre = [&](t_jcolumn *col) {
        return header.getColumnPosition(header.getIndexOfColumnId((int)jcolumn_getid(col), true)).getCentreX();
    };
    TableHeaderCaptionTracker *captions = c->getCaptionTracker();
    ASSERT_NE(captions, nullptr);
    captions->trackColumnAt(centre(same));
    EXPECT_EQ(captions->getCaption(), nullptr) << "a clue equal to the column's name";
    captions->trackColumnAt(centre(other));
    ASSERT_NE(captions->getCaption(), nullptr);
    EXPECT_EQ(captions->getCaption()->getText(), "what the other column holds");
    EXPECT_EQ(captions->getCaption()->getScreenY(), header.getScreenY() - 26);

    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    t_jdv_section *s = jdataview_getnthsection(x_, 0);
    // Turns a cell's place in the list into screen coordinates, which is what the real pointer is
    // moved by.
    auto cellAt = [&](t_jcolumn *col) {
        return c->getListBox()->localAreaToGlobal(
            c->getListBox()->getSectionCellPosition(s, (int)jcolumn_getid(col), 0, true));
    };
    ASSERT_TRUE(input.click(cellAt(plain).getCentre())); // the window becomes the active one
    ASSERT_TRUE(input.move_to(cellAt(clued).getCentre()));
    // Asks for the button afresh on each try, since it may not exist yet.
    ASSERT_TRUE(vektest::run_until([&] {
        InfoButtonComponent *b = c->getInfoButton();
        return b && b->isOnDesktop() && b->isVisible();
    })) << "no info button";
    InfoButtonComponent *button = c->getInfoButton();
    ASSERT_TRUE(input.move_to(button->getScreenBounds().getCentre()));
    ASSERT_TRUE(vektest::run_until([&] { return button->getBubble() != nullptr; })) << "no bubble";
    EXPECT_EQ(button->getBubble()->getText(), "the clue of the cell");

    const juce::MouseEvent enter(juce::Desktop::getInstance().getMainMouseSource(), {5, 5}, {}, 0, 0, 0, 0, 0,
                                 c->getListBox(), c->getListBox(), juce::Time(), {5, 5}, juce::Time(), 1, false);
    // Enters the other cell by a direct call, so the pointer can stay where it is.
    c->mouseEnteredSectionCell(s, 0, (int)jcolumn_getid(plain), enter);
    ASSERT_NE(c->getInfoButton(), nullptr);
    // A new cell gets a new button. The old pointer is only compared here and not followed, as its
    // button may be gone.
    ASSERT_NE(c->getInfoButton(), button);
    c->getInfoButton()->showBubble();
    EXPECT_EQ(c->getInfoButton()->getBubble(), nullptr) << "no clue, no bubble";

    log().clear();
    // The screen covers the whole view, so a click in the middle reaches the client as
    // "clickinscreen" and not the cell beneath.
    c->addClickScreen((object *)client_);
    ASSERT_NE(c->getClickScreen(), nullptr);
    EXPECT_EQ(c->getClickScreen()->getBounds(), c->getLocalBounds());
    ASSERT_TRUE(input.click(c->getScreenBounds().getCentre()));
    EXPECT_TRUE(vektest::run_until([&] { return !log().empty() && log().back() == "clickinscreen"; }));
    c->removeClickScreen();
    object_method(window, gensym("close"));
    pump();
}

TEST_F(Cells, AColourDraggedByThePointerOntoAnotherColourCellSetsIt)
{
    VEKTEST_NEEDS_DISPLAY();
    t_jcolumn *from = column("from", 4, 0, "1. 0. 0. 1."), *to = column("to", 4, 0, "0. 0. 0. 1.");
    object *window = nullptr;
    DataViewComponent *c = shownInWindow(&window, 1);
    ASSERT_NE(c, nullptr);
    t_jdv_section *s = jdataview_getnthsection(x_, 0);
    auto cellAt = [&](t_jcolumn *col) {
        return c->getListBox()->localAreaToGlobal(
            c->getListBox()->getSectionCellPosition(s, (int)jcolumn_getid(col), 0, true));
    };
    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    log().clear();
    const juce::Point<int> start = cellAt(from).getCentre(), end = cellAt(to).getCentre();
    ASSERT_TRUE(input.move_to(start));
    ASSERT_TRUE(input.button(true));
    // Moves in eighths, as a hand would, and ends exactly on the target. Multiplying before
    // dividing keeps the rounding from adding up: for 100 pixels the steps are 12, 25, 37 and so
    // on to 100.
    for (int step = 1; step <= 8; step++)
        ASSERT_TRUE(input.move_to(start + (end - start) * step / 8));
    // Has to be checked while the button is still down, since the release ends the drag.
    EXPECT_TRUE(c->isDragAndDropActive()) << "the colour cell started no drag";
    ASSERT_TRUE(input.button(false));
    ASSERT_TRUE(vektest::run_until([&] { return !c->isDragAndDropActive(); }));
    EXPECT_EQ(log(), (std::vector<std::string>{"begin to", "value to 1. 0. 0. 1.", "end to"}))
        << "the dragged cell keeps its colour, the one dropped on takes it in one change";
    object_method(window, gensym("close"));
    pump();
}

TEST(ColourCell, TheSwatchIsAtMost180Wide)
{
    // The swatch leaves 4 pixels free on either side, so 100 gives 92, and 300 would give 292 but
    // stops at 180. Above and below it leaves 3, so a height of 20 gives 14.
    EXPECT_EQ(ColorCustomComponent::swatchBounds(300, 20).getWidth(), 180.0f);
    EXPECT_EQ(ColorCustomComponent::swatchBounds(100, 20).getWidth(), 92.0f);
    EXPECT_EQ(ColorCustomComponent::swatchBounds(100, 20), juce::Rectangle<float>(4, 3, 92, 14));
}

TEST_F(Cells, AColourCellPaintsItsColourAndSplitsATranslucentOne)
{
    // Three numbers leave out the alpha and count as opaque.
    column("opaque", 4, 0, "1. 0. 0.");
    column("half", 4, 0, "1. 0. 0. 0.5");
    for (const char *name : {"opaque", "half"}) {
        auto *c = cell<ColorCustomComponent>(name);
        ASSERT_NE(c, nullptr) << name;
        c->setSize(100, 20);
        juce::Image image(juce::Image::ARGB, 100, 20, true);
        {
            juce::Graphics g(image);
            c->paintEntireComponent(g, true);
        }
        // Both points lie inside the swatch, which spans 4 to 96, one in its left half and one in
        // its right.
        const juce::Colour left = image.getPixelAt(12, 10), right = image.getPixelAt(88, 10);
        if (std::string(name) == "opaque") {
            EXPECT_EQ(left, juce::Colour(255, 0, 0)) << "an opaque swatch";
            EXPECT_EQ(right, juce::Colour(255, 0, 0));
        } else {
            // Half of 255 is 127.5, so the tolerance of 2 allows for rounding in the blend. Over
            // white the red stays full and green shows the white coming through.
            EXPECT_NEAR(left.getRed(), 128, 2) << "red over black";
            EXPECT_EQ(left.getGreen(), 0);
            EXPECT_EQ(right.getRed(), 255) << "red over white";
            EXPECT_NEAR(right.getGreen(), 128, 2);
        }
    }
}

TEST_F(Cells, TheColourProxyBracketsAWellsChangesOnce)
{
    column("col", 4, 0, "0. 0. 1.");
    auto *c = cell<ColorCustomComponent>("col");
    ASSERT_NE(c, nullptr);
    object *proxy = (object *)c->getProxy();
    _fillspec fs{};
    fs.color = {1, 0, 0, 1};
    // Sends the proxy what a colour well would send it, with no sender and the fill as data.
    auto notify = [&](const char *msg, void *data = nullptr) {
        object_method(proxy, gensym("notify"), gensym("well"), gensym(msg), nullptr, data);
    };
    log().clear();
    // A change outside a transaction gets a bracket of its own.
    notify("colorchange", &fs);
    EXPECT_EQ(log(), (std::vector<std::string>{"begin col", "value col 1. 0. 0. 1.", "end col"}));

    log().clear();
    notify("colorwell_begintransaction");
    // The second begin must not open another bracket, as one end closes it.
    notify("colorwell_begintransaction");
    notify("colorchange", &fs);
    notify("colorwell_endtransaction");
    EXPECT_EQ(log(), (std::vector<std::string>{"begin col", "value col 1. 0. 0. 1.", "end col"}))
        << "the transaction's bracket, begun once";

    log().clear();
    // Tells the view that its object is about to be freed; the change after it still sends begin
    // and value.
    shown(view())->handleNotification(x_, gensym("wantfree"), nullptr);
    notify("colorchange", &fs);
    EXPECT_EQ(log(), (std::vector<std::string>{"begin col", "value col 1. 0. 0. 1."})) << "no end while freed";
}

TEST_F(Cells, APressRightAfterThePopupHidReopensNothing)
{
    column("col", 4, 0, "0. 1. 0.");
    auto *c = cell<ColorCustomComponent>("col");
    ASSERT_NE(c, nullptr);
    // Notes the time of the hide without a popup ever having been open.
    object_method(c->getProxy(), gensym("notify"), gensym("popup"), gensym("popuphiding"), nullptr, nullptr);
    EXPECT_FALSE(c->isPopupShowing());
    c->popUpColourSelector();
    EXPECT_FALSE(c->isPopupShowing()) << "within 500 ms of the hide";
    EXPECT_EQ(shown(view())->getClickScreen(), nullptr);
    // Moves the noted time back by a second, past the 500 ms limit, in place of waiting.
    c->getProxy()->hidetime -= 1000;
    c->popUpColourSelector();
    EXPECT_TRUE(c->isPopupShowing());
    EXPECT_NE(shown(view())->getClickScreen(), nullptr) << "the view is screened while it shows";
    object_method(c->getProxy(), gensym("clickinscreen"));
    EXPECT_EQ(shown(view())->getClickScreen(), nullptr);

    // The popup has just been closed again, so the time is moved back once more before the next
    // press.
    c->getProxy()->hidetime -= 1000;
    c->popUpColourSelector();
    EXPECT_EQ(shown(view())->getOpenColourCell(), c);
    shown(view())->obscuring(view(), true);
    EXPECT_EQ(shown(view())->getClickScreen(), nullptr) << "an obscured view closes the popup";
    EXPECT_EQ(shown(view())->getOpenColourCell(), nullptr);
}

TEST_F(Cells, ADynamicColourCellSendsSixAtomsAPlainOneFour)
{
    column("plain", 4, 0, "0. 0. 0. 1.");
    column("dynamic", 4, 0, "0. 0. 0. 1. live 1 0.5 0.5 0.5 1. Live 0");
    auto *plain = cell<ColorCustomComponent>("plain");
    auto *dynamic = cell<ColorCustomComponent>("dynamic");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->getDynamicMode(), 2);
    // The colour shown is the second set of numbers in the value, not the black of the first four.
    EXPECT_EQ(dynamic->shownColour(), juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0.5f, 1.0f)) << "its dynamic value";
    log().clear();
    const _jrgba red = {1, 0, 0, 1};
    // Called directly and not through the proxy, so the log has values without begin or end. The
    // plain cell drops the name "accent", while the dynamic one adds it and a number to its four
    // components.
    plain->handleColorChange(red, true, gensym("accent"));
    dynamic->handleColorChange(red, true, gensym("accent"));
    EXPECT_EQ(log(), (std::vector<std::string>{"value plain 1. 0. 0. 1.", "value dynamic 1. 0. 0. 1. accent 1"}));
}

TEST_F(Cells, ATextReadWithoutALengthIsCutAt2048Bytes)
{
    column("long", 2, 0, "x");
    (*client_->values)["long"] = {};
    atom a;
    // One symbol of 3000 characters, put in before the cell is built so that its first read
    // already meets the long text.
    atom_setsym(&a, gensym(std::string(3000, 'y').c_str()));
    (*client_->values)["long"].push_back(a);
    auto *t = cell<LabelCustomComponent>("long");
    ASSERT_NE(t, nullptr);
    // A buffer of 2048 bytes holds 2047 characters and the terminator that snprintf writes in
    // cc_text.
    EXPECT_EQ(t->getLabel().getText().length(), 2047) << "the client has no length method";
}

} // namespace
