/* The browser model: turns a browser query into result records through
 * the category owner of the query's category and class name space, and
 * tells its clients "results" with the results dictionary, which stays
 * the model's (a client that keeps it retains it). It also runs an owner's
 * base pass. Messages (direct calls): "query" (query dictionary: "category",
 * "classnamespace", "text", "extra") and "basequery" (category, class name
 * space). The rows of an owner's SQL run on the search layer's database
 * with the values the owner bound. Main thread only. */
#ifndef VEK_BROWSER_MODEL_BROWSERMODEL_H
#define VEK_BROWSER_MODEL_BROWSERMODEL_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Registers "browsermodel" in nobox. Start-up step. */
VEK_API void browsermodel_initclass(void);
/* The most columns of a row. */
#define BROWSERMODEL_MAXCOLUMNS 100
VEK_END_C
#endif
