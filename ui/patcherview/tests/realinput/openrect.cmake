# Sizing the initial window area in vek under real X input: runs openrect.sh
# in a temporary home and work folder, under a virtual display when there
# is none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P openrect.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/openrect.sh "sizing the initial window area" out.txt)
