# vor_add_test(NAME <exe> SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable per subsystem, labelled "gtest". The test runner
# gives each a GTEST_OUTPUT so that the closing tally counts individual test
# cases, and counts one that writes no results file as failed; under
# cross-compiling CTest runs it through CMAKE_CROSSCOMPILING_EMULATOR (wine64).
function(vor_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} vor_gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "VOR_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    LABELS gtest
    TIMEOUT 900)
endfunction()

# vor_skip_code_here(): in the calling folder's CMakeLists.txt, after its
# add_test calls: exit code 77 is a skip for each of its tests. A script
# that cannot run here prints "skipped: <reason>" and exits with it
# (scripts/tally.py names and counts it), so a skip is never a pass.
function(vor_skip_code_here)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()
