# The drawer's Search panel in vek under real X input, with the engine
# program and a real node process: runs sidebarsearch.sh in a temporary
# home and work folder and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P sidebarsearch.cmake
set(VEK_ROAD_TIMEOUT 200)
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/sidebarsearch.sh "the search sidebar" out.txt opened.txt vek.log)
