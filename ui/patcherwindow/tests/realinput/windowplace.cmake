# A patcher window's place kept across saving and reopening in vek under a
# window manager: runs windowplace.sh in a temporary home and work folder,
# under a virtual display when there is none, and fails on any step it
# reports failed.
#   cmake -DVEK=... -DWORK=... -P windowplace.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
set(VEK_ROAD_TIMEOUT 280)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/windowplace.sh "the window's place" out.txt)
