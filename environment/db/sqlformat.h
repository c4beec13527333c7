/* A printf-style query format turned into statement text with
 * placeholders and the values to bind to them, in order.
 *
 * Outside quotes each conversion becomes "?" bound to its value (numbers
 * as numbers, "%s" as text, a null "%s" as NULL); a quoted literal that
 * holds conversions becomes one "?" bound to the text printf would have
 * put between its quotes, and a literal without conversions stays as it
 * is. "%%" is "%" everywhere. The arguments are read exactly as printf
 * reads them. */
#ifndef VEK_ENVIRONMENT_DB_SQLFORMAT_H
#define VEK_ENVIRONMENT_DB_SQLFORMAT_H
#include "environment/db/sqlite.h"

#include <stdarg.h>

#include <deque>
#include <string>
#include <vector>

struct db_boundquery {
    std::string text;
    std::vector<t_db_value> values;
    std::deque<std::string> storage; /* texts the values point into */
    std::string error;               /* why the format cannot be bound */
};

/* False, with the reason in out.error, for a conversion that cannot be
 * bound ("%n", wide characters, an unknown conversion). */
bool db_bindformat(const char *format, va_list args, db_boundquery &out);
#endif
