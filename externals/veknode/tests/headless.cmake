# The veknode box in vekrun with a real node. CASE picks the run:
#   real   the package's manager: outputs, printed lines, events, the
#          running attribute, the refusals, dictionaries, messages sent
#          on the start's answer in order, "api" and "reveal" through a
#          recording xdg-open and "script npm" on a local package
#          folder (install scripts off);
#   fake   a recording stand-in manager: its command line with logging
#          off and on (a home and a support folder with a blank and a
#          double quote), the frames
#          the box sends, a frame without a type, a failed start, a length
#          past the bound, the relaunch on a changed setting and on
#          "script reboot" (sent on the first "manager" error only: the reboot
#          itself ends the connection, which reports another), each followed
#          by the box;
#   held   a stand-in manager that answers a start a second late and
#          opens the child's control socket a second later still: a
#          message before the answer is refused, those after it are
#          held and reach the child in order;
#   quits  a manager that quits at once: five restarts, then none until
#          "script reboot" (three seconds in), then the same again;
#   folder a socket folder that others may enter: refused by name.
#   cmake -DVEKRUN=... -DFIXTURES=... -DWORK=... -DEXTERNAL=... -DCASE=... -P headless.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin)
file(COPY ${FIXTURES}/ ${EXTERNAL} DESTINATION ${WORK})
vek_make_test_home(root)
set(home "${root}/a \"b")
vek_test_home("${home}")
# the line is written whole, in one write: the two openers of the real case
# run at once, and a line written in two parts can interleave with the other
file(WRITE ${WORK}/bin/xdg-open
  "#!/bin/sh\nline=$(printf '%s|' \"$#\" \"$@\")\nprintf '%s\\n' \"$line\" >> \"$VEK_OPENED\"\n")
file(CHMOD ${WORK}/bin/xdg-open PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{PATH} "${WORK}/bin:$ENV{PATH}")
set(ENV{VEK_OPENED} ${WORK}/opened.txt)
set(ENV{FAKE_RECORD} ${WORK})
set(ENV{FAKE_MODE} ${CASE})

if(CASE STREQUAL "real")
  # a box's script that is a folder, and one that hello.js removes
  file(MAKE_DIRECTORY ${WORK}/lib)
  file(WRITE ${WORK}/gone.js "")
  set(patchers headless.vekpat)
