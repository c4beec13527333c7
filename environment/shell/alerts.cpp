/* Alerts, save-changes questions, the text-entry dialog and quitting. Every
 * question becomes one VekQuestion of up to three button slots and is
 * asked through vek_question_ask; the slot pressed is mapped back to the
 * callers' codes here, in one place (answer_code, textdialog_code).
 *
 * A warning from another thread is handed to the main thread through one
 * pending buffer: the thread that claims the flag owns the buffer until the
 * main thread has shown it, so concurrent warnings drop instead of
 * overwriting text that is being shown. */
#include "environment/shell/alerts.h"

#include "environment/questions.h"
#include "kernel/vek.h"
#include "kernel/msgstack.h"
#include "kernel/time/defer.h"
#include "kernel/time/sched.h"

#include <atomic>
#include <cstdio>
#include <cstring>

char g_vek_advise_nosave;
char g_vek_advise_nocancel;
char g_vek_quit;

namespace {

constexpr size_t k_shorttext = 256;
constexpr size_t k_windowtext = 2048;

char s_pending[k_shorttext];
std::atomic<bool> s_pendingclaimed{false};
bool s_quitguard;

void format_into(char *out, size_t size, const char *format, va_list args)
{
    if (!format) {
        *out = 0;
        return;
    }
    vsnprintf(out, size, format, args);
}

/* Return presses the first button; Escape the one titled Cancel, or the
 * only button there is. */
int escape_slot(const VekQuestion &q)
{
    int count = 0;
    for (int i = 0; i < 3; i++) {
        if (!q.buttons[i].present)
            continue;
        count++;
        if (q.buttons[i].title == str_tr("Cancel"))
            return i + 1;
    }
    return count == 1 ? 1 : 0;
}

short answer_code(int slot, const char *title3)
{
    switch (slot) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 3;
    default: return title3 && *title3 ? 2 : 3;
    }
}

void show_warning(const char *text)
{
    if (!wind_advise_impl(nullptr, text, "", str_tr("OK"), nullptr, nullptr, 1, 0, 0))
        error("%s", text);   // nobody to show it to: the console keeps it
}

void warn_deferred(void *, symbol *, long, atom *)
{
    warn_exec();
}

void *native_view(object *window)
{
    return window ? object_method(window, VEK_SYM("getsyswind")) : nullptr;
}

method jwind_classmethod(const char *name)
{
    vekclass *c = class_findbyname(VEK_SYM("nobox"), VEK_SYM("jwind"));
    return c ? class_method(c, gensym(name)) : nullptr;
}

object *vek_instance()
{
    return (object *)VEK_SYM("vek")->thing;
}

/* The quit is committed: the application object quits the toolkit; a
 * program without one ends its headless loop. */
void commit_quit()
{
    g_vek_quit = 1;
    object *app = (object *)VEK_SYM("vekapplication")->thing;
    if (app && object_valid(app))
        object_method(app, VEK_SYM("quit"), (void *)1);
    else
        vek_mainloop_requestquit();
}

bool close_all_or_cancel()
{
    object *vek = vek_instance();
    if (vek)
        object_attr_setchar(vek, VEK_SYM("quitting"), 1);
    method closeall = jwind_classmethod("closeall");
    long refused = closeall ? ((long (*)(void *))closeall)(nullptr) : 0;
    if (refused) {
        if (vek)
            object_attr_setchar(vek, VEK_SYM("quitting"), 0);
        return false;
    }
    return true;
}

long clean_each(object *owner, void *, object *)
{
    return wind_clean(owner);
}

} // namespace

short wind_advise_impl(void *view, const char *message, const char *informative, const char *title1,
                       const char *title2, const char *title3, long enabled1, long enabled2, long enabled3)
{
    if (!message)
        return 0;
    VekQuestion q;
    q.view = view;
    q.message = message;
    q.informative = informative ? informative : "";
    q.setButton(1, title1 ? title1 : "", (char)enabled1 != 0);
    if (title2)
        q.setButton(2, title2, (char)enabled2 != 0);
    if (title3)
        q.setButton(3, title3, (char)enabled3 != 0);
    q.escapeButton = escape_slot(q);
    return answer_code(vek_question_ask(q).button, title3);
}

void ouchstring_va(const char *format, va_list args)
{
    char text[k_shorttext];
    format_into(text, sizeof text, format, args);
    if (systhread_ismainthread()) {
        show_warning(text);
        return;
    }
    bool idle = false;
    if (!s_pendingclaimed.compare_exchange_strong(idle, true))
        return;   // one is waiting already: this one is dropped
    std::memcpy(s_pending, text, sizeof s_pending);
    defer(nullptr, (method)warn_deferred, nullptr, 0, nullptr);
}

void ouchstring(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    ouchstring_va(format, args);
    va_end(args);
}

