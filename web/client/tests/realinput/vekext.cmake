# The page's vek object in vek under real X input: runs vekext.sh with the
# test owner external and the drag source program, under a virtual display when there is none.
#   cmake -DVEK=... -DWORK=... -DWEBOWNER=... -DDRAGSOURCE=... -P vekext.cmake
set(VEK_ROAD_TIMEOUT 150)
set(ENV{VEK_WEBOWNER} ${WEBOWNER})
set(ENV{VEK_DRAGSOURCE} ${DRAGSOURCE})
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/vekext.sh "the page's vek object" out.txt server.txt)
