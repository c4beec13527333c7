// Command ids and dispatch: which id an item gets, what message a chosen
// item sends to which receiver, and how "updatecommand" answers and the
// modal state decide what the menus enable.
#include "ui/menus/tests/menutest.h"
#include "ui/menus/jm.h"

#include <gtest/gtest.h>

namespace {

using namespace menutest;

struct Dispatch : ::testing::Test {
    void SetUp() override
    {
        rec = recorder_new();
        recorder_listen({"tg_dirty", "tg_quiet", "tg_off", "optionsdirty", "pl_start", "pl_stop", "pl_pick"});
    }
    void TearDown() override { recorder_free(rec); }
    const std::vector<std::string> &got() { return *rec->received; }
    Recorder *rec = nullptr;
};

// The first plain item of a run is 4353 (the counter starts at 4352); the
// edit commands keep the toolkit's ids however many menus hold them.
TEST_F(Dispatch, IdsComeFromOneCounterAndTheEditCommandsKeepTheirs)
{
    if (jcommand_fromid(4353))
        GTEST_SKIP() << "items were made before this test in this run";
    command("ids_plain", "Plain");
    command("paste", "Paste", "owner");
    t_jmenu *a = menu("ids_a", "A", {"ids_plain", "paste"});
    t_jmenu *b = menu("ids_b", "B", {"paste", "ids_plain"});
    EXPECT_EQ((*a->items)[0]->id, 4353);
    EXPECT_EQ((*a->items)[1]->id, 4101);
    EXPECT_EQ((*b->items)[0]->id, 4101);
    EXPECT_EQ((*b->items)[1]->id, 4354);
    EXPECT_EQ(jm_getid(jm_item(b->native, 2)), 4354) << "the native item carries the id";
    EXPECT_EQ(jmenuitem_fromid(4354), (*b->items)[1]);
    EXPECT_EQ(jcommand_fromid(4101), jcommand_lookup(gensym("paste")));
    object_free(a);
    object_free(b);
    EXPECT_EQ(jmenuitem_fromid(4354), nullptr) << "a freed menu's items are unregistered";
}

// A checked toggle sends the inverse of its mark, then "optionsdirty" to
// vek; with flags 3 only the message goes out.
TEST_F(Dispatch, TogglesSendTheInvertedMarkAndMarkThePreferencesChanged)
{
    Recorder *vek = recorder_new();
    {
        Bound target("tg_target", rec);
        Bound app("vek", vek);
        command("tg_dirty", "Dirty", "tg_target", JCOMMAND_TOGGLE | JCOMMAND_CHECKED);
        command("tg_quiet", "Quiet", "tg_target", JCOMMAND_TOGGLE | JCOMMAND_NOPREFSDIRTY | JCOMMAND_CHECKED);
        command("tg_off", "Off", "tg_target", JCOMMAND_TOGGLE);
        t_jmenu *m = menu("tg_menu", "Toggles", {"tg_dirty", "tg_quiet", "tg_off"});
        for (t_jmenuitem *i : *m->items)
            EXPECT_EQ(jmenu_process(i->id, nullptr), 0);
        EXPECT_EQ(got(), (std::vector<std::string>{"tg_dirty 0", "tg_quiet 0", "tg_off 1"}));
        EXPECT_EQ(*vek->received, (std::vector<std::string>{"optionsdirty", "optionsdirty"}));
        rec->received->clear();
        jmenuitem_process(jcommand_lookup(gensym("tg_off")), nullptr, 0, nullptr);
        EXPECT_TRUE(got().empty()) << "a toggle without an item sends nothing";
        object_free(m);
    }
    recorder_free(vek);
}

// Plain commands send their id; with the inverted label shown they send
// the inverse message; generated items send text, id and data; "owner"
// without a window and unbound targets send nothing.
TEST_F(Dispatch, PlainInvertedGeneratedAndMissingReceivers)
{
    Bound target("pl_target", rec);
    _jcommand *inv = jcommand_new(gensym("pl_start"), gensym("Start"), gensym("pl_target"), nullptr, nullptr,
                                  gensym("pl_stop"), gensym("Stop"), nullptr, 0, 0, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, 0, nullptr);
    _jcommand *gen = jcommand_new(gensym("pl_pick"), gensym("Pick"), gensym("pl_target"), gensym("pl_none"),
                                  gensym("pl_list"), nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, 0, nullptr);
    command("pl_owned", "Owned", "owner");
    command("pl_lost", "Lost", "pl_unbound");
    t_jmenu *m = menu("pl_menu", "Plain", {"pl_start", "pl_owned", "pl_lost", "pl_pick"});
    t_atom_long start = (*m->items)[0]->id;
    ASSERT_EQ(m->items->size(), 4u) << "a generator without target leaves a stand-in";
    EXPECT_EQ(native_text(m, 4), "standin");
    t_jmenuitem *picked = nullptr;
    t_atom_long pick = jmenu_addenum2(m, gen, "Second", &picked);
    picked->data = 99;

    EXPECT_EQ(jmenu_process(start, nullptr), 0);
    jmenu_command_invert(gensym("pl_start"), 1);
    EXPECT_EQ(native_text(m, 1), "Stop");
    EXPECT_EQ(jmenu_process(start, nullptr), 0);
    jmenu_command_invert(gensym("pl_start"), 0);
    EXPECT_EQ(jmenu_process(start, nullptr), 0);
    EXPECT_EQ(jmenu_process(pick, nullptr), 0);
    EXPECT_EQ(jmenu_process((*m->items)[1]->id, nullptr), -1) << "no window, no owner";
    EXPECT_EQ(jmenu_process((*m->items)[2]->id, nullptr), -1) << "nothing bound to the target";
    EXPECT_EQ(jmenu_process(999999, nullptr), -1) << "no command under the id";
    std::string s = std::to_string(start), p = std::to_string(pick);
    EXPECT_EQ(got(), (std::vector<std::string>{"pl_start " + s, "pl_stop " + s, "pl_start " + s,
                                               "pl_pick Second " + p + " 99"}));
    EXPECT_EQ(inv->invmsg, gensym("pl_stop"));
    object_free(m);
}

// The receiver's "updatecommand" decides what is enabled: 0 disables, 1
// enables, -1 keeps the stored flag; text replaced by settext goes back
// to the label at the next update.
TEST_F(Dispatch, UpdatecommandDrivesEnablingAndRestoresChangedTexts)
{
    command("uc_yes", "Yes", "owner");
    command("uc_no", "No", "owner");
    command("uc_keep", "Keep", "owner");
    t_jmenu *m = menu("uc_menu", "Update", {"uc_yes", "uc_no", "uc_keep"});
    (*rec->enabled)["uc_yes"] = 1;
    (*rec->enabled)["uc_no"] = 0;
    jmenu_enableitem(m, 3, 0);
    jmenu_command_settext(gensym("uc_yes"), "Yes Now");
    EXPECT_EQ((*m->items)[0]->textchanged, 1);
    jmenu_update(m, (object *)rec);
    EXPECT_EQ(jm_item(m->native, 1)->enabled, 1);
    EXPECT_EQ(jm_item(m->native, 2)->enabled, 0);
    EXPECT_EQ(jm_item(m->native, 3)->enabled, 0) << "no opinion: the stored flag";
    EXPECT_EQ(native_text(m, 1), "Yes");
    EXPECT_EQ((*m->items)[0]->textchanged, 0);
    EXPECT_EQ(jcommand_getenable(jcommand_lookup(gensym("uc_no")), (object *)rec), 0);
    EXPECT_EQ(jcommand_getenable(jcommand_lookup(gensym("uc_keep")), (object *)rec), -1);
    jmenu_inhibitupdates(1);
    (*rec->enabled)["uc_no"] = 1;
    jmenu_update(m, (object *)rec);
    EXPECT_EQ(jm_item(m->native, 2)->enabled, 0) << "updates inhibited";
    jmenu_inhibitupdates(0);
    object_free(m);
}

// Check marks and texts reach every item of a command, in every menu that
// holds it, submenus too; inhibited updates refuse the state, not the
// text; unknown commands answer -1.
TEST_F(Dispatch, StateAndTextReachEveryItemOfTheCommand)
{
    command("st_mark", "Mark");
    t_jmenu *sub = menu("st_sub", "Sub", {"st_mark"});
    t_jmenu *top = menu("st_top", "Top", {"st_mark", "st_sub"});
    EXPECT_EQ(jmenu_command_setstate(gensym("st_mark"), 1), 0);
    long checked = 0;
    EXPECT_EQ(jm_getcheck(top->native, 1, &checked), 1);
    EXPECT_EQ(jm_getcheck(sub->native, 1, &checked), 1);
    jmenu_inhibitupdates(1);
    EXPECT_EQ(jmenu_command_setstate(gensym("st_mark"), 0), -1);
    EXPECT_EQ(jcommand_lookup(gensym("st_mark"))->state, 1);
    EXPECT_EQ(jmenu_command_settext(gensym("st_mark"), "Marked"), 0);
    jmenu_inhibitupdates(0);
    EXPECT_EQ(native_text(top, 1), "Marked");
    EXPECT_EQ(native_text(sub, 1), "Marked");
    EXPECT_EQ(jcommand_lookup(gensym("st_mark"))->label, gensym("Mark")) << "the command keeps its label";
    EXPECT_EQ(jmenu_command_setstate(gensym("st_unknown"), 1), -1);
    EXPECT_EQ(jmenu_command_settext(gensym("st_unknown"), "x"), -1);
    EXPECT_EQ(jmenu_command_enable(gensym("st_unknown"), 1), -1);
    EXPECT_EQ(jcommand_lookup(gensym("st_unknown")), nullptr);
    object_free(top);
    object_free(sub);
}

// Generated items: regenerating replaces the command's items, keeps the
// rest of the menu, and gives the new items new ids.
TEST_F(Dispatch, RegeneratingReplacesOnlyTheCommandsItems)
{
    struct Lister {
        static void list(Recorder *, t_jmenu *menu, _jcommand *command)
        {
            for (const char *name : {"one", "two"})
                jmenu_addenum(menu, command, name);
        }
    };
    class_addmethod(object_class(rec), (method)Lister::list, "rg_list", ATOM_CANT, 0L);
    Bound target("rg_lister", rec);
    jcommand_new(gensym("rg_item"), gensym("Items"), nullptr, gensym("rg_lister"), gensym("rg_list"), nullptr,
                 nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    command("rg_fixed", "Fixed");
    t_jmenu *m = menu("rg_menu", "Lists", {"rg_fixed", "-", "rg_item"});
    ASSERT_EQ(jm_itemcount(m->native), 4);
    t_atom_long first = (*m->items)[2]->id;
    jmenu_command_invalidate(gensym("rg_item"), nullptr, nullptr);
    ASSERT_EQ(jm_itemcount(m->native), 4);
    EXPECT_EQ(native_text(m, 1), "Fixed");
    EXPECT_EQ(native_text(m, 3), "one");
    EXPECT_EQ(native_text(m, 4), "two");
    EXPECT_GT((*m->items)[2]->id, first + 1) << "ids are never reused";
    EXPECT_EQ(jmenuitem_fromid(first), nullptr);
    EXPECT_EQ((*m->items)[3]->position, 4);
    object_free(m);
}

// A command's attribute moves a check mark among its items: by text, by
// the text's number or by position.
TEST_F(Dispatch, AttributesMoveACheckMarkAmongTheItems)
{
    struct Case {
        const char *type;
        std::vector<const char *> texts;
        atom from, to;
        long checkedbefore, checkedafter; /* positions, 0 for none */
    };
    atom arial, courier, two, three, zero, one;
    atom_setsym(&arial, gensym("Arial"));
    atom_setsym(&courier, gensym("Courier"));
    atom_setlong(&two, 12);
    atom_setlong(&three, 14);
    atom_setlong(&zero, 0);
    atom_setlong(&one, 1);
    const Case cases[] = {
        {"name", {"Arial", "Courier"}, arial, courier, 1, 2},
        {"number", {"12", "14"}, two, three, 1, 2},
        {"index", {"a", "b"}, zero, one, 1, 2},
        {"plain", {"a", "b"}, zero, one, 0, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string name = "at_cmd" + std::to_string(n), attr = "at_attr" + std::to_string(n);
        std::string json = R"({"interface": {"commands": [{"message": ")" + name +
                           R"(", "attributes": [{"name": ")" + attr + R"(", "type": ")" + c.type + R"("}]}]}})";
        read_interface(json);
        _jcommand *cmd = jcommand_lookup(gensym(name.c_str()));
        t_jmenu *m = menu(("at_menu" + std::to_string(n++)).c_str(), "Attrs", {});
        for (const char *t : c.texts)
            jmenu_addenum(m, cmd, t);
        auto checked = [&] {
            long found = 0, state = 0;
            for (t_jmenuitem *i : *m->items)
                if (jmenuitem_getcheck(i, &state), state)
                    found = i->position;
            return found;
        };
        object_attr_setvalueof(cmd, gensym(attr.c_str()), 1, const_cast<atom *>(&c.from));
        EXPECT_EQ(checked(), c.checkedbefore) << c.type;
        object_attr_setvalueof(cmd, gensym(attr.c_str()), 1, const_cast<atom *>(&c.to));
        EXPECT_EQ(checked(), c.checkedafter) << c.type;
        object_free(m);
    }
}

} // namespace
