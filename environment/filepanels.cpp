/* File choosers with type lists. The save chooser offers one choice per
 * description; the entry that offered an extension is remembered for the
 * run, so the chosen file's extension gives back its type. Open choosers
 * show the files the patterns match, folders, and symbolic links to
 * folders or to matching files. */
#include "environment/filepanels.h"
#include "environment/dialogs.h"
#include "kernel/charset.h"
#include "kernel/linklist.h"
#include "kernel/sysmem.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

/* Every extension ever offered by a save chooser, with the entry that offered it. */
std::map<std::string, t_filetype> &type2type()
{
    // Built on the first call and not emptied here, so an extension offered by one save chooser is
    // still on record when a later chooser opens.
    static std::map<std::string, t_filetype> s;
    return s;
}

// Groups by exact description: a new description opens a choice and later extensions with the same
// one join it, so "a" and "b" both described as "D" give a single choice D with two extensions.
// Callers pass the extension without its dot.
void add_mapping(std::vector<VekFileType> &types, const std::string &extension, const std::string &description,
                 const t_filetype &entry)
{
    auto same = std::find_if(types.begin(), types.end(),
                             [&](const VekFileType &t) { return t.description == description; });
    if (same != types.end())
        same->extensions.push_back(extension);
    else
        types.push_back({description, {extension}});
    // This assignment replaces an older entry, so the latest offer of an extension wins: when two
    // entries of a list offer the same one, a file saved with it gives back the second.
    type2type()[extension] = entry;
}

/* "(*.e1, *.e2)": each extension at most 61 characters, the whole at most 255 in the parentheses. */
std::string patterns_text(const std::vector<std::string> &extensions)
{
    std::string inner;
    for (size_t i = 0; i < extensions.size(); ++i)
        inner += (i ? ", *." : "*.") + extensions[i].substr(0, 61);
    // The cut affects the label only; the extensions kept in the choice stay whole and are what a
    // chosen file is compared with.
    return "(" + inner.substr(0, 255) + ")";
}

// Takes what follows the last dot of the last path part: "x/a.tar.gz" gives "gz", while "x.d/a"
// gives nothing because its dot stands before the slash. The dot is left out, as in the extension
// lists it is compared with.
std::string extension_of(const std::string &name)
{
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : name.substr(dot + 1);
}

