// The texts that explain inlets and outlets: an object's own answer behind
// the box's description and scripting name, or one made from the class's
// methods and the inlet and outlet types; and how long they may get.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/assist.h"
#include "kernel/inlet.h"
#include "kernel/outlet.h"
#include "patcher/jpatcher.h"

#include <cstring>
#include <string>

using namespace viewtest;

namespace {

// The object header must be the first member, since the kernel's pointer to the object and the
// pointer to this struct are the same address.
struct Plain {
    object ob;
};
struct Own {
    object ob;
};

// The answer own_assist() will give. It is shared by the tests, so each one that asks a vassistown
// box sets it before calling text().
std::string s_answer;

void *plain_new(symbol *, long, atom *)
{
    auto *x = (Plain *)object_alloc(class_findbyname(gensym("box"), gensym("vassistplain")));
    // This makes inlet index 1, as index 0 is the inlet the box has anyway. The untyped outlet
    // made last ends up as index 0 and the signal one as index 1.
    inlet_new(x, "signal");
    outlet_new(x, "signal"); /* each new outlet goes to the left */
    outlet_new(x, nullptr);
    return x;
}
void *own_new(symbol *, long, atom *)
{
    auto *x = (Own *)object_alloc(class_findbyname(gensym("box"), gensym("vassistown")));
    proxy_new(x, 1, nullptr);
    outlet_new(x, nullptr);
    return x;
}
void nothing(object *) {}
void take_long(object *, t_atom_long) {}
void take_float(object *, double) {}
void take_any(object *, symbol *, long, atom *) {}
void own_assist(Own *, void *, long, long, char *text) { std::strcpy(text, s_answer.c_str()); }
// Writes 0 as well as 1, so a value left over from an earlier question cannot pass for an answer.
void own_inletinfo(Own *, void *, long index, char *cold) { *cold = index == 1; }

void register_classes()
{
    // SetUp() runs before each test while registered classes outlast it, so only the first call
    // registers them.
    if (class_findbyname(gensym("box"), gensym("vassistplain")))
        return;
    vekclass *c = class_new("vassistplain", (method)plain_new, nullptr, sizeof(Plain), nullptr, ATOM_GIMME, 0);
    // The order of these methods decides the text for the first inlet. in1, ft1, preset and the
    // ATOM_CANT one are left out, which makes bang, int, set and clear the four names shown; reset
    // is the fifth and turns into the dots.
    class_addmethod(c, (method)nothing, "bang", 0);
    class_addmethod(c, (method)take_long, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)take_long, "in1", ATOM_LONG, 0);
    class_addmethod(c, (method)take_float, "ft1", ATOM_FLOAT, 0);
    class_addmethod(c, (method)nothing, "preset", 0);
    class_addmethod(c, (method)nothing, "private", ATOM_CANT, 0);
    class_addmethod(c, (method)take_any, "set", ATOM_GIMME, 0);
    class_addmethod(c, (method)nothing, "clear", 0);
    class_addmethod(c, (method)nothing, "reset", 0);
    class_register(gensym("box"), c);
    c = class_new("vassistown", (method)own_new, nullptr, sizeof(Own), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)own_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)own_inletinfo, "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
}

class AssistTest : public ViewTest {
protected:
    void SetUp() override
    {
        // The classes have to exist before the document loads, because its boxes name them in
        // their text.
        register_classes();
        load(document({box("newobj", "plain", 20, 20, 80, 22, "\"text\": \"vassistplain\""),
                       box("newobj", "named", 20, 60, 80, 22, "\"text\": \"vassistplain\", \"varname\": \"v\""),
                       box("newobj", "own", 20, 100, 80, 22, "\"text\": \"vassistown\""),
                       box("newobj", "ownnamed", 20, 140, 80, 22, "\"text\": \"vassistown\", \"varname\": \"dial\""),
                       box("newobj", "sub", 20, 180, 80, 22, "\"text\": \"p\"")}));
    }
    std::string text(const char *id, long kind, long index, char *cold = nullptr)
    {
        char out[ASSIST_STRING_MAX];
        // The filler makes an untouched or unterminated buffer show up as a wrong text instead of
        // passing by chance on zeros.
        std::memset(out, '#', sizeof out);
        assist_getstring(boxnamed(id), kind, index, out, cold);
        return out;
    }
};

TEST_F(AssistTest, TextsFromTheObjectOrFromTheClassAndTypes)
{
    struct row {
        const char *id, *answer;
        long kind, index;
        const char *text;
    };
    // An outlet without a type gets no brackets but keeps the space in front of them, hence the
    // trailing blank in "outlet 1 ".
    const row rows[] = {
        // without an "assist": up to four public methods, then "..."
        {"plain", "", ASSIST_INLET, 0, "vassistplain inlet 1 (bang,int,set,clear...)"},
        {"plain", "", ASSIST_INLET, 1, "vassistplain inlet 2 (signal)"},
        {"named", "", ASSIST_INLET, 1, "vassistplain (v) inlet 2 (signal)"},
        {"plain", "", ASSIST_OUTLET, 0, "vassistplain outlet 1 "},
        {"plain", "", ASSIST_OUTLET, 1, "vassistplain outlet 2 (signal)"},
        // the object's own answer behind the description and scripting name
        {"own", "counts", ASSIST_INLET, 0, "vassistown: counts"},
        {"ownnamed", "", ASSIST_OUTLET, 0, "vassistown (dial): "},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.id) + " " + std::to_string(r.kind) + " " + std::to_string(r.index));
        s_answer = r.answer;
        EXPECT_EQ(text(r.id, r.kind, r.index), r.text);
    }
}

TEST_F(AssistTest, ColdInletsComeFromTheObject)
{
    s_answer = "x";
    // 5 is neither answer, so the first check fails if nothing is written.
    char cold = 5;
    text("own", ASSIST_INLET, 1, &cold);
    EXPECT_EQ(cold, 1);
    text("own", ASSIST_INLET, 0, &cold);
    EXPECT_EQ(cold, 0);
    EXPECT_EQ(assist_inletiscold(boxnamed("own"), 1), 1);
    // without an "assist" nothing is cold
    text("plain", ASSIST_INLET, 1, &cold);
    EXPECT_EQ(cold, 0);
    EXPECT_EQ(assist_inletiscold(boxnamed("plain"), 1), 0);
}

TEST_F(AssistTest, ALongAnswerIsCutShortOfTheBuffer)
{
    s_answer = std::string(700, 'x');
    const std::string t = text("own", ASSIST_INLET, 0);
    // The result fills the buffer but for the terminating zero. The description in front survives
    // whole and the cut falls on the end of the answer.
    EXPECT_EQ(t.size(), (size_t)ASSIST_STRING_MAX - 1);
    EXPECT_EQ(t.rfind("vassistown: xxx", 0), 0u);
}

TEST_F(AssistTest, APatcherInABoxExplainsItselfWithItsDescription)
{
    _jbox *sub = boxnamed("sub");
    ASSERT_TRUE(jpatcher_is_patcher(jbox_get_object(sub)));
    EXPECT_NE(zgetfn(jbox_get_object(sub), gensym("assist")), nullptr);
    // Nothing follows the colon, so this patcher's own answer for the inlet is empty.
    EXPECT_EQ(text("sub", ASSIST_INLET, 0), std::string(jbox_getdescription(sub)->name) + ": ");
}

} // namespace
