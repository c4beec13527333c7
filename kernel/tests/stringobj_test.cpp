/* String objects: editing, locking, cloning and the class's messages. */
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Drives string objects through the string functions and through messages sent with object_method,
// and reads the text back with string_getptr. The plain edits are called with no lock held, while
// the _nolock forms are called between string_wrlock and string_wrunlock. One test keeps a
// std::string beside the object and applies each edit to both, so that a wrong kept length shows
// at the next append. Strings, clones and text copies belong to the test, which frees them with
// object_free or sysmem_freeptr.
TEST(StringObj, EditingFunctions)
{
    _string *s = string_new("abc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(object_classname(s), gensym("string"));
    EXPECT_STREQ(string_getptr(s), "abc");
    string_append(s, "def");
    string_append_len(s, "ghijk", 2);
    EXPECT_STREQ(string_getptr(s), "abcdefgh");
    string_chop(s, 3);
    EXPECT_STREQ(string_getptr(s), "abcde");
    // The text is UTF-8: the last character takes three bytes and the second takes two, so a chop
    // that counted bytes would leave half a character.
    string_replace(s, "w\xc3\xb6rd\xe2\x82\xac");
    string_chop(s, 1); // one character, all its bytes
    EXPECT_STREQ(string_getptr(s), "w\xc3\xb6rd");
    string_chop(s, 3);
    EXPECT_STREQ(string_getptr(s), "w");
    // Chopping more characters than are left empties the text and does not fail.
    string_chop(s, 10);
    EXPECT_STREQ(string_getptr(s), "");
    _string *t = string_new("0123456789abcde"); // the longest text kept in the object itself
    EXPECT_EQ(t->s_size, 16);
    string_append(t, string_getptr(t)); // its own text, moving out of the object
    // 30 characters and the terminating zero need 31 bytes, and the size goes from 16 to 32.
    EXPECT_EQ(t->s_size, 32);
    EXPECT_STREQ(string_getptr(t), "0123456789abcde0123456789abcde");
    object_free(t);
    string_append(s, "grow");
    string_reserve(s, 4096);
    EXPECT_GE(s->s_size, 4096);
    EXPECT_STREQ(string_getptr(s), "grow");
    string_append(s, string_getptr(s)); // its own text, across a move
    string_append(s, std::string(5000, 'x').c_str());
    string_append(s, string_getptr(s));
    // "grow" doubled is 8 characters, 5000 more make 5008, and the last append doubles that to
    // 10016.
    EXPECT_EQ(std::strlen(string_getptr(s)), 2u * (8 + 5000));
    string_clear(s);
    EXPECT_STREQ(string_getptr(s), "");

    char *copy = string_copycstr(s);
    EXPECT_STREQ(copy, "");
    sysmem_freeptr(copy);
    object_free(s);

    _string *n = string_new(nullptr);
    EXPECT_STREQ(string_getptr(n), "");
    object_free(n);
    _string *f = string_new_fromcstring("abcdef", 3);
    EXPECT_STREQ(string_getptr(f), "abc");
    object_free(f);
    // A null object gives a null pointer, unlike a null text, which makes an empty string.
    EXPECT_EQ(string_getptr(nullptr), nullptr);
}

// Appends go on from the kept length: after every kind of edit the next
// append must land right after the text, never past an old end or over it.
TEST(StringObj, AppendsAfterEveryEdit)
{
    _string *s = string_new("");
    std::string model;
    // Compares, appends one "+" to both sides and compares again. The second comparison catches an
    // edit that left the text right but the kept length wrong. The "+" stays, so the next step
    // starts from it.
    auto check = [&](const char *step) {
        ASSERT_STREQ(string_getptr(s), model.c_str()) << "after " << step;
        string_append(s, "+");
        model += "+";
        ASSERT_STREQ(string_getptr(s), model.c_str()) << "append after " << step;
    };
    for (int i = 0; i < 3000; i++) { // many small appends, through several moves
        // Both pieces are two bytes long, so the loop adds 6000 bytes.
        string_append(s, i % 3 ? "ab" : "\xc3\xa9");
        model += i % 3 ? "ab" : "\xc3\xa9";
    }
    check("appends");
    string_append_len(s, "xyz\0tail", 8); // stops at the NUL
    model += "xyz";
    check("append_len");
    string_chop(s, 2);
    // Two bytes equal two characters here because the text ends in "z+", which is plain ASCII.
    model.resize(model.size() - 2);
    check("chop");
    string_append(s, string_getptr(s)); // its own text
    model += model;
    check("own text");
    string_replace(s, "short");
    model = "short";
    check("replace to shorter");
    string_clear(s);
    model.clear();
    check("clear");
    // The blob carries no terminating zero within its 3 bytes, so the length alone decides that
    // "abc" is kept.
    object_method(s, gensym("deserializeblob"), 3L, "abcdef");
    model = "abc";
    check("deserializeblob");
    _string *c = string_clone(s);
    string_append(c, "!");
    EXPECT_EQ(std::string(string_getptr(c)), model + "!");
    // The source comes first and the target second: s takes over the text of c.
    string_clone_to_existing(c, s);
    model += "!";
    check("clone_to_existing");
    // One write lock spans both edits, so no other thread could see the empty text between them.
    string_wrlock(s);
    string_replace_nolock(s, "");
    string_append_nolock(s, "q");
    string_wrunlock(s);
    model = "q";
    check("nolock edits");
    object_free(c);
    object_free(s);
}

TEST(StringObj, CloneAndCopyTo)
{
    _string *a = string_new_lock("shared");
    _string *b = string_clone(a);
    EXPECT_NE(a, b);
    EXPECT_STREQ(string_getptr(b), "shared");
    EXPECT_NE(b->s_lock, nullptr); // a locked string clones into a locked one
    _string *c = string_new("x");
    string_clone_to_existing(a, c);
    EXPECT_STREQ(string_getptr(c), "shared");
    string_replace(a, "changed");
    // The copy has its own text, so changing the source afterwards does not reach it.
    EXPECT_STREQ(string_getptr(c), "shared");
    _string *viaclone = (_string *)object_clone(a);
    EXPECT_STREQ(string_getptr(viaclone), "changed");
    object_free(a);
    object_free(b);
    object_free(c);
    object_free(viaclone);
}

TEST(StringObj, LockedAppendsFromThreads)
{
    _string *s = string_new_lock("");
    ASSERT_NE(s->s_lock, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([s] {
            for (int i = 0; i < 500; i++)
                string_append(s, "xy");
        });
    for (auto &t : threads)
        t.join();
    // 4 threads times 500 appends times 2 bytes is 4000. An append lost to a race would make the
    // text shorter.
    EXPECT_EQ(std::strlen(string_getptr(s)), 4000u);
    string_wrlock(s);
    string_replace_nolock(s, "held");
    string_append_nolock(s, "!");
    string_append_len_nolock(s, "??", 1);
    string_wrunlock(s);
    string_rdlock(s);
    // The field is read directly because the read lock is already held.
    EXPECT_STREQ(s->s_text, "held!?");
    string_rdunlock(s);
    string_wrlock(s);
    string_clear_nolock(s);
    string_wrunlock(s);
    EXPECT_STREQ(string_getptr(s), "");
    object_free(s);
}

TEST(StringObj, Messages)
{
    string_initclass();
    _string *s = (_string *)object_new_imp(gensym("nobox"), gensym("string"), (void *)"made by name", 0, 0, 0, 0, 0, 0,
                                           0, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ((const char *)object_method(s, gensym("getptr")), "made by name");

    t_handle h = nullptr;
    EXPECT_EQ((long)(t_ptr_int)object_method(s, gensym("serializeblob"), &h), 0);
    ASSERT_NE(h, nullptr);
    // The blob holds the 12 characters and their terminating zero.
    EXPECT_EQ(sysmem_handlesize(h), 13);
    EXPECT_EQ(std::memcmp(*h, "made by name", 13), 0);

    _string *t = string_new("");
    EXPECT_EQ((long)(t_ptr_int)object_method(t, gensym("deserializeblob"), (long)sysmem_handlesize(h), *h), 0);
    EXPECT_STREQ(string_getptr(t), "made by name");
    object_method(t, gensym("deserializeblob"), 4L, "abcdef");
    EXPECT_STREQ(string_getptr(t), "abcd");
    sysmem_freehandle(h);

    long size = 0;
    char *text = nullptr;
    // The text comes back in a new block that the caller frees, and the size counts the
    // terminating zero.
    EXPECT_EQ((long)(t_ptr_int)object_method(s, gensym("getvaluetext"), &size, &text, 0L), 0);
    EXPECT_STREQ(text, "made by name");
    EXPECT_EQ(size, 13);
    sysmem_freeptr(text);

    object_free(s);
    object_free(t);
}
