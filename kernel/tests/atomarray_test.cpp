/* Atom arrays: contents editing, ownership of object elements, locking,
 * cloning and the class's messages. */
#include "kernel/vek.h"
#include "tests/support/counted.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// L, S and O build a single atom through the library's setters, so the tests can write their input
// as plain lists, hand it to an array and compare what comes back. An object put in through O
// stays the same object inside the array; whether the array frees it depends on
// ATOMARRAY_FLAG_FREECHILDREN.
atom L(t_atom_long v) { atom a; atom_setlong(&a, v); return a; }
atom S(const char *t) { atom a; atom_setsym(&a, gensym(t)); return a; }
atom O(void *o) { atom a; atom_setobj(&a, o); return a; }

// The pointer from atomarray_getatoms is the array's own block, so nothing is freed here. Both
// outputs start at zero, so an array without storage gives an empty vector.
std::vector<t_atom_long> longs(_atomarray *x)
{
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(x, &ac, &av);
    std::vector<t_atom_long> v;
    for (long i = 0; i < ac; i++)
        v.push_back(atom_getlong(av + i));
    return v;
}

using V = std::vector<t_atom_long>;

} // namespace

TEST(AtomArray, NewAndRead)
{
    atom src[] = {L(1), L(2), L(3)};
    _atomarray *x = atomarray_new(3, src);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), gensym("atomarray"));
    EXPECT_EQ(atomarray_getflags(x), 0);
    EXPECT_EQ(atomarray_getsize(x), 3);
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(atomarray_getatoms(x, &ac, &av), 0);
    EXPECT_NE(av, src); // copies
    EXPECT_EQ(longs(x), (V{1, 2, 3}));
    atom one;
    EXPECT_EQ(atomarray_getindex(x, 2, &one), 0);
    EXPECT_EQ(one.a_w.w_long, 3);
    // Indices run from 0 to the count less one: with three atoms, index 2 answers 3 and index 3 is
    // an error.
    EXPECT_NE(atomarray_getindex(x, 3, &one), 0);
    EXPECT_EQ(atomarray_getatoms(nullptr, &ac, &av), -1);
    EXPECT_EQ(atomarray_getatoms(x, nullptr, &av), -1);

    atom *copy = nullptr;
    // copyatoms gives the caller a new block to free, unlike getatoms, whose block stays with the
    // array.
    EXPECT_EQ(atomarray_copyatoms(x, &ac, &copy), 0);
    EXPECT_NE(copy, av);
    EXPECT_EQ(ac, 3);
    sysmem_freeptr(copy);
    object_free(x);

    _atomarray *z = atomarray_new(2, nullptr);
    EXPECT_EQ(atomarray_getsize(z), 2);
    atomarray_getatoms(z, &ac, &av);
    EXPECT_EQ(av[1].a_type, ATOM_NOTHING);
    object_free(z);
    _atomarray *e = atomarray_new(0, nullptr);
    atomarray_getatoms(e, &ac, &av);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr); // no storage
    object_free(e);
}

