/* The console's core interface (see consolecore.h): each operation hands
 * its arguments to the console's own function. */
#include "ui/console/consolecore.h"

#include "ui/console/reveal.h"
#include "ui/console/vekwindow.h"

void vekconsole_core::object_poststring(object *o, long kind, long flags, char *text)
{
    ::object_poststring(o, kind, flags, text);
}

void *vekconsole_core::object_reveal(object *o, long flag) { return ::object_reveal(o, flag); }

void vekconsole_core::object_error_obtrusive(object *o, const char *format, va_list args)
{
    ::object_error_obtrusive_va(o, format, args);
}

void vekconsole_core::vekwindow_showoutput(object *o) { ::vekwindow_showoutput(o); }

void vekconsole_core::object_consolepurge(object *o) { ::object_consolepurge(o); }
