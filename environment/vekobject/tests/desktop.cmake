# vekrun with a recording xdg-open first on PATH and no session bus: "reveal"
# opens the folder of a file found on the search path and warns about one
# it cannot find; "launchbrowser" hands over a web address or a plain file
# as one argument and refuses another scheme, an executable and a folder;
# "htmlref" of a class without a reference page says where it looked.
#   cmake -DVEKRUN=... -DWORK=<scratch folder> -P desktop.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin ${WORK}/folder)
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_test_home(${WORK})
file(WRITE ${WORK}/bin/xdg-open "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"${WORK}/opened.txt\"\n")
file(CHMOD ${WORK}/bin/xdg-open PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${WORK}/song.vekpat "{}\n")
file(WRITE ${WORK}/note.txt "a note\n")
string(ASCII 59 semicolon)
set(text "")
foreach(m "reveal song.vekpat" "reveal nothere.vekpat" "launchbrowser https://example.org/a?b=1 c"
    "launchbrowser javascript:alert(1)" "launchbrowser file://${WORK}/note.txt"
    "launchbrowser file://${WORK}/bin/xdg-open" "launch_browser file://${WORK}/folder" "htmlref vekobjtest_noclass")
  string(APPEND text "${semicolon} vek ${m}")
endforeach()
file(WRITE ${WORK}/run.vekpat "{\"patcher\": {\"fileversion\": 1, \"boxes\": [{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"loadbang\", \"patching_rect\": [20, 20, 60, 22]}}, {\"box\": {\"id\": \"obj-2\", \"vekclass\": \"message\", \"text\": \"${text}\", \"patching_rect\": [20, 60, 200, 22]}}], \"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}}]}}\n")
unset(ENV{DBUS_SESSION_BUS_ADDRESS})
set(ENV{PATH} "${WORK}/bin:$ENV{PATH}")
execute_process(COMMAND ${VEKRUN} --for 1 ${WORK}/run.vekpat OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc
  TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vekrun exited with ${rc}\n${out}\n${err}")
endif()
set(expected "vek: Could not locate file at path nothere.vekpat\n")
foreach(i RANGE 2)
  string(APPEND expected "Vek could not launch URL. err = 22\n")
endforeach()
string(APPEND expected "Vek could not locate vekobjtest_noclass.vekref.xml\nPlease make sure that the xml object \n"
  "reference is in the Vek search path.\n")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "vekrun posted: [${out}]")
endif()
# the children run on after vekrun's handlers return
foreach(try RANGE 50)
  if(EXISTS ${WORK}/opened.txt)
    file(STRINGS ${WORK}/opened.txt opened)
    list(LENGTH opened n)
    if(n EQUAL 3)
      break()
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
endforeach()
list(SORT opened)
set(want "1|${WORK}" "1|file://${WORK}/note.txt" "1|https://example.org/a?b=1")
list(SORT want)
if(NOT opened STREQUAL want)
  message(FATAL_ERROR "xdg-open was given [${opened}], not [${want}]")
endif()
