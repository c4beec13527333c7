/* The host API's SQL database interface: databases opened by name and
 * file, queries built from printf-style formats, results read as text,
 * long, float or date, views whose result follows their query, and
 * transactions. The engine is the nobox class "sqlite" (environment/db/
 * sqlite.h), reached only through operations looked up once by db_init;
 * an operation that could not be found is never called, and what would
 * have called it answers -1 (or 0 and nothing, for the result calls).
 *
 * A query's format never becomes statement text with the values in it:
 * each conversion becomes a placeholder with its value bound (a quoted
 * literal holding conversions becomes one placeholder bound to the
 * literal's formatted text), so a value is stored as it is. The formatted
 * text must still fit the 4096-byte query buffer with its zero. Table and
 * column names, which cannot be bound, must be plain names (letters,
 * digits, "_"). A formatted query and a view run one statement: text after
 * it is refused with an error (-1, and a view gives no result) and nothing
 * runs; db_query_direct runs every statement of its text. Dates are stored
 * as "%4u-%02u-%02u %02u:%02u:%02u". */
#ifndef VEK_ENVIRONMENT_DB_DB_H
#define VEK_ENVIRONMENT_DB_DB_H
#include "kernel/vek.h"

#include <stdarg.h>

typedef object t_database;
typedef object t_db_result;
typedef object t_db_view;

#define DB_QUERY_BUFFER 4096

VEK_BEGIN_C
/* Registers the engine classes and looks their operations up (once). */
VEK_API void db_init(void);

/* 0 with a new database in *db (what *db held before is freed), -1
 * without; flags 1 opens read-only. Without fullpath the database lives
 * in memory. */
VEK_API long db_open(const char *dbname, const char *fullpath, t_database **db);
VEK_API long db_open_ext(const char *dbname, const char *fullpath, t_database **db, long flags);
VEK_API long db_close(t_database **db);

/* The engine's result code (0 for success), or -1 when nothing ran (no
 * database, too long a query, a format that cannot be bound). A result
 * asked for is the caller's to free (object_free). */
VEK_API long db_query(t_database *db, t_db_result **result, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
VEK_API long db_vquery(t_database *db, t_db_result **result, const char *format, va_list args);
VEK_API long db_query_direct(t_database *db, t_db_result **result, const char *text);
VEK_API long db_query_silent(t_database *db, t_db_result **result, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
VEK_API long db_query_getlastinsertid(t_database *db, long *id);
VEK_API long db_query_table_new(t_database *db, const char *tablename);
VEK_API long db_query_table_addcolumn(t_database *db, const char *tablename, const char *columnname,
                                      const char *columntype, const char *flags);
VEK_API long db_transaction_start(t_database *db);
VEK_API long db_transaction_end(t_database *db);
VEK_API long db_transaction_flush(t_database *db);

VEK_API long db_view_create(t_database *db, const char *sql, t_db_view **view);
VEK_API long db_view_remove(t_database *db, t_db_view **view);
VEK_API long db_view_getresult(t_db_view *view, t_db_result **result);
VEK_API long db_view_setquery(t_db_view *view, const char *sql);

VEK_API char **db_result_nextrecord(t_db_result *result);
VEK_API void db_result_reset(t_db_result *result);
VEK_API void db_result_clear(t_db_result *result);
VEK_API long db_result_numrecords(t_db_result *result);
VEK_API long db_result_numfields(t_db_result *result);
VEK_API char *db_result_fieldname(t_db_result *result, long fieldindex);
VEK_API char *db_result_string(t_db_result *result, long recordindex, long fieldindex);
VEK_API long db_result_long(t_db_result *result, long recordindex, long fieldindex);
VEK_API float db_result_float(t_db_result *result, long recordindex, long fieldindex);
VEK_API t_atom_ulong db_result_datetimeinseconds(t_db_result *result, long recordindex, long fieldindex);

VEK_API void db_util_stringtodate(const char *string, t_atom_ulong *date);
/* string holds at least 20 characters and the zero. */
VEK_API void db_util_datetostring(const t_atom_ulong date, char *string);
VEK_END_C
#endif
