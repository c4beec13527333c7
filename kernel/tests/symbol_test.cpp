/* Symbols: interning identity under threads, unique names, sorting and the
 * common-symbol table. */
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Checks that one text leads to one symbol pointer, also when eight threads intern the same new
// names at once. Other tests cover the names made by symbol_unique, sorting, quote stripping, the
// common-symbol table and translation through a map. The symbol table is shared by all tests in
// the process, so names carry prefixes such as "symtest-" or "race-", and counts are compared as
// differences. The common record has to be filled by common_symbols_init before its fields are
// read.
TEST(SymbolGensym, SameTextSamePointerAndEmptyIsNone)
{
    symbol *a = gensym("symtest-alpha");
    std::string copy = "symtest-alpha";
    EXPECT_EQ(a, gensym(copy.c_str()));
    EXPECT_STREQ(a->name, "symtest-alpha");
    EXPECT_NE(a, gensym("symtest-alphb"));
    EXPECT_EQ(gensym(""), vek_sym_empty());
    EXPECT_STREQ(vek_sym_empty()->name, "");
    EXPECT_EQ(gensym(nullptr), vek_sym_empty());
    common_symbols_init(); // the kernel's start-up step fills the common record
    EXPECT_EQ(gensym("i"), _sym->s_i);
    EXPECT_EQ(gensym("f"), _sym->s_f);
    // texts that differ only past a word boundary or in length
    EXPECT_NE(gensym("abcdefgh"), gensym("abcdefgh\x01"));
    EXPECT_NE(gensym("abcdefghi"), gensym("abcdefgh"));
}

TEST(SymbolGensym, EveryLengthKeepsItsTextAndIsFoundAgainWithItsThingBound)
{
    // records of every length side by side: a text must end before the next
    // record, and the bound thing must not reach the length a lookup compares
    std::vector<std::string> texts;
    std::vector<symbol *> made;
    for (int n = 1; n <= 40; n++) {
        // The prefix has 7 characters, so the texts run from 8 to 47 characters and cross several
        // word boundaries.
        texts.push_back("symlen-" + std::string((size_t)n, (char)('a' + n % 26)));
        made.push_back(gensym(texts.back().c_str()));
        made.back()->thing = &made; // written directly, as the binding code does
    }
    for (size_t i = 0; i < texts.size(); i++) {
        EXPECT_STREQ(made[i]->name, texts[i].c_str());
        EXPECT_EQ(gensym(texts[i].c_str()), made[i]) << texts[i];
        // The bound pointer leads to a local vector, so it is cleared before that vector goes away
        // while the symbol stays in the table.
        made[i]->thing = nullptr;
    }
}

TEST(SymbolGensym, ThreadsRacingOnNewNamesAgree)
{
    constexpr int kThreads = 8, kNames = 20000;
    // Each thread writes only its own row, so the results need no lock.
    std::vector<std::vector<symbol *>> seen(kThreads, std::vector<symbol *>(kNames));
    std::atomic<int> go{0};
    std::vector<std::thread> threads;
    long before = symbol_count();
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            // Every thread spins here until all have been started, so that they reach the new
            // names together.
            while (!go.load()) {
            }
            for (int i = 0; i < kNames; i++) {
                // With 20000 names an odd thread starts at 19999 and an even one at 0, so new
                // names are added from both ends and the walks cross in the middle.
                int k = (t % 2) ? kNames - 1 - i : i; // half the threads walk backwards
                seen[t][k] = gensym(("race-" + std::to_string(k)).c_str());
            }
        });
    go = 1;
    for (auto &th : threads)
        th.join();
    for (int i = 0; i < kNames; i++) {
        for (int t = 1; t < kThreads; t++)
            ASSERT_EQ(seen[0][i], seen[t][i]) << i;
        ASSERT_EQ(std::string(seen[0][i]->name), "race-" + std::to_string(i));
    }
    // Holds only if the "race-" names were not in the table before this test.
    EXPECT_GE(symbol_count() - before, kNames);
}

