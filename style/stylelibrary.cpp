/* Style library folders and files: the user's "Styles" folder (or the
 * preferences "styles" folder when that can't be had), the migration of an
 * old shared styles folder into it, reading every ".vekstyle" file of a
 * folder tree into the library table, and deleting a library style's file.
 *
 * A file that can't be read or parsed is reported with its name and the
 * reader's reason and stores nothing; a style name used to name a file must
 * be a plain name, so deleting never reaches outside the library folder. */
#include "style/style.h"
#include "style/style_internal.h"
#include "kernel/core.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictsyntax.h"
#include "kernel/data/json.h"
#include "kernel/files/path.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;
using namespace vekstyle;

namespace {

std::string native_of(short path)
{
    char buf[VEK_PATH_MAX] = {0};
    if (!path || path_toabsolutesystempath(path, "", buf) != 0)
        return {};
    return buf;
}

/* The id of sub inside folder, made when missing; 0 when it can't be had. */
short subfolder(const std::string &folder, const char *sub)
{
    if (folder.empty())
        return 0;
    std::error_code ec;
    fs::path p = fs::path(folder) / sub;
    fs::create_directories(p, ec);
    if (!fs::is_directory(p, ec))
        return 0;
    return path_new_from_folder(p.string().c_str());
}

/* Whether a folder holds only hidden files and empty sub-folders. */
bool essentially_empty(const fs::path &folder)
{
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (e.is_directory(ec) ? !essentially_empty(e.path()) : name[0] != '.')
            return false;
    }
    return true;
}

/* Reads one library file; a damaged one is reported and stores nothing. */
bool load_file(const fs::path &file, long factory)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        object_error(nullptr, "style file %s: can't be read", file.string().c_str());
        return false;
    }
    _dictionary *d = nullptr;
    char reason[256] = {0};
    if (dictobj_dictionaryfromstring(&d, text.str().c_str(), 1, reason) != VEK_ERR_NONE || !d) {
        object_error(nullptr, "style file %s: %s", file.string().c_str(), reason[0] ? reason : "not a dictionary");
        return false;
    }
    _style *s = style_fromdictionary(d);
    object_free(d);
    if (!s)
        return false;
    if (factory)
        style_storefactory(s->name, s, factory == 2);
    else
        style_store(nullptr, s->name, s);
    return true;
}

} // namespace

namespace vekstyle {

bool plain_name(const char *name)
{
    return name && name[0] && std::strcmp(name, ".") && std::strcmp(name, "..") && !std::strchr(name, '/');
}

std::string json_text(_dictionary *d)
{
    _jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string out = h && *h ? *h : "";
    object_free(w);
    return out;
}

} // namespace vekstyle

VEK_BEGIN_C

short style_prefslibrarypath(void)
{
    short prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0)
        return 0;
    return subfolder(native_of(prefs), "styles");
}

void style_fixup(short folder)
{
    std::string target = native_of(folder);
    std::string system = native_of(path_systemvekfolder());
    if (target.empty() || system.empty())
        return;
    std::error_code ec;
    fs::path vek = fs::path(system) / "Packages" / "Vek", old = vek / "styles";
    if (!fs::is_directory(old, ec))
        return;
    for (const auto &e : fs::directory_iterator(old, ec))
        fs::rename(e.path(), fs::path(target) / e.path().filename(), ec);
    fs::remove(old, ec);
    if (essentially_empty(vek))
        fs::remove_all(vek, ec);
}

short style_getlibrarypath(void)
{
    long flags = vek_target_flags_get();
    short folder = 0;
    if (!((flags & 4) && !(flags & 8)))
        folder = subfolder(native_of(path_uservekfolder()), "Styles");
    if (!folder)
        folder = style_prefslibrarypath();
    if (folder)
        style_fixup(folder);
    return folder;
}

long style_loadlibrary(const char *folder, long factory)
{
    long count = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && name.find(".vekstyle") != std::string::npos && load_file(it->path(), factory))
            count++;
    }
    return count;
}

t_vek_err style_deletelibraryfile(symbol *name)
{
    if (!name || !plain_name(name->name)) {
        object_error(nullptr, "style name %s can't name a library file", name ? name->name : "");
        return VEK_ERR_GENERIC;
    }
    std::string folder = native_of(style_getlibrarypath());
    if (folder.empty())
        return VEK_ERR_NONE;
    std::error_code ec;
    fs::path file = fs::path(folder) / (std::string(name->name) + ".vekstyle");
    if (!fs::remove(file, ec) && ec) {
        object_error(nullptr, "error %d deleting style %s", ec.value(), name->name);
        return VEK_ERR_GENERIC;
    }
    return VEK_ERR_NONE;
}

VEK_END_C
