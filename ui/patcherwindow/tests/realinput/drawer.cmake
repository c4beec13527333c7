# The patcher window's drawer in vek under real X input: runs drawer.sh in a
# temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P drawer.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/drawer.sh "the drawer" out.txt)