TEST(SymbolUnique, FormatFreshnessAndReuse)
{
    std::set<symbol *> got;
    for (int i = 0; i < 200; i++) {
        symbol *u = symbol_unique();
        // The letter u, three digits and a six-digit serial make 10 characters.
        ASSERT_EQ(std::strlen(u->name), 10u);
        ASSERT_TRUE(symbol_is_unique(u)) << u->name;
        ASSERT_TRUE(got.insert(u).second) << u->name;
    }
    // serial digits grow by one between calls
    symbol *a = symbol_unique(), *b = symbol_unique();
    // Skips the u and the three random digits, so only the serial is read.
    long sa = std::atol(a->name + 4), sb = std::atol(b->name + 4);
    // The serial runs from 1 to 999999 and then starts again: 41 is followed by 42, and 999999 by
    // 1.
    EXPECT_EQ(sb, sa % 999999 + 1);
    char padded[16];   // the serial zero-padded to six digits after three random ones
    std::snprintf(padded, sizeof padded, "u%.3s%06ld", b->name + 1, sb);
    EXPECT_STREQ(b->name, padded);

    // a name interned by someone else is skipped: every name of the next serial is taken
    for (int r = 0; r < 1000; r++) {
        // Interns all 1000 prefixes for one serial, so no choice of random digits can give a free
        // name there.
        std::snprintf(padded, sizeof padded, "u%03d%06ld", r, sb % 999999 + 1);
        gensym(padded);
    }
    symbol *c = symbol_unique();
    // If b had serial 41, all names with 42 are taken and c has to come out with 43.
    EXPECT_EQ(std::atol(c->name + 4), (sb % 999999 + 1) % 999999 + 1) << c->name;

    // Only a small u followed by exactly nine digits counts as a unique name.
    struct { const char *text; long unique; } cases[] = {
        {"u123456789", 1}, {"u12345678", 0}, {"u1234567890", 0}, {"x123456789", 0},
        {"u12345678a", 0}, {"U123456789", 0}, {"", 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(symbol_is_unique(gensym(c.text)), c.unique) << c.text;
    EXPECT_EQ(symbol_is_unique(nullptr), 0);

    // released names are handed out again only once more than 10,000 wait
    std::vector<symbol *> released;
    // While the loop runs, at most 10,000 names are waiting when symbol_unique is called, so each
    // call makes a new one. The last release brings the number to 10,001.
    for (int i = 0; i < 10001; i++) {
        released.push_back(symbol_unique());
        symbol_unique_release(released.back());
    }
    symbol *reused = symbol_unique();
    // Names come back in the order they were released, the oldest first.
    EXPECT_EQ(reused, released.front());
    symbol *fresh = symbol_unique(); // back to 10,000 waiting: a new name
    EXPECT_EQ(std::find(released.begin(), released.end(), fresh), released.end());
}

TEST(SymbolArraySort, BytewiseAscending)
{
    symbol *v[] = {gensym("b"), gensym("B"), gensym("a"), gensym(""), gensym("\xc3\xa9"), gensym("ab")};
    ASSERT_EQ(symbolarray_sort(6, v), 0);
    // Bytes compare as unsigned values: "B" comes before "a", and the UTF-8 letter, starting with
    // 0xC3, comes last. Signed characters would put it before the ASCII letters.
    const char *want[] = {"", "B", "a", "ab", "b", "\xc3\xa9"};
    for (int i = 0; i < 6; i++)
        EXPECT_STREQ(v[i]->name, want[i]);
    EXPECT_EQ(symbolarray_sort(0, nullptr), 0);
    // A null array is accepted only with a count of zero.
    EXPECT_EQ(symbolarray_sort(2, nullptr), -1);
    EXPECT_LT(symbol_compare(gensym("a"), gensym("b")), 0);
    EXPECT_EQ(symbol_compare(gensym("a"), gensym("a")), 0);
}

TEST(SymbolStripQuotes, StripsAndKeepsTableSound)
{
    symbol *q = gensym("\"symtest quoted\"");
    // The name changes inside the existing symbol, so pointers to it stay good but show the new
    // text.
    symbol_stripquotes(q);
    EXPECT_STREQ(q->name, "symtest quoted");
    symbol *again = gensym("\"symtest quoted\"");
    // The stripped symbol must no longer be found under its old text, so interning that text again
    // makes another symbol.
    EXPECT_NE(again, q);
    EXPECT_STREQ(again->name, "\"symtest quoted\"");
    symbol *plain = gensym("symtest \"inner\"");
    symbol_stripquotes(plain);
    // Quotes that do not enclose the whole name are left alone.
    EXPECT_STREQ(plain->name, "symtest \"inner\"");
}

TEST(SymbolCommon, TableAndRecord)
{
    common_symbols_init();
    symbol **table = common_symbols_gettable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, common_symbols_gettable());
    // Slot 0 holds the number of entries and not a symbol, so the symbols lie at 1 to n.
    long n = (long)(t_ptr_int)table[0];
    EXPECT_GT(n, 200);
    std::set<symbol *> distinct;
    for (long i = 1; i <= n; i++) {
        ASSERT_NE(table[i], nullptr);
        EXPECT_TRUE(distinct.insert(table[i]).second) << table[i]->name;
    }
    EXPECT_EQ(table[1], _sym->s_nothing);
    EXPECT_EQ(_sym->s_bang, gensym("bang"));
    EXPECT_EQ(_sym->s_getvaluetext, gensym("getvaluetext"));
    EXPECT_EQ(_sym->s_N, gensym("#N"));
    EXPECT_EQ(_sym->s_delete, gensym("delete"));
    long before = symbol_count();
    jpatcher_kernel_syms_init();
    jpatcher_syms_init();
    long after = symbol_count();
    jpatcher_kernel_syms_init();
    jpatcher_syms_init();
    // The first run may add symbols to the table, but running the same set-up again must find them
    // all there.
    EXPECT_EQ(symbol_count(), after);
    EXPECT_GE(after, before);
}

TEST(SymbolTranslation, MapLookupsAndFallback)
{
    EXPECT_STREQ(str_tr("symtest Hello"), "symtest Hello"); // no map: the text itself
    _hashtab *map = hashtab_new(0);
    hashtab_flags(map, HASHTAB_FLAG_REFERENCE);
    hashtab_storesym(map, gensym("symtest Hello"), gensym("symtest Bonjour"));
    hashtab_storesym(map, gensym("%s inspector"), gensym("inspecteur de %s"));
    translation_core_map(map);
    EXPECT_STREQ(str_tr("symtest Hello"), "symtest Bonjour");
    const char *untranslated = "symtest Goodbye";
    // This compares addresses, not text: without a translation the caller's own pointer comes
    // back.
    EXPECT_EQ(str_tr(untranslated), untranslated);
    EXPECT_EQ(gensym_tr("symtest Hello"), gensym("symtest Bonjour"));
    EXPECT_EQ(gensym_tr("symtest Goodbye"), gensym("symtest Goodbye"));
    EXPECT_EQ(symbol_tr(gensym("symtest Hello")), gensym("symtest Bonjour"));
    char buf[64];
    // "inspecteur de " has 14 characters and "patcher" has 7. The result does not count the
    // terminating zero.
    EXPECT_EQ(sprintf_tr(buf, "%s inspector", "patcher"), 21);
    EXPECT_STREQ(buf, "inspecteur de patcher");
    // a translation reading the arguments differently is not used
    hashtab_storesym(map, gensym("%s has %ld items"), gensym("%ld: %s"));
    sprintf_tr(buf, "%s has %ld items", "list", 3L);
    EXPECT_STREQ(buf, "list has 3 items");
    // The map is taken out of use before it is freed, since later lookups would otherwise go
    // through a freed object.
    translation_core_map(nullptr);
    EXPECT_EQ(gensym_tr("symtest Hello"), gensym("symtest Hello"));
    object_free(map);
}
