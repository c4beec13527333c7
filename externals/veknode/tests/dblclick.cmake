# The veknode box's double-click in vek under real X input: runs
# dblclick.sh in a temporary home and work folder, under a virtual display
# when there is none.
#   cmake -DVEK=... -DWORK=... -P dblclick.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
set(ENV{FIXTURES} ${CMAKE_CURRENT_LIST_DIR})
set(ENV{CANVAS} ${CMAKE_CURRENT_LIST_DIR}/../../../ui/patcherview/tests/realinput/canvas.sh)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/dblclick.sh "the veknode box's double-click" out.txt)
