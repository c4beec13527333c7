# Starts vek with "--log trace" on a patcher that quits once it is loaded:
# each layer's class extensions run where their class is made, traced as
# "extension LABEL of CLASS: MADE" (the font table's "importfontscale"
# follower as "extension LABEL of importfontscale: SCALE"), the patcher
# layer's kernel hooks are installed between trace lines of their own, and
# the end of start-up finds no extension that no class took.
#   cmake -DVEK=... -DPATCHER=... -P extensions.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
vek_run_checked(all 60 --log trace ${PATCHER})
foreach(line "extension objects: qnew_register_internals of #N: #N"
    "extension app/commands: vek messages of vek: vek"
    "extension ui/menus: add_vek_methods of vek: vek"
    "extension ui/patcherwindow: add_to_patcher of jpatcher: jpatcher"
    "extension ui/inspector: inspector commands of patcherview: patcherview"
    "extension style: newobj_styles of newobj: newobj"
    "extension graphics: add_fontfuncs of textfield: textfield"
    "extension ui/patchlines: jpatchline_register_gui of jpatchline: jpatchline"
    "extension ui/boxpaint: box_class_made of jbox: newobj"
    "extension ui/paramwindow: add_show_window of param_hub: param_hub"
    "extension environment: defaults_register_editor of defaults: defaults"
    "extension graphics: fontinfo_setimportfontscale of importfontscale: 1"
    "-> vek_set_patcher_hooks()")
  string(FIND "${all}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${line}\" in the trace\n${all}")
  endif()
endforeach()
if(all MATCHES "no class took it")
  message(FATAL_ERROR "an extension filed at start-up found no class\n${all}")
endif()
