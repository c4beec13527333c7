# The project window in vek under real X input: runs projectwindow.sh in a
# temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DXDNDDROP=... -DWORK=... -P projectwindow.cmake
set(ENV{XDNDDROP} ${XDNDDROP})
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/projectwindow.sh "the project window" out.txt opened.txt)
