# Edit mode turned on and off in vek under real X input: runs locktoggle.sh
# in a temporary home and work folder, under a virtual display when there
# is none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P locktoggle.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/locktoggle.sh "edit mode turned on and off" out.txt)