TEST(AtomArray, Editing)
{
    _atomarray *x = atomarray_new(0, nullptr);
    atom a12[] = {L(1), L(2)}, a0[] = {L(0)};
    atomarray_appendatoms(x, 2, a12);
    atomarray_prependatoms(x, 1, a0);
    atom nine = L(9);
    atomarray_appendatom(x, &nine);
    EXPECT_EQ(longs(x), (V{0, 1, 2, 9}));
    atom five = L(5);
    // An insert index may equal the count but not pass it. Inserting 5 at 2 turns 0 1 2 9 into 0 1
    // 5 2 9; the count is then 5, so index 5 appends, while index 9 is refused and changes
    // nothing.
    EXPECT_EQ(atomarray_insertatom_atindex_nolock(x, 2, &five), 0);
    EXPECT_EQ(atomarray_insertatom_atindex_nolock(x, 5, &five), 0); // at the end
    EXPECT_NE(atomarray_insertatom_atindex_nolock(x, 9, &five), 0);
    EXPECT_EQ(longs(x), (V{0, 1, 5, 2, 9, 5}));
    atom seven = L(7);
    // Setting only replaces an atom that exists, so with six atoms both 6 and -1 answer -1. With 7
    // now in front, chucking index 1 leaves 7 5 2 9 5, and deleting index 4 takes the last 5.
    EXPECT_EQ(atomarray_setindex_nolock(x, 0, &seven), 0);
    EXPECT_EQ(atomarray_setindex_nolock(x, 6, &seven), -1);
    EXPECT_EQ(atomarray_setindex_nolock(x, -1, &seven), -1);
    atomarray_chuckindex(x, 1);
    atomarray_deleteindex_nolock(x, 4, 0);
    EXPECT_EQ(longs(x), (V{7, 5, 2, 9}));

    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(x, &ac, &av);
    // The source lies inside the block that has to grow, so its atoms must be copied before the
    // old block is given up. Four atoms become eight, and prepending the first two, 7 5, makes
    // ten.
    atomarray_appendatoms(x, ac, av); // its own atoms, while the block grows
    atomarray_getatoms(x, &ac, &av);
    atomarray_prependatoms(x, 2, av);
    EXPECT_EQ(longs(x), (V{7, 5, 7, 5, 2, 9, 7, 5, 2, 9}));
    atomarray_getatoms(x, &ac, &av);
    // Of the ten atoms, those from index 4 are 2 9 7. They sit in the very block being replaced
    // and must be read before it is overwritten or released.
    EXPECT_EQ(atomarray_setatoms(x, 3, av + 4), 0); // its own tail
    EXPECT_EQ(longs(x), (V{2, 9, 7}));

    // Room and count are separate: asking for 100 keeps the three atoms, shrinking brings the room
    // down to the count, and asking for 1 succeeds but leaves room for 3.
    EXPECT_EQ(atomarray_realloc_nolock(x, 100), 0);
    EXPECT_EQ(x->capacity, 100);
    atomarray_shrink(x);
    EXPECT_EQ(x->capacity, 3);
    EXPECT_EQ(atomarray_realloc_nolock(x, 1), 0); // never below the count
    EXPECT_EQ(x->capacity, 3);
    atomarray_dispose(x);
    EXPECT_EQ(atomarray_getsize(x), 0);
    atom upto5[] = {L(1), L(2), L(3), L(4), L(5)};
    for (long n : {4L, 5L}) { // four atoms fit in the object itself, a fifth moves them out
        // Setting n - 1 atoms and appending one more makes the append the step that matters: with
        // n = 5 it moves four atoms out of the object, and reading back 1 to 5 shows that none was
        // lost on the way.
        atomarray_setatoms(x, n - 1, upto5);
        atomarray_appendatom(x, upto5 + n - 1);
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(x, &ac, &av);
        ASSERT_EQ(ac, n);
        for (long i = 0; i < n; i++)
            EXPECT_EQ(av[i].a_w.w_long, i + 1);
        atomarray_clear(x);
    }
    atomarray_appendatom(x, &nine);
    atomarray_clear(x);
    EXPECT_EQ(atomarray_getsize(x), 0);
    EXPECT_EQ(x->av, nullptr);
    object_free(x);
}

TEST(AtomArray, OwnedObjectsAreFreedWhenTheyLeave)
{
    counted *a = counted_new(1), *b = counted_new(2), *c = counted_new(3), *d = counted_new(4);
    counted *e = counted_new(5), *f = counted_new(6), *g = counted_new(7);
    atom av[] = {O(a), O(b), L(3), O(c)};
    _atomarray *x = atomarray_new(4, av);
    // The flag makes the array the owner of its object elements, including those it held before
    // the flag was set, such as b.
    atomarray_flags(x, ATOMARRAY_FLAG_FREECHILDREN);
    {
        FreeCounter fc;
        atom nd = O(d);
        atomarray_setindex_nolock(x, 1, &nd); // b overwritten
        EXPECT_EQ(fc.freed(), 1);
    }
    {
        FreeCounter fc;
        // Chucking hands the object back, so a belongs to the test again and is freed at the very
        // end. The last argument of deleteindex chooses between the two: 1 frees the removed
        // object.
        atomarray_chuckindex(x, 0); // a removed, not freed
        EXPECT_EQ(fc.freed(), 0);
        atomarray_deleteindex_nolock(x, 0, 1); // d removed and freed
        EXPECT_EQ(fc.freed(), 1);
    }
    {
        FreeCounter fc;
        // The array holds 3 and c by now. Setting frees only objects that are in the old contents
        // and not in the new ones, so c, which is in both, survives.
        atom keep[] = {O(c), O(e)}; // c stays, a new object arrives
        atomarray_setatoms(x, 2, keep);
        EXPECT_EQ(fc.freed(), 0);
        atom same[] = {O(e), O(e)};
        atomarray_setatoms(x, 2, same); // c leaves; e twice is freed once later
        EXPECT_EQ(fc.freed(), 1);
    }
    {
        FreeCounter fc;
        object_free(x);
        EXPECT_EQ(fc.freed(), 1);
    }
    // without the flag nothing is freed
    atom fg[] = {O(f), O(g)};
    // y and z hold the same f and g in turn. y must go first: it has no flag and leaves both
    // alive, while z owns them and frees both when cleared.
    _atomarray *y = atomarray_new(2, fg);
    {
        FreeCounter fc;
        atomarray_clear(y);
        object_free(y);
        EXPECT_EQ(fc.freed(), 0);
    }
    _atomarray *z = atomarray_new(2, fg);
    atomarray_flags(z, ATOMARRAY_FLAG_FREECHILDREN);
    {
        FreeCounter fc;
        atomarray_clear(z);
        EXPECT_EQ(fc.freed(), 2);
    }
    object_free(z);
    object_free(a);
}

