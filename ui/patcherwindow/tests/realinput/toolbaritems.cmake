# The toolbar controls of vek's patcher window under real X input: runs
# toolbaritems.sh in a temporary home and work folder, under a virtual
# display when there is none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P toolbaritems.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/toolbaritems.sh "the toolbar items" out.txt)