std::string leaf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/* Bytes that are not UTF-8 become '?'. */
std::string conformed(const std::string &text)
{
    if (charset_isvalidutf8(text.c_str(), (long)text.size(), nullptr))
        return text;
    std::string out;
    // Each character is checked on its own, so one bad byte costs one '?' and the valid text
    // around it survives. The length test keeps a sequence broken off at the end from being read
    // past the text. A pass adds as many bytes as it consumes, so the result is as long as the
    // input.
    for (size_t i = 0; i < text.size();) {
        const long n = charset_utf8_char_bytelength(text.c_str() + i);
        if (n > 0 && i + (size_t)n <= text.size() && charset_isvalidutf8(text.c_str() + i, n, nullptr)) {
            out.append(text, i, (size_t)n);
            i += (size_t)n;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

std::string native_folder(short folder)
{
    char native[VEK_PATH_MAX];
    // Folder 0 means no starting folder and gives empty text, as does a folder without a system
    // path; the buffer is read only once the conversion has succeeded.
    if (!folder || path_toabsolutesystempath(folder, "", native) != 0)
        return {};
    return native;
}

VekQuestion open_question(const char *title, short startpath, const std::string &patterns)
{
    VekQuestion q;
    q.kind = VekQuestionKind::file;
    q.message = title ? title : "";
    q.folder = native_folder(startpath);
    q.patterns = patterns;
    return q;
}

/* The type of a chosen file: the list's entry it matches, its own type when the list is empty. */
bool chosen_type(const char *name, const t_filetypelist *list, t_filetype *out)
{
    // A list with entries decides alone: a file it does not match gets false, even if
    // fileformat_type would know its type.
    if (list && list->count > 0)
        return fileformat_filetypelist_containsfiletype(name, out, list) != 0;
    t_fourcc code = 0;
    if (fileformat_type(name, &code) == 0 && code) {
        out->kind = FILETYPE_KIND_TYPE;
        out->value.type = code;
        return true;
    }
    return false;
}

} // namespace

std::vector<VekFileType> filepanels_savetypes(const t_filetypelist *list, const char *defaultname, bool *anyfile)
{
    std::vector<VekFileType> types;
    // A missing or empty list, or one holding just code 0 or 'TEXT', restricts nothing, so its
    // entries are not turned into choices. The flag also keeps the loop below from reading a null
    // list.
    const bool plain = !list || list->count <= 0 ||
                       (list->count == 1 && list->entries[0].kind == FILETYPE_KIND_TYPE &&
                        (list->entries[0].value.type == 0 || list->entries[0].value.type == VEK_FOURCC('T', 'E', 'X', 'T')));
    for (long i = 0; !plain && i < list->count; ++i) {
        const t_filetype &e = list->entries[i];
        if (e.kind == FILETYPE_KIND_SUFFIX && e.value.suffix && e.value.suffix->name[0]) {
            symbol *desc = fileformat_suffixtodesc(e.value.suffix);
            if (desc && desc->name[0])
                add_mapping(types, e.value.suffix->name + 1, desc->name, e);
        } else if (e.kind == FILETYPE_KIND_TYPE) {
            // One type code can have several suffixes, each with its own description. They may
            // land in different choices, yet all lead back to the same list entry. Adding 1 to the
            // name skips the suffix's leading dot.
            symbol *suffixes[FILEFORMAT_SUFFIXES_MAX], *descs[FILEFORMAT_SUFFIXES_MAX];
            long n = 0;
            fileformat_typetosuffix_description(e.value.type, suffixes, descs, &n);
            for (long k = 0; k < n; ++k)
                if (suffixes[k] && suffixes[k]->name[0] && descs[k] && descs[k]->name[0])
                    add_mapping(types, suffixes[k]->name + 1, descs[k]->name, e);
        }
    }
    const std::string name = defaultname ? defaultname : "";
    // The matching choice trades places with the first, the others stay put: with choices A, B, C
    // and a default name that has C's extension, the order becomes C, B, A.
    if (types.size() >= 2 && name.find('.') != std::string::npos) {
        const std::string ext = name.substr(name.rfind('.') + 1);
        auto it = std::find_if(types.begin(), types.end(), [&](const VekFileType &t) {
            return std::find(t.extensions.begin(), t.extensions.end(), ext) != t.extensions.end();
        });
        if (it != types.end() && it != types.begin())
            std::iter_swap(types.begin(), it);
    }
    if (anyfile)
        *anyfile = types.empty();
    if (types.empty())
        return {{"File (*.*)", {}}};
    // Patterns are added only now because add_mapping compares bare descriptions; added earlier,
    // they would keep later extensions from joining their choice.
    for (VekFileType &t : types)
        t.description += " " + patterns_text(t.extensions);
    return types;
}

std::string filepanels_shownname(const char *defaultname, bool anyfile)
{
    std::string name = defaultname ? std::string(defaultname).substr(0, 2047) : std::string();
    if (anyfile)
        return name;
    // Only the last extension goes: "a.b.c" is shown as "a.b".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string filepanels_patterns(const t_filetypelist *list)
{
    std::string out;
    for (long i = 0; list && i < list->count; ++i) {
        const t_filetype &e = list->entries[i];
        if (e.kind == FILETYPE_KIND_SUFFIX && e.value.suffix) {
            // The suffix keeps its dot here, so ".a" followed by ".b" gives "*.a;*.b".
            out += (out.empty() ? "*" : ";*") + std::string(e.value.suffix->name);
        } else if (e.kind == FILETYPE_KIND_TYPE) {
            symbol *suffixes[FILEFORMAT_SUFFIXES_MAX];
            long n = 0;
            fileformat_typetosuffix(e.value.type, suffixes, &n);
            for (long k = 0; k < n; ++k)
                if (suffixes[k] && suffixes[k]->name[0])
                    out += (out.empty() ? "*" : ";*") + std::string(suffixes[k]->name);
        }
    }
    return out.substr(0, 2047);
}

t_filetype filepanels_savedtype(const std::string &chosenpath, const std::vector<VekFileType> &types, bool anyfile,
                                const t_filetypelist *list)
{
    t_filetype out;
    out.kind = FILETYPE_KIND_TYPE;
    out.value.type = 0;
    const std::string ext = extension_of(chosenpath);
    // The extension must be among this chooser's own types before the run-wide map is asked, since
    // the map also holds what earlier choosers offered. If only "a" is offered now, "x.c" keeps
    // code 0 even when "c" was offered before.
    for (const VekFileType &t : types)
        if (!ext.empty() && std::find(t.extensions.begin(), t.extensions.end(), ext) != t.extensions.end()) {
            auto known = type2type().find(ext);
            if (known != type2type().end())
                out = known->second;
            break;
        }
    // The any-file choice has no extensions, so the loop above cannot match and the first entry
    // decides; without a list the code stays 0.
    if (anyfile && list && list->count > 0)
        out = list->entries[0];
    return out;
}

short filepanels_splitchosen(const std::string &chosen, short *folder, char *filename)
{
    const std::string path = conformed(chosen);
    // Tested before the path is split, because the local and the caller's name buffers hold
    // VEK_FILENAME_MAX bytes including the final zero.
    if (leaf(path).size() >= VEK_FILENAME_MAX) {
        error("file name too long (at most %d bytes): %s", VEK_FILENAME_MAX - 1, leaf(path).c_str());
        return 1;
    }
    char name[VEK_FILENAME_MAX] = "";
    short id = 0;
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder. A file about to be
    // saved may not exist yet; stat then fails and the second branch splits its path.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))   // a folder: its own id, no name
        id = path_new_from_folder(path.c_str());
    else if (path_frompotentialpathname(path.c_str(), &id, name) != 0)
        id = 0;
    // The outputs are written only past this point, so a failure leaves the caller's folder and
    // name as they were.
    if (!id)
        return 1;
    if (folder)
        *folder = id;
    if (filename)
        std::strcpy(filename, name);
    return 0;
}

VEK_BEGIN_C

long cocoa_utils_savedialog_filetypelist(void *view, char *filename, short *path, t_filetype *type,
                                         const t_filetypelist *list, short startpath, const char *defaultname)
{
    bool anyfile = false;
    VekQuestion q;
    q.kind = VekQuestionKind::file;
    q.view = view;
    q.saving = true;
    q.fileTypes = filepanels_savetypes(list, defaultname, &anyfile);
    q.folder = native_folder(startpath);
    if (defaultname)
        q.filename = filepanels_shownname(defaultname, anyfile);
    const VekAnswer a = vek_question_ask(q);
    // Cancelling, an empty answer and a path that cannot be split all end in -1, with filename,
    // path and type untouched.
    if (a.button != 1 || a.text.empty())
        return -1;
    char name[VEK_FILENAME_MAX];
    short folder = 0;
    if (filepanels_splitchosen(a.text, &folder, name) != 0)
        return -1;
    if (filename)
        std::strcpy(filename, name);
    if (path)
        *path = folder;
    if (type)
        *type = filepanels_savedtype(a.text, q.fileTypes, anyfile, list);
    return 0;
}

long cocoa_utils_openfiledialog_filetypelist(const char *title, short startpath, char *filename, short *path,
                                             t_filetype *type, const t_filetypelist *list, long folders)
{
    VekQuestion q = open_question(title, startpath, filepanels_patterns(list));
    q.folders = folders != 0;
    const VekAnswer a = vek_question_ask(q);
    // A cancelled open chooser still reports the starting folder through path, while filename and
    // type keep their values.
    if (a.button != 1 || a.text.empty()) {
        if (path)
            *path = startpath;
        return 1;
    }
    char name[VEK_FILENAME_MAX];
    short folder = 0;
    if (filepanels_splitchosen(a.text, &folder, name) != 0)
        return 1;
    if (filename)
        std::strcpy(filename, name);
    if (path)
        *path = folder;
    t_filetype found;
    // An unrecognised file leaves type alone, so the caller's earlier value stands.
    // cocoa_utils_openfiledialog depends on this: it passes in a result that already holds its
    // caller's code.
    if (type && chosen_type(name, list, &found))
        *type = found;
    return 0;
}

long cocoa_utils_openfiledialog(const char *title, short startpath, char *filename, short *path, t_fourcc *type,
                                const t_fourcc *types, long count, long folders)
{
    t_filetypelist *list = filetypelist_from_types(types, count);
    t_filetype result;
    result.kind = FILETYPE_KIND_TYPE;
    result.value.type = type ? *type : 0;
    const long r = cocoa_utils_openfiledialog_filetypelist(title, startpath, filename, path, &result, list, folders);
    if (list)
        sysmem_freeptr(list);
    // A result of another kind carries no type code, so 0 is reported instead of reading
    // value.type.
    if (r == 0 && type)
        *type = result.kind == FILETYPE_KIND_TYPE ? result.value.type : 0;
    return r;
}

long cocoa_utils_openmultiplefiledialog(const char *title, short startpath, _linklist **list, void *,
                                        const t_fourcc *types, long count, long flags)
{
    if (list)
        *list = nullptr;
    t_filetypelist *typelist = filetypelist_from_types(types, count);
    VekQuestion q = open_question(title, startpath, filepanels_patterns(typelist));
    // The patterns are a separate string by now, so the list can go before the question is asked.
    if (typelist)
        sysmem_freeptr(typelist);
    // Flag 1 matters only together with 2: 2 asks for folders, 3 for folders and files, 7 for
    // several of both, and 4 for several files.
    q.folders = (flags & 2) != 0;
    q.filesToo = q.folders && (flags & 1);
    q.multiple = (flags & 4) != 0;
    const VekAnswer a = vek_question_ask(q);
    if (a.button != 1)
        return 1;
    _linklist *items = linklist_new();
    linklist_flags(items, LINKLIST_FLAG_MEMORY);
    const std::vector<std::string> chosen = a.paths.empty() ? std::vector<std::string>{a.text} : a.paths;
    for (const std::string &p : chosen) {
        auto *item = (t_filepanel_item *)sysmem_newptrclear(sizeof(t_filepanel_item));
        // An item that cannot be split is dropped and the rest are kept, so the call can return 0
        // with fewer items than were chosen, or with an empty list. An item is freed here only
        // while it has not been appended; after that the list owns it.
        if (!item || filepanels_splitchosen(p, &item->path, item->name) != 0) {
            sysmem_freeptr(item);
            continue;
        }
        t_fourcc code = 0;
        // filepanels_splitchosen leaves the name empty for a folder, and that is how folders are
        // recognised here.
        if (!item->name[0])
            code = VEK_FOURCC('f', 'o', 'l', 'd');
        else
            fileformat_type(item->name, &code);
        item->type = code;
        linklist_append(items, item);
    }
    // Set after the loop, when the last item has been appended.
    linklist_readonly(items, 1);
    if (list)
        *list = items;
    else
        object_free(items);
    return 0;
}

VEK_END_C
