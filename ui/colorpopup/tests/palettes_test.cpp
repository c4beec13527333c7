// The palettes: the list's order and shapes without stored user colours,
// the host colour palettes, patcher palettes by label or file name,
// stepping at the ends, storing into read-only palettes, palette files,
// damaged files said once, and stored user colours across a restart.
#include "ui/colorpopup/tests/cptest.h"

#include "environment/simpleprefs.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/sysmem.h"
#include "parameters/global/paramglobal.h"
#include "tests/support/posts.h"

#include <fstream>

using namespace cptest;

namespace {

// Tests the popup's list of palettes, which is shared by the whole process and therefore reset
// around each test. With no packages, indices 0 to 2 are user palettes, 3 to 5 host palettes and 6
// the style colours; palettes read from files follow from 7. Host and patcher palettes keep flat
// floats under "colors", four to a swatch, while user and style palettes keep one dictionary per
// swatch under "usercolors". The helpers read these dictionaries, and the tests change them
// through the popup or the palette functions and read them again.
std::string label_of(_dictionary *p)
{
    symbol *s = nullptr;
    dictionary_getsym(p, gensym("label"), &s);
    return s ? s->name : "";
}

long count_of(_dictionary *p, const char *key)
{
    // Stays 0 when the key is absent, so a palette without that kind of entry counts as empty.
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(p, gensym(key), &ac, &av);
    return ac;
}

long filled(_dictionary *p)
{
    long ac = 0, n = 0;
    atom *av = nullptr;
    dictionary_getatoms(p, gensym("usercolors"), &ac, &av);
    // An empty swatch is a dictionary without "colorinfo", so the number of entries says nothing
    // about how many are filled.
    for (long i = 0; i < ac; i++)
        n += dictionary_hasentry((_dictionary *)atom_getobj(av + i), gensym("colorinfo")) != 0;
    return n;
}

size_t mentions(const PostCapture &posts, const std::string &what)
{
    size_t n = 0;
    // Counts posts and not occurrences: a post that names the text twice adds 1.
    for (const std::string &t : posts.texts())
        n += t.find(what) != std::string::npos;
    return n;
}

class Palettes : public PopupTest {
protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        // Colours stored by an earlier test would otherwise be read back. The entry goes before
        // the reset, because the list is read from the preferences again after it.
        if (_dictionary *prefs = simpleprefs_dictionary(); prefs && dictionary_hasentry(prefs, gensym("userpalettes")))
            dictionary_deleteentry(prefs, gensym("userpalettes"));
        colorpopup_resetpalettes();
    }
    void TearDown() override
    {
        colorpopup_resetpalettes();
        PopupTest::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test reads it.
    void write(const char *name, const std::string &text) { std::ofstream(files().root() + "/" + name) << text; }
};

TEST_F(Palettes, WithoutStoredColoursTheListIsUserHostThenStyle)
{
    const long n = colorpopup_palettecount();
    ASSERT_EQ(n, 3 + 3 + 1) << "no packages here";
    for (long i = 0; i < 3; i++) {
        EXPECT_EQ(label_of(colorpopup_getpalette(i)), "user palette " + std::to_string(i + 1));
        EXPECT_EQ(count_of(colorpopup_getpalette(i), "usercolors"), 30);
        EXPECT_EQ(filled(colorpopup_getpalette(i)), 0);
    }
    // The host palettes start at index 3 and hold 30 colours each, so index 5 begins at host
    // colour (5 - 3) * 30 = 60.
    _dictionary *third = colorpopup_getpalette(5);
    EXPECT_EQ(label_of(third), "Tarn Colors 2");
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(third, gensym("colors"), &ac, &av), VEK_ERR_NONE);
    ASSERT_EQ(ac, 120);
    for (long k = 0; k < 30; k++) {
        _jrgba want = {0, 0, 0, 0};
        // Host colours end at 70, so swatch 10 is the last with a colour and swatches 11 to 29
        // must be all zero.
        if (60 + k <= 70)
            tarn_default_color_rgba(&want, 60 + k);
        expect_rgba({atom_getfloat(av + 4 * k), atom_getfloat(av + 4 * k + 1), atom_getfloat(av + 4 * k + 2),
                     atom_getfloat(av + 4 * k + 3)},
                    want.red, want.green, want.blue, want.alpha, ("host colour " + std::to_string(60 + k)).c_str());
    }
    EXPECT_EQ(label_of(colorpopup_getpalette(6)), "Style Colors");
    EXPECT_GT(filled(colorpopup_getpalette(6)), 0);
}

