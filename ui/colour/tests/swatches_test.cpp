// The swatch palette and its files: what a file fills and what it leaves,
// damaged files refused by name, writes that fail reported, and the
// preferences copy read at first use (the older name too) and written at
// shutdown only when changed.
#include "ui/colour/tests/colourtest.h"
#include "ui/colour/JColourSelector.h"
#include "ui/colour/swatches.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "tests/support/posts.h"

#include <fstream>
#include <unistd.h>

using namespace colourtest;

namespace {

// Exercises the one palette of 56 swatches that the whole process shares, by feeding it
// hand-written JSON files, writing it out and reading it back. Colours pass through text on the
// way, so they are compared with a small tolerance rather than bit for bit. The last test goes
// through the preferences folder, where the order of shutdown, first use and reset decides which
// file is read or written.
bool equal(const _jrgba &a, const _jrgba &b)
{
    return std::abs(a.red - b.red) < 1e-9 && std::abs(a.green - b.green) < 1e-9 && std::abs(a.blue - b.blue) < 1e-9 &&
           std::abs(a.alpha - b.alpha) < 1e-9;
}

// The palette outlives a test, so it is reset both before and after; otherwise one test's colours
// would show up in the next.
class Swatches : public ::testing::Test {
protected:
    void SetUp() override
    {
        classes_register();
        swatches_reset();
        files_path();
    }
    void TearDown() override { swatches_reset(); }
};

TEST_F(Swatches, AFileFillsTheFirst56AndLeavesEntriesWithoutFourNumbers)
{
    std::vector<std::string> entries;
    // Red is the index divided by 100, so a swatch tells which entry filled it: swatch 55 must
    // have red 0.55.
    for (int i = 0; i < 60; i++)
        entries.push_back("[" + std::to_string(i / 100.0) + ", 0.5, 0.25, 1]");
    entries[2] = "[1, 0, 0]";                        // three numbers
    entries[3] = "{\"color\": [\"red\", 0, 0, 1]}";  // not numbers
    entries[4] = "7";                                 // not a dictionary
    entries[5] = "{\"colour\": [1, 1, 1, 1]}";       // another key
    files().file("sixty.vekswatches", swatches_json(entries));
    // Noted before the read, so the skipped entries can be compared with what was there rather
    // than with colours spelled out here.
    const _jrgba before[6] = {swatches_get(0), swatches_get(1), swatches_get(2), swatches_get(3), swatches_get(4),
                              swatches_get(5)};
    ASSERT_EQ(swatches_read("sixty.vekswatches", files_path()), 0);
    EXPECT_TRUE(equal(swatches_get(1), {0.01, 0.5, 0.25, 1}));
    for (int i = 2; i <= 5; i++)
        EXPECT_TRUE(equal(swatches_get(i), before[i])) << "entry " << i << " keeps its swatch";
    EXPECT_TRUE(equal(swatches_get(55), {0.55, 0.5, 0.25, 1})) << "the 56th is the last one read";
    EXPECT_FALSE(swatches_dirty()) << "only a picker's load marks it changed";
}

TEST_F(Swatches, ADamagedOrMisshapenFileIsReportedByNameAndChangesNothing)
{
    // A null text means that no file is made, which gives the missing case. The list case is valid
    // JSON, but its top level is not a dictionary, so it gets the same message as damaged text.
    const struct {
        const char *name, *text, *why;
    } cases[] = {
        {"damaged.vekswatches", "{\"swatches\": [{\"color\": [1, 0", "not a readable JSON dictionary"},
        {"list.vekswatches", "[1, 2, 3]", "not a readable JSON dictionary"},
        {"nokey.vekswatches", "{\"colours\": []}", "no \"swatches\" entry"},
        {"empty.vekswatches", "{\"swatches\": []}", "an empty \"swatches\" list"},
        {"missing.vekswatches", nullptr, "not a readable JSON dictionary"},
    };
    for (const auto &c : cases) {
        if (c.text)
            files().file(c.name, c.text);
        PostCapture posts;
        EXPECT_EQ(swatches_read(c.name, files_path()), -1) << c.name;
        EXPECT_TRUE(posts.contains(std::string("swatches: could not read ") + c.name + ": " + c.why)) << c.name;
        // Looks at the first and last default swatch, so a fill that began before the file was
        // refused would show at either end.
        EXPECT_TRUE(equal(swatches_get(0), {0, 0, 0, 1})) << c.name;
        EXPECT_TRUE(equal(swatches_get(55), {0.741176, 0.184314, 0.756863, 1})) << c.name;
    }
}

TEST_F(Swatches, AWrittenFileReadsBackWholeAndAFailedWriteIsReported)
{
    // Four different components, so a swapped or lost channel cannot go unnoticed.
    swatches_set(7, {0.1, 0.2, 0.3, 0.4});
    ASSERT_EQ(swatches_write("round.vekswatches", files_path()), 0);
    swatches_reset();
    ASSERT_EQ(swatches_read("round.vekswatches", files_path()), 0);
    EXPECT_TRUE(equal(swatches_get(7), {0.1, 0.2, 0.3, 0.4}));
    // Read again as a plain dictionary to count the entries: the file must hold the whole palette,
    // not just the swatch that was set.
    _dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("round.vekswatches", files_path(), &d), 0);
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(d, gensym("swatches"), &ac, &av);
    EXPECT_EQ(ac, 56);
    object_free(d);