elseif(CASE STREQUAL "folder")
  file(MAKE_DIRECTORY "${home}/run/n4v.connections")
  file(CHMOD "${home}/run/n4v.connections" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(patchers quits.vekpat)
else()
  file(READ ${WORK}/prefs.vekpat text)
  string(REPLACE "@PREFS@" "; vek n4v_process_manager_path ${WORK}/fakemanager.js" text "${text}")
  file(WRITE ${WORK}/prefs.vekpat "${text}")
  set(patchers prefs.vekpat ${CASE}.vekpat)
endif()
if(CASE STREQUAL "fake")
  # vekrun run from a folder with a blank and a double quote, which holds
  # the support folder
  get_filename_component(appdir ${VEKRUN} DIRECTORY)
  set(app "${WORK}/app \"q")
  file(MAKE_DIRECTORY "${app}")
  file(GLOB entries RELATIVE ${appdir} ${appdir}/*)
  foreach(entry ${entries})
    if(entry STREQUAL "vekrun")
      file(CREATE_LINK ${appdir}/${entry} "${app}/${entry}")
    elseif(entry STREQUAL "resources")
      file(COPY ${appdir}/${entry} DESTINATION "${app}")
    else()
      file(CREATE_LINK ${appdir}/${entry} "${app}/${entry}" SYMBOLIC)
    endif()
  endforeach()
  set(VEKRUN "${app}/vekrun")
endif()
set(seconds 20)
if(CASE STREQUAL "quits")
  set(seconds 8)
elseif(CASE STREQUAL "folder")
  set(seconds 4)
endif()
execute_process(COMMAND ${VEKRUN} --for ${seconds} ${patchers} WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
set(all "${out}${err}")
# nothing of the run is left running
execute_process(COMMAND pgrep -f "${WORK}/" OUTPUT_VARIABLE left)

macro(expect_lines)
  foreach(line ${ARGN})
    string(FIND "${all}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "no \"${line}\" on the console\n${all}")
    endif()
  endforeach()
endmacro()
macro(expect_order first second)
  string(FIND "${all}" "${first}" a)
  string(FIND "${all}" "${second}" b)
  if(a EQUAL -1 OR b EQUAL -1 OR NOT a LESS b)
    message(FATAL_ERROR "\"${first}\" does not come before \"${second}\"\n${all}")
  endif()
endmacro()

if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "vekrun exited with ${rc}\n${all}")
endif()

if(CASE STREQUAL "real")
  expect_lines("veknode: argument must be a <path>"
    "veknode: Messages with script as the first symbol are used to interact with the"
    "veknode: Node script not ready can't handle message early"
    "R: processStatus success dictionary"
    "R: start success dictionary"
    "R: stdout \"hello out\"" "R: stderr \"hello err\""
    "veknode: Node script tried to outlet an empty value"
    "veknode: getDict 16 getDict: no such dictionary nosuch"
    "veknode: merged {\"a\":1,\"b\":2}" "veknode: replaced {\"c\":3}"
    "L: 1 x"
    "veknode: got {\"array\":[1,2]}"
    "R: running 1"
    "R: npm success dictionary" "veknode: seq 1 2 3")
  string(FIND "${all}" "veknode: veknode:" twice)
  if(NOT twice EQUAL -1)
    message(FATAL_ERROR "a message names the box twice\n${all}")
  endif()
  expect_order("R: processStatus success" "R: start success")
  # the dictionary's client hears each change the script makes, merged or replaced
  expect_order("dictlisten: modified { \"a\" : 1 }" "dictlisten: modified { \"a\" : 1, \"b\" : 2 }")
  expect_order("dictlisten: modified { \"a\" : 1, \"b\" : 2 }" "dictlisten: modified { \"c\" : 3 }")
  # a standalone's files: the package with its folders, the script ('TEXT'),
  # a script folder ('fold'), and a warning for a script gone since
  expect_lines("  name=Node for Vek\n    type=1886086976\n"
    "sources=[Node for Vek_externals_help_init_misc_patchers_source]"
    "  name=hello.js\n    type=1413830740\n" "  name=lib\n    type=1718578276\n"
    "veknode: Could not locate veknode dependency gone.js")
  # the attribute, read by "getrunning" (beside "script running", which asks
  # the process): set on the start's answer, cleared before the termination
  # goes out (read again on it)
  string(REGEX MATCHALL "R: running 1" ones "${all}")
  list(LENGTH ones n)
  if(NOT n EQUAL 2)
    message(FATAL_ERROR "${n} \"running 1\", not 2 (asked and read)\n${all}")
  endif()
  expect_lines("R: running 0")
  # the two openers run as processes of their own, so either may write first
  file(STRINGS ${WORK}/opened.txt opened)
  list(SORT opened)
  set(wanted "1|${WORK}|" "1|https://vek.invalid/node-for-vek/api/|")
  list(SORT wanted)
  if(NOT opened STREQUAL wanted)
    message(FATAL_ERROR "xdg-open was given: ${opened}")
  endif()
  if(NOT IS_SYMLINK ${WORK}/node_modules/localpkg OR EXISTS ${root}/install-script-ran
     OR EXISTS ${WORK}/install-script-ran)
    message(FATAL_ERROR "npm did not install the local package without its install script\n${all}")
  endif()
elseif(CASE STREQUAL "fake")
  expect_lines("Received badly formatted response from node process manager (missing type)"
    "R: processStatus success dictionary" "R: start error dictionary"
    "veknode: a peer sent a frame of more than 67108864 bytes: connection closed"
    "R: manager error dictionary")
  expect_order("(missing type)" "R: processStatus success")
  expect_order("R: manager error" "R: status success")
  file(STRINGS ${WORK}/launches.txt launches)
  list(LENGTH launches n)
  if(NOT n EQUAL 3)
    message(FATAL_ERROR "${n} launches, not 3:\n${launches}\n${all}")
  endif()
  list(GET launches 0 first)
  list(GET launches 1 second)
  string(REPLACE "\"" "\\\"" quotedapp "${app}")
  foreach(which first second)
    set(line "${${which}}")
    string(FIND "${line}" "\"${WORK}/fakemanager.js\",\"--socket\",\"" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the ${which} launch has no script and socket: ${line}")
    endif()
    string(FIND "${line}" "_pm\",\"--appdir\",\"${quotedapp}/resources\",\"--ppid\",\"" at)
    if(NOT line MATCHES "n4v\\.connections/u[0-9]+_pm\",\"--appdir\",.*\"--ppid\",\"[0-9]+\"," OR at EQUAL -1)
      message(FATAL_ERROR "the ${which} launch's vector: ${line}")
    endif()
  endforeach()
  if(NOT first MATCHES "\"--ppid\",\"[0-9]+\",\"--vekenv\",\"vek[^\"]*\"\\]$")
    message(FATAL_ERROR "logging off: ${first}")
  endif()
  string(REPLACE "\"" "\\\"" quoted "${home}")
  string(FIND "${second}" "\"--log\",\"${quoted}/home/Desktop/veknode.log\",\"--verbose\",\"--vekenv\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "logging on: ${second}")
  endif()
  string(REGEX MATCH "u[0-9]+_pm" s1 "${first}")
  string(REGEX MATCH "u[0-9]+_pm" s2 "${second}")
  if(s1 STREQUAL s2)
    message(FATAL_ERROR "the relaunch kept the socket ${s1}")
  endif()
  # the frames: their length bytes, the envelope's and the start's keys in order
  file(STRINGS ${WORK}/frames.txt frames)
  list(LENGTH frames n)
  if(NOT frames MATCHES "(^|;)1 .*;2 .*;3 ")
    message(FATAL_ERROR "the box did not start its script with each launch:\n${frames}")
  endif()
  foreach(frame ${frames})
    string(REGEX MATCH "^[123] ([0-9a-f]+) (.*)$" parts "${frame}")
    set(text "${CMAKE_MATCH_2}")
    string(LENGTH "${text}" length)
    math(EXPR hex "${length}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 2 -1 hex)
    string(LENGTH "${hex}" digits)
    while(digits LESS 8)
      set(hex "0${hex}")
      string(LENGTH "${hex}" digits)
    endwhile()
    if(NOT CMAKE_MATCH_1 STREQUAL hex)
      message(FATAL_ERROR "length bytes ${CMAKE_MATCH_1} for ${length} bytes: ${frame}")
    endif()
    if(NOT text MATCHES "^{ \"type\" : \"start\", \"uid\" : \"u[0-9]+\", \"payload\" : { \"path\" : \"[^\"]+/hello.js\", \"watch\" : 0, \"restart\" : 1, \"args\" : \\[ \"a\", 1 \\], \"options\" : \\[ *\\], \"socketDescription\" : { \"stdio\" : \".+_stdio\", \"stderr\" : \".+_stderr\" }")
      message(FATAL_ERROR "the start frame: ${text}")
    endif()
  endforeach()
elseif(CASE STREQUAL "held")
  expect_lines("veknode: Node script not ready can't handle message beforeanswer" "R: start success dictionary"
    "L: done")
  expect_order("can't handle message beforeanswer" "R: start success")
  string(FIND "${all}" "can't handle message seq" at)
  file(READ ${WORK}/control.txt control)
  if(NOT at EQUAL -1 OR NOT control STREQUAL "inlet [\"seq\",1]\ninlet [\"seq\",2]\ninlet [\"seq\",3]\n")
    message(FATAL_ERROR "the child was sent:\n${control}\n${all}")
  endif()
elseif(CASE STREQUAL "folder")
  expect_lines("Node for Vek: refusing the socket folder ${home}/run/n4v.connections: it must be a folder of this user with mode 0700")
  string(FIND "${all}" "process manager quit" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "a manager was launched on a refused folder\n${all}")
  endif()
else()
  # each round, before and after the reboot three seconds in: the first quit,
  # five restarts, the give-up and no launch until the reboot
  set(quit "Node for Vek process manager quit. Please restart any running node scripts.\n")
  set(restart "Node for Vek process manager quit, will restart\n")
  set(round "${quit}${restart}${restart}${restart}${restart}${restart}Node for Vek process manager quit after 5 restarts. Send a veknode object the message (script reboot) to manually restart.\n")
  string(FIND "${all}" "${round}REBOOT: bang\n${round}" at)
  file(STRINGS ${WORK}/launches.txt launches)
  list(LENGTH launches l)
  string(REGEX MATCHALL "process manager quit" quits "${all}")
  list(LENGTH quits n)
  if(at EQUAL -1 OR NOT l EQUAL 12 OR NOT n EQUAL 14)
    message(FATAL_ERROR "${l} launches, not 12, or the rounds differ\n${all}")
  endif()
endif()
file(GLOB sockets "${home}/run/n4v.connections/*")
if(sockets)
  message(FATAL_ERROR "sockets left behind: ${sockets}")
endif()
if(NOT left STREQUAL "")
  message(FATAL_ERROR "left running:\n${left}")
endif()
file(REMOVE_RECURSE ${WORK} ${root})
