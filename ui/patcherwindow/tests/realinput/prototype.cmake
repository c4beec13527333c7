# Prototype drops in vek under real X input: runs prototype.sh in a
# temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DXDNDDROP=... -DWORK=... -P prototype.cmake
set(ENV{XDNDDROP} ${XDNDDROP})
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/prototype.sh "the prototype drops" out.txt)
