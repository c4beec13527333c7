/* The question seam. Installed operations win; an alert goes next to the
 * application's window interface when there is one; otherwise answers
 * given in advance are taken in order, and with none left every question answers as
 * cancelled (an alert answers its second button), so a headless run never
 * blocks. A relaunch without an interface only says it cannot. */
#include "environment/dialogs.h"
#include "kernel/appinterfaces.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace {

struct answer {
    short result;
    std::string folder, filename, text;
    t_fourcc type;
    long button;
};

struct dialogstate {
    std::mutex lock;
    environment_dialog_ops ops{};
    bool installed = false;
    std::deque<answer> answers;
    short lastfolder = 0;
};

dialogstate &D()
{
    static dialogstate *s = new dialogstate;
    return *s;
}

bool installed(environment_dialog_ops &ops)
{
    std::lock_guard<std::mutex> g(D().lock);
    ops = D().ops;
    return D().installed;
}

/* The next answer in advance; a file or folder question (startfolder
 * given) records where it would have started. */
bool next_answer(answer &a, const short *startfolder = nullptr)
{
    std::lock_guard<std::mutex> g(D().lock);
    if (startfolder)
        D().lastfolder = *startfolder;
    if (D().answers.empty())
        return false;
    a = D().answers.front();
    D().answers.pop_front();
    return true;
}

void copy_name(char *to, const std::string &from)
{
    if (!to)
        return;
    std::strncpy(to, from.c_str(), VEK_FILENAME_MAX - 1);
    to[VEK_FILENAME_MAX - 1] = 0;
}

/* A file answer: its folder as a path id and its name and type. */
short answer_file(const answer &a, char *filename, short *path, t_dialog_typeinfo *info)
{
    if (a.result)
        return a.result;
    short folder = path_new_from_folder(a.folder.c_str());
    if (!folder)
        return 1;
    if (path)
        *path = folder;
    if (!a.filename.empty())
        copy_name(filename, a.filename);
    if (info) {
        info->notype = a.type == 0;
        info->type = a.type;
    }
    return 0;
}

} // namespace

VEK_BEGIN_C

void environment_setdialogops(const environment_dialog_ops *ops)
{
    std::lock_guard<std::mutex> g(D().lock);
    D().installed = ops != nullptr;
    D().ops = ops ? *ops : environment_dialog_ops{};
}

void dialog_answer_push(const t_dialog_answer *a)
{
    if (!a)
        return;
    std::lock_guard<std::mutex> g(D().lock);
    D().answers.push_back({a->result, a->folder ? a->folder : "", a->filename ? a->filename : "",
                           a->text ? a->text : "", a->type, a->button});
}

void dialog_answer_clear(void)
{
    std::lock_guard<std::mutex> g(D().lock);
    D().answers.clear();
}

short dialog_lastfolder(void)
{
    std::lock_guard<std::mutex> g(D().lock);
    return D().lastfolder;
}

short envdialog_getfile(char *filename, short *path, t_dialog_typeinfo *info, const t_filetypelist *types,
                        short startfolder, const char *message, const char *prompt)
{
    environment_dialog_ops ops;
    if (installed(ops) && ops.getfile)
        return ops.getfile(filename, path, info, types, startfolder, message, prompt);
    answer a;
    return next_answer(a, &startfolder) ? answer_file(a, filename, path, info) : 1;
}

short envdialog_savefile(char *filename, short *path, t_dialog_typeinfo *info, const t_filetypelist *types,
                         short startfolder, const char *defaultname, const char *prompt, const char *message,
                         short autoextension)
{
    environment_dialog_ops ops;
    if (installed(ops) && ops.savefile)
        return ops.savefile(filename, path, info, types, startfolder, defaultname, prompt, message, autoextension);
    answer a;
    return next_answer(a, &startfolder) ? answer_file(a, filename, path, info) : 1;
}

short envdialog_choosefolder(short *path, short startfolder)
{
    environment_dialog_ops ops;
    if (installed(ops) && ops.choosefolder)
        return ops.choosefolder(path, startfolder);
    answer a;
    return next_answer(a, &startfolder) ? answer_file(a, nullptr, path, nullptr) : 1;
}

short envdialog_showtext(const char *title, const char *defaulttext, char *out, long size)
{
    environment_dialog_ops ops;
    if (installed(ops) && ops.showtext)
        return ops.showtext(title, defaulttext, out, size);
    answer a;
    if (!next_answer(a) || a.result || !out || size <= 0)
        return 1;
    std::strncpy(out, a.text.c_str(), (size_t)size - 1);
    out[size - 1] = 0;
    return 0;
}

long envdialog_advise(const char *title, const char *text, const char *button1, const char *button2)
{
    environment_dialog_ops ops;
    if (installed(ops) && ops.advise)
        return ops.advise(title, text, button1, button2);
    if (long shown = interface_wind_advise_explain(nullptr, title, text, button1, button2, nullptr))
        return shown; /* the application's alert */
    answer a;
    return next_answer(a) && !a.result ? a.button : 2;
}

void envdialog_relaunch(void)
{
    environment_dialog_ops ops;
    if (installed(ops) && ops.relaunch)
        ops.relaunch();
    else
        post("Vek cannot relaunch itself here: quit and start it again");
}

VEK_END_C