void warn_exec()
{
    show_warning(s_pending);
    s_pending[0] = 0;
    s_pendingclaimed = false;
}

long advise(const char *format, ...)
{
    if (!format)
        return 0;
    char text[k_shorttext];
    va_list args;
    va_start(args, format);
    format_into(text, sizeof text, format, args);
    va_end(args);
    return wind_advise_impl(nullptr, text, "", str_tr("Yes"), str_tr("No"), str_tr("Cancel"), 1, 1, 1);
}

long advise_explain(char *message, const char *explanation, const char *button1, const char *button2, char *button3)
{
    return wind_advise_impl(nullptr, message, explanation, button1, button2, button3, 1, 1, 1);
}

long wind_advise(object *window, const char *format, ...)
{
    if (!format) {
        g_vek_advise_nosave = g_vek_advise_nocancel = 0;   // the flags last one question, shown or not
        return 0;
    }
    void *view = native_view(window);
    char text[k_windowtext];
    va_list args;
    va_start(args, format);
    format_into(text, sizeof text, format, args);
    va_end(args);
    short answer = wind_advise_impl(view, text, "", str_tr("Save"), str_tr("Cancel"), str_tr("Don't Save"),
                                    !g_vek_advise_nosave, !g_vek_advise_nocancel, 1);
    g_vek_advise_nosave = 0;
    g_vek_advise_nocancel = 0;
    // Nobody to ask: the close is cancelled, so nothing is saved or
    // discarded unasked.
    return answer ? answer : 3;
}

long wind_advise_explain(object *window, char *message, const char *explanation, const char *button1,
                         const char *button2, char *button3)
{
    return wind_advise_impl(native_view(window), message, explanation, button1, button2, button3, 1, 1, 1);
}

void wind_nosave()
{
    g_vek_advise_nosave = 1;
}

void wind_nocancel()
{
    g_vek_advise_nocancel = 1;
}

long cocoa_utils_textdialog(const char *message, const char *text, const char *toggleTitle, long flags,
                            char **outText, long *ioToggle)
{
    const bool yesno = flags & (TEXTDIALOG_YESNO | TEXTDIALOG_YESNO_NOCANCEL);
    VekQuestion q;
    q.kind = VekQuestionKind::text;
    q.message = message ? message : "";
    q.setButton(1, str_tr(yesno ? "Yes" : "OK"));
    if (!(flags & (TEXTDIALOG_NOCANCEL | TEXTDIALOG_YESNO_NOCANCEL)))
        q.setButton(2, str_tr("Cancel"));
    if (yesno)
        q.setButton(3, str_tr("No"));
    q.escapeButton = q.buttons[1].present ? 2 : 0;
    q.hasField = !(flags & TEXTDIALOG_NOFIELD);
    (q.hasField ? q.text : q.informative) = text ? text : "";
    q.password = q.hasField && (flags & TEXTDIALOG_PASSWORD);
    q.showToggle = flags & TEXTDIALOG_TOGGLE;
    q.toggleTitle = toggleTitle ? toggleTitle : "";
    q.toggle = q.showToggle && ioToggle && *ioToggle;
    if (ioToggle)
        *ioToggle = 0;
    if (outText)
        *outText = nullptr;

    VekAnswer answer = vek_question_ask(q);
    if (q.showToggle && ioToggle)
        *ioToggle = answer.toggle ? 1 : 0;
    if (answer.button == 1) {
        if (q.hasField && outText) {
            *outText = (char *)sysmem_newptrclear(long(answer.text.size() + 1));
            if (*outText)
                std::memcpy(*outText, answer.text.data(), answer.text.size());
        }
        return 1;
    }
    return answer.button == 3 && yesno ? 2 : 0;
}

long wind_quit_closeall()
{
    VEK_ASSERT_MAIN_THREAD();
    if (s_quitguard)
        return 0;   // asked again from inside a question of this quit
    s_quitguard = true;
    bool closed = false;
    if (g_msg_debug_intraceloop)
        advise_explain((char *)str_tr("Quitting is not possible now"),
                       str_tr("Before you can quit, you need to finish debugging"), str_tr("OK"), nullptr, nullptr);
    else
        closed = close_all_or_cancel();
    s_quitguard = false;
    return closed ? 1 : 0;
}

void wind_quit_commit() { commit_quit(); }

void wind_quit()
{
    if (wind_quit_closeall())
        commit_quit();
}

long wind_allclean()
{
    method iterate = jwind_classmethod("iterate");
    if (!iterate)
        return 0;
    return ((long (*)(void *, void *, void *))iterate)(nullptr, (void *)clean_each, nullptr);
}

long wind_clean(object *owner)
{
    if (!owner)
        return 0;
    object *patcher = (object *)object_attr_getobj(owner, VEK_SYM("patcher"));
    if (!patcher)
        return 0;
    return object_attr_setchar(patcher, VEK_SYM("dirty"), 0);
}
