# "New Patcher With Contents of" in vek under real X input: runs
# newdefault.sh in a temporary home and work folder, under a virtual
# display when there is none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P newdefault.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/newdefault.sh "the new patcher with contents" out.txt)
