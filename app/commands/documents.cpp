/* New documents, the Open dialog, and the template and example lists with
 * the opening of their items.
 *
 * Each list keeps one table of file records, replaced at every fill, so an
 * item id always finds the file the item showed when it was chosen; an id
 * from an older fill finds nothing. */
#include "app/commands/commands.h"
#include "environment/filedialogs.h"
#include "environment/lessons/lessons.h"
#include "environment/shell/dropload.h"
#include "environment/packages/packages.h"
#include "environment/projects/project.h"
#include "environment/templates.h"
#include "kernel/appinterfaces.h"
#include "kernel/eventcontext.h"
#include "kernel/external.h"
#include "kernel/files/collective.h"
#include "kernel/files/loader.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "patcher/jpatcher.h"
#include "ui/windows/jwind.h"

#include <cstring>
#include <vector>

namespace {

constexpr long kOpenTypes = 1 | 4 | 8 | 0x40; /* documents, collectives, devices, snippets */
constexpr long kDocumentTypes = 1;

t_jenumtable *s_templates = nullptr;
t_jenumtable *s_examples = nullptr;
void *s_templatescommand = nullptr;
std::vector<short> s_templatefolders;
short s_examplesfolder = 0;
bool s_examplesfound = false;
t_jenumtable *s_extras = nullptr;
t_jenumtable *s_packageextras = nullptr;
short s_extrasfolder = 0;
bool s_extrasfound = false;
std::vector<short> s_packageextrasfolders;
bool s_packageextrasfound = false;

void replace_table(t_jenumtable *&table)
{
    jenumtable_free(table);
    table = jenumtable_new();
}

void show(void *o)
{
    if (o && object_valid(o) && jpatcher_is_patcher(o))
        object_method(o, VEK_SYM("vis"));
}

/* Examples: folders but "lib", and the patcher, help and device files. */
long example_filter(t_fourcc type, const char *name, short)
{
    if (type == VEK_FOURCC('f', 'o', 'l', 'd'))
        return std::strcmp(name, "lib") == 0;
    for (const char *suffix : {".vekpat", ".vekhelp", ".tvkd"})
        if (std::strstr(name, suffix))
            return 0;
    return 1;
}

void watch_templates(void *command, short folder)
{
    if (!jcommand_iswatchingpath(command, folder))
        jcommand_watchpath(command, folder, 0);
}

void open_chosen(const char *name, short path, t_fourcc chosen)
{
    t_fileinfo info{};
    path_extendedfileinfo(name, path, &info, nullptr, 0, 1);
    if (chosen == VEK_FOURCC('m', 'P', 'r', 'j'))
        project_load(name, path);
    else if (chosen == VEK_FOURCC('v', 'e', 'k', 'c') || chosen == VEK_FOURCC('v', 'k', '@', 'c'))
        xpcoll_open(name, path, chosen, 1, 0, nullptr);
    else if (dropload_openlesson(name, path))
        return;
    else
        show(fileload_type(name, path, info.type));
    vekpatcher_recent_add((char *)name, path, info.type, 0);
}

} // namespace

VEK_BEGIN_C

void *jpatcher_newdefault(void)
{
    if (object *t = templates_loaddefault(VEK_SYM("box"))) {
        object_attr_setsym(t, VEK_SYM("name"), gensym(jwind_nextuntitled()));
        show(t);
        jpatcher_set_dirty((_jpatcher *)t, 0);
        return t;
    }
    atom av[2];
    atom_setsym(av, VEK_SYM("@locked"));
    atom_setlong(av + 1, 0);
    void *p = object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 2, av);
    if (!p)
        return nullptr;
    object_attr_setsym(p, VEK_SYM("name"), gensym(jwind_nextuntitled()));
    object_method(p, VEK_SYM("vis"));
    object_attr_setchar(p, VEK_SYM("locked"), 0); /* its view opens unlocked */
    jpatcher_loadbang((_jpatcher *)p);
    jpatcher_set_dirty((_jpatcher *)p, 0); /* naming and showing it are no edits */
    return p;
}

void menuload(void)
{
    t_fourcc types[TYPELIST_MAX];
    short count = 0;
    typelist_make(types, kOpenTypes, &count);
    if (count < TYPELIST_MAX)
        types[count++] = LESSON_FILETYPE;
    dialog_setkey(VEK_FOURCC('m', 'o', 'p', 'n'));
    char name[VEK_PATH_MAX] = "";
    short path = 0;
    t_fourcc chosen = 0;
    if (open_dialog(name, &path, &chosen, types, count) != 0)
        return;
    open_chosen(name, path, chosen);
}

