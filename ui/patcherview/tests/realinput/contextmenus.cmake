# The context menus and mapping mode of a patcher window in vek under real
# X input: runs contextmenus.sh in a temporary home and work folder, under
# a virtual display when there is none, and fails on any step it reports
# failed.
#   cmake -DVEK=... -DWORK=... -P contextmenus.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/contextmenus.sh "the context menus" out.txt)