TEST_F(Palettes, PatcherPalettesAreListedByTheirLabelBoxElseTheirFileName)
{
    write("warm.vekpat", R"({"patcher": {"boxes": [
        {"box": {"maxclass": "comment", "varname": "label", "text": "Warm Tones"}},
        {"box": {"maxclass": "panel", "bgcolor": [1, 0.5, 0, 1]}},
        {"box": {"maxclass": "panel", "bgcolor": [2, 0.2, -1, 1]}}]}})");
    write("plain.vekpat", R"({"patcher": {"boxes": [{"box": {"maxclass": "panel", "bgcolor": [0, 0, 1, 1]}}]}})");
    write("broken.vekpat", "{\"patcher\": ");
    colorpopup_initpalettes();
    // Starts capturing after the list is set up, so that the posts come from reading the folder.
    PostCapture posts;
    colorpopup_readpalettesfromfolder(files_path());
    // The second read lists the good palettes again but must not repeat the message about the
    // damaged one.
    colorpopup_readpalettesfromfolder(files_path());
    long n = 0;
    symbol **names = nullptr;
    colorpopup_getpalettenames(&n, &names);
    std::vector<std::string> listed;
    // Skips the seven built-in palettes. The files come in the order of their file names, so
    // plain.vekpat precedes warm.vekpat whatever the label box says.
    for (long i = 7; i < n; i++)
        listed.push_back(names[i]->name);
    // The caller owns the array of names; the texts were copied into listed before it is freed.
    sysmem_freeptr(names);
    EXPECT_EQ(listed, (std::vector<std::string>{"plain.vekpat", "Warm Tones", "plain.vekpat", "Warm Tones"}));
    EXPECT_EQ(mentions(posts, "broken.vekpat"), 1) << "a damaged palette is said once";
    long ac = 0;
    atom *av = nullptr;
    // Index 8 is "Warm Tones". Its two panels give 8 floats and the label box none; the second
    // colour, at av + 4, has 2 clamped to 1 and -1 to 0.
    dictionary_getatoms(colorpopup_getpalette(8), gensym("colors"), &ac, &av);
    ASSERT_EQ(ac, 8);
    expect_rgba({atom_getfloat(av + 4), atom_getfloat(av + 5), atom_getfloat(av + 6), atom_getfloat(av + 7)}, 1, 0.2,
                0, 1, "clamped");
}

TEST_F(Palettes, SteppingStopsAtTheEndsAndReadOnlyPalettesStoreNothing)
{
    VEKTEST_NEEDS_DISPLAY();
    ASSERT_NE(open(COLORPOPUP_CAPTIONS), nullptr);
    const long last = colorpopup_palettecount() - 1;
    // The popup may open on another palette, so the test first steps back to the start.
    while (colorpopup_currentpalette() > 0)
        release("previousscreen");
    release("previousscreen");
    EXPECT_EQ(colorpopup_currentpalette(), 0) << "\xe2\x96\xb2 at the first";
    // Goes three steps further than needed, so the last ones press against the end.
    for (long i = 0; i < last + 3; i++)
        release("nextscreen");
    EXPECT_EQ(colorpopup_currentpalette(), last) << "\xe2\x96\xbc at the last";
    // storing into "Style Colors" and into a host palette
    const long before = filled(colorpopup_getpalette(last));
    // Column 9 of row 2 is swatch 2 * 10 + 9 = 29, the last one of the grid.
    click_grid(29 % 10, 2, 2 /* shift */);
    EXPECT_EQ(filled(colorpopup_getpalette(last)), before);
    release("previousscreen");
    click_grid(0, 0, 2);
    // A host palette has no "usercolors" at all, so a stored colour would show up as a new key.
    EXPECT_EQ(count_of(colorpopup_getpalette(last - 1), "usercolors"), 0);
}

