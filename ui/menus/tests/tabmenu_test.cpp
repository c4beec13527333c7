// The patcher tab's action menu: entries for commands, separators, the
// view's header and listed elements, ids that count every entry, the text
// of an element, and the message a chosen entry sends to the view.
#include "ui/menus/tabmenu.h"
#include "ui/menus/tests/menutest.h"
#include "ui/menus/VekMenuModel.h"
#include "graphics/jgraphics.h"
#include "kernel/appinterfaces.h"

#include <gtest/gtest.h>

namespace {

using namespace menutest;

// Checks the tab's action menu against a recorder that plays the view. Each test fills s_elements,
// which list_related hands over when the menu asks the view for its listed elements; tabmenu_popup
// then builds the popup, whose items are compared with the expected ones. The first test goes on
// to pass ids to tabmenu_result and reads the messages the recorder got, while the second installs
// its own icon source and looks at the images.
struct Element {
    object ob;
    symbol *name, *type, *kind, *description, *displayname;
};
vekclass *s_elementclass;

Element *element(const char *name, const char *kind, const char *description, const char *display)
{
    // The class is made once and kept for later tests. Each field is published as a symbol
    // attribute at its offset, so code that knows nothing of Element can read it by name; a new
    // field needs a row in fields for that.
    if (!s_elementclass) {
        s_elementclass = class_new("tabtest_element", nullptr, nullptr, sizeof(Element), nullptr, 0, 0L);
        const std::pair<const char *, size_t> fields[] = {{"name", offsetof(Element, name)},
                                                          {"type", offsetof(Element, type)},
                                                          {"kind", offsetof(Element, kind)},
                                                          {"description", offsetof(Element, description)},
                                                          {"displayname", offsetof(Element, displayname)}};
        for (const auto &f : fields)
            class_addattr(s_elementclass,
                          attr_offset_new(f.first, VEK_SYM("symbol"), 0, nullptr, nullptr, (long)f.second));
        class_register(VEK_SYM("nobox"), s_elementclass);
    }
    Element *e = (Element *)object_alloc(s_elementclass);
    e->name = gensym(name);
    e->type = gensym("");
    e->kind = gensym(kind);
    e->description = gensym(description);
    e->displayname = gensym(display);
    return e;
}

_linklist *s_elements;

// Answers through its two out parameters. The list is lent, not copied: the test still owns it and
// frees it at its end.
void list_related(Recorder *, _linklist **list, symbol **header)
{
    *list = s_elements;
    *header = gensym("Related");
}

TEST(TabMenu, EntriesCountEveryItemAndChosenEntriesMessageTheView)
{
    Recorder *view = recorder_new();
    recorder_listen({"tab_a", "tab_b"});
    // The method goes on the recorder class, not on this one view, so it remains for later tests;
    // the second test adds its own under another name.
    class_addmethod(object_class(view), (method)list_related, "tab_related", ATOM_CANT, 0L);
    command("tab_a", "Reveal");
    jcommand_new(gensym("tab_b"), gensym("Related"), gensym("owner"), nullptr, gensym("tab_related"), nullptr,
                 nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    t_jmenu *m = menu("tab_actionmenu", "Tab", {"tab_a", "-", "tab_b"});
    Element *osc = element("cycle~", "object", "oscillator", "");
    Element *file = element("song.wav", "audio", "", "Song");
    s_elements = linklist_new();
    linklist_append(s_elements, osc);
    linklist_append(s_elements, file);

    t_jpopupmenu *popup = jpopupmenu_create();
    _linklist *list = nullptr;
    tabmenu_popup((object *)view, nullptr, popup, &list);
    EXPECT_EQ(list, s_elements);
    std::vector<std::pair<int, std::string>> shown;
    for (juce::PopupMenu::MenuItemIterator it(jpopupmenu_getjucemenu(popup)); it.next();)
        shown.emplace_back(it.getItem().itemID, it.getItem().isSeparator ? "-" : it.getItem().text.toStdString());
    // Ids run on over entries that cannot be chosen: Reveal is 1, the separator uses up 2 and the
    // header 3, though both show 0, so the elements get 4 and 5. The second element goes by its
    // display name, Song, not song.wav.
    EXPECT_EQ(shown, (std::vector<std::pair<int, std::string>>{
                         {1, "Reveal"}, {0, "-"}, {0, "Related"}, {4, " cycle~ - oscillator"}, {5, "Song"}}));

    tabmenu_result((object *)view, nullptr, nullptr, 1);
    tabmenu_result((object *)view, nullptr, nullptr, 2); /* the separator: nothing */
    tabmenu_result((object *)view, nullptr, nullptr, 5);
    tabmenu_result((object *)view, nullptr, nullptr, 6); /* beyond the entries: nothing */
    ASSERT_EQ(view->received->size(), 2u);
    EXPECT_EQ((*view->received)[0], "tab_a");
    // The element arrives as an object atom, which the recorder writes as a number that may differ
    // from run to run, so just the start of the line is compared.
    EXPECT_EQ((*view->received)[1].rfind("tab_b ", 0), 0u) << "with the element as its argument";

    jpopupmenu_destroy(popup);
    object_free(s_elements); /* and the elements it holds */
    object_free(m);
    recorder_free(view);
}

std::vector<std::string> s_iconkinds;

// Elements with a kind show that kind's file-kind icon; the two outside
// object families show their own; an element without a kind shows none.
TEST(TabMenu, ElementsShowTheIconOfTheirKind)
{
    s_iconkinds.clear();
    set_filekind_icon_source([](symbol *kind) -> void * {
        s_iconkinds.push_back(kind->name);
        return jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16, 16);
    });
    Recorder *view = recorder_new();
    recorder_listen({"tab_c"});
    class_addmethod(object_class(view), (method)list_related, "tab_related2", ATOM_CANT, 0L);
    jcommand_new(gensym("tab_c"), gensym("Related"), gensym("owner"), nullptr, gensym("tab_related2"), nullptr,
                 nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    t_jmenu *m = menu("tab_actionmenu", "Tab", {"tab_c"});
    Element *plain = element("song.wav", "audio", "", "");
    Element *zepo = element("gate", "object", "", "");
    zepo->type = gensym("zepo");
    Element *none = element("note", "", "", "");
    s_elements = linklist_new();
    for (Element *e : {plain, zepo, none})
        linklist_append(s_elements, e);

    t_jpopupmenu *popup = jpopupmenu_create();
    _linklist *list = nullptr;
    tabmenu_popup((object *)view, nullptr, popup, &list);
    std::vector<std::pair<std::string, bool>> shown;
    // The header has id 0 and is passed over, which leaves the three elements.
    for (juce::PopupMenu::MenuItemIterator it(jpopupmenu_getjucemenu(popup)); it.next();)
        if (it.getItem().itemID > 0)
            shown.emplace_back(it.getItem().text.toStdString(), it.getItem().image != nullptr);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"song.wav", true}, {"gate", true}, {"note", false}}));
    // The source is asked twice for three elements: gate, of type zepo and kind object, is looked
    // up as zepoobject, and note is not looked up at all.
    EXPECT_EQ(s_iconkinds, (std::vector<std::string>{"audio", "zepoobject"}));

    // The source is global, so it is cleared before other tests build menus.
    set_filekind_icon_source(nullptr);
    jpopupmenu_destroy(popup);
    object_free(s_elements);
    object_free(m);
    recorder_free(view);
}

} // namespace
