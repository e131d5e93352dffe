include(GoogleTest)

# ulmaro_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per library; CTest runs its cases with the
# offscreen Qt platform so window tests need no display.
function(ulmaro_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Each case is a CTest test of its own, so a failure is reported by name.
  # The cases are listed when CTest starts, not at build time: listing starts
  # the QApplication, which needs no display (test_main falls back to the
  # offscreen platform).
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
      TIMEOUT 300)
endfunction()
