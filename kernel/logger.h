/* The log: one logger named "vek", a rotating file in the support folder's
 * "Logs" and, with "--log <level>" on the command line, a coloured console. */
#ifndef VEK_KERNEL_LOGGER_H
#define VEK_KERNEL_LOGGER_H
#include "kernel/types.h"

enum { VEKLOG_TRACE = 0, VEKLOG_DEBUG, VEKLOG_INFO, VEKLOG_WARN, VEKLOG_ERROR, VEKLOG_CRITICAL, VEKLOG_OFF };

VEK_BEGIN_C
/* Starts logging; argv is the command line ("--log" and a level name adds the console sink).
 * logfolder null means the support folder's "Logs". Safe to call twice. */
VEK_API void veklogger_init(int argc, const char *const *argv, const char *logfolder);
VEK_API void veklogger_shutdown(void);
VEK_API void *veklogger_get(void);                     /* the "vek" logger, or null before init */
VEK_API void veklogger_log(void *logger, long level, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
VEK_API void veklogger_vlog(void *logger, long level, const char *fmt, va_list args);
VEK_API void veklogger_setlevel(long level);
VEK_API long veklogger_getlevel(void);
VEK_API long veklogger_levelfromname(const char *name); /* -1 when unknown */
VEK_API void veklogger_flush(void);
VEK_API const char *veklogger_filepath(void);           /* the current log file, or null */
/* A line at info level, never the console; nothing when VEK_LOGGING is "disabled". */
VEK_API void cpost(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
VEK_END_C
#endif
