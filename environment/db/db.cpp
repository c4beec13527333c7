/* The db_ layer over the engine classes (see db.h).
 *
 * The operation table is filled once on the main thread before any use
 * and never changes; every call checks its operation, so with no engine
 * the calls answer as for no database. The layer keeps no other state. */
#include "environment/db/db.h"
#include "environment/db/sqlformat.h"
#include "kernel/files/path.h"
#include "kernel/systime.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// Methods taken from the engine's classes, null for each one not found. They are stored untyped,
// so every call casts to the signature the engine's method has; a change of a signature there must
// be matched in the cast here.
struct operations {
    method execstring, execbound, getlastinsertid, starttransaction, endtransaction, flush, createview, removeview;
    method getresult;
    method nextrecord, reset, clear, numrecords, numfields, fieldnamebyindex, valuebyindex;
    bool filled;
} s_ops;

using exec_fn = long (*)(void *, const char *, object **);
using execbound_fn = long (*)(void *, const char *, long, const t_db_value *, object **);
using long_fn = long (*)(void *);
using text_fn = char *(*)(void *, long);
using value_fn = char *(*)(void *, long, long);

// The scan form caps each field's digits, so it reads back what the print form writes: "2023-04-07
// 09:05:00" gives 2023, 4, 7, 9, 5, 0.
#define DB_DATE_FORMAT "%4u-%02u-%02u %02u:%02u:%02u"
#define DB_DATE_SCAN "%4u-%2u-%2u %2u:%2u:%2u"

// Hands statement text and values to the engine separately. The bound query owns the texts
// formatted for it, so it must live until this call returns.
long run_bound(t_database *db, t_db_result **result, const db_boundquery &q)
{
    if (!s_ops.execbound)
        return -1;
    return ((execbound_fn)s_ops.execbound)(db, q.text.c_str(), (long)q.values.size(), q.values.data(), result);
}

/* The formatted length must fit the query buffer; then the format runs
 * with its values bound. */
long vquery(t_database *db, t_db_result **result, const char *format, va_list args)
{
    // Cleared before any check, so a caller never finds an old pointer in *result after a failure.
    if (result)
        *result = nullptr;
    if (!db || !format)
        return -1;
    // Measuring uses up a va_list, so it works on a copy and leaves args at the first argument for
    // db_bindformat.
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // The buffer size includes the closing zero: 4095 characters pass, 4096 are refused. A
    // negative length is a formatting error. The formatted text itself is never kept, only its
    // length.
    if (length < 0 || length >= DB_QUERY_BUFFER) {
        cpost("DB: Query Overrun!\n");
        return -1;
    }
    db_boundquery q;
    if (!db_bindformat(format, args, q)) {
        error("DB: %s in the query %s", q.error.c_str(), format);
        return -1;
    }
    return run_bound(db, result, q);
}

/* A table, column or type word that cannot be bound must be plain. */
bool plain_name(const char *name, const char *what)
{
    bool ok = name && *name && std::strlen(name) <= 256;
    for (const char *p = name; ok && *p; p++)
        ok = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_';
    if (!ok)
        error("DB: the %s name '%s' is not a plain name (letters, digits, _)", what, name ? name : "");
    return ok;
}

/* A column type or its flags ("VARCHAR(256)", "NOT NULL DEFAULT 0"):
 * words, numbers, parentheses and commas, no quotes and no comments. */
bool plain_words(const char *text, const char *what)
{
    // A single minus is allowed for values such as "DEFAULT -1", but two in a row begin an SQL
    // comment and are refused. Null fails, while an empty text passes, unlike in plain_name.
    bool ok = text && std::strlen(text) <= 256 && !std::strstr(text, "--");
    for (const char *p = text; ok && *p; p++)
        ok = std::isalnum((unsigned char)*p) || std::strchr("_ (),.+-", *p);
    if (!ok)
        error("DB: the column %s '%s' is not plain SQL words", what, text ? text : "");
    return ok;
}

/* Runs the query with the database's "log" off, then puts "log" back. */
template <class F> long silently(t_database *db, F run)
{
    t_atom_long saved = object_attr_getlong(db, VEK_SYM("log"));
    object_attr_setlong(db, VEK_SYM("log"), 0);
    long rc = run();
    object_attr_setlong(db, VEK_SYM("log"), saved);
    return rc;
}