// Past 16 atoms the leaving objects are found by another path: each is
// freed once however often it appears, and never while it stays.
TEST(AtomArray, LargeArraysFreeEachLeavingObjectOnce)
{
    std::vector<counted *> objs;
    for (int i = 0; i < 10; i++)
        objs.push_back(counted_new(i));
    std::vector<atom> all, half;
    for (int i = 0; i < 10; i++) { // every object twice, among numbers
        all.push_back(O(objs[i]));
        all.push_back(L(i));
        all.push_back(O(objs[i]));
    }
    for (int i = 0; i < 5; i++) {
        half.push_back(O(objs[i]));
        half.push_back(O(objs[i]));
        half.push_back(L(i));
    }
    // Five objects twice each and five numbers make 15 atoms; two zeros bring the new list to 17,
    // so it is past 16 like the old one of 30.
    half.resize(17, L(0));
    _atomarray *x = atomarray_new((long)all.size(), all.data());
    atomarray_flags(x, ATOMARRAY_FLAG_FREECHILDREN);
    {
        FreeCounter fc;
        atomarray_setatoms(x, (long)half.size(), half.data()); // objects 5..9 leave
        EXPECT_EQ(fc.freed(), 5);
    }
    {
        FreeCounter fc;
        object_free(x); // objects 0..4
        EXPECT_EQ(fc.freed(), 5);
    }
}

