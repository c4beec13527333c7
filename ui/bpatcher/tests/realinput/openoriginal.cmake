# "Open Original" of a bpatcher in vek under real X input: runs
# openoriginal.sh in a temporary home and work folder, under a virtual
# display when there is none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P openoriginal.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/openoriginal.sh "the original of the bpatcher" out.txt)
