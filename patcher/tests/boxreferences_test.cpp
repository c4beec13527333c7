// What the object of an object box answers for "#B" and "#P": its box and
// the box's patcher while the box holds it, whatever it has stored of its
// own, and neither once the box has gone or given it up while something
// else still holds the object.
#include "patcher/tests/docfixtures.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace dtest;

namespace {

void *lookup(void *o, const char *key)
{
    void *v = nullptr;
    return object_obex_lookup(o, gensym(key), &v) == VEK_ERR_NONE ? v : nullptr;
}

// What the object has put in its store before it is asked.
enum class Use { Nothing, Value, Flag, Table };
const Use kUses[] = {Use::Nothing, Use::Value, Use::Flag, Use::Table};

void use(void *o, Use u)
{
    if (u == Use::Value)
        object_obex_storelong(o, gensym("boxreferences"), 7);
    else if (u == Use::Flag)
        object_obex_needsschedpurge_set(o, 1);
    else if (u == Use::Table)
        object_obex_get(o);
}

void expect_kept(void *o, Use u)
{
    t_atom_long n = 0;
    EXPECT_EQ(object_obex_lookuplong(o, gensym("boxreferences"), &n) == VEK_ERR_NONE && n == 7, u == Use::Value);
    EXPECT_EQ((object_obex_getflags(o) & OBEX_FLAG_SCHEDPURGE) != 0, u == Use::Flag);
}

TEST(BoxReferences, AnObjectAnswersItsBoxAndPatcherWhateverItStores)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    for (Use u : kUses) {
        SCOPED_TRACE((int)u);
        _jbox *b = newobject_fromboxtext(p, "pemit 1");
        ASSERT_NE(b, nullptr);
        void *o = jbox_get_object(b);
        ASSERT_TRUE(object_valid(o) && o != (void *)b);
        EXPECT_EQ(lookup(o, "#B"), (void *)b);
        use(o, u);
        EXPECT_EQ(lookup(o, "#B"), (void *)b);
        EXPECT_EQ(lookup(o, "#P"), (void *)p);
        expect_kept(o, u);
        if (u == Use::Table) {
            void *inTable = nullptr;
            EXPECT_EQ(hashtab_lookup(object_obex_get(o), gensym("#B"), &inTable), VEK_ERR_NONE);
            EXPECT_EQ(inTable, (void *)b);
        }
    }
    object_free(p);
}

TEST(BoxReferences, InterfaceBoxesAnswerThemselvesAndObjectsMadeOutsideABoxNeither)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    _jbox *ui = ptest::make_box(p, 10, 10, 40, 20);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(lookup(ui, "#B"), (void *)ui);
    EXPECT_EQ(lookup(ui, "#P"), (void *)p);
    void *loose = object_new_typed(gensym("box"), gensym("pemit"), 0, nullptr);
    ASSERT_TRUE(object_valid(loose));
    EXPECT_EQ(lookup(loose, "#B"), nullptr);
    EXPECT_EQ(lookup(loose, "#P"), nullptr);
    object_free(loose);
    object_free(p);
}

