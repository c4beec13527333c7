# The newcomer's main road in vek under real X input: runs newcomer.sh in a
# temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P newcomer.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/newcomer.sh "the road" out1.txt out2.txt)
