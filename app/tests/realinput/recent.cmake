# The recent files and the recent objects across restarts of vek under real
# X input: runs recent.sh in a temporary home and work folder, under a
# virtual display when there is none, and fails on any step it reports
# failed.
#   cmake -DVEK=... -DWORK=... -P recent.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
set(VEK_ROAD_TIMEOUT 200)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/recent.sh "The recent files" out1.txt out2.txt out3.txt recentitems.txt)