struct slot {
    const char *name;
    method *fn;
};

// A null class sets every slot to null, so an engine class that is absent turns its operations off
// instead of leaving the pointers as they were.
void lookup(vekclass *c, std::initializer_list<slot> slots)
{
    for (const slot &sl : slots)
        *sl.fn = c ? class_method(c, gensym(sl.name)) : nullptr;
}

// For operations that take only the object. It serves results as well as databases, as both types
// are the same object typedef, and -1 stands for a null object or an absent operation.
long call(t_database *db, method fn) { return db && fn ? ((long_fn)fn)(db) : -1; }

// The shared way to a cell's text for the readers below. Null means that there is no text to read,
// and the number and date readers then answer 0.
const char *value(t_db_result *result, long record, long field)
{
    return result && s_ops.valuebyindex ? ((value_fn)s_ops.valuebyindex)(result, record, field) : nullptr;
}

} // namespace

VEK_BEGIN_C

void db_init(void)
{
    // Marked as filled only at the end, after the engine class was found, so a call that found no
    // engine leaves the table empty and a later call tries again.
    if (s_ops.filled)
        return;
    // Has to come first: the lookups by name below can only find classes that are registered.
    sqlite_initclass();
    /* read off the engine's classes: making a database to ask it would
     * start the engine for programs that never open one */
    symbol *nobox = VEK_SYM("nobox");
    vekclass *engine = class_findbyname(nobox, VEK_SYM("sqlite"));
    if (!engine)
        return;
    lookup(engine, {{"execstring", &s_ops.execstring},
                    {"execbound", &s_ops.execbound},
                    {"getlastinsertid", &s_ops.getlastinsertid},
                    {"starttransaction", &s_ops.starttransaction},
                    {"endtransaction", &s_ops.endtransaction},
                    {"flush", &s_ops.flush},
                    {"createview", &s_ops.createview},
                    {"removeview", &s_ops.removeview}});
    // Views are optional: the view class is consulted only when the engine can create views, else
    // getresult stays null and db_view_getresult gives no result.
    if (s_ops.createview)
        lookup(class_findbyname(nobox, VEK_SYM("sqlite_view")), {{"getresult", &s_ops.getresult}});
    lookup(class_findbyname(nobox, VEK_SYM("sqlite_result")), {{"nextrecord", &s_ops.nextrecord},
                                                              {"reset", &s_ops.reset},
                                                              {"clear", &s_ops.clear},
                                                              {"numrecords", &s_ops.numrecords},
                                                              {"numfields", &s_ops.numfields},
                                                              {"fieldnamebyindex", &s_ops.fieldnamebyindex},
                                                              {"valuebyindex", &s_ops.valuebyindex}});
    s_ops.filled = true;
}

long db_open(const char *dbname, const char *fullpath, t_database **db) { return db_open_ext(dbname, fullpath, db, 0); }

