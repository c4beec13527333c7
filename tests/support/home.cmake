# The temporary home of a cmake test script: vek_test_home(ROOT) points
# HOME and the XDG folders of the programs the script runs (vekrun) into
# ROOT, so they never write logs or settings into the home of whoever runs
# the tests. The script removes ROOT when it is done.
function(vek_test_home root)
  file(MAKE_DIRECTORY ${root}/home ${root}/run)
  file(CHMOD ${root}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(ENV{HOME} ${root}/home)
  set(ENV{XDG_DATA_HOME} ${root}/home/.local/share)
  set(ENV{XDG_CONFIG_HOME} ${root}/home/.config)
  set(ENV{XDG_CACHE_HOME} ${root}/home/.cache)
  set(ENV{XDG_RUNTIME_DIR} ${root}/run)
endfunction()

# vek_make_test_home(VAR): a fresh folder under the temporary folder, made
# the home as above; its path goes into VAR.
function(vek_make_test_home var)
  set(tmp /tmp)
  if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(tmp $ENV{TMPDIR})
  endif()
  execute_process(COMMAND mktemp -d ${tmp}/vek-home-vekrun-XXXXXX
    OUTPUT_VARIABLE root OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
  if(NOT made EQUAL 0 OR NOT IS_DIRECTORY "${root}")
    message(FATAL_ERROR "cannot make a temporary home under ${tmp}")
  endif()
  vek_test_home(${root})
  set(${var} ${root} PARENT_SCOPE)
endfunction()
