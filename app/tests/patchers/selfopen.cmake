# A collective whose patcher, at its load bang, loads the same collective
# through a deferred message: the open that comes round is refused by name,
# the patcher loads once, and the run ends by itself.
#   cmake -DVEKRUN=... -DWORK=<scratch folder> -P selfopen.cmake
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_test_home(${WORK})
set(ENV{XDG_DATA_HOME} ${WORK}/support)
set(settings "${WORK}/support/Orbel/Vek 8/Settings")
file(MAKE_DIRECTORY "${settings}" ${WORK}/files)
file(WRITE "${settings}/veksearchpaths.txt" "vek setsearchpath 5 \"${WORK}/files\";\n")

function(loader file text)
  file(WRITE ${file} "{\"patcher\": {\"fileversion\": 1, \"boxes\": [
    {\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"loadbang\", \"patching_rect\": [20, 20, 60, 22]}},
    {\"box\": {\"id\": \"obj-2\", \"vekclass\": \"message\", \"text\": \"load self.vkf\", \"patching_rect\": [20, 60, 100, 22]}},
    {\"box\": {\"id\": \"obj-3\", \"vekclass\": \"newobj\", \"text\": \"pcontrol\", \"patching_rect\": [20, 100, 80, 22]}},
    {\"box\": {\"id\": \"obj-4\", \"vekclass\": \"newobj\", \"text\": \"print ${text}\", \"patching_rect\": [120, 60, 80, 22]}}],
    \"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}},
      {\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-4\", 0]}},
      {\"patchline\": {\"source\": [\"obj-2\", 0], \"destination\": [\"obj-3\", 0]}}]}}\n")
endfunction()
loader(${WORK}/inner.vekpat inner)
loader(${WORK}/top.vekpat top)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/collective.py ${WORK}/files/self.vkf
  inner.vekpat=${WORK}/inner.vekpat RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot write the collective")
endif()

string(TIMESTAMP start "%s")
execute_process(COMMAND ${VEKRUN} --for 30 ${WORK}/top.vekpat
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
string(TIMESTAMP end "%s")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vekrun exited with ${rc}\n${out}\n${err}")
endif()
set(expected "top: bang
inner: bang
${WORK}/files/self.vkf: opened again while it opens, refused
")
if(NOT out STREQUAL expected)
  string(SUBSTRING "${out}" 0 2000 shown)
  message(FATAL_ERROR "vekrun posted:\n[${shown}]\nnot:\n[${expected}]")
endif()
math(EXPR took "${end} - ${start}")
if(took GREATER 20)
  message(FATAL_ERROR "the run took ${took} s: the collective kept opening")
endif()
file(REMOVE_RECURSE ${WORK})
