# The object search controller in vek under real X input: runs
# objectsearch.sh in a temporary home and work folder, under a virtual
# display when there is none, and fails on any step it reports failed.
#   cmake -DVEK=... -DEXTERNALS=<folder of objectsearchprobe> -DWORK=... -P objectsearch.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
set(ENV{VEK_OBJECTSEARCH_EXTERNALS} ${EXTERNALS})
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/objectsearch.sh "the object search controller" out.txt)
