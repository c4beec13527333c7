/* The environment's questions as VekQuestions. A file answer is the chosen
 * path; it is split into a folder id and a name here, and its type is the
 * first type of the question's list its suffix could map to. Any answer
 * but button 1 (not shown, closed, cancelled) answers as cancelled. */
#include "environment/dialogs.h"
#include "environment/questions.h"
#include "environment/filepanels.h"
#include "kernel/files/fileformat.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

// Set by file_question before the question is asked, so it holds the starting folder even when the
// answer is a cancel.
std::atomic<short> s_lastfolder{0};
// Null until environment_setrelaunch gives a function; envdialog_relaunch then posts a message
// instead.
std::atomic<long (*)(void)> s_relaunch{nullptr};

std::string or_empty(const char *text) { return text ? text : ""; }

// size counts the terminator, so at most size - 1 bytes of text are kept. A null target or a size
// of 0 does nothing, which lets callers pass on optional buffers unchecked.
void copy_text(char *to, const std::string &from, size_t size)
{
    if (!to || !size)
        return;
    std::strncpy(to, from.c_str(), size - 1);
    to[size - 1] = 0;
}

// Folder 0, or one without a native path, gives an empty string, which leaves the question without
// a starting folder.
std::string native_folder(short folder)
{
    char native[VEK_PATH_MAX];
    if (!folder || path_toabsolutesystempath(folder, "", native) != 0)
        return {};
    return native;
}

/* The entries of a type list as choose-able patterns, "*.txt;*.vkb". */
std::string patterns_of(const t_filetypelist *types)
{
    std::string out;
    for (long i = 0; types && i < types->count; i++) {
        const t_filetype &t = types->entries[i];
        symbol *suffixes[FILEFORMAT_SUFFIXES_MAX];
        long n = 0;
        // A suffix entry gives exactly one suffix, while a type code can stand for several; both
        // end up in the same array so that one loop writes them.
        if (t.kind == FILETYPE_KIND_SUFFIX)
            suffixes[n++] = t.value.suffix;
        else
            fileformat_typetosuffix(t.value.type, suffixes, &n);
        // The suffix carries its own dot: ".txt" first gives "*.txt", then ".vkb" appends
        // ";*.vkb". Empty suffixes are skipped, as they would give a bare "*" that lets every file
        // through.
        for (long k = 0; k < n; k++)
            if (suffixes[k] && suffixes[k]->name[0])
                out += (out.empty() ? "*" : ";*") + std::string(suffixes[k]->name);
    }
    return out;
}

VekQuestion file_question(short startfolder, const t_filetypelist *types, const char *message)
{
    s_lastfolder = startfolder;
    VekQuestion q;
    q.kind = VekQuestionKind::file;
    q.message = or_empty(message);
    q.folder = native_folder(startfolder);
    q.patterns = patterns_of(types);
    return q;
}

// Only entries that hold a type code are tried, in list order, so the first match wins when a
// suffix fits several types. With a null list or no match, notype stays 1 and type 0.
void answer_type(const std::string &name, const t_filetypelist *types, t_dialog_typeinfo *info)
{
    if (!info)
        return;
    info->notype = 1;
    info->type = 0;
    for (long i = 0; types && i < types->count; i++)
        if (types->entries[i].kind == FILETYPE_KIND_TYPE &&
            fileformat_suffixcouldmap(name.c_str(), types->entries[i].value.type)) {
            info->notype = 0;
            info->type = types->entries[i].value.type;
            return;
        }
}

/* A chosen file: its folder as a path id, its name and its type. */
short answer_file(const VekAnswer &a, char *filename, short *path, t_dialog_typeinfo *info,
                  const t_filetypelist *types)
{
    // A text ending in "/" names a folder and has no file name to return, so it counts as
    // cancelled.
    if (a.button != 1 || a.text.empty() || a.text.back() == '/')
        return 1;
    char name[VEK_FILENAME_MAX];
    short folder = 0;
    // Nothing is written to the caller's variables before this test has passed, so a cancelled
    // question leaves filename, path and info as they were.
    if (filepanels_splitchosen(a.text, &folder, name) != 0 || !name[0])
        return 1;
    if (path)
        *path = folder;
    // A filename that is not null must have room for VEK_FILENAME_MAX bytes, as no size is passed
    // in.
    copy_text(filename, name, VEK_FILENAME_MAX);
    answer_type(name, types, info);
    return 0;
}

} // namespace