TEST(AtomArray, LockFlag)
{
    _atomarray *x = atomarray_new(0, nullptr);
    // The lock exists only while the flag is set, so the flag has to be in place before the
    // threads start.
    atomarray_flags(x, ATOMARRAY_FLAG_USELOCK);
    EXPECT_NE(x->lock, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([x, t] {
            atom a = L(t);
            for (int i = 0; i < 500; i++) {
                // Four threads append 500 atoms each, so a count other than 2000 means that an
                // append was lost or doubled.
                atomarray_appendatom(x, &a);
                atomarray_getsize(x);
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(atomarray_getsize(x), 2000);
    // With the write lock taken by hand, the append uses the form that leaves locking to its
    // caller. Its source is the array's own first atom.
    atomarray_wrlock(x);
    atomarray_appendatoms_nolock(x, 1, x->av);
    atomarray_wrunlock(x);
    EXPECT_EQ(atomarray_getsize(x), 2001);
    atomarray_flags(x, 0);
    EXPECT_EQ(x->lock, nullptr);
    atomarray_rdlock(x); // no effect without the flag
    atomarray_rdunlock(x);
    object_free(x);
}

TEST(AtomArray, CloneDuplicateAndCopyTo)
{
    _string *s = string_new("element");
    atom av[] = {L(1), O(s)};
    _atomarray *x = atomarray_new(2, av);
    atomarray_flags(x, ATOMARRAY_FLAG_FREECHILDREN);

    _atomarray *dup = atomarray_duplicate(x);
    EXPECT_EQ(atomarray_getflags(dup), 0); // shares the string, so must not own it
    long ac = 0;
    atom *dv = nullptr;
    atomarray_getatoms(dup, &ac, &dv);
    EXPECT_EQ(dv[1].a_w.w_obj, (object *)s);

    // The clone keeps the owning flag because its string is a new one: another address, the same
    // text.
    _atomarray *cl = atomarray_clone(x);
    EXPECT_EQ(atomarray_getflags(cl), ATOMARRAY_FLAG_FREECHILDREN);
    atomarray_getatoms(cl, &ac, &dv);
    ASSERT_TRUE(atomisstring(dv + 1));
    EXPECT_NE(dv[1].a_w.w_obj, (object *)s);
    EXPECT_STREQ(string_getptr((_string *)dv[1].a_w.w_obj), "element");

    _atomarray *dst = atomarray_new(0, nullptr);
    atomarray_flags(dst, ATOMARRAY_FLAG_FREECHILDREN);
    EXPECT_EQ(atomarray_clone_to_existing(x, dst), 0);
    EXPECT_EQ(atomarray_getsize(dst), 2);
    atom *cv = nullptr;
    EXPECT_EQ(atomarray_cloneatoms(x, &ac, &cv), 0);
    EXPECT_NE(cv[1].a_w.w_obj, (object *)s);
    // cloneatoms returns a bare block with no array to own the cloned string, so the caller frees
    // both. The string goes first, because its only pointer is in the block.
    object_free(cv[1].a_w.w_obj);
    sysmem_freeptr(cv);

    _atomarray *viamsg = (_atomarray *)object_clone(x);
    EXPECT_EQ(atomarray_getsize(viamsg), 2);

    _atomarray *sc = atomarray_new(0, nullptr);
    atomarray_flags(sc, ATOMARRAY_FLAG_FREECHILDREN);
    EXPECT_EQ(atomarray_setatoms_clone(sc, 2, av), 0);
    atomarray_getatoms(sc, &ac, &dv);
    EXPECT_NE(dv[1].a_w.w_obj, (object *)s);

    for (_atomarray *a : {dup, cl, dst, viamsg, sc, x}) // x last: it frees s
        object_free(a);
}

TEST(AtomArray, Messages)
{
    // The class must be set up before object_new_imp can make an instance by its name. The count
    // and the atoms travel as the first two pointer-sized arguments, and zeros fill the rest.
    atomarray_initclass();
    atom src[] = {L(4), S("a b"), S("c")};
    _atomarray *x =
        (_atomarray *)object_new_imp(gensym("nobox"), gensym("atomarray"), (void *)3L, src, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(x, nullptr);
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ((long)(t_ptr_int)object_method(x, gensym("getatoms"), &ac, &av), 0);
    EXPECT_EQ(ac, 3);
    EXPECT_EQ(av, x->av);
    atom *copy = nullptr;
    EXPECT_EQ((long)(t_ptr_int)object_method(x, gensym("copyatoms"), &ac, &copy), 0);
    EXPECT_NE(copy, x->av);
    sysmem_freeptr(copy);
    atom more[] = {L(5)};
    object_method(x, gensym("appendatoms"), 1L, more);
    EXPECT_EQ(atomarray_getsize(x), 4);

    t_handle h = nullptr;
    EXPECT_EQ((long)(t_ptr_int)object_method(x, gensym("serializeblob"), &h), 0);
    ASSERT_NE(h, nullptr);
    std::string blob(*h);
    EXPECT_EQ(blob, "[ 4 \"a b\" c 5 ]");
    // The handle's size counts the closing zero: the text has 15 characters and the handle 16
    // bytes. Deserializing takes that full size here, and just the 2 characters of "[]" further
    // down.
    EXPECT_EQ(sysmem_handlesize(h), (long)blob.size() + 1);

    long size = 0;
    char *text = nullptr;
    EXPECT_EQ((long)(t_ptr_int)object_method(x, gensym("getvaluetext"), &size, &text, 0L), 0);
    EXPECT_STREQ(text, "4 \"a b\" c 5");
    sysmem_freeptr(text);

    _atomarray *y = atomarray_new(0, nullptr);
    EXPECT_EQ((long)(t_ptr_int)object_method(y, gensym("deserializeblob"), sysmem_handlesize(h), *h), 0);
    object_method(x, gensym("getatoms"), &ac, &av);
    long yc = 0;
    atom *yv = nullptr;
    atomarray_getatoms(y, &yc, &yv);
    ASSERT_EQ(yc, 4);
    for (long i = 0; i < 4; i++)
        EXPECT_TRUE(atom_equal(av + i, yv + i)) << i;
    sysmem_freehandle(h);

    object_method(x, gensym("setatoms"), 1L, more);
    EXPECT_EQ(atomarray_getsize(x), 1);
    object_method(x, gensym("clear"));
    EXPECT_EQ(atomarray_getsize(x), 0);
    EXPECT_EQ((long)(t_ptr_int)object_method(x, gensym("serializeblob"), &h), 0);
    EXPECT_STREQ(*h, "[]");
    // y still holds four atoms at this point, so ending empty shows that deserializing replaces
    // the contents and does not add to them.
    EXPECT_EQ((long)(t_ptr_int)object_method(y, gensym("deserializeblob"), 2L, *h), 0);
    EXPECT_EQ(atomarray_getsize(y), 0);
    sysmem_freehandle(h);
    object_free(x);
    object_free(y);
}