void templates_enumerate(void *menu, void *command)
{
    s_templatefolders = packages_createsubpathlist("templates", 1);
    templates_setfolders(s_templatefolders, command, watch_templates);
    if (s_templatefolders.empty())
        return;
    t_jenumtable *table = nullptr;
    const t_jmenu_sink *sink = jmenu_getsink();
    if (sink && sink->commandname && sink->commandname(command) == VEK_SYM("template")) {
        replace_table(s_templates);
        table = s_templates;
    }
    bool first = true;
    for (short folder : s_templatefolders) {
        long flags = JMENU_ENUM_FOLDERS | JMENU_ENUM_NOSUFFIX | (first ? 0 : JMENU_ENUM_APPEND);
        jmenu_enumerate_path(menu, command, folder, flags, nullptr, kDocumentTypes, table, nullptr);
        watch_templates(command, folder);
        first = false;
    }
    s_templatescommand = command;
}

t_jenumtable *templates_table(void) { return s_templates; }

t_jenumtable *examples_table(void) { return s_examples; }

VEK_END_C

/* ---- the list messages of the vek object ---- */

void commands_listexamples(void *menu, void *command)
{
    if (!s_examplesfound) {
        s_examplesfolder = path_examplesfolder();
        s_examplesfound = true;
    }
    if (!s_examplesfolder)
        return;
    replace_table(s_examples);
    jmenu_enumerate_path(menu, command, s_examplesfolder, JMENU_ENUM_FOLDERS | JMENU_ENUM_NOSUFFIX, example_filter,
                         kDocumentTypes, s_examples, nullptr);
    /* the list follows the folder, as the templates list does */
    if (!jcommand_iswatchingpath(command, s_examplesfolder))
        jcommand_watchpath(command, s_examplesfolder, 0);
}

long extras_menu_filter(t_fourcc type, const char *name, short) { return extras_filter(type, name); }

/* The Extras menu: the patchers of the search path's "extras" folder. */
void commands_listextras(void *menu, void *command)
{
    if (!s_extrasfound) {
        short folder = 0;
        if (path_sysnameinpath("extras", &folder) == 0 || nameinpath("extras", &folder) == 0)
            s_extrasfolder = folder;
        s_extrasfound = true;
    }
    if (!s_extrasfolder)
        return;
    replace_table(s_extras);
    jmenu_enumerate_path(menu, command, s_extrasfolder, JMENU_ENUM_FOLDERS | JMENU_ENUM_NOSUFFIX, extras_menu_filter, 1,
                         s_extras, nullptr);
}

/* The packages' extras, one folder after the other in package order. */
void commands_listextras_packages(void *menu, void *command)
{
    if (!s_packageextrasfound) {
        s_packageextrasfolders = packages_createsubpathlist("extras", 0);
        s_packageextrasfound = true;
    }
    if (s_packageextrasfolders.empty())
        return;
    replace_table(s_packageextras);
    bool first = true;
    for (short folder : s_packageextrasfolders) {
        long flags = JMENU_ENUM_FOLDERS | JMENU_ENUM_NOSUFFIX | (first ? 0 : JMENU_ENUM_APPEND);
        jmenu_enumerate_path(menu, command, folder, flags, extras_menu_filter, 1, s_packageextras, nullptr);
        first = false;
    }
}

/* A template opens as a new document: its file is read, the patcher keeps
 * no file, so saving it asks for a name. */
void commands_opentemplate(const char *name, short path)
{
    void *p = fileload(name, path);
    if (!p || !object_valid(p) || !jpatcher_is_patcher(p))
        return;
    jpatcher_filename((_jpatcher *)p, "", 0);
    object_attr_setsym(p, VEK_SYM("name"), gensym(jwind_nextuntitled()));
    show(p);
}

void commands_openexample(const char *name, short path) { show(fileload(name, path)); }

void commands_forgetlists(void)
{
    jenumtable_free(s_templates);
    jenumtable_free(s_examples);
    jenumtable_free(s_extras);
    jenumtable_free(s_packageextras);
    s_templates = s_examples = s_extras = s_packageextras = nullptr;
    s_extrasfound = s_packageextrasfound = false;
    s_extrasfolder = 0;
    s_packageextrasfolders.clear();
    s_examplesfound = false;
    s_examplesfolder = 0;
}
