# Moc runs again when a globbed source is added or removed: Ninja's autogen
# step only follows the headers it already knew, so a new Q_OBJECT header in an
# existing target would link without its vtable. A changed source list found at
# configure time (the globs are checked at every build) drops the step's stamp.
function(_hx_autogen_follows_sources target sources)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}.sources)
  string(REPLACE ";" "\n" _text "${sources}")
  set(_old "")
  if(EXISTS ${_list})
    file(READ ${_list} _old)
  endif()
  if(NOT _old STREQUAL "${_text}\n")
    file(WRITE ${_list} "${_text}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# hx_library(<target> [DEPENDS <libs>...])
# One static library per subsystem, made of every source in the calling folder.
# New sources are picked up on the next build without touching this file.
function(hx_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  # A subfolder with its own CMakeLists.txt is a library of its own.
  file(GLOB_RECURSE _sub_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_list IN LISTS _sub_lists)
    get_filename_component(_sub ${_list} DIRECTORY)
    set(_kept)
    foreach(_src IN LISTS _srcs)
      string(FIND "${_src}" "${_sub}/" _at)
      if(NOT _at EQUAL 0)
        list(APPEND _kept ${_src})
      endif()
    endforeach()
    set(_srcs ${_kept})
  endforeach()
  add_library(${target} STATIC ${_srcs})
  _hx_autogen_follows_sources(${target} "${_srcs}")
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  # For the layer check (cmake/Layers.cmake): where the library lives and
  # which libraries it builds on.
  set_property(GLOBAL APPEND PROPERTY HX_LIBRARIES ${target})
  set_target_properties(${target} PROPERTIES HX_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}
                                             HX_SOURCES "${_srcs}")
endfunction()

# hx_stage_program(<target> <folder>): the program lands at <folder> of the staged root.
function(hx_stage_program target folder)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
endfunction()

# hx_test(<target> DEPENDS <libs>... [TIMEOUT <seconds>] [COST <n>]): one test
# executable for a subsystem, made of every test source in the calling folder
# plus the shared support library. TIMEOUT bounds each test (120 s unless
# given). COST makes a parallel ctest start these tests before cheaper ones, so
# that tests of minutes do not begin last and lengthen the whole run.
function(hx_test target)
  cmake_parse_arguments(ARG "" "TIMEOUT;COST" "DEPENDS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${_srcs})
  _hx_autogen_follows_sources(${target} "${_srcs}")
  target_link_libraries(${target} PRIVATE hx_testsupport ${ARG_DEPENDS} GTest::gmock)
  add_dependencies(${target} hx_stage)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TZ=Asia/Tokyo;HX_STAGE=${HX_STAGE};QT_QPA_PLATFORM=offscreen"
               TIMEOUT ${ARG_TIMEOUT}
               COST ${ARG_COST})
endfunction()

# hx_service_test_library(<target>): the service's code that tests/services
# links (everything of the program but its main()).
function(hx_service_test_library target)
  set_property(GLOBAL APPEND PROPERTY HX_SERVICE_TEST_LIBRARIES ${target})
endfunction()
