/* The SQL engine classes "sqlite", "sqlite_view" and "sqlite_result" over
 * SQLite 3 (see sqlite.h).
 *
 * A result keeps every value of its rows in one text arena, each value
 * zero-terminated; once the statement is done the cell array points into
 * the arena, so a record is a plain array of texts that stays valid until
 * the result is cleared or freed. Nothing reaches SQLite as statement text
 * but what the caller wrote: values come only through "execbound". */
#include "environment/db/sqlite.h"
#include "environment/settingsfile.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

vekclass *s_dbclass = nullptr;
vekclass *s_viewclass = nullptr;
vekclass *s_resultclass = nullptr;

/* ---- results ---- */

struct rows {
    std::vector<std::string> names;
    std::string arena;
    std::vector<long> offsets; /* into the arena, -1 for no value */
    std::vector<const char *> cells;
    long fields = 0, records = 0, cursor = 0;
};

struct t_sqlite_result {
    object ob;
    rows *r;
};

void *result_new()
{
    auto *x = (t_sqlite_result *)object_alloc(s_resultclass);
    if (x)
        x->r = new rows;
    return x;
}

void result_free(t_sqlite_result *x) { delete x->r; }

/* Starts the rows of a statement: its column names, no records. */
void result_begin(rows &r, sqlite3_stmt *st)
{
    r = rows();
    r.fields = sqlite3_column_count(st);
    for (long i = 0; i < r.fields; i++) {
        const char *n = sqlite3_column_name(st, (int)i);
        r.names.emplace_back(n ? n : "");
    }
}

void result_addrow(rows &r, sqlite3_stmt *st)
{
    for (long i = 0; i < r.fields; i++) {
        const unsigned char *text = sqlite3_column_text(st, (int)i);
        if (!text) {
            r.offsets.push_back(-1);
            continue;
        }
        r.offsets.push_back((long)r.arena.size());
        r.arena.append((const char *)text, (size_t)sqlite3_column_bytes(st, (int)i));
        r.arena.push_back(0);
    }
    r.records++;
}

void result_finish(rows &r)
{
    r.cells.resize(r.offsets.size());
    for (size_t i = 0; i < r.offsets.size(); i++)
        r.cells[i] = r.offsets[i] < 0 ? nullptr : r.arena.data() + r.offsets[i];
}

const char **m_nextrecord(t_sqlite_result *x)
{
    rows &r = *x->r;
    if (r.cursor >= r.records || r.fields == 0)
        return nullptr;
    return r.cells.data() + (r.cursor++) * r.fields;
}

void m_reset(t_sqlite_result *x) { x->r->cursor = 0; }
void m_clear(t_sqlite_result *x) { *x->r = rows(); }
long m_numrecords(t_sqlite_result *x) { return x->r->records; }
long m_numfields(t_sqlite_result *x) { return x->r->fields; }

const char *m_fieldnamebyindex(t_sqlite_result *x, long field)
{
    const rows &r = *x->r;
    return field >= 0 && field < r.fields ? r.names[(size_t)field].c_str() : nullptr;
}

const char *m_valuebyindex(t_sqlite_result *x, long record, long field)
{
    const rows &r = *x->r;
    if (record < 0 || record >= r.records || field < 0 || field >= r.fields)
        return nullptr;
    return r.cells[(size_t)(record * r.fields + field)];
}

/* ---- databases ---- */

struct t_sqlite {
    object ob;
    symbol *db;
    symbol *filename;
    t_atom_long rambased;
    t_atom_long readonly;
    t_atom_long log;
    sqlite3 *handle;
    long depth; /* transactions started and not ended */
    std::vector<object *> *views;
    std::unordered_map<std::string, sqlite3_stmt *> *prepared;
};

constexpr size_t kMaxPrepared = 64;

const char *dbname(t_sqlite *x) { return x->db && x->db->name[0] ? x->db->name : "sqlite"; }

long failed(t_sqlite *x, int rc)
{
    if (x->log)
        object_error((object *)x, "%s: %s", dbname(x), sqlite3_errmsg(x->handle));
    return rc;
}

/* Steps a prepared statement to its end; rows go into the result's rows
 * when there are any (the last statement with columns wins). */
