# The inspector's font menu in vek under real X input: runs fontmenu.sh in
# a temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P fontmenu.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/fontmenu.sh "the inspector's font menu" out.txt)
