# Boxes dragged into and out of cords in vek under real X input: runs
# cordinsert.sh in a temporary home and work folder, under a virtual
# display when there is none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P cordinsert.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/cordinsert.sh "boxes into and out of cords" out.txt)
