# The veknode box in vek under real X input: runs gui.sh in a temporary
# home and work folder, under a virtual display when there is none.
#   cmake -DVEK=... -DWORK=... -P gui.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
set(ENV{FIXTURES} ${CMAKE_CURRENT_LIST_DIR})
set(ENV{CANVAS} ${CMAKE_CURRENT_LIST_DIR}/../../../ui/patcherview/tests/realinput/canvas.sh)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/gui.sh "the veknode box typed, joined, started and quit" out.txt left.txt)