VEK_BEGIN_C

short dialog_lastfolder(void) { return s_lastfolder; }

short envdialog_getfile(char *filename, short *path, t_dialog_typeinfo *info, const t_filetypelist *types,
                        short startfolder, const char *message, const char *prompt)
{
    VekQuestion q = file_question(startfolder, types, message);
    q.informative = or_empty(prompt);
    return answer_file(vek_question_ask(q), filename, path, info, types);
}

short envdialog_savefile(char *filename, short *path, t_dialog_typeinfo *info, const t_filetypelist *types,
                         short startfolder, const char *defaultname, const char *prompt, const char *message,
                         short)
{
    // The prompt is shown only when there is no message; unlike in envdialog_getfile it never
    // becomes the informative text.
    VekQuestion q = file_question(startfolder, types, message ? message : prompt);
    q.saving = true;
    bool anyfile = false;
    // This call comes first because it receives anyfile by address, and the shown name on the next
    // line depends on it.
    q.fileTypes = filepanels_savetypes(types, defaultname, &anyfile);
    q.filename = filepanels_shownname(defaultname, anyfile);
    const VekAnswer a = vek_question_ask(q);
    const short result = answer_file(a, filename, path, info, types);
    // answer_file has guessed the type from the name; the type settled with the panel's own list
    // replaces that guess, unless any file may be saved.
    if (result == 0 && info && !anyfile) {
        const t_filetype chosen = filepanels_savedtype(a.text, q.fileTypes, anyfile, types);
        const t_fourcc code = chosen.kind == FILETYPE_KIND_TYPE ? chosen.value.type
                                                                : fileformat_suffixtotype(chosen.value.suffix);
        // A suffix without a type code gives 0, and then the guess from answer_file stands.
        if (code) {
            info->notype = 0;
            info->type = code;
        }
    }
    return result;
}

short envdialog_choosefolder(short *path, short startfolder)
{
    VekQuestion q = file_question(startfolder, nullptr, "Choose a folder");
    q.folders = true;
    VekAnswer a = vek_question_ask(q);
    if (a.button != 1)
        return 1;
    // The answer is a path as text; when it cannot be turned into a folder id, the caller sees a
    // cancel and *path stays unchanged.
    short folder = path_new_from_folder(a.text.c_str());
    if (!folder)
        return 1;
    if (path)
        *path = folder;
    return 0;
}

short envdialog_showtext(const char *title, const char *defaulttext, char *out, long size)
{
    VekQuestion q;
    q.kind = VekQuestionKind::text;
    q.message = or_empty(title);
    q.hasField = true;
    q.text = or_empty(defaulttext);
    q.setButton(1, "OK");
    q.setButton(2, "Cancel");
    q.escapeButton = 2;
    VekAnswer a = vek_question_ask(q);
    // The room for the answer is tested only after asking, so the question appears even when out
    // is null.
    if (a.button != 1 || !out || size <= 0)
        return 1;
    copy_text(out, a.text, (size_t)size);
    return 0;
}

long envdialog_advise(const char *title, const char *text, const char *button1, const char *button2)
{
    VekQuestion q;
    q.message = or_empty(title);
    q.informative = or_empty(text);
    q.setButton(1, button1 && *button1 ? button1 : "OK");
    // Without a second label there is no second button, and no escape button is set either.
    if (button2 && *button2) {
        q.setButton(2, button2);
        q.escapeButton = 2;
    }
    long button = vek_question_ask(q).button;
    // Any other number, as from a question that was not shown, becomes 2, so a caller never takes
    // it for consent. The result can thus be 2 even when the alert had a single button.
    return button == 1 || button == 2 ? button : 2;
}

void environment_setrelaunch(long (*relaunch)(void)) { s_relaunch = relaunch; }

void envdialog_relaunch(void)
{
    // Read once into a local, so the pointer tested is the one called even if it is replaced
    // meanwhile. The function answers 0 on success.
    long (*relaunch)(void) = s_relaunch;
    if (!relaunch || relaunch() != 0)
        post("Vek cannot relaunch itself here: quit and start it again");
}

VEK_END_C