TEST_F(Palettes, ThePaletteMenuChoosesAPaletteAndExportsOnlyWritableOnes)
{
    VEKTEST_NEEDS_DISPLAY();
    ASSERT_NE(open(COLORPOPUP_CAPTIONS), nullptr);
    while (colorpopup_currentpalette() > 0)
        release("previousscreen");
    answer("Tarn Colors 1");
    press("palettescreen");
    const long n = colorpopup_palettecount();
    // With n palettes, index n is the separator, n + 1 is Import and n + 2 is Export.
    ASSERT_EQ((long)shown.size(), n + 3) << "the palettes, a separator, Import and Export";
    // shown was recorded before the choice took effect, so the tick is still on palette 0 although
    // palette 4 is current afterwards.
    EXPECT_TRUE(shown[0].ticked);
    EXPECT_EQ(shown[(size_t)n + 1].text, "Import...");
    EXPECT_EQ(shown[(size_t)n + 2].text, "Export user palette 1...");
    EXPECT_EQ(colorpopup_currentpalette(), 4);
    // Dismisses the menu but still records its items.
    answer("");
    press("palettescreen");
    EXPECT_EQ((long)shown.size(), n + 2) << "no Export for a host palette";
    EXPECT_TRUE(shown[4].ticked);
}

TEST_F(Palettes, StoredUserColoursComeBackAfterARestart)
{
    VEKTEST_NEEDS_DISPLAY();
    ASSERT_NE(open(COLORPOPUP_CAPTIONS), nullptr);
    while (colorpopup_currentpalette() > 0)
        release("previousscreen");
    click_grid(4, 1, 2 /* shift: store the well's colour */);
    EXPECT_EQ(filled(colorpopup_getpalette(0)), 1);
    object_free(popup);   // a popup that stored writes the user palettes back
    // TearDown frees whatever popup is open, so this only keeps part() from using the freed one.
    popup = nullptr;
    colorpopup_resetpalettes();   // as a new start reads them again
    ASSERT_EQ(filled(colorpopup_getpalette(0)), 1);
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(colorpopup_getpalette(0), gensym("usercolors"), &ac, &av);
    atom *info = nullptr;
    long n = 0;
    // Column 4 of row 1 is entry 1 * 10 + 4 = 14. The first four of its 11 atoms are the colour,
    // here the well's colour from SetUp.
    dictionary_getatoms((_dictionary *)atom_getobj(av + 14), gensym("colorinfo"), &n, &info);
    ASSERT_EQ(n, 11);
    expect_rgba({atom_getfloat(info), atom_getfloat(info + 1), atom_getfloat(info + 2), atom_getfloat(info + 3)}, 0.2,
                0.4, 0.6, 1, "swatch 14");
}

TEST_F(Palettes, ADamagedUserPaletteEntryGivesFreshPalettesAndIsSaidOnce)
{
    _dictionary *prefs = simpleprefs_dictionary();
    ASSERT_NE(prefs, nullptr);
    // Numbers stand where swatch dictionaries are expected. The entry is added after SetUp's reset
    // and before the first palette is asked for, which is when it is read.
    dictionary_appenddictionary(prefs, gensym("userpalettes"),
                                (object *)dictionary_fromjson("{\"palettes\": [{\"usercolors\": [1, 2]}]}"));
    PostCapture posts;
    EXPECT_EQ(label_of(colorpopup_getpalette(0)), "user palette 1");
    EXPECT_EQ(mentions(posts, "userpalettes"), 1);
    // The preferences outlive the test, so the damaged entry is taken out again.
    dictionary_deleteentry(prefs, gensym("userpalettes"));
}

TEST_F(Palettes, ExportedPalettesImportWithTheFileNameAsLabel)
{
    _dictionary *p = colorpopup_getpalette(0);
    const _jrgba red = {1, 0, 0, 1};
    colorpopup_store(p, 3, &red);
    ASSERT_EQ(colorpopup_exportpalettefile(p, "mine.vekpalette", files_path()), 0);
    const long n = colorpopup_palettecount();
    ASSERT_EQ(colorpopup_importpalettefile("mine.vekpalette", files_path()), 0);
    ASSERT_EQ(colorpopup_palettecount(), n + 1);
    // An import is appended, so it sits at the old count n, and its label is the file name without
    // the extension instead of "user palette 1".
    EXPECT_EQ(label_of(colorpopup_getpalette(n)), "mine");
    EXPECT_EQ(filled(colorpopup_getpalette(n)), 1);
    // A name that leads out of the given folder is refused.
    EXPECT_EQ(colorpopup_exportpalettefile(p, "../up.vekpalette", files_path()), -1);
    // "usercolors" must be a list; the failed import leaves the palette list as it was.
    write("bad.vekpalette", R"({"label": "x", "usercolors": 7})");
    EXPECT_EQ(colorpopup_importpalettefile("bad.vekpalette", files_path()), -1);
    EXPECT_EQ(colorpopup_palettecount(), n + 1);
}

} // namespace