int run_statement(sqlite3_stmt *st, rows *into)
{
    bool begun = false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (into && !begun) {
            result_begin(*into, st);
            begun = true;
        }
        if (into)
            result_addrow(*into, st);
    }
    if (into && !begun && sqlite3_column_count(st) > 0)
        result_begin(*into, st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int bind(sqlite3_stmt *st, int index, const t_db_value &v)
{
    switch (v.kind) {
    case t_db_value::DB_VALUE_INTEGER:
        return sqlite3_bind_int64(st, index, (sqlite3_int64)v.integer);
    case t_db_value::DB_VALUE_REAL:
        return sqlite3_bind_double(st, index, v.real);
    case t_db_value::DB_VALUE_TEXT:
        return sqlite3_bind_text(st, index, v.text ? v.text : "", (int)v.length, SQLITE_STATIC);
    default:
        return sqlite3_bind_null(st, index);
    }
}

void forget_prepared(t_sqlite *x)
{
    for (auto &e : *x->prepared)
        sqlite3_finalize(e.second);
    x->prepared->clear();
}

/* A single statement's prepared form, kept for the next run of the same
 * text; a text of several statements is prepared afresh each time. */
sqlite3_stmt *prepared(t_sqlite *x, const char *text, const char **tail, bool &kept)
{
    kept = false;
    auto it = x->prepared->find(text);
    if (it != x->prepared->end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        *tail = "";
        kept = true;
        return it->second;
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v3(x->handle, text, -1, SQLITE_PREPARE_PERSISTENT, &st, tail) != SQLITE_OK)
        return nullptr;
    if (st && !**tail) {
        if (x->prepared->size() >= kMaxPrepared)
            forget_prepared(x);
        x->prepared->emplace(text, st);
        kept = true;
    }
    return st;
}

/* Whether text holds more than blanks and comments after its first
 * statement; nothing is run to find out. */
bool holds_more(t_sqlite *x, const char *text)
{
    sqlite3_stmt *first = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(x->handle, text, -1, &first, &tail) != SQLITE_OK || !first)
        return false; /* the run itself says what is wrong */
    sqlite3_finalize(first);
    sqlite3_stmt *next = nullptr;
    int rc = sqlite3_prepare_v2(x->handle, tail, -1, &next, nullptr);
    sqlite3_finalize(next);
    return rc != SQLITE_OK || next;
}

/* Runs the statements of the text, binding the values in order. Given
 * query (what the text is called in the error: "the view", "the query"),
 * it runs one statement: text after it is refused before anything runs. */
long execute(t_sqlite *x, const char *text, long count, const t_db_value *values, object **result,
             const char *query = nullptr)
{
    if (result)
        *result = nullptr;
    if (!x->handle || !text)
        return SQLITE_MISUSE;
    if (query && x->prepared->find(text) == x->prepared->end() && holds_more(x, text)) {
        object_error((object *)x, "%s: %s \"%s\" holds more than one statement; nothing was run", dbname(x), query,
                     text);
        return -1;
    }
    t_sqlite_result *res = result ? (t_sqlite_result *)result_new() : nullptr;
    rows *into = res ? res->r : nullptr;
    long used = 0;
    int rc = SQLITE_OK;
    for (const char *at = text; rc == SQLITE_OK && at && *at;) {
        const char *tail = nullptr;
        bool kept = false;
        sqlite3_stmt *st = prepared(x, at, &tail, kept);
        if (!st) {
            if (sqlite3_errcode(x->handle) != SQLITE_OK)
                rc = sqlite3_errcode(x->handle);
            break; /* only blanks or comments were left */
        }
        int wanted = sqlite3_bind_parameter_count(st);
        for (int i = 1; i <= wanted && rc == SQLITE_OK; i++)
            rc = used < count ? bind(st, i, values[used++]) : sqlite3_bind_null(st, i);
        if (rc == SQLITE_OK)
            rc = run_statement(st, into);
        if (kept)
            sqlite3_reset(st);
        else
            sqlite3_finalize(st);
        at = tail;
    }
    if (into)
        result_finish(*into);
    if (rc != SQLITE_OK) {
        failed(x, rc);
        if (res)
            object_free(res);
        return rc;
    }
    if (result)
        *result = (object *)res;
    return SQLITE_OK;
}

long m_execstring(t_sqlite *x, const char *text, object **result) { return execute(x, text, 0, nullptr, result); }

long m_execbound(t_sqlite *x, const char *text, long count, const t_db_value *values, object **result)
{
    return execute(x, text, count, values, result, "the query");
}

t_atom_long m_getlastinsertid(t_sqlite *x, t_atom_long *id)
{
    t_atom_long last = x->handle ? (t_atom_long)sqlite3_last_insert_rowid(x->handle) : 0;
    if (id)
        *id = last;
    return last;
}

