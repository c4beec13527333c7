# The shipped start-up tour in vek under real X input: runs tour.sh in a
# temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P tour.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/tour.sh "the start-up tour" out.txt)
