# The calendar window in vek under real X input: runs calendarwindow.sh in
# a temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P calendarwindow.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/calendarwindow.sh "the calendar window" out.txt)