    // A folder cannot be opened as a file to write, and the file inside shows afterwards whether
    // the folder was left alone.
    files().file("taken/kept.vekswatches/inside", "x");   // a folder stands where the file would go
    PostCapture posts;
    EXPECT_NE(swatches_write("kept.vekswatches", path_new_from_folder(files().path("taken").c_str())), 0);
    EXPECT_TRUE(posts.contains("swatches: could not save kept.vekswatches"));
    EXPECT_EQ(access(files().path("taken/kept.vekswatches/inside").c_str(), F_OK), 0) << "what stood there stays";
}

TEST_F(Swatches, ThePreferencesCopyIsReadAtFirstUseAndWrittenAtShutdownWhenChanged)
{
    short prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    char folder[512];
    path_toabsolutesystempath(prefs, "", folder);
    const std::string current = std::string(folder) + "/swatches.vekswatches",
                      older = std::string(folder) + "/swatches.vekpref";
    // With the current name gone, the older file written next is the only copy that first use can
    // find.
    std::remove(current.c_str());
    {
        std::ofstream(older) << swatches_json({"[0.5, 0.5, 0.5, 1]"});
    }
    swatches_shutdown();
    EXPECT_NE(access(current.c_str(), F_OK), 0) << "an unchanged palette is never written";

    // Made only now, because using the palette is what reads the preferences copy, and the older
    // file has to be in place by then.
    ColourSelectorWithSwatches picker(31, 4, 7);
    EXPECT_EQ(picker.getNumSwatches(), 56);
    EXPECT_EQ(picker.getSwatchColour(0), juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0.5f, 1.0f)) << "the older name";
    // Gone before the shutdown, so the values checked at the end can come only from the newly
    // written file.
    std::remove(older.c_str());
    picker.setSwatchColour(3, juce::Colours::red);
    swatches_shutdown();
    // Puts the defaults back, so that the colours below are proved to come from the file.
    swatches_reset();
    ASSERT_EQ(swatches_read("swatches.vekswatches", prefs), 0);
    EXPECT_TRUE(equal(swatches_get(3), {1, 0, 0, 1}));
    // The grey must survive as an exact 0.5. A trip through 8-bit colour would give 127 or 128 out
    // of 255, about 0.498 or 0.502, and fail the tolerance.
    EXPECT_TRUE(equal(swatches_get(0), {0.5, 0.5, 0.5, 1}));
    std::remove(current.c_str());
}

} // namespace
