/* The external text editor: with "useexternaleditor" on, a text window
 * that has a file hands it to the program of "externaleditor" (through its
 * window and the workspace object, never a shell) and goes; an untitled
 * text asks first whether to save it, and the answer may be remembered in
 * "vekexttextprefs.json" of the preferences folder: "defaultresponse" 1
 * (save first) or 2 (the built-in window). Anything else, a missing file or
 * one that does not read as that, means ask. The answer is written
 * atomically. */
#include "editors/jed/jed_private.h"
#include "environment/preferences.h"
#include "environment/questions.h"
#include "environment/shell/dropload.h"
#include "kernel/files/atomicfile.h"
#include "kernel/files/path.h"
#include "kernel/text.h"

#include <juce_core/juce_core.h>

#include <string>

namespace {

std::string prefs_file(void)
{
    short folder = 0;
    char native[VEK_PATH_MAX] = "";
    if (preferences_path(nullptr, 1, &folder) != 0 || !folder ||
        path_toabsolutesystempath(folder, jed_exttextprefs_filename(), native) != 0)
        return std::string();
    return native;
}

long remembered_answer(void)
{
    std::string file = prefs_file();
    return file.empty() ? 0 : jed_exttextprefs_read(file.c_str());
}

void remember_answer(long answer)
{
    std::string file = prefs_file();
    if (file.empty())
        return;
    std::string text = "{\n\t\"defaultresponse\" : " + std::to_string(answer) + "\n}\n";
    if (int err = atomicfile_write(file.c_str(), text.data(), text.size()))
        error("%s: error %d writing file", jed_exttextprefs_filename(), err);
}

/* Yes 1, No 2, Cancel 0; a ticked box keeps Yes or No for next time. */
long ask(t_jed *x)
{
    VekQuestion q;
    q.view = x->window;
    q.message = str_tr("The contents are unsaved. Would you like to save them now?");
    q.informative = str_tr("Only files on disk can be opened using the external editor");
    q.setButton(1, str_tr("Yes"));
    q.setButton(2, str_tr("No"));
    q.setButton(3, str_tr("Cancel"));
    q.escapeButton = 3;
    q.showToggle = true;
    q.toggleTitle = str_tr("Remember this choice and don't show this dialog again.");
    VekAnswer a = vek_question_ask(q);
    long answer = a.button == 1 ? 1 : a.button == 2 ? 2 : 0;
    if (answer && a.toggle)
        remember_answer(answer);
    return answer;
}

bool file_exists(t_jed *x) { return *x->filename->name && path_exists(x->path, x->filename->name) != 0; }

} // namespace

void jed_openexternaleditor(t_jed *x)
{
    object_method(x->window, VEK_SYM("openexternaleditor"));
    jed_freewithlocation(x);
}

void jed_openwindow(t_jed *x)
{
    if (loader_in_dropload() || !preferences_getlong("useexternaleditor") ||
        (x->owner && object_attr_getlong(x->owner, VEK_SYM("embed")))) {
        jed_showwindow(x);
        return;
    }
    if (*x->filename->name) {
        if (file_exists(x))
            jed_openexternaleditor(x);
        return;
    }
    long answer = remembered_answer();
    if (!answer)
        answer = ask(x);
    if (answer == 0) {
        jed_freewithlocation(x);
    } else if (answer == 1) {
        object_method(x->window, VEK_SYM("saveas"));
        if (file_exists(x))
            jed_openexternaleditor(x);
    } else {
        jed_showwindow(x);
    }
}

VEK_BEGIN_C

const char *jed_exttextprefs_filename(void) { return "vekexttextprefs.json"; }

long jed_exttextprefs_read(const char *native)
{
    juce::File f(juce::String::fromUTF8(native));
    if (!f.existsAsFile())
        return 0;
    juce::var v;
    if (juce::JSON::parse(f.loadFileAsString(), v).failed())
        return 0;
    juce::var answer = v.getProperty("defaultresponse", juce::var());
    if (!answer.isInt() && !answer.isInt64())
        return 0;
    juce::int64 n = (juce::int64)answer;
    return n == 1 || n == 2 ? (long)n : 0;
}

VEK_END_C
