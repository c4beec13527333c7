# Box groups and the scaling tool in vek under real X input: runs
# boxgroups.sh in a temporary home and work folder, under a virtual display
# when there is none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P boxgroups.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/boxgroups.sh "box groups and the scaling tool" out.txt)
