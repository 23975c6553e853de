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

# hx_test_compile_options(<target>): how test code is compiled. Most of a
# test source's compile is spent optimising code that runs once, and parsing
# the same GoogleTest, GoogleMock and Qt headers as every other source: test
# code is compiled with -Og (still fully debuggable), and each test program
# precompiles those headers once for all its sources. The libraries under test
# keep the build type's optimisation.
function(hx_test_compile_options target)
  # At -Og GCC warns of a dangling else inside GoogleTest's own assertion
  # macros (an unbraced `if (...) EXPECT_...`), which guard against it
  # themselves; the warning says nothing about the test code.
  target_compile_options(${target} PRIVATE -Og -Wno-dangling-else)
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
    <QFileInfo> <QObject> <QProcess> <QSignalSpy> <QString> <QStringList> <QTest>
    <QVariant>
    <functional> <memory> <string> <vector>)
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
  hx_test_compile_options(${target})
  # A sanitizer slows every program down, the ones a test starts too.
  math(EXPR _timeout "${ARG_TIMEOUT} * ${HX_SANITIZE_SLOWDOWN}")
  math(EXPR _discovery "60 * ${HX_SANITIZE_SLOWDOWN}")
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT ${_discovery}
    PROPERTIES ENVIRONMENT "TZ=Asia/Tokyo;HX_STAGE=${HX_STAGE};QT_QPA_PLATFORM=offscreen"
               TIMEOUT ${_timeout}
               COST ${ARG_COST})
endfunction()

# hx_service_test_library(<target>): the service's code that tests/services
# links (everything of the program but its main()).
function(hx_service_test_library target)
  set_property(GLOBAL APPEND PROPERTY HX_SERVICE_TEST_LIBRARIES ${target})
endfunction()

# hx_fuzz_harness(<target> SOURCES <files>... CORPUS <name>
#                 [INCLUDES <folders>...] [LIBS <libs>...] [COVERAGE_IGNORELIST <file>]
#                 [SANITIZER_IGNORELIST <file>] [DICT <file>] [NO_COMPARISON_TRACING])
# A fuzz harness: the sources hold LLVMFuzzerTestOneInput and the code under
# test (built here, so that the sanitizers and libFuzzer see every line). In
# the normal build it is a small program that replays fuzz/corpus/<name> as
# the test <target>_corpus, with HX_FUZZ_REPLAY defined; with HX_LIBFUZZER it
# links libFuzzer for long runs by hand. The harness brings address and
# undefined behaviour checks of its own unless HX_SANITIZE already builds
# everything under a sanitizer, whose flags it then keeps (address and thread
# cannot be mixed). Under libFuzzer, the coverage ignore list names code that
# libFuzzer's guidance should not follow, the sanitizer ignore list code that
# only judges the code under test and is checked by the unit tests. The
# dictionary's path reaches the harness as HX_FUZZ_DICT, for its default flags
# (fuzz/FuzzDefaults.h). NO_COMPARISON_TRACING leaves out libFuzzer's tracing
# of comparisons, which feeds compared values to its mutations: for a harness
# whose comparisons are between the input's own bytes it may cost half of each
# run and find nothing more (say why where it is used).
function(hx_fuzz_harness target)
  cmake_parse_arguments(ARG "NO_COMPARISON_TRACING" "CORPUS;COVERAGE_IGNORELIST;SANITIZER_IGNORELIST;DICT" "SOURCES;INCLUDES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES OR NOT ARG_CORPUS)
    message(FATAL_ERROR "hx_fuzz_harness(${target}) needs SOURCES and CORPUS")
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${ARG_INCLUDES} ${PROJECT_SOURCE_DIR}/fuzz)
  if(ARG_DICT)
    target_compile_definitions(${target} PRIVATE HX_FUZZ_DICT="${ARG_DICT}")
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  if(HX_SANITIZE_FLAGS)
    set(_checks "")
  else()
    set(_checks ",address,undefined")
  endif()
  if(HX_LIBFUZZER)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer${_checks} -fno-sanitize-recover=all -g)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer${_checks})
    if(ARG_COVERAGE_IGNORELIST)
      target_compile_options(${target} PRIVATE
        -fsanitize-coverage-ignorelist=${ARG_COVERAGE_IGNORELIST})
    endif()
    if(ARG_SANITIZER_IGNORELIST)
      target_compile_options(${target} PRIVATE -fsanitize-ignorelist=${ARG_SANITIZER_IGNORELIST})
    endif()
    if(ARG_NO_COMPARISON_TRACING)
      target_compile_options(${target} PRIVATE -fno-sanitize-coverage=trace-cmp)
    endif()
  else()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    target_compile_definitions(${target} PRIVATE HX_FUZZ_REPLAY)
    if(NOT HX_SANITIZE_FLAGS)
      target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all)
      target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
    add_test(NAME ${target}_corpus
             COMMAND ${target} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${ARG_CORPUS})
  endif()
endfunction()
