# The layer check: a library includes only its own headers and those of the
# libraries it links (directly or through them), never a header of a library
# above it. The compiler already refuses a bare name that no include folder of
# the library holds; this check also refuses a path into another library's
# folder ("net/NetworkManager.h" from core, "../store/DB.h").
#
# hx_check_layers() is called once, after every library is defined. It writes
# a manifest and adds the target hx_layers, which runs cmake/CheckLayers.cmake
# whenever a library source changes; every library waits for it, so a
# violation stops the build before anything is compiled.

# Libraries of the application below `lib`, found through its link libraries.
function(_hx_layer_deps lib out)
  set(_seen)
  set(_todo ${lib})
  while(_todo)
    list(POP_FRONT _todo _t)
    get_target_property(_links ${_t} INTERFACE_LINK_LIBRARIES)
    if(NOT _links)
      continue()
    endif()
    foreach(_l IN LISTS _links)
      if(TARGET ${_l})
        get_target_property(_dir ${_l} HX_SOURCE_DIR)
        if(_dir AND NOT _l IN_LIST _seen)
          list(APPEND _seen ${_l})
          list(APPEND _todo ${_l})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

function(hx_check_layers)
  get_property(_libs GLOBAL PROPERTY HX_LIBRARIES)
  set(_manifest "")
  set(_all_sources)
  foreach(_lib IN LISTS _libs)
    get_target_property(_dir ${_lib} HX_SOURCE_DIR)
    get_target_property(_srcs ${_lib} HX_SOURCES)
    _hx_layer_deps(${_lib} _deps)
    string(REPLACE ";" "," _deps_text "${_deps}")
    string(APPEND _manifest "lib|${_lib}|${_dir}|${_deps_text}\n")
    foreach(_s IN LISTS _srcs)
      string(APPEND _manifest "src|${_lib}|${_s}\n")
    endforeach()
    list(APPEND _all_sources ${_srcs})
  endforeach()
  set(_file ${CMAKE_BINARY_DIR}/layers.manifest)
  file(WRITE ${_file}.new "${_manifest}")
  file(COPY_FILE ${_file}.new ${_file} ONLY_IF_DIFFERENT)
  set(_stamp ${CMAKE_BINARY_DIR}/layers.checked)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${_file} -DSTAMP=${_stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${_file} ${_all_sources} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that no library includes a header of a layer above it"
    VERBATIM)
  add_custom_target(hx_layers DEPENDS ${_stamp})
  foreach(_lib IN LISTS _libs)
    add_dependencies(${_lib} hx_layers)
  endforeach()
endfunction()
