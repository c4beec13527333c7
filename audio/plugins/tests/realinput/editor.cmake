# The plug-in's editor window in vek under real X input: runs editor.sh in
# a temporary home and work folder, under a virtual display when there is
# none, and fails on any step it reports failed.
#   cmake -DVEK=... -DWORK=... -DPLUGINOWNER=... -DBUNDLE=... -P editor.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
set(ENV{PLUGINOWNER} ${PLUGINOWNER})
set(ENV{BUNDLE} ${BUNDLE})
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/editor.sh "the plug-in's editor window" out.txt report.txt)
