// The box listeners of a patcher (jpatcher_addboxlistener) in a shown,
// locked patcher, with the real pointer faked at the X server: they hear
// enter, moves, press, drag, release and leave over a box, with the point
// from the box's corner and the modifier bits; moving onto a child of the
// box reports no leave and no second enter. A listener that removes
// itself, or every listener, while it is told is not called again and
// the walk reads nothing freed. Needs a display.
#include "ui/patcherview/tests/realinput.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/jpatcher.h"

#include <cmath>

using namespace viewtest;

namespace {

struct BoxListener {
    object ob;
    std::vector<std::string> *heard;
    object *patcher;
    std::vector<BoxListener *> *removeOnEnter; /* itself and these, when it hears "boxmouseenter" */
};

vekclass *s_class;

void note(BoxListener *x, const char *name, _jbox *, object *, _pt *pt, long mods)
{
    x->heard->push_back(std::string(name) + " " + std::to_string(std::lround(pt->x)) + " " +
                        std::to_string(std::lround(pt->y)) + " " + std::to_string(mods));
}

void enter(BoxListener *x, _jbox *b, object *v, _pt *pt, long m)
{
    note(x, "boxmouseenter", b, v, pt, m);
    if (x->removeOnEnter) {
        jpatcher_removeboxlistener((_jpatcher *)x->patcher, x);
        for (BoxListener *other : *x->removeOnEnter)
            jpatcher_removeboxlistener((_jpatcher *)x->patcher, other);
    }
}
void leave(BoxListener *x, _jbox *b, object *v, _pt *pt, long m) { note(x, "boxmouseleave", b, v, pt, m); }
void move(BoxListener *x, _jbox *b, object *v, _pt *pt, long m) { note(x, "boxmousemove", b, v, pt, m); }
void down(BoxListener *x, _jbox *b, object *v, _pt *pt, long m) { note(x, "boxmousedown", b, v, pt, m); }
void drag(BoxListener *x, _jbox *b, object *v, _pt *pt, long m) { note(x, "boxmousedrag", b, v, pt, m); }
void up(BoxListener *x, _jbox *b, object *v, _pt *pt, long m) { note(x, "boxmouseup", b, v, pt, m); }

BoxListener *listener_new(object *patcher)
{
    if (!s_class) {
        s_class = class_new("vtestboxlistener", nullptr, nullptr, sizeof(BoxListener), nullptr, 0L);
        const std::pair<method, const char *> methods[] = {
            {(method)enter, "boxmouseenter"}, {(method)leave, "boxmouseleave"}, {(method)move, "boxmousemove"},
            {(method)down, "boxmousedown"},   {(method)drag, "boxmousedrag"},   {(method)up, "boxmouseup"}};
        for (const auto &m : methods)
            class_addmethod(s_class, m.first, m.second, ATOM_CANT, 0L);
        class_register(gensym("nobox"), s_class);
    }
    auto *x = (BoxListener *)object_alloc(s_class);
    x->heard = new std::vector<std::string>();
    x->patcher = patcher;
    x->removeOnEnter = nullptr;
    return x;
}

void listener_free(BoxListener *x)
{
    delete x->heard;
    object_free(x);
}

std::vector<std::string> named(const std::vector<std::string> &heard, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &h : heard)
        if (h.compare(0, prefix.size(), prefix) == 0)
            out.push_back(h);
    return out;
}

class BoxListenerTest : public RealInputTest {
protected:
    // A locked patcher with one box holding a child, shown in a window.
    BoxComponent *showBoxWithChild()
    {
        load(document({testbox("obj-1", 20, 20, 100, 40)}, {}, "\"locked\": 1"));
        PatcherComponent *canvas = nullptr;
        shown_ = showInWindow(&canvas);
        if (!shown_ || !canvas)
            return nullptr;
        BoxComponent *box = canvas->getBoxComponent((object *)boxnamed("obj-1"));
        auto *child = new juce::Component();
        box->setContainedComponent(child, true);
        child->setBounds(box->getMarginForScreen() + 60, box->getMarginForScreen() + 10, 30, 20);
        settle();
        return box;
    }
    // The screen point at (x, y) from the box's corner.
    juce::Point<int> at(BoxComponent *box, int x, int y)
    {
        const int m = box->getMarginForScreen();
        return box->localPointToGlobal(juce::Point<int>(m + x, m + y));
    }
    object *shown_ = nullptr;
};

TEST_F(BoxListenerTest, HearsTheMouseOverABoxWithBoxPointsAndModifiers)
{
    BoxComponent *box = showBoxWithChild();
    ASSERT_NE(box, nullptr);
    BoxListener *l = listener_new(patcher());
    EXPECT_EQ(jpatcher_addboxlistener((_jpatcher *)patcher(), l), 1);
    to(at(box, -40, 10));
    to(at(box, 10, 5));
    to(at(box, 20, 6));
    to(at(box, 70, 15)); // onto the child
    to(at(box, 20, 6));  // back onto the box
    key("Shift_L", true);
    to(at(box, 22, 8));
    key("Shift_L", false);
    button(true);
    to(at(box, 30, 9));
    button(false);
    to(at(box, -40, 10));
    const std::vector<std::string> &h = *l->heard;
    EXPECT_EQ(named(h, "boxmouseenter"), std::vector<std::string>{"boxmouseenter 10 5 0"});
    EXPECT_EQ(named(h, "boxmouseleave").size(), 1u);
    EXPECT_EQ(h.back().substr(0, 13), "boxmouseleave");
    const std::vector<std::string> moves = named(h, "boxmousemove");
    EXPECT_NE(std::find(moves.begin(), moves.end(), "boxmousemove 20 6 0"), moves.end());
    EXPECT_NE(std::find(moves.begin(), moves.end(), "boxmousemove 70 15 0"), moves.end()); // over the child, box points
    EXPECT_NE(std::find(moves.begin(), moves.end(), "boxmousemove 22 8 2"), moves.end());  // Shift is 2
    EXPECT_EQ(named(h, "boxmousedown"), std::vector<std::string>{"boxmousedown 22 8 16"}); // the left button is 16
    EXPECT_EQ(named(h, "boxmousedrag"), std::vector<std::string>{"boxmousedrag 30 9 16"});
    EXPECT_EQ(named(h, "boxmouseup").size(), 1u);
    jpatcher_removeboxlistener((_jpatcher *)patcher(), l);
    listener_free(l);
}

TEST_F(BoxListenerTest, AListenerRemovingEveryListenerWhileToldStopsTheWalkSafely)
{
    BoxComponent *box = showBoxWithChild();
    ASSERT_NE(box, nullptr);
    BoxListener *first = listener_new(patcher()), *second = listener_new(patcher());
    std::vector<BoxListener *> others = {second};
    first->removeOnEnter = &others;
    jpatcher_addboxlistener((_jpatcher *)patcher(), first);
    jpatcher_addboxlistener((_jpatcher *)patcher(), second);
    to(at(box, -40, 10));
    to(at(box, 10, 5));
    EXPECT_EQ(*first->heard, std::vector<std::string>{"boxmouseenter 10 5 0"});
    EXPECT_TRUE(second->heard->empty());
    EXPECT_EQ(jpatcher_hasboxlisteners((_jpatcher *)patcher()), 0);
    to(at(box, 20, 6));
    EXPECT_EQ(first->heard->size(), 1u);
    listener_free(first);
    listener_free(second);
}

} // namespace
