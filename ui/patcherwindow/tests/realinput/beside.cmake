# A tool window's first place beside the patcher in vek under a window
# manager: runs beside.sh in a temporary home and work folder, under a
# virtual display when there is none, and fails on any step it reports
# failed.
#   cmake -DVEK=... -DWORK=... -P beside.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/beside.sh "a tool window beside the patcher" out.txt)
