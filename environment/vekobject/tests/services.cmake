# A copy of vekrun whose support folder holds two add-on externals (one in a
# sub-folder that links back up): "reportnonfactoryexternals" names each
# once; "openprojecturl" refuses an address without "http" and a plain
# "http:" one; "testdialog" without anyone to answer posts a cancel; the
# substitution, help-category, font-map, category, font fallback and
# object export messages are taken quietly.
#   cmake -DVEKRUN=... -DWORK=<scratch folder> -P services.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/app/resources/externals/sub)
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_test_home(${WORK})
file(COPY ${VEKRUN} DESTINATION ${WORK}/app)
file(WRITE ${WORK}/app/resources/externals/addon.vkl_x86_64 "x")
file(WRITE ${WORK}/app/resources/externals/sub/more.vkl_x86_64 "x")
file(CREATE_LINK .. ${WORK}/app/resources/externals/sub/loop SYMBOLIC)
string(ASCII 59 semicolon)
set(text "")
foreach(m "reportnonfactoryexternals" "openprojecturl example.org/a.vekzip" "openprojecturl http://example.org/a.vekzip"
    "testdialog Title words" "definesubstitution svcword print said" "texthelpcategory svcword words"
    "taghelpcategory svctag tags" "generalhelpcategory svctopic topics" "categoryhelp words svchelp Words"
    "fontmap Geneva Lato" "genericfontmap sans Lato" "savefontmap Lato Geneva" "genericsavefontmap Lato sans"
    "oblist svccat message" "addobjecttocategory print svccat" "setbadgeforcategory svccat new" "enablefontfallback 0"
    "exportobjects" "exportobjects svclib")
  string(APPEND text "${semicolon} vek ${m}")
endforeach()
file(WRITE ${WORK}/run.vekpat "{\"patcher\": {\"fileversion\": 1, \"boxes\": [{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"loadbang\", \"patching_rect\": [20, 20, 60, 22]}}, {\"box\": {\"id\": \"obj-2\", \"vekclass\": \"message\", \"text\": \"${text}\", \"patching_rect\": [20, 60, 200, 22]}}], \"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}}]}}\n")
get_filename_component(vekrun ${VEKRUN} NAME)
execute_process(COMMAND ${WORK}/app/${vekrun} --for 1 ${WORK}/run.vekpat OUTPUT_VARIABLE out ERROR_VARIABLE err
  RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vekrun exited with ${rc}\n${out}\n${err}")
endif()
string(REPLACE "unable to create bundle for audio lib!\n" "" out "${out}")
string(REGEX MATCHALL "[^\n]*non-factory external" found "${out}")
list(SORT found)
if(NOT found STREQUAL "addon.vkl_x86_64: non-factory external;more.vkl_x86_64: non-factory external")
  message(FATAL_ERROR "the add-on externals reported: [${found}]\n${out}")
endif()
string(REGEX REPLACE "[^\n]*non-factory external\n" "" rest "${out}")
set(expected "openprojecturl: malformed URL\nopenprojecturl: only https addresses are opened\nresult is 0\n")
if(NOT rest STREQUAL expected)
  message(FATAL_ERROR "vekrun posted: [${rest}]")
endif()
