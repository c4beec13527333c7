# window.VekAPI in a page shown by a jweb box in vek under real X input,
# with the engine program and a loopback server: runs vekapi.sh in a
# temporary home and work folder and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P vekapi.cmake
set(VEK_ROAD_TIMEOUT 200)
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/vekapi.sh "the page bindings" out.txt server.txt)