// A box answers itself and its patcher whatever it stores, and keeps its
// flags and attribute marks with or without a record of its own.
TEST(BoxReferences, ABoxAnswersItselfAndItsPatcherAndKeepsItsFlagsAndMarks)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    symbol *rect = gensym("patching_rect");
    for (Use u : kUses) {
        SCOPED_TRACE((int)u);
        _jbox *b = newobject_fromboxtext(p, "pemit 1");
        ASSERT_NE(b, nullptr);
        use(b, u);
        EXPECT_EQ(lookup(b, "#B"), (void *)b);
        EXPECT_EQ(lookup(b, "#P"), (void *)p);
        expect_kept(b, u);
        object_attr_cleanall(b);
        EXPECT_FALSE(object_attr_modified(b, rect));
        atom r[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, 10.0 * (i + 1));
        object_attr_setvalueof(b, rect, 4, r);
        EXPECT_TRUE(object_attr_modified(b, rect));
        object_obex_autostimulate_set(b, 1);
        EXPECT_TRUE(object_obex_getflags(b) & OBEX_FLAG_AUTOSTIMULATE);
        object_obex_autostimulate_set(b, 0);
        EXPECT_FALSE(object_obex_getflags(b) & OBEX_FLAG_AUTOSTIMULATE);
        object_obex_storelong(b, gensym("boxreferences"), 7); /* a record now, if there was none */
        EXPECT_TRUE(object_attr_modified(b, rect));
        EXPECT_EQ(lookup(b, "#B"), (void *)b);
        EXPECT_EQ(lookup(b, "#P"), (void *)p);
        EXPECT_EQ((object_obex_getflags(b) & OBEX_FLAG_SCHEDPURGE) != 0, u == Use::Flag);
        object_attr_cleanall(b);
        EXPECT_FALSE(object_attr_modified(b, rect));
        jpatcher_deleteobj(p, b);
    }
    object_free(p);
}

// Threads storing an object's first values at once agree on one record,
// which keeps every value and the box's references.
TEST(BoxReferences, FirstValuesStoredAtOnceAllStay)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    symbol *keys[] = {gensym("racing0"), gensym("racing1"), gensym("racing2"), gensym("racing3")};
    for (int round = 0; round < 100; round++) {
        _jbox *b = newobject_fromboxtext(p, "pemit 1");
        ASSERT_NE(b, nullptr);
        void *o = jbox_get_object(b);
        std::vector<std::thread> threads;
        std::atomic<int> ready{0};
        for (t_atom_long i = 0; i < 4; i++)
            threads.emplace_back([o, &keys, &ready, i] {
                for (ready++; ready < 4;) /* all start together */
                    ;
                object_obex_storelong(o, keys[i], i + 1);
            });
        for (std::thread &t : threads)
            t.join();
        for (t_atom_long i = 0; i < 4; i++) {
            t_atom_long n = 0;
            EXPECT_EQ(object_obex_lookuplong(o, keys[i], &n), VEK_ERR_NONE);
            EXPECT_EQ(n, i + 1);
        }
        EXPECT_EQ(lookup(o, "#B"), (void *)b);
        EXPECT_EQ(lookup(o, "#P"), (void *)p);
        jpatcher_deleteobj(p, b);
    }
    object_free(p);
}

// The box goes (deleted from its patcher) or gives its object up (another
// object put in its place) while the registry and a retain keep the old one.
TEST(BoxReferences, AnObjectThatOutlivesItsBoxAnswersNeitherBoxNorPatcher)
{
    setup();
    _jpatcher *p = ptest::new_patcher();
    long named = 0;
    for (bool replaced : {false, true})
        for (Use u : kUses) {
            SCOPED_TRACE(std::to_string(replaced) + " " + std::to_string((int)u));
            _jbox *b = newobject_fromboxtext(p, "pemit 1");
            ASSERT_NE(b, nullptr);
            void *o = jbox_get_object(b);
            use(o, u);
            std::string name = "boxreferences" + std::to_string(named++);
            ASSERT_EQ(object_register(gensym("boxreferences"), gensym(name.c_str()), o), o);
            object_retain(o);
            if (replaced)
                jbox_setinlet(b, object_new_typed(gensym("box"), gensym("pemit"), 0, nullptr));
            jpatcher_deleteobj(p, b);
            ASSERT_TRUE(object_valid(o));
            EXPECT_EQ(lookup(o, "#B"), nullptr);
            EXPECT_EQ(lookup(o, "#P"), nullptr);
            expect_kept(o, u);
            object_free(o);
            if (replaced) /* the box let it go unfreed: the creator's reference is left too */
                object_free(o);
        }
    object_free(p);
}

} // namespace
