// The db test program's kernel and helpers: the kernel runs with db_init
// done, and SQLite's own shell reads back what the layer wrote.
#pragma once
#include "kernel/vek.h"

#include <string>

namespace dbtest {

// What db_query_direct answered on a database made before db_init.
long &before_init_answer();

// Runs SQLite's shell on the file with one statement; its output.
std::string shell(const std::string &file, const std::string &sql);

} // namespace dbtest
