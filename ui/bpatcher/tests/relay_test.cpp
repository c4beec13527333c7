// The mouse over an embedded patcher, with the real pointer faked at the X
// server: the outer patcher's box listeners hear the bpatcher box entered
// once when the pointer comes onto its contained canvas, nothing more when
// it moves onto a box of the contained patcher, and left once when it goes.
// Needs a display.
#include "ui/bpatcher/bpatcher.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/tests/realinput.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "patcher/jpatcher.h"
#include "tests/support/tempfolder.h"

namespace {

using namespace viewtest;

struct Heard {
    object ob;
    std::vector<std::string> *names;
    _jbox *box;
};

vekclass *s_class;

void heard_enter(Heard *x, _jbox *b, object *, _pt *, long)
{
    if (b == x->box)
        x->names->push_back("enter");
}
void heard_leave(Heard *x, _jbox *b, object *, _pt *, long)
{
    if (b == x->box)
        x->names->push_back("leave");
}
void heard_nothing(Heard *, _jbox *, object *, _pt *, long) {}

Heard *heard_new(_jbox *box)
{
    if (!s_class) {
        s_class = class_new("vtestbpatcherlistener", nullptr, nullptr, sizeof(Heard), nullptr, 0L);
        class_addmethod(s_class, (method)heard_enter, "boxmouseenter", ATOM_CANT, 0L);
        class_addmethod(s_class, (method)heard_leave, "boxmouseleave", ATOM_CANT, 0L);
        for (const char *m : {"boxmousemove", "boxmousedown", "boxmousedrag", "boxmouseup"})
            class_addmethod(s_class, (method)heard_nothing, m, ATOM_CANT, 0L);
        class_register(gensym("nobox"), s_class);
    }
    auto *x = (Heard *)object_alloc(s_class);
    x->names = new std::vector<std::string>();
    x->box = box;
    return x;
}

class BpatcherRelay : public RealInputTest {};

TEST_F(BpatcherRelay, TheOuterPatcherHearsTheBoxEnteredAndLeftOnceOverItsContainedPatcher)
{
    vekbpatcher_init();
    vektest::TempFolder folder("vek-bprelay");
    folder.file("relayinner.vekpat", document({testbox("in", 20, 20, 60, 30)}, {}, "\"locked\": 1"));
    path_searchpath_add(path_new_from_folder(folder.root().c_str()), 0);
    load(document({box("bpatcher", "bp", 40, 40, 160, 120, "\"name\": \"relayinner\"")}, {}, "\"locked\": 1"));
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_TRUE(shown && canvas);
    BoxComponent *bp = canvas->getBoxComponent((object *)boxnamed("bp"));
    ASSERT_NE(bp, nullptr);
    settle();
    Heard *l = heard_new(boxnamed("bp"));
    ASSERT_EQ(jpatcher_addboxlistener((_jpatcher *)patcher(), l), 1);
    const int m = bp->getMarginForScreen();
    auto at = [&](int x, int y) { return bp->localPointToGlobal(juce::Point<int>(m + x, m + y)); };
    to(at(-30, 10));
    to(at(120, 100)); // the contained canvas, an empty spot
    to(at(40, 30));   // the contained patcher's box
    to(at(120, 100));
    to(at(-30, 10));
    settle();
    EXPECT_EQ(*l->names, (std::vector<std::string>{"enter", "leave"}));
    jpatcher_removeboxlistener((_jpatcher *)patcher(), l);
    delete l->names;
    object_free(l);
    path_searchpath_clear();
}

} // namespace