long m_starttransaction(t_sqlite *x)
{
    if (x->depth++ > 0)
        return SQLITE_OK;
    return execute(x, "BEGIN", 0, nullptr, nullptr);
}

long m_endtransaction(t_sqlite *x)
{
    if (x->depth == 0 || --x->depth > 0)
        return SQLITE_OK;
    return execute(x, "COMMIT", 0, nullptr, nullptr);
}

/* Writes what an open transaction holds and goes on inside a new one. */
long m_flush(t_sqlite *x)
{
    if (x->depth == 0)
        return SQLITE_OK;
    long rc = execute(x, "COMMIT", 0, nullptr, nullptr);
    return rc ? rc : execute(x, "BEGIN", 0, nullptr, nullptr);
}

/* ---- views ---- */

struct t_sqlite_view {
    object ob;
    symbol *query;
    t_sqlite *db;
};

object *m_createview(t_sqlite *x, symbol *sql)
{
    auto *v = (t_sqlite_view *)object_alloc(s_viewclass);
    if (!v)
        return nullptr;
    v->query = sql ? sql : VEK_SYM("");
    v->db = x;
    x->views->push_back((object *)v);
    return (object *)v;
}

void m_removeview(t_sqlite *x, object *view)
{
    for (auto it = x->views->begin(); it != x->views->end(); ++it)
        if (*it == view) {
            x->views->erase(it);
            object_free(view);
            return;
        }
}

object *m_getresult(t_sqlite_view *v, symbol *)
{
    object *result = nullptr;
    if (v->db && v->query && v->query->name[0])
        execute(v->db, v->query->name, 0, nullptr, &result, "the view");
    else
        result = (object *)result_new();
    return result;
}

/* ---- opening ---- */

bool damaged(int rc) { return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT; }

/* A large file's check stops after this long, and the file opens as it is. */
constexpr auto kCheckTime = std::chrono::seconds(1);

/* SQLite's quick check, which reads every page the schema names:
 * SQLITE_CORRUPT when it finds damage, else SQLITE_OK (also when it ran
 * out of time). */
