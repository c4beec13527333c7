/* The SQL engine classes over SQLite 3, created by name: the nobox class
 * "sqlite" (a database), its views ("sqlite_view") and its results
 * ("sqlite_result"). The db_ layer (environment/db/db.h) reaches them only
 * through the operations below, looked up by name.
 *
 * "sqlite" takes the creation attributes "@db" (name), "@filename" (the
 * file; without one the database lives in memory), "@rambased" and
 * "@readonly", and has the attribute "log": with "log" on, a failed
 * statement is posted as an error naming the database. A file that is not
 * a database, or whose pages SQLite's quick check finds damaged (a check
 * that stops after a second on a large file), is reported once by name and
 * kept aside (with its journal) under the next free ".damaged" name, and a
 * fresh one is made in its place (a read-only one is not opened). Operations, object first:
 *   "execstring" (text, result address or null) -> SQLite result code: runs
 *       every statement of the text;
 *   "execbound" (text, count, values, result address or null) -> result
 *       code: one statement, with the values bound to its placeholders in
 *       order; prepared statements are kept for the next run of the text;
 *   "getlastinsertid" (address of the id) -> the id;
 *   "starttransaction", "endtransaction", "flush" -> result code;
 *   "createview" (SQL symbol or null) -> a view; "removeview" (view).
 * A view runs its attribute "query" afresh at each "getresult" (symbol) and
 * answers a new result that the caller frees. A view and "execbound" run
 * one statement: text left after it (other than blanks and comments) is
 * refused with an error, -1 and no result, and nothing runs. A result holds the rows of
 * the last statement that gave rows, every value as text: "nextrecord" ->
 * the next record (an array of numfields texts, null where there is no
 * value) or null at the end, "reset", "clear", "numrecords", "numfields",
 * "fieldnamebyindex" (index) -> text, "valuebyindex" (record, field) ->
 * text or null. Every object is used from one thread at a time. */
#ifndef VEK_ENVIRONMENT_DB_SQLITE_H
#define VEK_ENVIRONMENT_DB_SQLITE_H
#include "kernel/vek.h"

#include <stddef.h>

/* A value bound to a placeholder; text is borrowed for the call. */
typedef struct _db_value {
    enum { DB_VALUE_NULL, DB_VALUE_INTEGER, DB_VALUE_REAL, DB_VALUE_TEXT } kind;
    long long integer;
    double real;
    const char *text;
    size_t length;
} t_db_value;

VEK_BEGIN_C
/* Registers the three classes (once). */
VEK_API void sqlite_initclass(void);
VEK_END_C
#endif
