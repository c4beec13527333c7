// Simple preferences: read at start-up, written once per main-thread pass
// after stores, removals reaching the file only with the next store.
#include <gtest/gtest.h>
#include "environment/simpleprefs.h"
#include "kernel/data/dicttext.h"
#include "environment/tests/fixture.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"

#include <cstdio>
#include <string>

namespace {

using vektest::S;

std::string file() { return envtest::settings_folder() + "/" SIMPLEPREFS_FILENAME; }

TEST(SimplePreferences, StoresInOnePassGiveOneWriteOfTheWholeDictionary)
{
    _dictionary *d = simpleprefs_dictionary();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(simpleprefs_dictionary(), d);
    symbol *open = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("sidebar"), &open), VEK_ERR_NONE); // the earlier run's
    EXPECT_EQ(open, S("open"));

    // Writes whatever earlier stores left waiting; otherwise that write could bring the file back
    // after its removal and upset the count of pending elements.
    envtest::run_pending();
    std::remove(file().c_str());
    // Other parts of the program may have elements queued too, so the test compares with this
    // count instead of expecting exactly 1.
    long pending = qelem_pendingcount();
    for (int i = 0; i < 20; i++)
        dictionary_appendlong(d, S("counter"), i);
    EXPECT_EQ(qelem_pendingcount(), pending + 1); // one queued write for all twenty
    EXPECT_TRUE(vektest::read_file(file()).empty());
    envtest::run_pending();
    _dictionary *written = dictionary_fromjson(vektest::read_file(file()).c_str());
    ASSERT_NE(written, nullptr);
    t_atom_long counter = 0;
    EXPECT_EQ(dictionary_getlong(written, S("counter"), &counter), VEK_ERR_NONE);
    // The loop stores 0 to 19 under one key, and the write happens after the last store, so only
    // 19 reaches the file.
    EXPECT_EQ(counter, 19);
    EXPECT_TRUE(dictionary_hasentry(written, S("sidebar")));
    object_free(written);
}

TEST(SimplePreferences, SameValueStillWritesAndRemovalWaitsForAStore)
{
    _dictionary *d = simpleprefs_dictionary();
    dictionary_appendlong(d, S("same"), 1);
    envtest::run_pending();
    // With the file removed, finding the key again proves that storing an equal value caused a new
    // write.
    std::remove(file().c_str());
    dictionary_appendlong(d, S("same"), 1);
    envtest::run_pending();
    EXPECT_NE(vektest::read_file(file()).find("\"same\""), std::string::npos);

    // A removal queues no write of its own, so the file still shows the key after a pass. The next
    // store, of an unrelated key, writes the whole dictionary and so leaves it out.
    dictionary_deleteentry(d, S("same"));
    envtest::run_pending();
    EXPECT_NE(vektest::read_file(file()).find("\"same\""), std::string::npos); // unchanged
    dictionary_appendlong(d, S("other"), 2);
    envtest::run_pending();
    EXPECT_EQ(vektest::read_file(file()).find("\"same\""), std::string::npos);
}

} // namespace

namespace {

TEST(SimplePreferences, AStoreWaitingAtQuitIsWrittenThen)
{
    // Empties the queue first, so that the store below is the only one shutdown has to write.
    envtest::run_pending();
    std::remove(file().c_str());
    dictionary_appendsym(simpleprefs_dictionary(), vektest::S("lastword"), vektest::S("bye"));
    simpleprefs_shutdown(); // no main-thread pass in between
    EXPECT_NE(vektest::read_file(file()).find("\"lastword\""), std::string::npos);
    simpleprefs_watcher_new(); // later tests of this program store again
}

} // namespace