int quick_check(sqlite3 *h)
{
    auto deadline = std::chrono::steady_clock::now() + kCheckTime;
    sqlite3_progress_handler(
        h, 1000, [](void *at) { return std::chrono::steady_clock::now() > *(decltype(deadline) *)at ? 1 : 0; },
        &deadline);
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(h, "PRAGMA quick_check(1)", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    bool bad = damaged(rc & 0xff);
    if (rc == SQLITE_ROW) {
        const unsigned char *answer = sqlite3_column_text(st, 0);
        bad = !answer || std::strcmp((const char *)answer, "ok") != 0;
    }
    sqlite3_finalize(st);
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    return bad ? SQLITE_CORRUPT : SQLITE_OK;
}

/* Moves the file aside with its journal and shared-memory companions, so
 * that none of them is applied to the new file; the name it was kept as,
 * or empty when it could not be moved. */
std::string keep_aside(const char *file)
{
    std::string aside = settingsfile_asidename(file);
    if (std::rename(file, aside.c_str()) != 0)
        return {};
    for (const char *companion : {"-journal", "-wal", "-shm"}) {
        std::string from = std::string(file) + companion;
        struct stat st;
        if (::lstat(from.c_str(), &st) == 0)
            std::rename(from.c_str(), (aside + companion).c_str());
    }
    return aside;
}

/* Opens the file; one that is not a database, or that the quick check
 * finds damaged, is kept aside and, unless the database is read-only,
 * replaced by a new one. */
bool open_file(t_sqlite *x)
{
    bool memory = !x->filename || !x->filename->name[0] || x->rambased;
    const char *file = memory ? ":memory:" : x->filename->name;
    /* one thread at a time uses a connection, so the library's own lock
     * around every call is not taken */
    int flags = (x->readonly && !memory ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                SQLITE_OPEN_NOMUTEX;
    for (int attempt = 0; attempt < 2; attempt++) {
        if (sqlite3_open_v2(file, &x->handle, flags, nullptr) != SQLITE_OK) {
            error("%s: cannot open the database file %s (%s)", dbname(x), file, sqlite3_errmsg(x->handle));
            sqlite3_close(x->handle);
            x->handle = nullptr;
            return false;
        }
        sqlite3_busy_timeout(x->handle, 2000);
        /* a browser's queries read the same pages again and again: up to 16 MB
         * of them stay in the connection (pages come in only when read) */
        sqlite3_exec(x->handle, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
        int rc = sqlite3_exec(x->handle, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            error("%s: the database file %s is locked by another program", dbname(x), file);
        if (rc == SQLITE_OK && !memory)
            rc = quick_check(x->handle);
        if (!damaged(rc))
            return true;
        sqlite3_close(x->handle);
        x->handle = nullptr;
        if (x->readonly) {
            error("%s: the database file %s is damaged and was not opened", dbname(x), file);
            return false;
        }
        std::string aside = keep_aside(file);
        if (aside.empty()) {
            error("%s: the database file %s is damaged and could not be kept aside", dbname(x), file);
            return false;
        }
        error("%s: the database file %s is damaged; it was kept as %s and a new one was made", dbname(x), file,
              aside.c_str());
    }
    return false;
}

void *sqlite_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_sqlite *)object_alloc(s_dbclass);
    if (!x)
        return nullptr;
    x->db = x->filename = VEK_SYM("");
    x->log = 1;
    x->views = new std::vector<object *>;
    x->prepared = new std::unordered_map<std::string, sqlite3_stmt *>;
    attr_args_process(x, (short)argc, argv);
    if (!open_file(x)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void sqlite_free(t_sqlite *x)
{
    if (x->views)
        for (object *v : *x->views)
            object_free(v);
    if (x->prepared)
        forget_prepared(x);
    delete x->views;
    delete x->prepared;
    if (x->handle)
        sqlite3_close_v2(x->handle);
}

struct operation {
    const char *name;
    method fn;
};

void add_operations(vekclass *c, const operation *ops, size_t n)
{
    for (size_t i = 0; i < n; i++)
        class_addmethod(c, ops[i].fn, ops[i].name, ATOM_CANT, 0);
}

#define FIELD(type, f) ((long)offsetof(type, f))

void make_dbclass()
{
    vekclass *c = class_new("sqlite", (method)sqlite_new, (method)sqlite_free, sizeof(t_sqlite), nullptr, ATOM_GIMME, 0);
    const operation ops[] = {
        {"execstring", (method)m_execstring},
        {"execbound", (method)m_execbound},
        {"getlastinsertid", (method)m_getlastinsertid},
        {"starttransaction", (method)m_starttransaction},
        {"endtransaction", (method)m_endtransaction},
        {"flush", (method)m_flush},
        {"createview", (method)m_createview},
        {"removeview", (method)m_removeview},
    };
    add_operations(c, ops, sizeof ops / sizeof ops[0]);
    symbol *sym = VEK_SYM("symbol"), *lng = VEK_SYM("long");
    class_addattr(c, attr_offset_new("db", sym, 0, nullptr, nullptr, FIELD(t_sqlite, db)));
    class_addattr(c, attr_offset_new("filename", sym, 0, nullptr, nullptr, FIELD(t_sqlite, filename)));
    class_addattr(c, attr_offset_new("rambased", lng, 0, nullptr, nullptr, FIELD(t_sqlite, rambased)));
    class_addattr(c, attr_offset_new("readonly", lng, 0, nullptr, nullptr, FIELD(t_sqlite, readonly)));
    class_addattr(c, attr_offset_new("log", lng, 0, nullptr, nullptr, FIELD(t_sqlite, log)));
    class_register(VEK_SYM("nobox"), c);
    s_dbclass = c;
}

void make_viewclass()
{
    vekclass *c = class_new("sqlite_view", nullptr, nullptr, sizeof(t_sqlite_view), nullptr, ATOM_CANT, 0);
    class_addmethod(c, (method)m_getresult, "getresult", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("query", VEK_SYM("symbol"), 0, nullptr, nullptr, FIELD(t_sqlite_view, query)));
    class_register(VEK_SYM("nobox"), c);
    s_viewclass = c;
}

void make_resultclass()
{
    vekclass *c = class_new("sqlite_result", (method)result_new, (method)result_free, sizeof(t_sqlite_result),
                            nullptr, 0);
    const operation ops[] = {
        {"nextrecord", (method)m_nextrecord},   {"reset", (method)m_reset},
        {"clear", (method)m_clear},             {"numrecords", (method)m_numrecords},
        {"numfields", (method)m_numfields},     {"fieldnamebyindex", (method)m_fieldnamebyindex},
        {"valuebyindex", (method)m_valuebyindex},
    };
    add_operations(c, ops, sizeof ops / sizeof ops[0]);
    class_register(VEK_SYM("nobox"), c);
    s_resultclass = c;
}

} // namespace

VEK_BEGIN_C

void sqlite_initclass(void)
{
    if (s_dbclass)
        return;
    make_resultclass();
    make_viewclass();
    make_dbclass();
}

VEK_END_C