long db_open_ext(const char *dbname, const char *fullpath, t_database **db, long flags)
{
    if (!db)
        return -1;
    // *db is read here, so the caller must set it to null or to a live database before the call.
    // The old database goes first, even if the opening then fails, and *db is null after each
    // failure below.
    if (*db)
        object_free(*db);
    *db = nullptr;
    // Exactly large enough: four name and value pairs, "@rambased", "@readonly", "@filename" and
    // "@db", fill all 8 atoms. Another attribute needs a larger array.
    atom av[8];
    long ac = 0;
    if (fullpath) {
        char conformed[VEK_PATH_MAX];
        // A path that cannot be conformed ends the call before any object is made.
        if (path_nameconform(fullpath, conformed, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
            return -1;
        atom_setsym(av + ac++, VEK_SYM("@rambased"));
        atom_setlong(av + ac++, 0);
        // The read-only flag counts only with a file; for a database in memory it is ignored.
        if (flags & 1) {
            atom_setsym(av + ac++, VEK_SYM("@readonly"));
            atom_setlong(av + ac++, 1);
        }
        atom_setsym(av + ac++, VEK_SYM("@filename"));
        atom_setsym(av + ac++, gensym(conformed));
    }
    atom_setsym(av + ac++, VEK_SYM("@db"));
    atom_setsym(av + ac++, gensym(dbname ? dbname : ""));
    *db = (t_database *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("sqlite"), ac, av);
    return *db ? 0 : -1;
}

// Clears the caller's pointer, so closing twice is harmless, as is a null argument; the answer is
// 0 in each case.
long db_close(t_database **db)
{
    if (db && *db) {
        object_free(*db);
        *db = nullptr;
    }
    return 0;
}

long db_query(t_database *db, t_db_result **result, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    long rc = vquery(db, result, format, args);
    va_end(args);
    return rc;
}

// Both passes over args work on copies, so the caller keeps its va_list and still has to end it.
long db_vquery(t_database *db, t_db_result **result, const char *format, va_list args)
{
    return vquery(db, result, format, args);
}

// Passes the text on as it is: nothing is formatted or bound and the query buffer's limit does not
// apply. Values have to be put in by the db_query calls instead.
long db_query_direct(t_database *db, t_db_result **result, const char *text)
{
    if (result)
        *result = nullptr;
    if (!db || !text || !s_ops.execstring)
        return -1;
    return ((exec_fn)s_ops.execstring)(db, text, result);
}

long db_query_silent(t_database *db, t_db_result **result, const char *format, ...)
{
    // silently would read an attribute of the null database, so this case goes to db_query_direct,
    // which clears *result and answers -1.
    if (!db)
        return db_query_direct(db, result, nullptr);
    va_list args;
    va_start(args, format);
    long rc = silently(db, [&] { return vquery(db, result, format, args); });
    va_end(args);
    return rc;
}

long db_query_getlastinsertid(t_database *db, long *id)
{
    // The engine writes a t_atom_long, which need not be as wide as long, so it goes into a local
    // first. Without a database or the operation, *id becomes 0, and the return value is 0 either
    // way.
    t_atom_long last = 0;
    if (db && s_ops.getlastinsertid)
        ((t_atom_long(*)(void *, t_atom_long *))s_ops.getlastinsertid)(db, &last);
    if (id)
        *id = (long)last;
    return 0;
}

long db_query_table_new(t_database *db, const char *tablename)
{
    if (!db || !plain_name(tablename, "table"))
        return -1;
    std::string singular = tablename;
    // The key column is named after the table without its last "s": "clips" gets "clip_id", while
    // "media" gets "media_id". A table named just "s" keeps its letter, as the column would
    // otherwise be "_id". Code that joins tables has to follow the same rule.
    if (singular.size() > 1 && singular.back() == 's')
        singular.pop_back();
    return db_query_direct(db, nullptr,
                           ("CREATE TABLE IF NOT EXISTS " + std::string(tablename) + " ( " + singular +
                            "_id INTEGER PRIMARY KEY NOT NULL )")
                               .c_str());
}

// All the parts are pasted into the statement, so each is checked before any text is built. The
// type is required; flags may be null and are then left out.
long db_query_table_addcolumn(t_database *db, const char *tablename, const char *columnname, const char *columntype,
                              const char *flags)
{
    if (!db || !plain_name(tablename, "table") || !plain_name(columnname, "column") ||
        !plain_words(columntype, "type") || (flags && !plain_words(flags, "flags")))
        return -1;
    std::string text = "ALTER TABLE " + std::string(tablename) + " ADD COLUMN " + columnname + " " + columntype;
    if (flags)
        text += std::string(" ") + flags;
    // SQLite refuses to add a column that exists already. With the log off, a caller that adds its
    // columns on every start learns this from the result code alone.
    return silently(db, [&] { return db_query_direct(db, nullptr, text.c_str()); });
}

long db_transaction_start(t_database *db) { return call(db, s_ops.starttransaction); }
long db_transaction_end(t_database *db) { return call(db, s_ops.endtransaction); }
long db_transaction_flush(t_database *db) { return call(db, s_ops.flush); }

long db_view_create(t_database *db, const char *sql, t_db_view **view)
{
    if (!view)
        return -1;
    *view = nullptr;
    // *view is null by now, so a caller that ignores the -1 still holds no stale view. Null SQL is
    // passed on as a null symbol, not as an empty one.
    if (!db || !s_ops.createview)
        return -1;
    *view = ((object * (*)(void *, symbol *)) s_ops.createview)(db, sql ? gensym(sql) : nullptr);
    return *view ? 0 : -1;
}

long db_view_remove(t_database *db, t_db_view **view)
{
    if (!view)
        return 0;
    // The engine's operation gets the view while the caller's pointer still holds it; the pointer
    // is cleared only afterwards.
    if (db && *view && s_ops.removeview)
        ((void (*)(void *, object *))s_ops.removeview)(db, *view);
    *view = nullptr;
    return 0;
}

// Answers 0 even when there is no result, so the caller has to test *result. The selector symbol
// is passed along because the engine's method takes it as its argument.
long db_view_getresult(t_db_view *view, t_db_result **result)
{
    if (!result)
        return -1;
    *result = view && s_ops.getresult ? ((object * (*)(void *, symbol *)) s_ops.getresult)(view, VEK_SYM("getresult"))
                                      : nullptr;
    return 0;
}

// Goes through the view's "query" attribute rather than the operation table, so the return value
// is that of the attribute call. Null SQL becomes the empty symbol.
long db_view_setquery(t_db_view *view, const char *sql)
{
    if (!view)
        return -1;
    return object_attr_setsym(view, VEK_SYM("query"), gensym(sql ? sql : ""));
}

char **db_result_nextrecord(t_db_result *result)
{
    return result && s_ops.nextrecord ? ((char **(*)(void *))s_ops.nextrecord)(result) : nullptr;
}

void db_result_reset(t_db_result *result) { call(result, s_ops.reset); }
void db_result_clear(t_db_result *result) { call(result, s_ops.clear); }
// call answers -1 when the operation is absent; the max turns that into 0, so a loop over the
// records simply does not run.
long db_result_numrecords(t_db_result *result) { return result ? std::max(0L, call(result, s_ops.numrecords)) : 0; }
long db_result_numfields(t_db_result *result) { return result ? std::max(0L, call(result, s_ops.numfields)) : 0; }

char *db_result_fieldname(t_db_result *result, long fieldindex)
{
    return result && s_ops.fieldnamebyindex ? ((text_fn)s_ops.fieldnamebyindex)(result, fieldindex) : nullptr;
}

char *db_result_string(t_db_result *result, long recordindex, long fieldindex)
{
    return (char *)value(result, recordindex, fieldindex);
}

// Parses the text from its start: "12abc" gives 12, and a text without a leading number leaves the
// 0. A 0 therefore does not tell a stored zero from a missing value.
long db_result_long(t_db_result *result, long recordindex, long fieldindex)
{
    long n = 0;
    if (const char *v = value(result, recordindex, fieldindex))
        std::sscanf(v, "%ld", &n);
    return n;
}

float db_result_float(t_db_result *result, long recordindex, long fieldindex)
{
    float f = 0;
    if (const char *v = value(result, recordindex, fieldindex))
        std::sscanf(v, "%f", &f);
    return f;
}

// Without text the answer is 0 and db_util_stringtodate is not called.
t_atom_ulong db_result_datetimeinseconds(t_db_result *result, long recordindex, long fieldindex)
{
    t_atom_ulong seconds = 0;
    if (const char *v = value(result, recordindex, fieldindex))
        db_util_stringtodate(v, &seconds);
    return seconds;
}

void db_util_stringtodate(const char *string, t_atom_ulong *date)
{
    if (!date)
        return;
    // Starting from zeros lets a short text work: "2023-04-07" fills the first three fields and
    // leaves the time at 00:00:00.
    _datetime d{};
    if (string)
        std::sscanf(string, DB_DATE_SCAN, &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second);
    *date = systime_datetoseconds(&d);
}

void db_util_datetostring(const t_atom_ulong date, char *string)
{
    if (!string)
        return;
    _datetime d{};
    systime_secondstodate(date, &d);
    // The text takes 19 characters, 4 + 5 * 3, and the zero makes 20. The remainder keeps the year
    // to four digits; a fifth would push the last digit of the seconds out of the buffer.
    std::snprintf(string, 20, DB_DATE_FORMAT, d.year % 10000, d.month, d.day, d.hour, d.minute, d.second);
}

VEK_END_C
