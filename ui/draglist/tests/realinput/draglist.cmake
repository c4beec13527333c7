# The drag list in vek under real X input: runs draglist.sh with the test
# owner external beside the patcher, in a temporary home and work folder,
# under a virtual display when there is none.
#   cmake -DVEK=... -DEXTERNAL=... -DWORK=... -P draglist.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
set(ENV{DRAGLIST_EXTERNAL} ${EXTERNAL})
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/draglist.sh "the drag list" out.txt)
