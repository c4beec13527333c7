# The drawer's Reference tab in vek under real X input: runs reference.sh
# with the test external beside the patcher, in a temporary home and work
# folder, under a virtual display when there is none.
#   cmake -DVEK=... -DEXTERNAL=... -DWORK=... -P reference.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
set(ENV{REFLIST_EXTERNAL} ${EXTERNAL})
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/reference.sh "the reference sidebar" out.txt)
