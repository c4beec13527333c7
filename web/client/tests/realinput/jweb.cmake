# The web view box in vek under real X input, with the engine program and
# a loopback server: runs jweb.sh in a temporary home and work folder,
# under a virtual display when there is none, and fails on any step it
# reports failed.
#   cmake -DVEK=... -DWORK=... -P jweb.cmake
set(VEK_ROAD_TIMEOUT 200)
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/jweb.sh "the web view box" out.txt server.txt)
