# Text windows in vek under real X input: runs textroad.sh in a temporary
# home and work folder, under a virtual display when there is none, and
# fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P textroad.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/textroad.sh "the text window road" out.txt out2.txt)
