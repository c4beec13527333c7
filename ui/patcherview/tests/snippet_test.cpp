// Boxes described as a snippet: classes, tags and the description by what
// the boxes are, kept and rewritten entries and the
// placeholder picture; where snippets may be changed and finding one with
// no file database.
#include "ui/patcherview/tests/viewtest.h"
#include "environment/snippets.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "tests/support/tempfolder.h"

#include <string>

using namespace viewtest;

namespace {

std::string entry(_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    return dictionary_getsym(d, gensym(key), &s) == VEK_ERR_NONE && s ? s->name : "<none>";
}

std::string newobj(const std::string &id, const std::string &text, double x, double y)
{
    return box("newobj", id, x, y, 60, 22, "\"text\": \"" + text + "\"");
}

class Snippet : public ViewTest {};

TEST_F(Snippet, ClassesTagsAndDescriptionFollowTheBoxesAndThePatcherKind)
{
    // The size is the span of the boxes: x from 10 to 100 + 60 = 160 and y from 10 to 60 + 22 = 82
    // give 150 x 72. The two midiout boxes are listed once, and "t b" counts under its class name,
    // trigger.
    struct {
        std::vector<std::string> boxes;
        std::string extra, objects, tags, description, type;
    } cases[] = {
        {{}, "", "", "", "0 x 0, containing 0 objects", "<none>"},
        {{newobj("a", "midiout", 10, 10), newobj("b", "t b", 100, 10), newobj("c", "midiout", 10, 60)},
         "",
         "midiout, trigger",
         "midi",
         "150 x 72, containing 3 objects",
         "<none>"},
        {{newobj("a", "t b", 10, 10)}, "", "trigger", "", "60 x 22, containing 1 object", "<none>"},
    };
    for (const auto &c : cases) {
        load(document(c.boxes, {}, c.extra));
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("type"), gensym("old"));
        jpatcher_getsnippetinfo((_jpatcher *)patcher(), view(), d, 0, nullptr);
        EXPECT_EQ(entry(d, "objects"), c.objects);
        EXPECT_EQ(entry(d, "tags"), c.tags);
        EXPECT_EQ(entry(d, "description"), c.description);
        EXPECT_EQ(entry(d, "type"), c.type) << "a box patcher has no type";
        EXPECT_EQ(entry(d, "name"), "Untitled Snippet (from untitled patcher)");
        EXPECT_GT(entry(d, "image").size(), 100u) << "a picture, the placeholder for no boxes";
        object_free(d);
    }
}

TEST_F(Snippet, NameTagsAndDescriptionAreKeptObjectsAndImageRewritten)
{
    load(document({newobj("a", "t b", 10, 10)}));
    _dictionary *d = dictionary_new();
    for (const char *key : {"name", "tags", "description", "objects", "image"})
        dictionary_appendsym(d, gensym(key), gensym((std::string("my ") + key).c_str()));
    // There is no view this time, and each key already holds a value, so a changed entry was
    // overwritten and not merely filled in.
    jpatcher_getsnippetinfo((_jpatcher *)patcher(), nullptr, d, 0, nullptr);
    EXPECT_EQ(entry(d, "name"), "my name");
    EXPECT_EQ(entry(d, "tags"), "my tags");
    EXPECT_EQ(entry(d, "description"), "my description");
    EXPECT_EQ(entry(d, "objects"), "trigger");
    EXPECT_NE(entry(d, "image"), "my image");
    object_free(d);
}

TEST(SnippetFiles, OnlyTheUsersSnippetsFolderIsWritableAndNothingIsFound)
{
    char user[512] = "";
    ASSERT_EQ(path_toabsolutesystempath(path_uservekfolder(), "", user), 0);
    vektest::TempFolder elsewhere;
    const std::string mine = std::string(user) + "/snippets/mine";
    // Leftovers of an earlier run go first, because the folder is then expected to be created
    // without error.
    vektest::remove_tree(std::string(user) + "/snippets");
    ASSERT_EQ(path_createfolder(path_uservekfolder(), "snippets", nullptr), 0);
    short snippets = 0, inner = 0;
    path_getpath(path_uservekfolder(), "snippets", &snippets);
    path_createfolder(snippets, "mine", &inner);
    EXPECT_EQ(snippet_pathisreadonly(inner), 0);
    // This folder is called snippets as well: the name alone does not make a path writable.
    const short package = path_new_from_folder(elsewhere.folder("Packages/thing/snippets").c_str());
    EXPECT_EQ(snippet_pathisreadonly(package), 1);
    vektest::remove_tree(std::string(user) + "/snippets");

    char file[512] = "";
    short path = 0;
    EXPECT_EQ(snippet_locate(nullptr, file, &path), -1);
    _dictionary *d = dictionary_new();
    // Quotes inside the name must not upset the lookup, which still answers -1.
    dictionary_appendstring(d, gensym("name"), "say \"hi\"");
    EXPECT_EQ(snippet_locate(d, file, &path), -1);
    object_free(d);
    EXPECT_EQ(snippet_exists_forobjectname(gensym("metro")), 0);
}

} // namespace
