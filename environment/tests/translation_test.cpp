// Translations: the chosen translation read at start-up changes the texts
// that go through the translation map; the string-file readers; choosing
// a language.
#include <gtest/gtest.h>
#include "environment/vekobject/vekobj.h"
#include "environment/dialogs.h"
#include "environment/questions.h"
#include "environment/tests/fixture.h"
#include "environment/translation.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using vektest::S;

TEST(Translation, TheChosenTranslationChangesTranslatedTexts)
{
    EXPECT_EQ(translation_current(), S("Deutsch (de)"));
    EXPECT_STREQ(str_tr("Preferences"), "Einstellungen");
    EXPECT_EQ(gensym_tr("Patching"), S("Patchen"));
    EXPECT_STREQ(str_tr("Scheduler"), "Ablaufsteuerung"); // a later file's entry replaces an earlier one
    EXPECT_STREQ(str_tr("Not translated"), "Not translated");
}

short folder(const std::string &native) { return path_new_from_folder(native.c_str()); }

bool searched(short path)
{
    for (t_pathlink *l = g_path_pathlist_search; l; l = l->next)
        if (l->path == path)
            return true;
    return false;
}

TEST(Translation, TranslatedFoldersTakeThePlaceOfTheirOriginals)
{
    std::string lib = envtest::library_folder(), de = envtest::translations_folder() + "/de";
    ASSERT_TRUE(searched(folder(lib)));
    struct {
        std::string folder;
        bool searched;
    } cases[] = {
        {de + "/extras", true},        {de + "/extras/Tools", true}, {lib + "/extras", false},
        {lib + "/extras/Tools", false}, {lib + "/extras/Other", true}, // no translation: it stays
        {de + "/help/Ref", true},      {lib + "/help/Ref", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(searched(folder(c.folder)), c.searched) << c.folder;
    EXPECT_EQ(translation_extrasfolder(), folder(de + "/extras"));
    short interfaces = 0;
    EXPECT_EQ(translation_getinterfacepath("menus.json", &interfaces), 0); // found below the folder
    EXPECT_EQ(interfaces, folder(de + "/interfaces"));
    EXPECT_NE(translation_getinterfacepath("absent.json", &interfaces), 0); // no untranslated folder either
}

TEST(Translation, TheChosenTranslationIsTheActiveFolder)
{
    EXPECT_EQ(translation_activefolder(), path_new_from_folder((envtest::translations_folder() + "/de").c_str()));
}

TEST(Translation, NamesMatchByTheirCode)
{
    const struct {
        const char *record, *name;
        long match;
    } cases[] = {
        {"de", "Deutsch (de)", 1}, {"de", "de", 1},        {"de", "deutsch", 1}, {"fr", "Deutsch (de)", 0},
        {"Deutsch (de)", "German (de)", 1}, {"d", "d", 1}, {"d", "de", 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(translation_matchname(S(c.record), S(c.name)), c.match) << c.record << " / " << c.name;
}

std::vector<std::pair<std::string, std::string>> entries(_hashtab *map)
{
    std::vector<std::pair<std::string, std::string>> out;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(map, &n, &keys);
    for (long i = 0; i < n; i++) {
        void *v = nullptr;
        hashtab_lookup(map, keys[i], &v);
        out.emplace_back(keys[i]->name, ((symbol *)v)->name);
    }
    sysmem_freeptr(keys);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Translation, QuotedPairsSpaceTheirPercentSigns)
{
    const struct {
        const char *file, *english, *translated;
    } cases[] = {
        {"\"a\" \"b\"", "a", "b"},
        {"\"%d files\" \"%d Dateien\"", "%d files", "%d Dateien"},
        {"\"x %d\" \"Wert%dPunkte\"", "x %d", "Wert %dPunkte"},  // letter before "%": a space goes in
        {"\"y %d\" \"Wert %d\"", "y %d", "Wert %d"},             // a space before stays as it is
        {"\"z %w\" \"50%   weg\"", "z %w", "50 %weg"},           // spaces after "%" are dropped
        {"\"w%\" \"100%\"", "w%", "100%"},                       // "%" before the closing quote
        {"\"say \\\"hi\\\"\" \"sag \\\"hallo\\\"\"", "say \"hi\"", "sag \"hallo\""},
        {"\"ü\" \"ö\"", "ü", "ö"},
    };
    for (auto &c : cases) {
        _hashtab *map = hashtab_new(0);
        hashtab_flags(map, HASHTAB_FLAG_DATA);
        translation_processfile(c.file, map);
        auto e = entries(map);
        ASSERT_EQ(e.size(), 1u) << c.file;
        EXPECT_EQ(e[0].first, c.english) << c.file;
        EXPECT_EQ(e[0].second, c.translated) << c.file;
        object_free(map);
    }
    // a string longer than the reader keeps is cut, and reading goes on after it
    {
        _hashtab *map = hashtab_new(0);
        hashtab_flags(map, HASHTAB_FLAG_DATA);
        std::string file = "\"long\" \"" + std::string(5000, 'x') + "\" \"next\" \"danach\"";
        translation_processfile(file.c_str(), map);
        auto e = entries(map);
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0].second.size(), (size_t)TRANSLATION_STRING_MAX);
        EXPECT_EQ(e[1], (std::pair<std::string, std::string>{"next", "danach"}));
        object_free(map);
    }
    // a string never closed ends the file; the pairs before it stay
    _hashtab *map = hashtab_new(0);
    hashtab_flags(map, HASHTAB_FLAG_DATA);
    translation_processfile("\"one\" \"eins\"\n\"two\" \"zwei", map);
    EXPECT_EQ(entries(map), (std::vector<std::pair<std::string, std::string>>{{"one", "eins"}}));
    object_free(map);
}

TEST(Translation, CsvLinesTakeTheLastFieldThatHasText)
{
    const struct {
        const char *line, *english, *translated;
    } cases[] = {
        {"a,b,c", "a", "c"},          // three plain fields: the third
        {"a,b,", "a", "b"},           // third empty: the second
        {"a,b,,", "a", ""},           // ending in two commas: empty
        {"a,,c", "a", "c"},           // an empty middle field
        {"a,\"never closed", "a", ""}, // a last field opening a quote
        {"\"x, y\",\"z\"", "x, y", "z"},
        {"say,\"sag \"\"hi\"\"\"", "say", "sag \"hi\""},
        {"back,sl\\\\ash\\\"", "back", "sl\\ash\""},
        {"cr,wagen\r", "cr", "wagen\r"},
        {"alone", "alone", ""},
    };
    for (auto &c : cases) {
        symbol *english = nullptr, *translated = nullptr;
        translation_parsecsvline(c.line, (long)std::strlen(c.line), &english, &translated);
        EXPECT_EQ(english, S(c.english)) << c.line;
        EXPECT_EQ(translated, S(c.translated)) << c.line;
    }
    _hashtab *map = hashtab_new(0);
    hashtab_flags(map, HASHTAB_FLAG_DATA);
    translation_processcsvfile("one,eins\ntwo,zwei", map); // no line feed at the end
    EXPECT_EQ(entries(map), (std::vector<std::pair<std::string, std::string>>{{"one", "eins"}, {"two", "zwei"}}));
    object_free(map);
}

// Texts are used as printf formats, so a translation must take the very
// values its text takes, in order; any other is refused by name and the
// text stays English.
TEST(Translation, ATranslationTakingOtherValuesThanItsTextIsRefused)
{
    const struct {
        const char *line;
        bool kept;
    } cases[] = {
        {"%s of %d,%s von %d", true},
        {"%i items,%d Teile", true},             // the same conversion
        {"%5.2f s,%.1f s", true},                // widths and precisions differ, the value not
        {"100%% of %s,%s zu 100%%", true},       // "%%" takes nothing
        {"%ld lines,%ld Zeilen", true},
        {"%d files,%s Dateien", false},
        {"outlet %d,Auslass %d %d", false},      // one value more
        {"plain,%s", false},                     // a conversion where the text has none
        {"%s,nichts", false},                    // one value less
        {"%ld lines,%d Zeilen", false},          // another size
        {"%d,%*d", false},                       // a width that is a value
        {"%s %d,%2$d %1$s", false},
        {"x,%n", false},
        {"end %,Ende %", true},                  // an unfinished conversion on both sides
    };
    for (auto &c : cases) {
        _hashtab *map = hashtab_new(0);
        hashtab_flags(map, HASHTAB_FLAG_DATA);
        PostCapture posts;
        long refused = translation_processcsvfile(c.line, map);
        EXPECT_EQ(entries(map).size(), c.kept ? 1u : 0u) << c.line;
        EXPECT_EQ(refused, c.kept ? 0 : 1) << c.line;
        if (!c.kept) {
            ASSERT_EQ(posts.lines().size(), 1u) << c.line;
            std::string english(c.line, std::strchr(c.line, ',') - c.line);
            EXPECT_NE(posts.lines()[0].text.find("translation of \"" + english + "\" refused"), std::string::npos)
                << posts.lines()[0].text;
        }
        object_free(map);
    }
}

// The installed translation holds an entry with other values than its
// text, folders that link back up and a string file that is a pipe: the
// start-up keeps the good entries, reports each of the others by name and
// follows no link round.
TEST(Translation, TheStartUpRefusesBadEntriesLoopsAndPipesByName)
{
    EXPECT_STREQ(str_tr("error connecting outlet %d to %s inlet %d"), "error connecting outlet %d to %s inlet %d");
    EXPECT_STREQ(str_tr("%ld lines"), "%ld Zeilen");
    char text[200];
    std::snprintf(text, sizeof text, str_tr("error connecting outlet %d to %s inlet %d"), 1, "gain~", 2);
    EXPECT_STREQ(text, "error connecting outlet 1 to gain~ inlet 2");
    auto posted = [](const std::string &part) {
        for (const std::string &t : envtest::startup_posts())
            if (t.find(part) != std::string::npos)
                return true;
        return false;
    };
    std::string de = envtest::translations_folder() + "/de";
    EXPECT_TRUE(posted("translation of \"error connecting outlet %d to %s inlet %d\" refused"));
    EXPECT_TRUE(posted("translation: " + de + "/hostile.txt: 1 entries refused"));
    EXPECT_TRUE(posted("translation: " + de + "/pipe.txt: a named pipe, not a regular file"));
    EXPECT_TRUE(posted("translation: " + de + "/help/Ref/up: a link to a folder it is in, not followed"));
    EXPECT_TRUE(posted("translation: " + de + "/interfaces/menus/again: a link to a folder it is in, not followed"));
    EXPECT_TRUE(searched(folder(de + "/help/Ref")));
}

TEST(Translation, ChoosingALanguageRecordsItAndOffersARestart)
{
    EXPECT_EQ(translation_set(S("Klingon (tlh)")), -1);
    PostCapture posts;
    vek_question_answer_in_advance(2); // cancel
    object_attr_setsym(vek_getinstance(), S("translation"), S("\"Français (fr)\""));
    EXPECT_TRUE(posts.contains("Restart Vek to change Vek Translation.", 2));
    EXPECT_EQ(translation_current(), S("Français (fr)"));
    std::string choice = vektest::read_file(envtest::settings_folder() + "/" TRANSLATION_CHOICE_FILENAME);
    EXPECT_NE(choice.find("Français (fr)"), std::string::npos) << choice;
    EXPECT_STREQ(str_tr("Preferences"), "Einstellungen"); // takes effect after a restart

    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(vek_getinstance(), S("translation"), S("enumvals"), &ac, &av),
              VEK_ERR_NONE);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getsym(av), S("English (en)"));
    EXPECT_EQ(atom_getsym(av + 1), S("German (de)"));
    sysmem_freeptr(av);

    // through the vek object: the empty symbol is English, an unknown name changes nothing
    for (const char *name : {"Klingon (tlh)", ""}) {
        posts.clear();
        atom a;
        atom_setsym(&a, S(name));
        typedmess(vek_getinstance(), S("settranslation"), 1, &a);
        EXPECT_EQ(translation_current(), S(*name ? "Français (fr)" : "English (en)")) << name;
        EXPECT_EQ(posts.contains("Klingon (tlh): no such translation"), *name != 0) << name;
    }
    choice = vektest::read_file(envtest::settings_folder() + "/" TRANSLATION_CHOICE_FILENAME);
    EXPECT_NE(choice.find("English (en)"), std::string::npos) << choice;
}

} // namespace
