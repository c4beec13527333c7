# The box menus and tips in vek under real X input: runs boxmenus.sh in a
# temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P boxmenus.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/boxmenus.sh "the box menus" out.txt)
