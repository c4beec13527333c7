# A vekrun run whose patcher reaches the SQL layer through the box
# "dbprobe", as an external does:
# - a view whose text holds a second statement is refused by name and the
#   table keeps its rows;
# - a database whose pages after the first are zeros opens as a new one,
#   the damaged file kept aside and the user told once by name.
#   cmake -DVEKRUN=... -DSQLITE3=... -DEXTERNALS=<folder of dbprobe> -DWORK=<scratch folder> -P hostile.cmake
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_test_home(${WORK})
set(ENV{XDG_DATA_HOME} ${WORK}/support)
set(settings "${WORK}/support/Orbel/Vek 8/Settings")
file(MAKE_DIRECTORY "${settings}")
file(WRITE "${settings}/veksearchpaths.txt" "vek setsearchpath 5 \"${EXTERNALS}\";\n")

function(sqlite file sql)
  execute_process(COMMAND ${SQLITE3} ${file} "${sql}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sqlite3 ${file}: ${out}")
  endif()
endfunction()
sqlite(${WORK}/good.db "CREATE TABLE t ( a ); INSERT INTO t VALUES (1), (2), (3)")
sqlite(${WORK}/full.db "PRAGMA page_size = 1024; CREATE TABLE t ( a ); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL \
SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO t SELECT printf('%040d', i) FROM n")
# the first page as it was, zeros after it
file(SIZE ${WORK}/full.db size)
execute_process(COMMAND head -c 1024 ${WORK}/full.db OUTPUT_FILE ${WORK}/damaged.db)
execute_process(COMMAND truncate -s ${size} ${WORK}/damaged.db RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot make the damaged database")
endif()
file(WRITE ${WORK}/drop.sql "SELECT * FROM t; DROP TABLE t")
file(WRITE ${WORK}/one.sql "SELECT * FROM t")

file(WRITE ${WORK}/probe.vekpat "{\"patcher\": {\"fileversion\": 1, \"boxes\": [
  {\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"loadbang\", \"patching_rect\": [20, 20, 60, 22]}},
  {\"box\": {\"id\": \"obj-2\", \"vekclass\": \"message\", \"text\": \"open ${WORK}/good.db, view ${WORK}/drop.sql, count, view ${WORK}/one.sql, open ${WORK}/damaged.db, insert, count\", \"patching_rect\": [20, 60, 400, 22]}},
  {\"box\": {\"id\": \"obj-3\", \"vekclass\": \"newobj\", \"text\": \"dbprobe\", \"patching_rect\": [20, 100, 80, 22]}}],
  \"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}},
    {\"patchline\": {\"source\": [\"obj-2\", 0], \"destination\": [\"obj-3\", 0]}}]}}\n")

execute_process(COMMAND ${VEKRUN} ${WORK}/probe.vekpat OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vekrun exited with ${rc}\n${out}\n${err}")
endif()
set(expected "dbprobe: open 0
sqlite: probe: the view \"SELECT * FROM t; DROP TABLE t\" holds more than one statement; nothing was run
dbprobe: view none
dbprobe: count 3
dbprobe: view 3
probe: the database file ${WORK}/damaged.db is damaged; it was kept as ${WORK}/damaged.db.damaged and a new one was made
dbprobe: open 0
dbprobe: insert 0
dbprobe: count 1
")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "vekrun posted:\n[${out}]\nnot:\n[${expected}]")
endif()
file(SIZE ${WORK}/damaged.db.damaged kept)
if(NOT kept EQUAL size)
  message(FATAL_ERROR "the damaged file was not kept aside whole (${kept} of ${size} bytes)")
endif()
file(REMOVE_RECURSE ${WORK})
