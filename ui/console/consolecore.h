/* The core interface of a program with a console: the headless patcher
 * layer's answers, with posting, reveal, obtrusive errors and the console
 * output service served by the console model. The application derives its
 * own from it; tests install one. */
#ifndef VEK_UI_CONSOLE_CONSOLECORE_H
#define VEK_UI_CONSOLE_CONSOLECORE_H
#include "patcher/headless_core.h"

class vekconsole_core : public vekpatcher_headless_core {
public:
    void object_poststring(object *o, long kind, long flags, char *text) override;
    void *object_reveal(object *o, long flag) override;
    void object_error_obtrusive(object *o, const char *format, va_list args) override;
    void vekwindow_showoutput(object *o) override;
    void object_consolepurge(object *o) override;
};
#endif
