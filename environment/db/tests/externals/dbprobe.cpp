/* A test external: the box "dbprobe", a client of the SQL layer as an
 * external is. "open FILE" opens the database (posts "open" and what
 * db_open answered), "view FILE" makes a view of the SQL text the file
 * holds and posts how many records its result has ("view none" without a
 * result), "count" posts the rows of the table t, "insert" adds one and
 * posts what db_query answered. FILE is a native absolute path. */
#include "environment/db/db.h"
#include "kernel/vek.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

struct dbprobe {
    object ob;
    t_database *db;
};

vekclass *s_class;

const char *argument(long argc, atom *argv)
{
    return argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv)->name : "";
}

void m_open(dbprobe *x, symbol *, long argc, atom *argv)
{
    object_post((object *)x, "open %ld", db_open("probe", argument(argc, argv), &x->db));
}

void m_view(dbprobe *x, symbol *, long argc, atom *argv)
{
    std::ifstream in(argument(argc, argv));
    std::stringstream text;
    text << in.rdbuf();
    t_db_view *view = nullptr;
    t_db_result *r = nullptr;
    if (db_view_create(x->db, text.str().c_str(), &view) == 0)
        db_view_getresult(view, &r);
    if (r)
        object_post((object *)x, "view %ld", db_result_numrecords(r));
    else
        object_post((object *)x, "view none");
    object_free(r);
    db_view_remove(x->db, &view);
}

void m_count(dbprobe *x)
{
    t_db_result *r = nullptr;
    if (db_query(x->db, &r, "SELECT count(*) FROM t") == 0)
        object_post((object *)x, "count %ld", db_result_long(r, 0, 0));
    else
        object_post((object *)x, "count failed");
    object_free(r);
}

void m_insert(dbprobe *x)
{
    long rc = db_query(x->db, nullptr, "CREATE TABLE IF NOT EXISTS t ( a )");
    if (rc == 0)
        rc = db_query(x->db, nullptr, "INSERT INTO t VALUES (%d)", 1);
    object_post((object *)x, "insert %ld", rc);
}

void *dbprobe_new(symbol *, long, atom *) { return object_alloc(s_class); }

void dbprobe_free(dbprobe *x) { db_close(&x->db); }

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    vekclass *c = class_new("dbprobe", (method)dbprobe_new, (method)dbprobe_free, sizeof(dbprobe), nullptr, ATOM_GIMME,
                            0);
    class_addmethod(c, (method)m_open, "open", ATOM_GIMME, 0);
    class_addmethod(c, (method)m_view, "view", ATOM_GIMME, 0);
    class_addmethod(c, (method)m_count, "count", 0);
    class_addmethod(c, (method)m_insert, "insert", 0);
    class_register(gensym("box"), c);
    s_class = c;
}
