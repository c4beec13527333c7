# The snapshots sidebar in vek under real X input: runs snapshots.sh in a
# temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P snapshots.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/snapshots.sh "the snapshots sidebar" out.txt)
